// The image panels' filter: folders, volumes and image files only.
#pragma once

#include <storage/FilePanel.h>

class DockImageFilter : public BRefFilter {
public:
    DockImageFilter();
    bool Filter(const entry_ref* ref, BNode* node, struct stat* stat,
        const char* mimeType) override;
    ~DockImageFilter() override;
};
