// Folder operations of the storage kit.
#pragma once

#include <sys/types.h>

#include <support/SupportDefs.h>

// Makes `path` and every missing folder above it with `mode` (less the umask). B_OK when the
// folder exists afterwards; B_NOT_A_DIRECTORY when a part of the path is not a folder.
status_t create_directory(const char* path, mode_t mode);
