// BPath: an absolute path string, split into folder and leaf on demand.
#pragma once

#include <string>

#include <support/SupportDefs.h>

class BEntry;
struct entry_ref;

// Every path held is absolute: relative input is taken from the current folder, and the standard
// locations ("/boot/home", ...) are applied when a path is set. "." and ".." and repeated or
// trailing slashes are always folded away by text alone, without touching the disk. Asking for
// normalisation also resolves symbolic links in the folder part (not the leaf); the part that does
// not exist yet is kept as written.
class BPath {
public:
    BPath();
    BPath(const BPath& path);
    BPath(const entry_ref* ref);
    BPath(const BEntry* entry);
    BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
    virtual ~BPath();

    status_t InitCheck() const;

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const char* path, const char* leaf = NULL, bool normalize = false);
    void Unset();

    // Adds a relative path below this one. On error the path becomes invalid.
    status_t Append(const char* path, bool normalize = false);

    // NULL when not initialised.
    const char* Path() const;
    // "" for the root folder; NULL when not initialised.
    const char* Leaf() const;
    // B_ENTRY_NOT_FOUND for the root folder.
    status_t GetParent(BPath* path) const;

    bool operator==(const BPath& item) const;
    bool operator==(const char* path) const;
    bool operator!=(const BPath& item) const;
    bool operator!=(const char* path) const;
    BPath& operator=(const BPath& item);
    BPath& operator=(const char* path);

private:
    std::string fPath;
    status_t fStatus;
};
