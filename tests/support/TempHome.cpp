// A private home for one test (see TempHome.h).
#include "TempHome.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts a session bus listening in `runtime` and returns its address once it accepts
// connections (it prints the address then); throws when it does not start within 10 s.
std::string StartBus(const std::string& runtime, pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("TempHome: pipe failed");
    const std::string listen = "--address=unix:path=" + runtime + "/bus";
    const std::string print = "--print-address=" + std::to_string(fds[1]);
    *pid = fork();
    if (*pid < 0)
        throw std::runtime_error("TempHome: fork failed");
    if (*pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 1024; fd++)
            if (fd != fds[1])
                close(fd);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(),
            print.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string address;
    pollfd waiting = {fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        address.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (address.find('\n') == std::string::npos) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
        throw std::runtime_error("TempHome: dbus-daemon did not start");
    }
    address.erase(address.find('\n'));
    return address;
}

}  // namespace

TempHome::TempHome()
{
    char pattern[] = "/tmp/vovureru-home-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("TempHome: mkdtemp failed");
    fPath = pattern;
    const std::string runtime = fPath + "/.runtime";
    std::filesystem::create_directories(fPath + "/.config");
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("HOME", fPath.c_str(), 1);
    setenv("XDG_CONFIG_HOME", ConfigDir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Without a bus named here, libdbus (asked by Qt's accessibility bridge, xfwm4's settings)
    // starts one per X server, which outlives the test.
    setenv("DBUS_SESSION_BUS_ADDRESS", StartBus(runtime, &fBus).c_str(), 1);
}

TempHome::~TempHome()
{
    kill(fBus, SIGTERM);
    waitpid(fBus, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}
