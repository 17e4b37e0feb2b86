// BNodeInfo: the MIME type of a node.
#include <storage/NodeInfo.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include <storage/Node.h>
#include <server/MimeDatabase.h>
#include <storage/StorageDefs.h>

#include "PathText.h"

namespace {

// Derives a type name from the mode of an already open node; regular files alone are looked up in
// the MIME database, by their path. `SetTo` must have accepted a node before `GetType` can answer.
// The node is borrowed and never deleted here, so it has to outlive the BNodeInfo that points to
// it.
const char* const kDirectoryType = "application/x-vnd.Be-directory";
const char* const kVolumeType = "application/x-vnd.Be-volume";
const char* const kSymLinkType = "application/x-vnd.Be-symlink";

bool is_mount_point(int fd, const std::string& path, const struct stat& st)
{
    struct statx sx;
    // The empty path with AT_EMPTY_PATH queries the descriptor itself. The mask must be tested
    // first, since a clear attribute bit could otherwise also mean that the kernel does not report
    // it.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0
        && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Kernels before 5.8 do not say: a folder on another device than its parent is mounted.
    struct stat parent;
    // The root is its own parent, so the device comparison could never recognise it and it is
    // named explicitly.
    return path == "/"
        || (stat(parent_of(path).c_str(), &parent) == 0 && parent.st_dev != st.st_dev);
}

// The shared-mime-info names of the other kinds of node.
const char* special_file_type(mode_t mode)
{
    if (S_ISCHR(mode))
        return "inode/chardevice";
    if (S_ISBLK(mode))
        return "inode/blockdevice";
    if (S_ISFIFO(mode))
        return "inode/fifo";
    if (S_ISSOCK(mode))
        return "inode/socket";
    return "";
}

}  // namespace

BNodeInfo::BNodeInfo() : fNode(nullptr) {}

BNodeInfo::BNodeInfo(BNode* node) : fNode(nullptr)
{
    SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode* node)
{
    fNode = nullptr;
    if (node == nullptr || node->InitCheck() != B_OK)
        return B_BAD_VALUE;
    fNode = node;
    return B_OK;
}

status_t BNodeInfo::InitCheck() const
{
    // The node is asked again because its owner may have unset it since `SetTo`.
    return fNode != nullptr && fNode->InitCheck() == B_OK ? B_OK : B_NO_INIT;
}

status_t BNodeInfo::GetType(char* type) const
{
    if (type == nullptr)
        return B_BAD_VALUE;
    // Cleared before the remaining checks, so a later failure leaves an empty string and not old
    // contents.
    type[0] = '\0';
    if (InitCheck() != B_OK)
        return B_NO_INIT;
    struct stat st;
    const status_t status = fNode->GetStat(&st);
    if (status != B_OK)
        return status;
    std::string name;
    if (S_ISDIR(st.st_mode))
        name = is_mount_point(fNode->fFd, fNode->fPath, st) ? kVolumeType : kDirectoryType;
    else if (S_ISLNK(st.st_mode))
        name = kSymLinkType;
    else if (S_ISREG(st.st_mode))
        name = mime_type_for_file(fNode->fPath);
    else  // never opened for sniffing: reading a pipe or a device could block
        name = special_file_type(st.st_mode);
    if (name.empty())
        return B_ENTRY_NOT_FOUND;
    // A name as long as the limit is refused too, because the copy below also needs a byte for the
    // terminator.
    if (name.size() >= B_MIME_TYPE_LENGTH)
        return B_NAME_TOO_LONG;
    memcpy(type, name.c_str(), name.size() + 1);
    return B_OK;
}
