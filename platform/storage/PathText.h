// The path arithmetic shared by the storage kit: absolute paths, folding and link resolution.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

// Makes `input` absolute (against the current folder), drops repeated slashes, "." parts and a
// trailing slash, and applies the standard locations. ".." parts are kept. B_BAD_VALUE for NULL
// or "".
status_t prepare_path(const char* input, std::string* out);

// Folds ".." parts by text alone ("/.." is "/").
void fold_dot_dot(std::string* path);

// Walks `path` on disk: symbolic links in the folder part (and in the leaf too with `leaf`) are
// replaced by their targets and ".." is taken physically. From the first part that does not
// exist on, the rest is kept by text. B_NOT_A_DIRECTORY when a folder part is a file.
status_t resolve_links(std::string* path, bool leaf);

// B_NAME_TOO_LONG when a part or the whole exceeds the platform's limits.
status_t check_path_length(const std::string& path);

// The folder of an absolute path ("/" for "/x" and for "/") and its last part ("" for "/").
std::string parent_of(const std::string& path);
std::string leaf_of(const std::string& path);
// The non-empty pieces of `text` between `separator`s.
std::vector<std::string> split_nonempty(const std::string& text, char separator);

// `folder` + "/" + `leaf`, without doubling the root's slash.
std::string join_path(const std::string& folder, const std::string& leaf);
