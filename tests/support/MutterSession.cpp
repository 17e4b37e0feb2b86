// Starting, reconfiguring and stopping a headless mutter session (see MutterSession.h).
#include "MutterSession.h"

#include "QuietProgram.h"
#include "WaitFor.h"
#include "XClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// Appends to an authority file the cookie of `cookieFile` once more for display `number`, for
// any address (family "wild").
void AddCookieForDisplay(const std::string& cookieFile, const std::string& number,
    const std::string& outFile)
{
    std::ifstream in(cookieFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto field = [&](size_t* at) {
        const size_t length = (uint8_t(bytes[*at]) << 8) | uint8_t(bytes[*at + 1]);
        std::string value = bytes.substr(*at + 2, length);
        *at += 2 + length;
        return value;
    };
    auto put = [](std::string* out, const std::string& value) {
        out->push_back(char(value.size() >> 8));
        out->push_back(char(value.size() & 0xff));
        *out += value;
    };
    std::string out = bytes;
    for (size_t at = 0; at + 2 <= bytes.size();) {
        at += 2;     // family
        field(&at);  // address
        field(&at);  // display number
        const std::string name = field(&at);
        const std::string data = field(&at);
        out += std::string("\xff\xff", 2);
        put(&out, "");
        put(&out, number);
        put(&out, name);
        put(&out, data);
        break;
    }
    std::ofstream(outFile, std::ios::binary) << out;
}

}  // namespace

MutterSession::MutterSession(const std::vector<std::string>& monitors) : fMonitors(monitors)
{
    const char* runtimeDir = getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr)
        throw std::runtime_error("MutterSession: XDG_RUNTIME_DIR is not set");
    const std::string runtime = runtimeDir;
    const std::string envFile = runtime + "/session-env";
    // The session's /tmp: its X sockets and lock files and its bus's socket go with the test's
    // home, whatever way the session ends. The folder of the home that holds the runtime folder
    // is bound at its place in it, so that the session finds the home under its own /tmp too.
    const std::string privateTmp = runtime + "/tmp";
    const std::string sockets = privateTmp + "/.X11-unix";
    std::filesystem::create_directories(sockets);
    chmod(privateTmp.c_str(), 01777);
    chmod(sockets.c_str(), 01777);
    std::string top, topName;
    if (runtime.rfind("/tmp/", 0) == 0) {
        topName = runtime.substr(5, runtime.find('/', 5) - 5);
        top = "/tmp/" + topName;
        std::filesystem::create_directories(privateTmp + "/" + topName);
    }
    std::string command = top.empty() ? "" : "mount --bind \"$2\" \"$0/$3\" && ";
    command += "mount --rbind \"$0\" /tmp && exec dbus-run-session -- mutter --wayland --headless "
               "--wayland-display vovureru-wayland";
    for (const std::string& size : monitors)
        command += " --virtual-monitor " + size;
    // The session ends with its first program.
    command += " -- /bin/sh -c '" + _FirstProgram() + " && exec sleep 100000' \"$1\"";
    const std::vector<std::string> argv = {"unshare", "--net", "--mount", "--propagation",
        "private", "--", "/bin/sh", "-c", command, privateTmp, envFile, top, topName};
    std::map<std::string, std::string> env = _Launch(argv, envFile);
    fBus = env["DBUS_SESSION_BUS_ADDRESS"];

    // A display number free outside: neither socket taken.
    struct stat info;
    std::string display;
    const std::string inner = env["DISPLAY"].substr(env["DISPLAY"].find(':') + 1);
    for (int number = 300; number < 1000 && fHeld < 0; number++) {
        const std::string link = "/tmp/.X11-unix/X" + std::to_string(number);
        if (lstat(link.c_str(), &info) == 0 || (fHeld = _BindAbstractSocket(number, false)) < 0)
            continue;
        if (symlink((sockets + "/X" + inner).c_str(), link.c_str()) != 0) {
            close(fHeld);
            fHeld = -1;
            continue;
        }
        fLink = link;
        display = ":" + std::to_string(number);
    }
    if (fHeld < 0)
        throw std::runtime_error("MutterSession: no free display number");
    const std::string authority = runtime + "/xauthority";
    AddCookieForDisplay(env["XAUTHORITY"], display.substr(1), authority);
    _Enter(env, display, authority);
}

MutterSession::~MutterSession()
{
    // The compositor first: the link and the held socket keep the number from other servers
    // until its XWayland has gone.
    _End();
    unlink(fLink.c_str());
    close(fHeld);
}

// A call of mutter's display configuration, made inside the session's namespaces, where its bus
// is; what gdbus printed.
std::string MutterSession::_DisplayConfig(const std::string& call)
{
    return Output("DBUS_SESSION_BUS_ADDRESS='" + fBus + "' nsenter --target "
        + std::to_string(fSession) + " --net --mount gdbus call --session --dest "
        + "org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig "
        + "--method org.gnome.Mutter.DisplayConfig." + call + " 2>/dev/null");
}

pid_t MutterSession::Start(const std::vector<std::string>& argv, const std::vector<int>& keep)
{
    std::vector<std::string> inside = {"nsenter", "--target", std::to_string(fSession), "--net",
        "--mount", "--", "env", "DBUS_SESSION_BUS_ADDRESS=" + fBus};
    inside.insert(inside.end(), argv.begin(), argv.end());
    return StartQuietly(inside, {.keep = keep, .ownGroup = true});
}

void MutterSession::SetPrimary(size_t index)
{
    // mutter may start the session's first program before it owns its display configuration's
    // name on the bus.
    std::string state;
    unsigned serial = 0;
    if (!WaitFor(
            [&] {
                state = _DisplayConfig("GetCurrentState");
                return sscanf(state.c_str(), "(uint32 %u,", &serial) == 1;
            },
            std::chrono::seconds(10)))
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
    _DisplayConfig("ApplyMonitorsConfig " + std::to_string(serial) + " 1 " + config.str()
        + " '@a{sv} {}'");

    XClient x;
    int left = 0;
    for (size_t i = 0; i < index; i++)
        left += std::stoi(fMonitors[i]);
    if (!WaitFor([&] { return x.PrimaryMonitor().x == left; }, std::chrono::seconds(10)))
        throw std::runtime_error("MutterSession: the primary monitor did not change");
}
