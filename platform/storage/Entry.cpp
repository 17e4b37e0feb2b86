// entry_ref and BEntry: a named entry in a folder, and the object that resolves it on disk.
#include <storage/Entry.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <storage/Path.h>
#include <storage/StorageDefs.h>

#include "HostErrors.h"
#include "PathText.h"

// Names disk entries in two forms: a ref holding a folder's device, inode and path plus a leaf,
// and an entry holding one absolute path and a status. SetTo normalises a path, resolves links and
// checks the containing folder; GetRef splits the stored path into a ref, and SetTo on a ref joins
// the two parts again. The path is empty unless the status is B_OK. Nothing is kept open, so
// questions about the file itself ask the disk at each call.
entry_ref::entry_ref() : device(-1), directory(-1), name(nullptr) {}

entry_ref::entry_ref(dev_t dev, ino_t dir, const char* leaf)
    : device(dev), directory(dir), name(nullptr)
{
    set_name(leaf);
}

entry_ref::entry_ref(const entry_ref& ref)
    : device(ref.device),
      directory(ref.directory),
      name(nullptr),
      fDirectoryPath(ref.fDirectoryPath)
{
    set_name(ref.name);
}

entry_ref::~entry_ref()
{
    free(name);
}

// Copies before freeing, so `leaf` may be the current name itself and a failed copy leaves the old
// name in place. `name` must be null or come from malloc, which is why the constructors null it
// before calling here.
status_t entry_ref::set_name(const char* leaf)
{
    char* copy = nullptr;
    if (leaf != nullptr) {
        copy = strdup(leaf);
        if (copy == nullptr)
            return B_NO_MEMORY;
    }
    free(name);
    name = copy;
    return B_OK;
}

// Ignores the private folder path, so a ref built by hand can equal one from GetRef. A null name
// equals only another null name.
bool entry_ref::operator==(const entry_ref& ref) const
{
    if (device != ref.device || directory != ref.directory)
        return false;
    if (name == nullptr || ref.name == nullptr)
        return name == ref.name;
    return strcmp(name, ref.name) == 0;
}

bool entry_ref::operator!=(const entry_ref& ref) const
{
    return !(*this == ref);
}

entry_ref& entry_ref::operator=(const entry_ref& ref)
{
    if (this != &ref) {
        device = ref.device;
        directory = ref.directory;
        fDirectoryPath = ref.fDirectoryPath;
        set_name(ref.name);
    }
    return *this;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    BEntry entry(path);
    return entry.GetRef(ref);
}

BEntry::BEntry() : fStatus(B_NO_INIT) {}

BEntry::BEntry(const char* path, bool traverse) : fStatus(B_NO_INIT)
{
    SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT)
{
    SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& entry) : fPath(entry.fPath), fStatus(entry.fStatus) {}

BEntry::~BEntry() = default;

BEntry& BEntry::operator=(const BEntry& entry)
{
    fPath = entry.fPath;
    fStatus = entry.fStatus;
    return *this;
}

// Two failed or unset entries are equal when their statuses match. Valid ones compare by path text
// alone, so two hard links to one file differ.
bool BEntry::operator==(const BEntry& entry) const
{
    if (fStatus != B_OK || entry.fStatus != B_OK)
        return fStatus == entry.fStatus;
    return fPath == entry.fPath;
}

bool BEntry::operator!=(const BEntry& entry) const
{
    return !(*this == entry);
}

// Each step runs only if the one before succeeded, and the members change only at the end. The
// length is checked after links are resolved, since a target can be longer than its link. For
// "/tmp/new" the folder tested is "/tmp"; "/" has no folder above it to test.
status_t BEntry::SetTo(const char* path, bool traverse)
{
    std::string resolved;
    status_t status = prepare_path(path, &resolved);
    if (status == B_OK)
        status = resolve_links(&resolved, traverse);
    if (status == B_OK)
        status = check_path_length(resolved);
    if (status == B_OK && resolved != "/") {
        // An entry lives in a folder: that folder must exist, the entry itself need not.
        struct stat st;
        if (stat(parent_of(resolved).c_str(), &st) != 0)
            status = status_from_errno(errno);
        else if (!S_ISDIR(st.st_mode))
            status = B_NOT_A_DIRECTORY;
    }
    fPath = status == B_OK ? resolved : std::string();
    fStatus = status;
    return status;
}

// Goes by the folder's path, not its device and inode, so the ref leads to whatever folder now
// stands at that path.
status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
    Unset();
    if (ref == nullptr || ref->name == nullptr || ref->fDirectoryPath.empty()) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    return SetTo(join_path(ref->fDirectoryPath, ref->name).c_str(), traverse);
}

void BEntry::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const
{
    return fStatus;
}

// Uses lstat, as the type tests below do: a dangling link exists, and a link to a file is not a
// file unless the entry was set with `traverse`.
bool BEntry::Exists() const
{
    struct stat st;
    return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0;
}

bool BEntry::IsFile() const
{
    struct stat st;
    return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const
{
    struct stat st;
    return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const
{
    struct stat st;
    return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The root folder is the entry "." in itself.
    const std::string folder = parent_of(fPath);
    const std::string leaf = fPath == "/" ? std::string(".") : leaf_of(fPath);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return status_from_errno(errno);
    // Built apart and assigned last, so `*ref` keeps its old value on failure. The constructor
    // cannot report a failed copy of the leaf; a null name is the sign of it.
    entry_ref result(st.st_dev, st.st_ino, leaf.c_str());
    if (result.name == nullptr)
        return B_NO_MEMORY;
    result.fDirectoryPath = folder;
    *ref = result;
    return B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return path->SetTo(fPath.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const std::string leaf = leaf_of(fPath);
    memcpy(buffer, leaf.c_str(), leaf.size() + 1);  // at most B_FILE_NAME_LENGTH, checked at SetTo
    return B_OK;
}

// `entry` may be this object, as the parent's path is a separate string made before SetTo runs.
status_t BEntry::GetParent(BEntry* entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    return entry->SetTo(parent_of(fPath).c_str());
}
