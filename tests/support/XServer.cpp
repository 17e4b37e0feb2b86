// Starting and stopping private X servers and window managers for display tests.
#include "XServer.h"

#include "QuietProgram.h"
#include "WaitFor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {

// Asks the process to end, polls up to 2 s while reaping it, then kills it and waits without
// limit. The guard matters: unset ids are -1, and kill would take -1 as every process it may
// signal and 0 as the own process group.
void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    int status = 0;
    if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(2)))
        return;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// True once a window manager handles new windows: a probe window mapped on this display gets
// reparented into a frame (openbox sets its check window before it takes map requests).
bool ManagesNewWindows(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, probe);
    // Framing happens in another process, so the parent is polled. After 500 ms the answer is
    // false, and AwaitStart tries again with a new probe.
    const bool managed = WaitFor(
        [&] {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr);
            const bool framed = tree != nullptr && tree->parent != screen->root;
            free(tree);
            return framed;
        },
        std::chrono::milliseconds(500));
    xcb_destroy_window(c, probe);
    // A round trip, so the server has destroyed the probe before the connection closes.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return managed;
}

// Whether a compositing manager owns the screen's selection.
bool CompositorRuns(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        // The trailing 0 is the screen number: compositors own one such selection per screen.
        const char* name = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        if (atom != nullptr) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner != nullptr && owner->owner != XCB_NONE;
            free(owner);
        }
        free(atom);
    }
    xcb_disconnect(c);
    return owned;
}

}  // namespace

// Starts an X server with -displayfd and waits (up to 10 s) for the display number it writes.
std::string XServer::StartWithDisplayFd(std::vector<std::string> argv, pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("XServer: pipe failed");
    // Goes right after the program name, so argv[0] stays the program to run.
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    *pid = StartQuietly(argv, {.keep = {fds[1]}});
    // The server now holds the sole write end needed. With this copy closed, a server that dies
    // without writing gives end of file at once instead of using up the deadline.
    close(fds[1]);
    std::string number;
    pollfd waiting = {fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of 100 ms so that the deadline is checked again; an interrupted poll
        // just retries.
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
        // The newline marks the number as complete: a read could deliver "1" before the rest of
        // "12".
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        Stop(*pid);
        throw std::runtime_error("XServer: " + argv[0] + " did not start");
    }
    return ":" + number;
}

XServer::XServer(Kind kind, int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (kind == Kind::Xvfb) {
        fDisplay = StartWithDisplayFd({"Xvfb", "-screen", "0", size + "x24", "-nolisten", "tcp",
                                          "-noreset"},
            &fServer);
    } else {
        fHostDisplay = StartWithDisplayFd({"Xvfb", "-screen", "0", "1600x1200x24", "-nolisten",
                                              "tcp", "-noreset"},
            &fHost);
        // Xephyr opens its window on the display named here, so the host's must be set before it
        // starts.
        setenv("DISPLAY", fHostDisplay.c_str(), 1);
        fDisplay = StartWithDisplayFd({"Xephyr", "-screen", size, "-resizeable", "-nolisten", "tcp",
                                          "-noreset", "+extension", "RANDR"},
            &fServer);
    }
    // From here on, programs started by this process and new X connections without an explicit
    // name use this server. The variable is process-wide, so the last XServer built wins.
    setenv("DISPLAY", fDisplay.c_str(), 1);
}

XServer::~XServer()
{
    // Clients end before the server they are connected to, and a nested server before its host.
    Stop(fCompositor);
    Stop(fWindowManager);
    Stop(fServer);
    Stop(fHost);
}

void XServer::Kill()
{
    if (fServer > 0) {
        kill(fServer, SIGKILL);
        waitpid(fServer, nullptr, 0);
        // Marks the process as reaped, so the destructor does not signal an id the system may have
        // given to another process.
        fServer = -1;
    }
}

void XServer::StartWindowManager(const std::vector<std::string>& argv)
{
    fWindowManager = StartQuietly(argv);
    AwaitStart(argv[0], &fWindowManager, [&] { return ManagesNewWindows(fDisplay); });
}

void XServer::StartCompositor(const std::vector<std::string>& argv)
{
    fCompositor = StartQuietly(argv);
    AwaitStart(argv[0], &fCompositor, [&] { return CompositorRuns(fDisplay); });
}

// Waits until `ready` holds; a program that ends meanwhile is reported at once with how it ended.
// The wait is long: on a loaded machine a manager can take seconds to take over the screen.
void XServer::AwaitStart(const std::string& name, pid_t* pid, const std::function<bool()>& ready)
{
    int status = 0;
    bool ended = false;
    const bool started = WaitFor(
        [&] {
            // Checks for an ended program first, which skips a probe that could take another half
            // second.
            ended = waitpid(*pid, &status, WNOHANG) == *pid;
            return ended || ready();
        },
        std::chrono::seconds(30));
    // Must come before the check of started, which is also true when the program ended. The id is
    // reset since the process is already reaped; after a timeout it is kept, so the destructor
    // still stops the program.
    if (ended) {
        *pid = -1;
        const std::string how = WIFEXITED(status)
            ? "exited with status " + std::to_string(WEXITSTATUS(status))
            : "was killed by signal " + std::to_string(WTERMSIG(status));
        throw std::runtime_error("XServer: " + name + " " + how + " before it started");
    }
    if (!started)
        throw std::runtime_error("XServer: " + name + " did not start within 30 s");
}

void XServer::StopCompositor()
{
    Stop(fCompositor);
    fCompositor = -1;
    // The server releases the selection when it notices the closed connection, which can be after
    // the process has ended.
    if (!WaitFor([&] { return !CompositorRuns(fDisplay); }, std::chrono::seconds(10)))
        throw std::runtime_error("XServer: the compositor's selection stayed owned");
}

int XServer::RunTool(const std::vector<std::string>& argv)
{
    // The program finds the display through the DISPLAY variable set by the constructor.
    return RunQuietly(argv);
}
