// The image panels' filter: only the entry's MIME type decides.
#include "DockImageFilter.h"

#include <cstring>

// Lets folders and volumes through so that the user can browse to an image, and rejects an entry
// without a type before comparing strings.
DockImageFilter::DockImageFilter() = default;

DockImageFilter::~DockImageFilter() = default;

bool DockImageFilter::Filter(const entry_ref*, BNode*, struct stat*, const char* mimeType)
{
    if (mimeType == nullptr)
        return false;
    if (strcmp(mimeType, "application/x-vnd.Be-directory") == 0)
        return true;
    if (strcmp(mimeType, "application/x-vnd.Be-volume") == 0)
        return true;
    return strncmp(mimeType, "image/", 6) == 0;
}
