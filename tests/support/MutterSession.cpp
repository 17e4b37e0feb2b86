// Starting, reconfiguring and stopping a headless mutter session (see MutterSession.h).
#include "MutterSession.h"

#include "XClient.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool WaitUntil(std::chrono::seconds timeout, auto&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What a command prints on standard output (the shell reads it; the arguments are ours).
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

const char* const kDisplayConfig = "gdbus call --session --dest org.gnome.Mutter.DisplayConfig "
                                   "--object-path /org/gnome/Mutter/DisplayConfig --method "
                                   "org.gnome.Mutter.DisplayConfig.";

}  // namespace

MutterSession::MutterSession(const std::vector<std::string>& monitors)
    : fMonitors(monitors)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr)
        throw std::runtime_error("MutterSession: XDG_RUNTIME_DIR is not set");
    // The session's first program writes its environment here, then keeps the session alive.
    const std::string envFile = std::string(runtime) + "/session-env";
    unlink(envFile.c_str());
    std::vector<std::string> argv = {"dbus-run-session", "--", "mutter", "--wayland",
        "--headless", "--wayland-display", "vovureru-wayland"};
    for (const std::string& size : monitors)
        argv.insert(argv.end(), {"--virtual-monitor", size});
    argv.insert(argv.end(), {"--", "/bin/sh", "-c",
        "env > \"$0.part\" && mv \"$0.part\" \"$0\" && exec sleep 100000", envFile});

    fSession = fork();
    if (fSession < 0)
        throw std::runtime_error("MutterSession: fork failed");
    if (fSession == 0) {
        // A process group of its own, so that the compositor, XWayland and the bus stop together.
        setpgid(0, 0);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(fSession, fSession);

    struct stat info;
    if (!WaitUntil(std::chrono::seconds(20), [&] { return stat(envFile.c_str(), &info) == 0; })) {
        kill(-fSession, SIGKILL);
        waitpid(fSession, nullptr, 0);
        throw std::runtime_error("MutterSession: mutter did not start");
    }
    std::map<std::string, std::string> env;
    std::ifstream in(envFile);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            env[line.substr(0, equals)] = line.substr(equals + 1);
    }
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        if (env.count(name) != 0)
            setenv(name, env[name].c_str(), 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    fDisplay = env["DISPLAY"];
}

MutterSession::~MutterSession()
{
    kill(-fSession, SIGTERM);
    int status = 0;
    if (!WaitUntil(std::chrono::seconds(5), [&] { return waitpid(fSession, &status, WNOHANG) == fSession; })) {
        kill(-fSession, SIGKILL);
        waitpid(fSession, &status, 0);
    }
    // Whatever of the group outlived its leader.
    kill(-fSession, SIGKILL);
}

void MutterSession::SetPrimary(size_t index)
{
    const std::string state = Output(std::string(kDisplayConfig) + "GetCurrentState");
    unsigned serial = 0;
    if (sscanf(state.c_str(), "(uint32 %u,", &serial) != 1)
        throw std::runtime_error("MutterSession: no display configuration: " + state);
    std::ostringstream config;
    config << '"' << '[';
    int at = 0;
    for (size_t i = 0; i < fMonitors.size(); i++) {
        config << (i > 0 ? "," : "") << "(" << at << ",0,1.0,0," << (i == index ? "true" : "false")
               << ",[('Meta-" << i << "','" << fMonitors[i] << "@60.000',@a{sv} {})])";
        at += std::stoi(fMonitors[i]);
    }
    config << ']' << '"';
    Output(std::string(kDisplayConfig) + "ApplyMonitorsConfig " + std::to_string(serial) + " 1 "
        + config.str() + " '@a{sv} {}'");

    XClient x;
    int left = 0;
    for (size_t i = 0; i < index; i++)
        left += std::stoi(fMonitors[i]);
    if (!WaitUntil(std::chrono::seconds(10), [&] { return x.PrimaryMonitor().x == left; }))
        throw std::runtime_error("MutterSession: the primary monitor did not change");
}
