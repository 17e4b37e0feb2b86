// The test's children from /proc/PID/stat, read with plain calls: a process that has just ended
// fails its read, which must skip it rather than end the test.
#include "ProcChildren.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

// The whole stat line, or "" when the process has gone.
std::string StatOf(const char* pid)
{
    const int fd = open((std::string("/proc/") + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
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

}  // namespace

std::vector<ProcChild> ProcChildren(pid_t parent)
{
    std::vector<ProcChild> found;
    DIR* proc = opendir("/proc");
    while (struct dirent* item = proc != nullptr ? readdir(proc) : nullptr) {
        const pid_t pid = atoi(item->d_name);
        if (pid <= 0)
            continue;
        const std::string text = StatOf(item->d_name);
        // The command name may hold anything, parentheses included.
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        pid_t itsParent = 0;
        rest >> state >> itsParent;
        if (itsParent == parent)
            found.push_back({pid, state, text.substr(open + 1, close - open - 1)});
    }
    if (proc != nullptr)
        closedir(proc);
    return found;
}

bool ProcEnded(pid_t pid)
{
    const std::string text = StatOf(std::to_string(pid).c_str());
    const size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 3, ") Z") == 0;
}
