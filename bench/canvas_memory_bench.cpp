// What the dock's windows cost in memory under XWayland, where each frameless window shows itself
// on a canvas larger than itself: the resident memory of the dock, of the XWayland and of the
// compositor with a row of icons at rest, and again once every icon has grown and shrunk once.
// Usage: canvas_memory_bench [--icons N] [--kwin] (under mutter unless --kwin; the old dock
//        through VOVURERU_DOCK_BINARY, to compare)
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/KWinSession.h>
#include <support/MutterSession.h>
#include <support/ProcChildren.h>
#include <support/TempHome.h>
#include <support/WaitFor.h>
#include <support/XClient.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* kImage = "/usr/share/icons/Adwaita/48x48/legacy/emblem-important.png";

// A field of /proc/PID/status, in KiB (or as it stands); 0 when the process is gone.
long Status(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const size_t length = strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return 0;
}

// The session's process named `name` (its XWayland, its compositor): one of those with this
// process's home, a temporary one.
pid_t SessionProcess(const char* name)
{
    for (pid_t pid : ProcWithEnvironment(std::string("HOME=") + getenv("HOME"))) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string command;
        if (std::getline(comm, command) && command == name)
            return pid;
    }
    return 0;
}

// The dock's icon windows: its frameless windows but the bar (the widest, first in the row).
std::vector<XBox> Icons(XClient& x)
{
    std::vector<XBox> boxes;
    for (xcb_window_t window : x.FindWindows("Vuvez"))
        if (x.IsViewable(window))
            boxes.push_back(x.InputBox(window));
    std::sort(boxes.begin(), boxes.end(), [](const XBox& a, const XBox& b) { return a.x < b.x; });
    if (!boxes.empty())
        boxes.erase(boxes.begin());
    return boxes;
}

void Print(const char* when, pid_t dock, pid_t xwayland, pid_t compositor)
{
    printf("%-28s %10ld %10ld %12ld\n", when, Status(dock, "VmRSS"), Status(xwayland, "VmRSS"),
        Status(compositor, "VmRSS"));
}

}  // namespace

int main(int argc, char** argv)
{
    int icons = 8;
    bool kwin = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--kwin") == 0)
            kwin = true;
        else if (strcmp(argv[i], "--icons") == 0 && i + 1 < argc)
            icons = atoi(argv[++i]);
    }
    TempHome home;
    std::unique_ptr<WaylandSession> session;
    if (kwin)
        session = std::make_unique<KWinSession>();
    else
        session = std::make_unique<MutterSession>(std::vector<std::string>{"1024x768"});
    XClient x;
    x.CreateDesktopWindow(0x3A6EA5);
    x.MovePointer(900, 100);
    x.Flush();
    std::vector<std::pair<std::string, std::string>> shortcuts(size_t(icons), {"/bin", kImage});
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, shortcuts));
    DockProcess dock(session->Display());
    if (!WaitFor([&] { return Icons(x).size() == size_t(icons); }, std::chrono::seconds(20))) {
        fprintf(stderr, "canvas_memory_bench: the row did not appear\n");
        return 1;
    }
    const pid_t xwayland = SessionProcess("Xwayland");
    const pid_t compositor = SessionProcess(kwin ? "kwin_wayland" : "mutter");
    // Settled: what is mapped has been painted and composited.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    printf("canvas_memory_bench (%s), %d icons: resident memory in KiB\n", kwin ? "kwin" : "mutter",
        icons);
    printf("%-28s %10s %10s %12s\n", "", "dock", "XWayland", "compositor");
    Print("at rest", dock.Pid(), xwayland, compositor);
    for (const XBox& box : Icons(x)) {
        x.MovePointer(box.x + box.width / 2, box.y + box.height / 2);
        x.MovePointer(box.x + box.width / 2 + 1, box.y + box.height / 2 + 1);
        x.Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    x.MovePointer(900, 100);
    x.Flush();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Print("every icon grown once", dock.Pid(), xwayland, compositor);
    return 0;
}
