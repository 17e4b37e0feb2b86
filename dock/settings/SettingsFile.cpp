// The settings file's place and its all-or-nothing replacement.
#include "SettingsFile.h"

#include <app/Message.h>
#include <storage/FindDirectory.h>
#include <support/DataIO.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

BPath settings::Folder()
{
    BPath path;
    find_directory(B_USER_SETTINGS_DIRECTORY, &path, false, nullptr);
    path.Append("Vovureru", true);
    return path;
}

BPath settings::File()
{
    BPath path = Folder();
    path.Append("sysinit", false);
    return path;
}

namespace {

bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}

} // namespace

status_t settings::WriteReplacing(const BPath& path, const BMessage& message)
{
    if (path.InitCheck() != B_OK)
        return B_BAD_VALUE;
    BMallocIO flat;
    if (message.Flatten(&flat) != B_OK)
        return B_ERROR;

    std::string temporary = std::string(path.Path()) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return B_ERROR;
    // Keep the old file's permissions; a first file gets the usual ones.
    struct stat old;
    fchmod(fd, stat(path.Path(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    bool ok = WriteAll(fd, static_cast<const char*>(flat.Buffer()), flat.BufferLength());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.Path()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return B_ERROR;
    }
    // The rename itself reaches the disk with the folder's entry.
    BPath folder;
    if (path.GetParent(&folder) == B_OK) {
        const int dir = open(folder.Path(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
    return B_OK;
}
