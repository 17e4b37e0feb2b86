// Small file helpers for tests: write, read and link real files.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

// Replaces a file's content and mode, reads one whole, and tests for a path, without reporting
// errors: an unreadable file reads as empty.
inline void write_file(const std::string& path, const std::string& content, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    // An explicit chmod gives the exact mode, whatever the umask or an existing file's mode.
    chmod(path.c_str(), mode);
}

inline std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link exists.
    return lstat(path.c_str(), &st) == 0;
}
