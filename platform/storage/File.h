// BFile: a regular file opened for reading and/or writing, as a seekable stream.
#pragma once

#include <support/DataIO.h>
#include <storage/Node.h>
#include <storage/StorageDefs.h>

// `openMode` combines one of B_READ_ONLY, B_WRITE_ONLY, B_READ_WRITE with B_CREATE_FILE,
// B_FAIL_IF_EXISTS, B_ERASE_FILE and B_OPEN_AT_END. Paths go through the standard locations and
// links are followed. Only a regular file opens: a folder gives B_IS_A_DIRECTORY, and a FIFO, a
// socket or a device B_BAD_TYPE, without blocking on it.
class BFile : public BNode, public BPositionIO {
public:
    BFile();
    BFile(const entry_ref* ref, uint32 openMode);
    BFile(const BEntry* entry, uint32 openMode);
    BFile(const char* path, uint32 openMode);
    BFile(const BFile& file);
    virtual ~BFile();

    BFile& operator=(const BFile& file);

    status_t SetTo(const entry_ref* ref, uint32 openMode);
    status_t SetTo(const BEntry* entry, uint32 openMode);
    status_t SetTo(const char* path, uint32 openMode);
    virtual void Unset() override;

    bool IsReadable() const;
    bool IsWritable() const;

    virtual ssize_t Read(void* buffer, size_t size) override;
    virtual ssize_t Write(const void* buffer, size_t size) override;
    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    virtual off_t Seek(off_t position, uint32 seekMode) override;
    virtual off_t Position() const override;
    virtual status_t SetSize(off_t size) override;
    virtual status_t GetSize(off_t* size) const override;

    // Waits until the file's data is on the disk (fsync).
    status_t Sync();

private:
    uint32 fMode;
};
