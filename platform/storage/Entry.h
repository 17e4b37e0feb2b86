// entry_ref and BEntry: a named entry in a folder, and the object that resolves it on disk.
#pragma once

#include <sys/types.h>

#include <string>

#include <support/SupportDefs.h>

class BPath;

// Names an entry by its folder and leaf. `device` and `directory` are the folder's device and
// inode, as on the original system; the folder's absolute path rides along privately so a ref
// resolves to a path without searching the disk for the inode.
struct entry_ref {
    entry_ref();
    entry_ref(dev_t dev, ino_t dir, const char* name);
    entry_ref(const entry_ref& ref);
    ~entry_ref();

    status_t set_name(const char* name);

    bool operator==(const entry_ref& ref) const;
    bool operator!=(const entry_ref& ref) const;
    entry_ref& operator=(const entry_ref& ref);

    dev_t device;
    ino_t directory;
    char* name;

private:
    friend class BEntry;
    friend class BPath;

    std::string fDirectoryPath;  // absolute, normalised; empty when the ref was built by hand
};

// Fills `ref` for `path` (after the standard locations are applied). The leaf need not exist;
// its folder must.
status_t get_ref_for_path(const char* path, entry_ref* ref);

// An entry is a name in an existing folder; the entry itself need not exist. Its folder is held
// with links resolved, so two paths to one entry give equal entries and equal refs. Paths go
// through the standard locations ("/boot/home", ...).
class BEntry {
public:
    BEntry();
    BEntry(const char* path, bool traverse = false);
    BEntry(const entry_ref* ref, bool traverse = false);
    BEntry(const BEntry& entry);
    virtual ~BEntry();

    BEntry& operator=(const BEntry& entry);
    bool operator==(const BEntry& entry) const;
    bool operator!=(const BEntry& entry) const;

    // With `traverse`, a symbolic link is replaced by what it finally points to.
    status_t SetTo(const char* path, bool traverse = false);
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    void Unset();

    status_t InitCheck() const;
    bool Exists() const;
    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;

    status_t GetRef(entry_ref* ref) const;
    status_t GetPath(BPath* path) const;
    status_t GetName(char* buffer) const;  // buffer of at least B_FILE_NAME_LENGTH bytes
    status_t GetParent(BEntry* entry) const;

private:
    friend class BNode;
    const std::string& AbsolutePath() const { return fPath; }

    std::string fPath;  // absolute, normalised
    status_t fStatus;
};
