// find_directory: the user's standard folders on the host.
#include <storage/FindDirectory.h>

#include <storage/Directory.h>
#include <storage/Path.h>

#include "Locations.h"

// Maps a directory constant to a host folder, creates that folder on request, and only then sets
// `path`. An unknown constant gives B_BAD_VALUE and an unresolved folder B_ENTRY_NOT_FOUND; these
// and a failed creation leave `path` as it was.
status_t find_directory(directory_which which, BPath* path, bool createIt, BVolume*)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    std::string folder;
    switch (which) {
        case B_USER_DIRECTORY:
            folder = user_home_folder();
            break;
        case B_USER_SETTINGS_DIRECTORY:
            folder = user_settings_folder();
            break;
        default:
            return B_BAD_VALUE;
    }
    if (folder.empty())
        return B_ENTRY_NOT_FOUND;
    if (createIt) {
        const status_t status = create_directory(folder.c_str(), 0700);
        if (status != B_OK)
            return status;
    }
    return path->SetTo(folder.c_str());
}
