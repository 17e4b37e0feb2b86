// Limits of names and paths, and the open modes of files.
#pragma once

#include <fcntl.h>

#define B_FILE_NAME_LENGTH 256
// The host's own limit (PATH_MAX): any path the host can open, the kit can name.
#define B_PATH_NAME_LENGTH 4096
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)

// Open modes: the host's own flags, so they combine as on the original system.
#define B_READ_ONLY O_RDONLY
#define B_WRITE_ONLY O_WRONLY
#define B_READ_WRITE O_RDWR
#define B_FAIL_IF_EXISTS O_EXCL
#define B_CREATE_FILE O_CREAT
#define B_ERASE_FILE O_TRUNC
#define B_OPEN_AT_END O_APPEND
