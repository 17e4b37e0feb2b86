// Byte streams: BDataIO (read/write), BPositionIO (seekable), BMemoryIO and BMallocIO (in memory).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <support/SupportDefs.h>

class BDataIO {
public:
    BDataIO();
    virtual ~BDataIO();

    // Each returns the number of bytes moved (possibly fewer than asked) or a negative error.
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;

    // Loop until every byte has moved: B_OK, B_PARTIAL_READ/B_PARTIAL_WRITE at the end of the
    // stream, or the stream's error.
    status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = NULL);
    status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = NULL);
};

class BPositionIO : public BDataIO {
public:
    BPositionIO();
    virtual ~BPositionIO();

    // Read and Write act at Position() and move it.
    virtual ssize_t Read(void* buffer, size_t size) override;
    virtual ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

    // seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or an error.
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;

    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;
};

// Reads and writes a caller's buffer of fixed size; never grows it.
class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(void* data, size_t length);
    BMemoryIO(const void* data, size_t length);  // read-only
    virtual ~BMemoryIO();

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    virtual off_t Seek(off_t position, uint32 seekMode) override;
    virtual off_t Position() const override;
    // Shrinks (or grows back up to the buffer's length) the visible size.
    virtual status_t SetSize(off_t size) override;

private:
    BMemoryIO(const BMemoryIO&) = delete;
    BMemoryIO& operator=(const BMemoryIO&) = delete;

    bool fReadOnly;
    char* fBuffer;
    size_t fLength;
    size_t fBufferSize;
    off_t fPosition = 0;
};

// A growing buffer of its own; writing past the end grows it (zero-filled gaps).
class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    virtual ~BMallocIO();

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    virtual off_t Seek(off_t position, uint32 seekMode) override;
    virtual off_t Position() const override;
    virtual status_t SetSize(off_t size) override;

    // The allocation grows in multiples of this (at least 1).
    void SetBlockSize(size_t blockSize);
    const void* Buffer() const;
    size_t BufferLength() const;

private:
    BMallocIO(const BMallocIO&) = delete;
    BMallocIO& operator=(const BMallocIO&) = delete;

    size_t fBlockSize = 256;
    size_t fMallocSize = 0;
    size_t fLength = 0;
    char* fData = nullptr;
    off_t fPosition = 0;
};
