// Turns the host's errno values into the platform's status codes.
#include "HostErrors.h"

#include <cerrno>

// Translates one errno value through a single switch and keeps no state, so a caller must pass the
// errno of the failed call before another call overwrites it.
status_t status_from_errno(int error)
{
    switch (error) {
        case 0:
            return B_OK;
        case ENOENT:
            return B_ENTRY_NOT_FOUND;
        case EACCES:
        case EPERM:
            return B_PERMISSION_DENIED;
        case EEXIST:
            return B_FILE_EXISTS;
        case ENOTDIR:
            return B_NOT_A_DIRECTORY;
        case EISDIR:
            return B_IS_A_DIRECTORY;
        case ENAMETOOLONG:
            return B_NAME_TOO_LONG;
        case ENOSPC:
            return B_DEVICE_FULL;
        case EROFS:
            return B_READ_ONLY_DEVICE;
        case EMFILE:
        case ENFILE:
            return B_NO_MORE_FDS;
        case ELOOP:
            return B_LINK_LIMIT;
        case ENOMEM:
            return B_NO_MEMORY;
        case EINVAL:
            return B_BAD_VALUE;
        case EXDEV:
            return B_CROSS_DEVICE_LINK;
        case ENOTEMPTY:
            return B_DIRECTORY_NOT_EMPTY;
        case EPIPE:
            return B_BUSTED_PIPE;
        case EIO:
            return B_IO_ERROR;
        case EBADF:
            return B_FILE_ERROR;
        case EINTR:
            return B_INTERRUPTED;
        // EWOULDBLOCK has the same value as EAGAIN on Linux, so a separate case for it would be a
        // duplicate label.
        case EAGAIN:
            return B_WOULD_BLOCK;
        case EBUSY:
            return B_BUSY;
        case ENOSYS:
        case EOPNOTSUPP:
            return B_UNSUPPORTED;
        // An errno without a case above, ETIMEDOUT for example, becomes the general B_ERROR, and
        // the caller can no longer tell which one it was.
        default:
            return B_ERROR;
    }
}
