// BFile: a regular file opened for reading and/or writing, as a seekable stream.
#include <storage/File.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <storage/Entry.h>

#include "HostErrors.h"

namespace {

// Serves a regular file as a seekable stream over the descriptor inherited from BNode. The SetTo
// overloads for a ref and a path resolve links and end in the one for a BEntry, which opens the
// file and records the open mode. Reads and writes check fStatus and that mode, then go through
// read_some or write_all, which repeat calls interrupted by a signal. The stream position lives in
// the descriptor, and ReadAt and WriteAt leave it alone.
const uint32 kAccessMask = O_ACCMODE;
const off_t kCurrentPosition = -1;  // read or write at the descriptor's own position

// Makes one transfer, so fewer bytes than asked may come back; 0 for a nonzero size means the end
// of the file.
ssize_t read_some(int fd, void* buffer, size_t size, off_t position)
{
    ssize_t done;
    do {
        done = position == kCurrentPosition ? read(fd, buffer, size)
                                            : pread(fd, buffer, size, position);
    } while (done < 0 && errno == EINTR);
    return done < 0 ? status_from_errno(errno) : done;
}

// A regular file takes everything unless the disk is full: keep going after a short write.
ssize_t write_all(int fd, const void* buffer, size_t size, off_t position)
{
    const char* bytes = static_cast<const char*>(buffer);
    size_t total = 0;
    while (total < size) {
        // The offset moves with the bytes already written: at position 100, a short write of 30
        // bytes makes the next one start at 130.
        const ssize_t done = position == kCurrentPosition
            ? write(fd, bytes + total, size - total)
            : pwrite(fd, bytes + total, size - total, position + off_t(total));
        if (done < 0 && errno == EINTR)
            continue;
        // Bytes already written take precedence over the error: if 4 of 10 were written before the
        // disk filled up, the result is 4.
        if (done < 0)
            return total > 0 ? ssize_t(total) : status_from_errno(errno);
        total += size_t(done);
    }
    return ssize_t(total);
}

}  // namespace

BFile::BFile() : fMode(0) {}

BFile::BFile(const entry_ref* ref, uint32 openMode) : fMode(0)
{
    SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : fMode(0)
{
    SetTo(entry, openMode);
}

BFile::BFile(const char* path, uint32 openMode) : fMode(0)
{
    SetTo(path, openMode);
}

BFile::BFile(const BFile& file) : BNode(file), BPositionIO(), fMode(file.fMode) {}

BFile::~BFile() = default;

BFile& BFile::operator=(const BFile& file)
{
    if (this != &file) {
        BNode::operator=(file);
        fMode = file.fMode;
    }
    return *this;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
    const BEntry entry(ref, true);
    return SetTo(&entry, openMode);
}

// fMode is recorded only after every check has passed; on failure it stays 0 and fStatus holds the
// reason.
status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
    Unset();
    if (entry == nullptr) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    // Opened without blocking, so a FIFO or a device cannot stall the open; only a regular file
    // is kept, and it is checked on the descriptor itself, not on a path that may change.
    if (_Open(*entry, int(openMode) | O_NONBLOCK) != B_OK)
        return fStatus;
    struct stat st;
    status_t status = GetStat(&st);
    if (status == B_OK && S_ISDIR(st.st_mode))
        status = B_IS_A_DIRECTORY;
    else if (status == B_OK && !S_ISREG(st.st_mode))
        status = B_BAD_TYPE;
    // F_SETFL replaces all the status flags, so the current ones are read first and only
    // O_NONBLOCK is dropped; an append flag would otherwise be lost.
    if (status == B_OK && fcntl(fFd, F_SETFL, fcntl(fFd, F_GETFL) & ~O_NONBLOCK) != 0)
        status = status_from_errno(errno);
    if (status != B_OK) {
        Unset();
        fStatus = status;
        return status;
    }
    fMode = openMode;
    return B_OK;
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    const BEntry entry(path, true);
    return SetTo(&entry, openMode);
}

void BFile::Unset()
{
    BNode::Unset();
    fMode = 0;
}

// O_RDONLY is 0, so the masked value must be compared, not tested as a bit. A cleared fMode
// therefore looks read-only, which is why fStatus is checked too.
bool BFile::IsReadable() const
{
    return fStatus == B_OK
        && ((fMode & kAccessMask) == O_RDONLY || (fMode & kAccessMask) == O_RDWR);
}

bool BFile::IsWritable() const
{
    return fStatus == B_OK
        && ((fMode & kAccessMask) == O_WRONLY || (fMode & kAccessMask) == O_RDWR);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (!IsReadable())
        return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
    return read_some(fFd, buffer, size, kCurrentPosition);
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (!IsWritable())
        return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
    return write_all(fFd, buffer, size, kCurrentPosition);
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (!IsReadable())
        return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
    // kCurrentPosition is -1, so a position of -1 passed on would read at the stream position
    // instead.
    if (position < 0)
        return B_BAD_VALUE;
    return read_some(fFd, buffer, size, position);
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (!IsWritable())
        return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
    if (position < 0)
        return B_BAD_VALUE;
    return write_all(fFd, buffer, size, position);
}

// `seekMode` goes to lseek unchanged, so its values must be those of SEEK_SET, SEEK_CUR and
// SEEK_END.
off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (fStatus != B_OK)
        return fStatus;
    const off_t result = lseek(fFd, position, int(seekMode));
    return result < 0 ? off_t(status_from_errno(errno)) : result;
}

off_t BFile::Position() const
{
    if (fStatus != B_OK)
        return fStatus;
    const off_t result = lseek(fFd, 0, SEEK_CUR);
    return result < 0 ? off_t(status_from_errno(errno)) : result;
}

// Growing the file fills the new part with zero bytes. The stream position stays where it was,
// even past a new, smaller end.
status_t BFile::SetSize(off_t size)
{
    if (!IsWritable())
        return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
    if (size < 0)
        return B_BAD_VALUE;
    int result;
    do {
        result = ftruncate(fFd, size);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status == B_OK)
        *size = st.st_size;
    return status;
}

status_t BFile::Sync()
{
    if (fStatus != B_OK)
        return fStatus;
    return fsync(fFd) == 0 ? B_OK : status_from_errno(errno);
}
