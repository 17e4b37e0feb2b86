// Starting and stopping a virtual kwin session (see KWinSession.h).
#include "KWinSession.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Binds and listens on an X display's path socket; -1 when it is there already.
int BindPathSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(fd, SOMAXCONN) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

KWinSession::KWinSession(int width, int height)
{
    const char* runtimeDir = getenv("XDG_RUNTIME_DIR");
    const char* configDir = getenv("XDG_CONFIG_HOME");
    if (runtimeDir == nullptr || configDir == nullptr)
        throw std::runtime_error("KWinSession: XDG_RUNTIME_DIR or XDG_CONFIG_HOME is not set");
    const std::string runtime = runtimeDir;
    const std::string program = runtime + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", program,
        std::filesystem::copy_options::overwrite_existing);
    std::ofstream(std::string(configDir) + "/kwinrc") << "[Desktops]\nNumber=2\nRows=1\n";

    mkdir("/tmp/.X11-unix", 01777);
    int abstract = -1, path = -1;
    std::string display;
    for (int number = 300; number < 1000 && path < 0; number++) {
        if ((abstract = _BindAbstractSocket(number, true)) < 0)
            continue;
        const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(number);
        if ((path = BindPathSocket(socketPath)) < 0) {
            close(abstract);
            continue;
        }
        fSocketPath = socketPath;
        display = ":" + std::to_string(number);
    }
    if (path < 0)
        throw std::runtime_error("KWinSession: no free display number");

    const std::string envFile = runtime + "/session-env";
    std::map<std::string, std::string> env;
    try {
        // It paints with Mesa's software renderer, by default on a thread per processor: one
        // is enough for a test's output, and leaves the processors to the tests beside it.
        env = _Launch({"env", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", "LP_NUM_THREADS=1", program,
                          "--virtual", "--xwayland", "--no-lockscreen", "--socket",
                          "vovureru-wayland", "--width", std::to_string(width), "--height",
                          std::to_string(height), "--xwayland-fd", std::to_string(abstract),
                          "--xwayland-fd", std::to_string(path), "--xwayland-display", display,
                          "/bin/sh -c '" + _FirstProgram() + "' '" + envFile + "'"},
            envFile, {abstract, path});
    } catch (...) {
        close(abstract);
        close(path);
        unlink(fSocketPath.c_str());
        throw;
    }
    // kwin and its XWayland hold them now.
    close(abstract);
    close(path);
    if (env["DISPLAY"] != display) {
        unlink(fSocketPath.c_str());
        throw std::runtime_error("KWinSession: XWayland is at " + env["DISPLAY"]);
    }
    _Enter(env, display, "");
}

KWinSession::~KWinSession()
{
    _End();
    unlink(fSocketPath.c_str());
}
