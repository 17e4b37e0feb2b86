// The test's children from /proc/PID/stat, read with plain calls: a process that has just ended
// fails its read, which must skip it rather than end the test.
#include "ProcChildren.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// The whole of /proc/PID/`file`, or "" when the process has gone (or the file cannot be read).
std::string ReadProc(const char* pid, const char* file)
{
    const int fd = open((std::string("/proc/") + pid + "/" + file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(fd);
    return n < 0 ? "" : text;
}

std::string StatOf(const char* pid)
{
    return ReadProc(pid, "stat");
}

// Calls `each` with the name of every process /proc lists.
template <typename Each>
void ForEachProcess(Each each)
{
    DIR* proc = opendir("/proc");
    while (struct dirent* item = proc != nullptr ? readdir(proc) : nullptr)
        if (atoi(item->d_name) > 0)
            each(item->d_name);
    if (proc != nullptr)
        closedir(proc);
}

}  // namespace

std::vector<ProcChild> ProcChildren(pid_t parent)
{
    std::vector<ProcChild> found;
    ForEachProcess([&](const char* pid) {
        const std::string text = StatOf(pid);
        // The command name may hold anything, parentheses included.
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t itsParent = 0;
        rest >> state >> itsParent;
        if (itsParent == parent)
            found.push_back({atoi(pid), state, text.substr(open + 1, close - open - 1)});
    });
    return found;
}

std::vector<pid_t> ProcWithEnvironment(const std::string& entry)
{
    std::vector<pid_t> own = {getpid()};
    for (const ProcChild& child : ProcChildren())
        own.push_back(child.pid);
    std::vector<pid_t> found;
    ForEachProcess([&](const char* pid) {
        // Entries are NUL-terminated: one is found whole by its NULs on both sides.
        const std::string environment = '\0' + ReadProc(pid, "environ");
        if (environment.find('\0' + entry + '\0') != std::string::npos
            && std::find(own.begin(), own.end(), atoi(pid)) == own.end())
            found.push_back(atoi(pid));
    });
    return found;
}

bool ProcEnded(pid_t pid)
{
    const std::string text = StatOf(std::to_string(pid).c_str());
    const size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 3, ") Z") == 0;
}
