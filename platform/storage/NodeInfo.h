// BNodeInfo: the MIME type of a node.
#pragma once

#include <support/SupportDefs.h>

class BNode;

class BNodeInfo {
public:
    BNodeInfo();
    BNodeInfo(BNode* node);
    virtual ~BNodeInfo();

    status_t SetTo(BNode* node);
    status_t InitCheck() const;

    // Writes the node's type into `type` (at least B_MIME_TYPE_LENGTH bytes): a folder is
    // "application/x-vnd.Be-directory", a mount point "application/x-vnd.Be-volume", a symbolic link
    // "application/x-vnd.Be-symlink", a file its type in the host's MIME database (by name and
    // content), a pipe, socket or device its "inode/..." type. A file the database cannot type
    // gives B_ENTRY_NOT_FOUND and an empty `type`.
    status_t GetType(char* type) const;

private:
    BNode* fNode;
};
