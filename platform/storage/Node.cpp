// BNode: an open node (file, folder or link) on disk.
#include <storage/Node.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <storage/Entry.h>

#include "HostErrors.h"

// Holds a descriptor together with the path it was opened from and a status. The setters reduce
// their argument to a BEntry, release the old node and open the new one through `_Open`, whose
// result stays readable in `fStatus`. A descriptor belongs to one object, which closes it in
// `Unset` or the destructor.
BNode::BNode() : fFd(-1), fStatus(B_NO_INIT) {}

BNode::BNode(const entry_ref* ref) : fFd(-1), fStatus(B_NO_INIT)
{
    SetTo(ref);
}

BNode::BNode(const BEntry* entry) : fFd(-1), fStatus(B_NO_INIT)
{
    SetTo(entry);
}

BNode::BNode(const char* path) : fFd(-1), fStatus(B_NO_INIT)
{
    SetTo(path);
}

BNode::BNode(const BNode& node) : fFd(-1), fStatus(B_NO_INIT)
{
    *this = node;
}

BNode::~BNode()
{
    if (fFd >= 0)
        close(fFd);
}

BNode& BNode::operator=(const BNode& node)
{
    if (this == &node)
        return *this;
    // The qualified name bypasses virtual dispatch, so assignment resets just this base part even
    // when a subclass overrides `Unset`.
    BNode::Unset();
    if (node.fFd >= 0) {
        // The copy gets a descriptor number of its own, so each object can close its own without
        // invalidating the other's.
        fFd = fcntl(node.fFd, F_DUPFD_CLOEXEC, 0);
        fStatus = fFd >= 0 ? B_OK : status_from_errno(errno);
        if (fFd >= 0)
            fPath = node.fPath;
    } else {
        fStatus = node.fStatus;
    }
    return *this;
}

status_t BNode::SetTo(const entry_ref* ref)
{
    const BEntry entry(ref, true);
    return SetTo(&entry);
}

status_t BNode::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    // O_PATH names the node without opening its contents, so no read permission on it is needed;
    // O_NOFOLLOW makes a link open as itself.
    return _Open(*entry, O_PATH | O_NOFOLLOW);
}

status_t BNode::SetTo(const char* path)
{
    const BEntry entry(path, true);
    return SetTo(&entry);
}

void BNode::Unset()
{
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BNode::InitCheck() const
{
    return fStatus;
}

status_t BNode::GetStat(struct stat* st) const
{
    if (st == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return fstat(fFd, st) == 0 ? B_OK : status_from_errno(errno);
}

// Overwrites `fFd` without closing it, so the caller must have released the previous descriptor.
status_t BNode::_Open(const BEntry& entry, int flags)
{
    fStatus = entry.InitCheck();
    if (fStatus != B_OK)
        return fStatus;
    // Files are created readable and writable by everyone the umask allows, as the host's tools do.
    do {
        fFd = open(entry.AbsolutePath().c_str(), flags | O_CLOEXEC, 0666);
    } while (fFd < 0 && errno == EINTR);
    if (fFd < 0) {
        fStatus = status_from_errno(errno);
        return fStatus;
    }
    fPath = entry.AbsolutePath();
    return B_OK;
}
