// The settings file's place, its all-or-nothing replacement, and setting aside a file that did
// not load.
#include "SettingsFile.h"

#include <app/Message.h>
#include <storage/File.h>
#include <storage/FindDirectory.h>
#include <support/DataIO.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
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

status_t settings::Read(BFile& file, BMessage* message)
{
    // Read by pieces up to one byte past the bound, so a file that grows meanwhile or claims a
    // size it does not hold (sparse) never costs more than the bound.
    std::string bytes;
    for (;;) {
        const size_t start = bytes.size();
        bytes.resize(start + 64 * 1024);
        const ssize_t got = file.Read(bytes.data() + start, bytes.size() - start);
        bytes.resize(start + size_t(std::max<ssize_t>(got, 0)));
        if (got <= 0)
            break;
        if (off_t(bytes.size()) > kMaxFileBytes) {
            message->MakeEmpty();
            message->what = 0;
            return B_BAD_DATA;
        }
    }
    BMemoryIO stream(bytes.data(), bytes.size());
    return message->Unflatten(&stream);
}

bool settings::IsShowableSize(int32 size)
{
    return size >= 1 && size <= kMaxIconSize;
}

namespace {

// The index of a key "PREFIXi", i in decimal without sign or leading zeros, below `count`.
bool EntryIndex(const char* name, const char* prefix, int32 count, int32* index)
{
    const size_t length = strlen(prefix);
    if (strncmp(name, prefix, length) != 0)
        return false;
    const char* digits = name + length;
    if (digits[0] < '0' || digits[0] > '9' || (digits[0] == '0' && digits[1] != '\0'))
        return false;
    int64 value = 0;
    for (const char* d = digits; *d != '\0'; d++) {
        if (*d < '0' || *d > '9')
            return false;
        value = value * 10 + (*d - '0');
        if (value >= count)
            return false;
    }
    *index = int32(value);
    return true;
}

}  // namespace

std::vector<int32> settings::EntryIndices(const BMessage& message, int32 count)
{
    std::vector<int32> indices;
    char* name = nullptr;
    type_code type = 0;
    int32 index = 0;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++) {
        if (EntryIndex(name, "shortcut_", count, &index)
            || EntryIndex(name, "icon_", count, &index))
            indices.push_back(index);
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

namespace {

const char kSaving[] = ".saving-";
const mode_t kNewMode = 0600;

// Saves run on the bar's thread, and on the main thread as the process ends.
std::mutex gMutex;
// The failure last reported, so that a repeated one is not reported again.
std::string gReported;
// A file that did not load and could not be set aside: never written over.
std::string gKept;

void ReportFailure(const std::string& path, const char* reason)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const std::string line = "vovureru: cannot save the settings to " + path + ": " + reason;
    if (line == gReported)
        return;
    gReported = line;
    fprintf(stderr, "%s\n", line.c_str());
}

void Succeeded()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gReported.clear();
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its folder written without links or "..", for messages; as it is when the
// folder does not exist.
std::string Plain(const std::string& path)
{
    char* folder = realpath(FolderOf(path).c_str(), nullptr);
    if (folder == nullptr)
        return path;
    std::string plain = std::string(folder) + (strcmp(folder, "/") == 0 ? "" : "/") + LeafOf(path);
    free(folder);
    return plain;
}

// Follows symbolic links until a path that is not one (it may not exist). Returns 0 or errno.
int Resolve(const std::string& path, std::string* target)
{
    std::string current = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            *target = Plain(current);
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            *target = Plain(current);
            return 0;
        }
        char buffer[4096];
        const ssize_t length = readlink(current.c_str(), buffer, sizeof buffer);
        if (length < 0)
            return errno;
        if (size_t(length) == sizeof buffer)
            return ENAMETOOLONG;
        std::string next(buffer, size_t(length));
        current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
    }
    return ELOOP;
}

bool WriteAll(int fd, const char* data, size_t length, off_t offset)
{
    while (length > 0) {
        const ssize_t written = pwrite(fd, data, length, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        length -= size_t(written);
        offset += written;
    }
    return true;
}

bool IsTemporaryOf(const char* name, const std::string& leaf)
{
    const std::string prefix = leaf + kSaving;
    return strncmp(name, prefix.c_str(), prefix.size()) == 0 && strlen(name) == prefix.size() + 6;
}

// Removes temporary files that a killed save left beside the file. A save in progress holds a
// lock on its temporary file, so only abandoned ones go.
void RemoveStale(const std::string& folder, const std::string& leaf)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, leaf))
            continue;
        const int fd =
            openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()
            && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(dir), entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// A new temporary file beside the file, locked for as long as it is open. -1 with errno set.
int OpenTemporary(const std::string& folder, const std::string& leaf, std::string* name)
{
    for (int attempt = 0; attempt < 10; attempt++) {
        *name = folder + "/" + leaf + kSaving + "XXXXXX";
        const int fd = mkostemp(name->data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        // Another save may have taken it for stale between its creation and the lock.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void SyncFolder(const std::string& folder)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

// Rewrites the file where it is, for a folder that takes no new file. Its room is reserved
// first, so a full disk fails before a byte of the old content is overwritten.
int WriteInPlace(const std::string& target, const std::string& bytes)
{
    const int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = bytes.empty() ? 0 : posix_fallocate(fd, 0, off_t(bytes.size()));
    if (error == EOPNOTSUPP || error == EINVAL)
        error = 0;  // the file system cannot reserve: write and see
    if (error == 0 && !WriteAll(fd, bytes.data(), bytes.size(), 0))
        error = errno;
    if (error == 0 && ftruncate(fd, off_t(bytes.size())) != 0)
        error = errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Writes the bytes to a temporary file and renames it over `target`. Returns 0 or errno;
// *noRoom tells that the folder would not take the temporary file or its rename.
int WriteByRename(const std::string& target, const struct stat* old, const std::string& bytes,
    bool* noRoom)
{
    const std::string folder = FolderOf(target);
    const std::string leaf = LeafOf(target);
    *noRoom = false;
    RemoveStale(folder, leaf);
    std::string temporary;
    const int fd = OpenTemporary(folder, leaf, &temporary);
    if (fd < 0) {
        *noRoom = true;
        return errno;
    }
    // Only the owner's own regular file passes its mode on; anything else gets a private one.
    const bool ownMode = old != nullptr && S_ISREG(old->st_mode) && old->st_uid == geteuid();
    int error = 0;
    if (fchmod(fd, ownMode ? (old->st_mode & 07777) : kNewMode) != 0)
        error = errno;
    if (error == 0 && !WriteAll(fd, bytes.data(), bytes.size(), 0))
        error = errno;
    if (error == 0 && fsync(fd) != 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        *noRoom = error == EACCES || error == EPERM || error == EBUSY || error == EROFS;
    }
    if (error != 0)
        unlink(temporary.c_str());
    close(fd);  // after the rename: the lock keeps other saves from taking the file for stale
    if (error == 0)
        SyncFolder(folder);
    return error;
}

// Renames without ever replacing an existing name. Returns 0 or errno (EEXIST: name taken).
int MoveNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // The file system has no such rename: a hard link never replaces a name either.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        return error;
    }
    return 0;
}

}  // namespace

status_t settings::WriteReplacing(const BPath& path, const BMessage& message)
{
    if (path.InitCheck() != B_OK)
        return B_BAD_VALUE;
    BMallocIO flat;
    if (message.Flatten(&flat) != B_OK)
        return B_ERROR;
    const std::string bytes(static_cast<const char*>(flat.Buffer()), flat.BufferLength());
    const std::string name = path.Path();

    std::string target;
    int error = Resolve(name, &target);
    if (error != 0) {
        ReportFailure(name, strerror(error));
        return B_ERROR;
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (target == gKept) {
            // The message about the file that did not load said so already.
            return B_ERROR;
        }
    }
    struct stat old;
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        ReportFailure(target, strerror(errno));
        return B_ERROR;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        ReportFailure(target, "not a regular file; left as it is");
        return B_ERROR;
    }
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        ReportFailure(target, strerror(errno));
        return B_ERROR;
    }
    bool noRoom = false;
    error = WriteByRename(target, exists ? &old : nullptr, bytes, &noRoom);
    if (error != 0 && noRoom && exists)
        error = WriteInPlace(target, bytes);
    if (error != 0) {
        ReportFailure(target, strerror(error));
        return B_ERROR;
    }
    Succeeded();
    return B_OK;
}

void settings::SetAside(const BPath& path, const char* why)
{
    if (path.InitCheck() != B_OK)
        return;
    std::string target;
    struct stat st;
    if (Resolve(path.Path(), &target) != 0 || lstat(target.c_str(), &st) != 0
        || !S_ISREG(st.st_mode))
        return;
    int error = EEXIST;
    std::string aside;
    for (int n = 0; n < 1000 && error == EEXIST; n++) {
        aside = target + ".damaged" + (n == 0 ? std::string() : "." + std::to_string(n));
        error = MoveNoReplace(target, aside);
    }
    if (error == 0) {
        SyncFolder(FolderOf(target));
        fprintf(stderr, "vovureru: the settings file %s did not load (%s); kept as %s\n",
            target.c_str(), why, aside.c_str());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gKept = target;
    }
    fprintf(stderr,
        "vovureru: the settings file %s did not load (%s) and cannot be set aside (%s); "
        "it will not be written over\n",
        target.c_str(), why, strerror(error));
}
