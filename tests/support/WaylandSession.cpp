// Starting and ending the Wayland session of a display test (see WaylandSession.h).
#include "WaylandSession.h"

#include "QuietProgram.h"
#include "WaitFor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a compositor as the leader of a process group and learns its environment from a file that
// its first program writes. _Launch starts it and reads that file, _Enter copies the values into
// the test's own environment, and _End takes down the whole group through fSession.
WaylandSession::~WaylandSession()
{
    _End();
}

// The rename makes the file appear complete, so _Launch, which waits only for it to exist, cannot
// read half of it.
std::string WaylandSession::_FirstProgram()
{
    return "env > \"$0.part\" && mv \"$0.part\" \"$0\"";
}

std::map<std::string, std::string> WaylandSession::_Launch(const std::vector<std::string>& argv,
    const std::string& envFile, const std::vector<int>& keep)
{
    // A file left from before would end the wait below at once with old values.
    unlink(envFile.c_str());
    // A process group of its own, so that the compositor, XWayland and the bus stop together.
    fSession = StartQuietly(argv, {.keep = keep, .ownGroup = true});
    struct stat info;
    if (!WaitFor([&] { return stat(envFile.c_str(), &info) == 0; }, std::chrono::seconds(20))) {
        _End();
        throw std::runtime_error("WaylandSession: " + argv[0] + " did not start");
    }
    std::map<std::string, std::string> env;
    std::ifstream in(envFile);
    for (std::string line; std::getline(in, line);) {
        // Split at the first sign only: "A=b=c" gives A the value "b=c".
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            env[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return env;
}

void WaylandSession::_Enter(const std::map<std::string, std::string>& env,
    const std::string& display, const std::string& authority)
{
    fDisplay = display;
    setenv("DISPLAY", display.c_str(), 1);
    if (authority.empty())
        unsetenv("XAUTHORITY");
    else
        setenv("XAUTHORITY", authority.c_str(), 1);
    setenv("WAYLAND_DISPLAY", env.at("WAYLAND_DISPLAY").c_str(), 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
}

// fSession is -1 before a launch and after an ending, so the destructor may call this again after
// a failed _Launch.
void WaylandSession::_End()
{
    if (fSession < 0)
        return;
    kill(-fSession, SIGTERM);
    int status = 0;
    if (!WaitFor([&] { return waitpid(fSession, &status, WNOHANG) == fSession; },
            std::chrono::seconds(5))) {
        kill(-fSession, SIGKILL);
        waitpid(fSession, &status, 0);
    }
    // Whatever of the group outlived its leader; gone before the test's home is removed, where
    // the bus still tidies its folder as it ends.
    kill(-fSession, SIGKILL);
    // Signal 0 sends nothing and only asks whether the group still has a process; ESRCH means it
    // has none.
    WaitFor([&] { return kill(-fSession, 0) != 0 && errno == ESRCH; }, std::chrono::seconds(5));
    fSession = -1;
}

pid_t WaylandSession::Start(const std::vector<std::string>& argv, const std::vector<int>& keep)
{
    // With a group of its own, the program and its children can be ended by the negative pid, as
    // ScreenCast::_Stop does.
    return StartQuietly(argv, {.keep = keep, .ownGroup = true});
}

int WaylandSession::_BindAbstractSocket(int number, bool listen)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    // The zero byte left at sun_path[0] marks an abstract name, which has no terminator: `length`
    // must count exactly that byte and the name, 1 + 17 for "/tmp/.X11-unix/X1", or it would be
    // another address.
    memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0
        || (listen && ::listen(fd, SOMAXCONN) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}
