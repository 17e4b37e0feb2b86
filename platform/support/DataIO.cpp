// The stream classes: exact reads and writes, position-based streams, memory buffers.
#include <support/DataIO.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Builds byte streams in layers. The exact loops call the virtual Read and Write until the request
// is met; for position-based streams those take the current position, hand it to ReadAt or
// WriteAt, and seek forward by what was moved. The two memory streams supply that positioned
// access over a plain buffer and share the helpers that bound seeks and copies. One borrows a
// buffer of fixed capacity, the other owns an allocation that it enlarges on demand. Nothing here
// takes a lock, so threads sharing a stream must synchronise themselves.
BDataIO::BDataIO() = default;
BDataIO::~BDataIO() = default;

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t n = Read(static_cast<char*>(buffer) + done, size - done);
        if (n < 0) {
            status = status_t(n);
            break;
        }
        // Zero means no progress is possible; without this exit the loop would spin forever at the
        // end of the stream.
        if (n == 0) {
            status = B_PARTIAL_READ;
            break;
        }
        done += size_t(n);
    }
    // Reported on failure too, so the caller knows how much of the buffer is valid.
    if (bytesRead != nullptr)
        *bytesRead = done;
    return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t n = Write(static_cast<const char*>(buffer) + done, size - done);
        if (n < 0) {
            status = status_t(n);
            break;
        }
        if (n == 0) {
            status = B_PARTIAL_WRITE;
            break;
        }
        done += size_t(n);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = done;
    return status;
}

BPositionIO::BPositionIO() = default;
BPositionIO::~BPositionIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t n = ReadAt(position, buffer, size);
    // Moves by the count actually read, so a short read resumes at the right byte; an error or end
    // of stream leaves the position alone.
    if (n > 0)
        Seek(position + n, SEEK_SET);
    return n;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t n = WriteAt(position, buffer, size);
    if (n > 0)
        Seek(position + n, SEEK_SET);
    return n;
}

// Default for streams that cannot be resized; both memory streams override it.
status_t BPositionIO::SetSize(off_t size)
{
    return B_ERROR;
}

status_t BPositionIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    // Position() and Seek() are the only portable way to find the end.
    BPositionIO* self = const_cast<BPositionIO*>(this);
    off_t current = Position();
    if (current < 0)
        return status_t(current);
    off_t end = self->Seek(0, SEEK_END);
    // The old position is restored before the result of the seek is examined, so a failed seek to
    // the end does not leave the stream moved.
    self->Seek(current, SEEK_SET);
    if (end < 0)
        return status_t(end);
    *size = end;
    return B_OK;
}

namespace {

// Moves `current` for a seek within a stream of `length` bytes; the new position, or
// B_BAD_VALUE (and `current` unchanged).
off_t SeekWithin(off_t& current, off_t position, uint32 seekMode, off_t length)
{
    off_t base;
    switch (seekMode) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = current;
            break;
        case SEEK_END:
            base = length;
            break;
        default:
            return B_BAD_VALUE;
    }
    // The base is never negative, so only a positive offset can overflow, and that is tested
    // before adding. With 10 bytes, SEEK_END and -3 give 7, while -11 gives -1 and is refused.
    // Positions past the end are accepted.
    if ((position > 0 && base > INT64_MAX - position) || base + position < 0)
        return B_BAD_VALUE;
    current = base + position;
    return current;
}

// Copies out of a buffer of `length` bytes from `position`: the bytes copied, 0 at the end.
ssize_t ReadWithin(const char* data, size_t length, off_t position, void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    // Also keeps an empty BMallocIO, whose data pointer is null, from reaching memcpy.
    if (size_t(position) >= length)
        return 0;
    size_t n = std::min(size, length - size_t(position));
    memcpy(buffer, data + position, n);
    return ssize_t(n);
}

}  // namespace

BMemoryIO::BMemoryIO(void* data, size_t length)
    : fReadOnly(false), fBuffer(static_cast<char*>(data)), fLength(length), fBufferSize(length)
{
}

// The const is cast away just to share one field; fReadOnly makes WriteAt and SetSize refuse
// before they change anything.
BMemoryIO::BMemoryIO(const void* data, size_t length)
    : fReadOnly(true),
      fBuffer(const_cast<char*>(static_cast<const char*>(data))),
      fLength(length),
      fBufferSize(length)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
    return ReadWithin(fBuffer, fLength, position, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    // The bound is the capacity, not the visible length, so a stream shrunk by SetSize can be
    // written back up to its full buffer. With 16 bytes, writing 10 at position 12 stores 4;
    // WriteExactly then gets 0 and reports B_PARTIAL_WRITE.
    if (size_t(position) >= fBufferSize)
        return 0;
    size_t n = std::min(size, fBufferSize - size_t(position));
    memcpy(fBuffer + position, buffer, n);
    fLength = std::max(fLength, size_t(position) + n);
    return ssize_t(n);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
    return SeekWithin(fPosition, position, seekMode, off_t(fLength));
}

off_t BMemoryIO::Position() const
{
    return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (size < 0 || size_t(size) > fBufferSize)
        return B_BAD_VALUE;
    fLength = size_t(size);
    return B_OK;
}

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
    free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
    return ReadWithin(fData, fLength, position, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    // Tested before the addition, which would otherwise wrap to a small end and skip the growth.
    if (size > SIZE_MAX - size_t(position))
        return B_BAD_VALUE;
    size_t end = size_t(position) + size;
    if (end > fLength) {
        status_t status = SetSize(off_t(end));
        if (status != B_OK)
            return status;
    }
    memcpy(fData + position, buffer, size);
    return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
    return SeekWithin(fPosition, position, seekMode, off_t(fLength));
}

off_t BMallocIO::Position() const
{
    return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
    if (size < 0)
        return B_BAD_VALUE;
    size_t length = size_t(size);
    // Size zero releases the allocation, whereas any other shrink keeps it for reuse. The position
    // is not reset in either case.
    if (length == 0) {
        free(fData);
        fData = nullptr;
        fMallocSize = 0;
        fLength = 0;
        return B_OK;
    }
    if (length > fMallocSize) {
        // Grow geometrically, in whole blocks, so appending stays linear.
        size_t wanted = std::max(length, fMallocSize + fMallocSize / 2);
        if (wanted > SIZE_MAX - fBlockSize)
            return B_NO_MEMORY;
        // Rounds up to whole blocks. With blocks of 256, a first byte allocates 256; growing to
        // 257 asks for max(257, 384) and gets 512.
        wanted = (wanted + fBlockSize - 1) / fBlockSize * fBlockSize;
        char* grown = static_cast<char*>(realloc(fData, wanted));
        if (grown == nullptr)
            return B_NO_MEMORY;
        // Assigned after the null check because a failed realloc leaves the old block allocated,
        // and fData must still own it.
        fData = grown;
        fMallocSize = wanted;
    }
    // Clears stale bytes left by an earlier shrink as well as fresh memory.
    if (length > fLength)
        memset(fData + fLength, 0, length - fLength);
    fLength = length;
    return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
    // At least 1 because SetSize divides by it; a new value takes effect at the next growth.
    fBlockSize = std::max<size_t>(blockSize, 1);
}

// Null while nothing is allocated. The pointer goes stale when a write or SetSize reallocates or
// frees the block.
const void* BMallocIO::Buffer() const
{
    return fData;
}

size_t BMallocIO::BufferLength() const
{
    return fLength;
}
