// BPath: an absolute path string, split into folder and leaf on demand.
#include <storage/Path.h>

#include <cstring>

#include <storage/Entry.h>

#include "PathText.h"

// Keeps an absolute path as text together with a status, and gives the text out only while the
// status is B_OK. Refs, `Append` and `GetParent` end in the string form of `SetTo`, which does the
// cleaning and checking. A failed set leaves an empty path and the error in `fStatus`.
BPath::BPath() : fStatus(B_NO_INIT) {}

BPath::BPath(const BPath& path) : fPath(path.fPath), fStatus(path.fStatus) {}

BPath::BPath(const entry_ref* ref) : fStatus(B_NO_INIT)
{
    SetTo(ref);
}

BPath::BPath(const BEntry* entry) : fStatus(B_NO_INIT)
{
    SetTo(entry);
}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
    SetTo(dir, leaf, normalize);
}

BPath::~BPath() = default;

status_t BPath::InitCheck() const
{
    return fStatus;
}

status_t BPath::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr || ref->name == nullptr || ref->fDirectoryPath.empty()) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    return SetTo(join_path(ref->fDirectoryPath, ref->name).c_str());
}

status_t BPath::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    return entry->GetPath(this);
}

// The steps depend on their order: make absolute, add the leaf, deal with "..", then check the
// length of the result. For example "/a/b" with leaf "../c" is joined to "/a/b/../c" and folded to
// "/a/c".
status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
    // `path` may point into this object, so it is read before anything is cleared.
    std::string full;
    status_t status = prepare_path(path, &full);
    if (status == B_OK && leaf != nullptr) {
        // An absolute leaf is refused; an empty one adds nothing.
        if (leaf[0] == '/')
            status = B_BAD_VALUE;
        else if (leaf[0] != '\0')
            status = prepare_path((full + "/" + leaf).c_str(), &full);
    }
    if (status == B_OK) {
        // Link resolution has to see the ".." parts itself: folded by text beforehand, a ".."
        // after a link would lead to the folder holding the link and not to the parent of its
        // target.
        if (normalize)
            status = resolve_links(&full, false);
        else
            fold_dot_dot(&full);
    }
    if (status == B_OK)
        status = check_path_length(full);
    fPath = status == B_OK ? full : std::string();
    fStatus = status;
    return status;
}

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
    if (fStatus != B_OK)
        return fStatus;
    // Bad input also discards the path held so far, so the object cannot be used by mistake as if
    // the append had worked.
    if (path == nullptr || path[0] == '/') {
        Unset();
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    const std::string folder = fPath;
    return SetTo(folder.c_str(), path, normalize);
}

const char* BPath::Path() const
{
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    // A valid path contains a slash, so rfind succeeds; for "/" the result points at the
    // terminator. The pointer is good only until this object changes.
    return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    return path->SetTo(parent_of(fPath).c_str());
}

bool BPath::operator==(const BPath& item) const
{
    // An invalid `item` yields NULL here, so two invalid paths compare equal whatever their error
    // codes.
    return *this == item.Path();
}

bool BPath::operator==(const char* path) const
{
    const char* mine = Path();
    // With at least one side NULL, the pointers are equal only when both are.
    if (mine == nullptr || path == nullptr)
        return mine == path;
    return strcmp(mine, path) == 0;
}

bool BPath::operator!=(const BPath& item) const
{
    return !(*this == item);
}

bool BPath::operator!=(const char* path) const
{
    return !(*this == path);
}

BPath& BPath::operator=(const BPath& item)
{
    fPath = item.fPath;
    fStatus = item.fStatus;
    return *this;
}

BPath& BPath::operator=(const char* path)
{
    // NULL resets the path to B_NO_INIT, whereas `SetTo` would record B_BAD_VALUE.
    if (path == nullptr)
        Unset();
    else
        SetTo(path);
    return *this;
}
