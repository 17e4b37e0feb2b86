// A private home for one test (see TempHome.h).
#include "TempHome.h"

#include "ProcChildren.h"
#include "QuietProgram.h"
#include "WaitFor.h"

#include <algorithm>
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
#include <vector>

namespace {

// Reads from `fd` until a whole line has come (or 10 s have passed) and returns it without its
// newline; "" when none came.
std::string ReadLine(int fd)
{
    std::string text;
    pollfd waiting = {fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    const size_t end = text.find('\n');
    return end == std::string::npos ? "" : text.substr(0, end);
}

// Starts a session bus listening in `runtime` and returns its address once it accepts
// connections (it prints the address then, and its process id). It forks away, so that it is
// no child of the test's (tests count those); throws when it does not start within 10 s.
std::string StartBus(const std::string& runtime, pid_t* pid)
{
    // The daemon closes each descriptor it prints to: one pipe for the address, one for the pid.
    int address[2], id[2];
    if (pipe(address) != 0 || pipe(id) != 0)
        throw std::runtime_error("TempHome: pipe failed");
    const std::string listen = "--address=unix:path=" + runtime + "/bus";
    const std::string printAddress = "--print-address=" + std::to_string(address[1]);
    const std::string printPid = "--print-pid=" + std::to_string(id[1]);
    const pid_t launcher = StartQuietly({"dbus-daemon", "--session", "--fork", "--nopidfile",
                                            listen, printAddress, printPid},
        {.keep = {address[1], id[1]}});
    close(address[1]);
    close(id[1]);
    const std::string bus = ReadLine(address[0]);
    const std::string number = ReadLine(id[0]);
    waitpid(launcher, nullptr, 0);
    if (bus.empty() || number.empty())
        throw std::runtime_error("TempHome: dbus-daemon did not start");
    *pid = pid_t(std::stol(number));
    return bus;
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
    fAddress = StartBus(runtime, &fBus);
    setenv("DBUS_SESSION_BUS_ADDRESS", fAddress.c_str(), 1);
}

TempHome::~TempHome()
{
    // Not our child: it is asked to end and goes on its own, as do the services it started
    // (xfwm4's settings daemon saves into the home as the bus goes). Both are waited for: what
    // writes or tidies in the home while it is removed stops the removal halfway, or writes into
    // it after. The bus starts its services through a process that leaves them to init, so they
    // are found by the bus they were given.
    std::vector<pid_t> processes = ProcWithEnvironment("DBUS_SESSION_BUS_ADDRESS=" + fAddress);
    processes.push_back(fBus);
    kill(fBus, SIGTERM);
    auto ended = [&] { return std::all_of(processes.begin(), processes.end(), ProcEnded); };
    if (!WaitFor(ended, std::chrono::seconds(5)))
        for (pid_t pid : processes)
            kill(pid, SIGKILL);
    WaitFor(ended, std::chrono::seconds(5));
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}
