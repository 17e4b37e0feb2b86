// BNode: an open node (file, folder or link) on disk.
#pragma once

#include <sys/stat.h>

#include <string>

#include <support/SupportDefs.h>

class BEntry;
struct entry_ref;

// A node built from a path or a ref follows symbolic links; one built from a BEntry is that entry
// itself, which may be a link. The node holds a descriptor (closed on exec) for its lifetime.
class BNode {
public:
    BNode();
    BNode(const entry_ref* ref);
    BNode(const BEntry* entry);
    BNode(const char* path);
    BNode(const BNode& node);
    virtual ~BNode();

    BNode& operator=(const BNode& node);

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const char* path);
    virtual void Unset();

    status_t InitCheck() const;
    status_t GetStat(struct stat* st) const;

protected:
    // Opens `entry`, following a link when `entry` names one and `flags` allow; BFile passes its
    // open mode, a plain node a descriptor that only names the node.
    status_t _Open(const BEntry& entry, int flags);

    int fFd;
    status_t fStatus;

private:
    friend class BNodeInfo;
    std::string fPath;  // absolute path of the node as opened
};
