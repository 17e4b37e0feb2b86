// The path arithmetic shared by the storage kit: absolute paths, folding and link resolution.
#include "PathText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <storage/StorageDefs.h>

#include "HostErrors.h"
#include "Locations.h"

namespace {

// Links followed while resolving one path, as the host's own limit.
const int kMaxLinks = 40;

// The parts of a path that name something: no empty and no "." parts.
std::vector<std::string> split_parts(const std::string& path)
{
    std::vector<std::string> parts = split_nonempty(path, '/');
    // ".." parts stay, because what they mean depends on whether the caller folds by text or walks
    // the disk.
    parts.erase(std::remove(parts.begin(), parts.end(), "."), parts.end());
    return parts;
}

std::string join_parts(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += "/" + part;
    return path.empty() ? "/" : path;
}

// Walks the parts from the root, so `resolved` holds the part of the path already settled. On an
// error after a followed link, `path` may already contain the substituted text and should be
// ignored.
status_t resolve(std::string* path, bool leaf, int linksFollowed)
{
    const std::vector<std::string> parts = split_parts(*path);
    std::string resolved = "/";
    int missingDepth = 0;  // parts appended since the first one that does not exist
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string& part = parts[i];
        const bool last = i + 1 == parts.size();
        // Earlier links are already replaced in `resolved`, so its parent is the physical one. For
        // "/a/m/x/../.." with "m" missing, the depth goes 1, 2, 1, 0, and disk checks resume from
        // "/a".
        if (part == "..") {
            resolved = parent_of(resolved);
            if (missingDepth > 0)
                missingDepth--;
            continue;
        }
        const std::string candidate = join_path(resolved, part);
        // Nothing below a missing part can exist, and an unwanted leaf must not be followed, so
        // both are appended without asking the disk.
        if (missingDepth > 0 || (last && !leaf)) {
            resolved = candidate;
            if (missingDepth > 0)
                missingDepth++;
            continue;
        }
        struct stat st;
        if (lstat(candidate.c_str(), &st) != 0) {
            // ENOENT alone means "does not exist yet"; other errors, such as a folder that may not
            // be searched, end the walk.
            if (errno != ENOENT)
                return status_from_errno(errno);
            resolved = candidate;
            missingDepth = 1;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            // The count is handed on through the recursion, so links that point at each other end
            // here.
            if (linksFollowed >= kMaxLinks)
                return B_LINK_LIMIT;
            char target[B_PATH_NAME_LENGTH];
            // readlink does not terminate its result, so one byte is held back for the NUL written
            // below.
            const ssize_t length = readlink(candidate.c_str(), target, sizeof(target) - 1);
            if (length < 0)
                return status_from_errno(errno);
            if (length == 0)
                return B_ENTRY_NOT_FOUND;
            target[length] = '\0';
            // A relative target starts at the link's own folder. For "/a/l/c" with "l" pointing to
            // "../b", the new text is "/a/../b/c", which the next round turns into "/b/c".
            std::string next = target[0] == '/' ? std::string(target) : resolved + "/" + target;
            for (size_t j = i + 1; j < parts.size(); j++)
                next += "/" + parts[j];
            *path = join_parts(split_parts(next));
            // The walk restarts at the root because the target may itself contain links or "..".
            return resolve(path, leaf, linksFollowed + 1);
        }
        if (!last && !S_ISDIR(st.st_mode))
            return B_NOT_A_DIRECTORY;
        resolved = candidate;
    }
    *path = resolved;
    return B_OK;
}

}  // namespace

// Cleaning runs on both sides of the location lookup: "//boot/./home/" must become "/boot/home"
// before the prefixes can match, and a replacement taken from the environment may bring its own
// extra slashes.
status_t prepare_path(const char* input, std::string* out)
{
    if (input == nullptr || input[0] == '\0')
        return B_BAD_VALUE;
    std::string raw = input;
    if (raw[0] != '/') {
        // With a null buffer the C library allocates the result, which is why it is freed after
        // copying.
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr)
            return status_from_errno(errno);
        raw = std::string(cwd) + "/" + raw;
        free(cwd);
    }
    *out = join_parts(split_parts(apply_standard_locations(join_parts(split_parts(raw)))));
    return B_OK;
}

// Works as a stack: a name is pushed, ".." pops one, and ".." on an empty stack is dropped.
// "/a/../../b" therefore gives "/b".
void fold_dot_dot(std::string* path)
{
    std::vector<std::string> folded;
    for (std::string& part : split_parts(*path)) {
        if (part != "..")
            folded.push_back(std::move(part));
        else if (!folded.empty())
            folded.pop_back();
    }
    *path = join_parts(folded);
}

status_t resolve_links(std::string* path, bool leaf)
{
    return resolve(path, leaf, 0);
}

status_t check_path_length(const std::string& path)
{
    // The limits include the terminating NUL, so text of exactly that length is already too long;
    // the same holds for each part below.
    if (path.size() >= B_PATH_NAME_LENGTH)
        return B_NAME_TOO_LONG;
    for (const std::string& part : split_parts(path)) {
        if (part.size() >= B_FILE_NAME_LENGTH)
            return B_NAME_TOO_LONG;
    }
    return B_OK;
}

std::string parent_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // For "/x" the slash is at 0 and the substring would be empty, so the root is returned
    // explicitly.
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string leaf_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& folder, const std::string& leaf)
{
    return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

std::vector<std::string> split_nonempty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // After the last piece `start` becomes size + 1, which ends the loop. "a::b" gives "a", skips
    // the empty piece at 2, gives "b" and stops with `start` at 5.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}
