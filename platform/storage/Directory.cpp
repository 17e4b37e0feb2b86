// Folder operations of the storage kit.
#include <storage/Directory.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "HostErrors.h"
#include "PathText.h"

status_t create_directory(const char* path, mode_t mode)
{
    std::string full;
    status_t status = prepare_path(path, &full);
    if (status != B_OK)
        return status;
    fold_dot_dot(&full);
    status = check_path_length(full);
    if (status != B_OK)
        return status;
    // Every prefix in turn, from the root down; one that exists must be a folder.
    size_t end = 0;
    while (end != std::string::npos) {
        end = full.find('/', end + 1);
        const std::string prefix = full.substr(0, end);
        if (mkdir(prefix.c_str(), mode) == 0)
            continue;
        const int error = errno;
        struct stat st;
        if (stat(prefix.c_str(), &st) != 0)
            return status_from_errno(error);
        if (!S_ISDIR(st.st_mode))
            return B_NOT_A_DIRECTORY;
    }
    return B_OK;
}
