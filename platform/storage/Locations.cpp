// The one table of standard locations: the original system's fixed paths on this host.
#include "Locations.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "DesktopEntry.h"
#include "PathText.h"

namespace {

// Finds the host's counterparts of fixed paths from environment variables, the password database
// and installed desktop entries. A path is compared with the prefixes in `kLocations`; the first
// match picks a resolver, whose result replaces the prefix. Resolvers run again at each match and
// nothing is cached, so a changed environment shows at the next call. An environment folder counts
// only when it is absolute; a relative one is treated as unset.
std::string absolute_env(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// The freedesktop data folders, most important first.
std::vector<std::string> data_folders()
{
    std::vector<std::string> folders;
    std::string home = absolute_env("XDG_DATA_HOME");
    if (home.empty() && !user_home_folder().empty())
        home = user_home_folder() + "/.local/share";
    if (!home.empty())
        folders.push_back(home);
    const char* dirs = getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset, so the two default folders are used in both cases.
    if (dirs == nullptr || dirs[0] == '\0')
        dirs = "/usr/local/share:/usr/share";
    for (const std::string& dir : split_nonempty(dirs, ':')) {
        if (dir[0] == '/')
            folders.push_back(dir);
    }
    return folders;
}

bool names_background(const std::vector<std::string>& words)
{
    // Each word is taken by value because it is lowercased in place while the caller's list is
    // const.
    for (std::string word : words) {
        // The unsigned char parameter matters: tolower is undefined for negative values, which a
        // plain char from UTF-8 text can have.
        std::transform(word.begin(), word.end(), word.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
        if (word.find("background") != std::string::npos
            || word.find("wallpaper") != std::string::npos)
            return true;
    }
    return false;
}

// An entry qualifies only with a settings category and also a background word, which may stand in
// either Categories or Keywords. TryExec can still rule it out when its program is not executable
// here.
bool is_background_settings(const DesktopEntry& entry)
{
    if (entry.Value("Type") != "Application" || entry.Value("Exec").empty()
        || entry.Value("Hidden") == "true")
        return false;
    const std::vector<std::string> categories = entry.List("Categories");
    const bool settings = std::find(categories.begin(), categories.end(), "Settings")
            != categories.end()
        || std::find(categories.begin(), categories.end(), "DesktopSettings") != categories.end();
    if (!settings || !(names_background(categories) || names_background(entry.List("Keywords"))))
        return false;
    const std::string tryExec = entry.Value("TryExec");
    if (tryExec.empty())
        return true;
    return tryExec[0] == '/' ? access(tryExec.c_str(), X_OK) == 0
                             : !find_on_path(tryExec.c_str()).empty();
}

// The launcher of the desktop's own background settings program; "" when none is installed.
std::string background_settings_launcher()
{
    for (const std::string& folder : data_folders()) {
        const std::string applications = folder + "/applications";
        DIR* dir = opendir(applications.c_str());
        if (dir == nullptr)
            continue;
        std::vector<std::string> names;
        while (struct dirent* item = readdir(dir)) {
            const std::string name = item->d_name;
            // The suffix has 8 characters; asking for more than 8 keeps the subtraction from
            // wrapping and drops a file named just ".desktop".
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
                names.push_back(name);
        }
        closedir(dir);
        // readdir gives no fixed order, so sorting makes the choice among several matching entries
        // repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            DesktopEntry entry;
            const std::string path = applications + "/" + name;
            if (entry.Read(path) == B_OK && is_background_settings(entry))
                return path;
        }
    }
    return std::string();
}

// Pairs a fixed path with the function that finds its host counterpart; an empty result means
// there is none.
struct Location {
    const char* path;
    std::string (*resolve)();
};

// Longer paths first, so a location inside another one wins.
const Location kLocations[] = {
    {"/boot/home/config/settings", user_settings_folder},
    {"/boot/home", user_home_folder},
    {"/boot/preferences/Backgrounds", background_settings_launcher},
    {"/boot/beos/system/Tracker", [] { return find_on_path("xdg-open"); }},
};

}  // namespace

std::string apply_standard_locations(const std::string& path)
{
    for (const Location& location : kLocations) {
        const size_t length = std::char_traits<char>::length(location.path);
        // A match must end at a part boundary: "/boot/home" has 10 characters, so "/boot/homework"
        // is refused because its character 10 is 'w' and not '/'.
        if (path.compare(0, length, location.path) != 0
            || (path.size() > length && path[length] != '/'))
            continue;
        const std::string host = location.resolve();
        // With the home at "/home/u", "/boot/home/x" becomes "/home/u" plus "/x". An unresolved
        // location returns the path unchanged and ends the search; shorter prefixes are not tried.
        return host.empty() ? path : host + path.substr(length);
    }
    return path;
}

std::string user_home_folder()
{
    std::string home = absolute_env("HOME");
    if (!home.empty())
        return home;
    // getpwuid_r stores the record's strings in this buffer, so it must live until the return has
    // copied pw_dir into a string.
    std::vector<char> buffer(16384);
    struct passwd record;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string user_settings_folder()
{
    std::string config = absolute_env("XDG_CONFIG_HOME");
    if (!config.empty())
        return config;
    const std::string home = user_home_folder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string find_on_path(const char* name)
{
    const char* path = getenv("PATH");
    for (const std::string& folder :
        split_nonempty(path != nullptr ? path : "/usr/bin:/bin", ':')) {
        const std::string candidate = folder + "/" + name;
        struct stat st;
        // stat follows links, so a link to a program counts. The regular file test is needed
        // because a searchable folder passes X_OK too.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}
