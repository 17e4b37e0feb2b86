// Private X servers for display tests: an Xvfb (or an Xephyr nested in one, for screen size
// changes) and optionally a window manager and a compositing manager on it. DISPLAY points at it
// for the object's lifetime.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class XServer {
public:
    enum class Kind {
        Xvfb,
        Xephyr
    };

    // Starts the server at width x height x 24 without a window manager; throws on failure.
    explicit XServer(Kind kind = Kind::Xvfb, int width = 1024, int height = 768);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts a window manager (openbox unless told otherwise) and returns once it manages new
    // windows (it reparents a probe window into a frame).
    void StartWindowManager(const std::vector<std::string>& argv = {"openbox", "--sm-disable"});
    // Starts a compositing manager (xcompmgr unless told) and returns once it owns
    // _NET_WM_CM_S0; StopCompositor ends it and returns once the selection has no owner.
    void StartCompositor(const std::vector<std::string>& argv = {"xcompmgr"});
    void StopCompositor();
    // Runs a program against this display and returns its exit status.
    int RunTool(const std::vector<std::string>& argv);

    const std::string& Display() const { return fDisplay; }
    // The process of the X server the display points at (Xephyr's, not its host's).
    pid_t Process() const { return fServer; }
    // Kills the X server at once (SIGKILL), as a crash would, and waits for it to end.
    void Kill();

private:
    static std::string StartWithDisplayFd(std::vector<std::string> argv, pid_t* pid);
    static void AwaitStart(const std::string& name, pid_t* pid, const std::function<bool()>& ready);

    std::string fDisplay;
    std::string fHostDisplay;
    pid_t fServer = -1;
    pid_t fHost = -1;
    pid_t fWindowManager = -1;
    pid_t fCompositor = -1;
};
