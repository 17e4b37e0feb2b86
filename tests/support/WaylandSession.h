// What the Wayland sessions of display tests share (MutterSession, KWinSession): a compositor in
// a process group of its own with its XWayland, whose first program writes the session's
// environment to a file. While the object lives the test process has the environment of a
// program in that session (DISPLAY and XAUTHORITY of the XWayland, WAYLAND_DISPLAY,
// XDG_SESSION_TYPE=wayland), so a Qt program it starts would pick Qt's Wayland plugin unless told
// otherwise.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

class WaylandSession {
public:
    virtual ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Starts a program inside the session in a process group of its own, quietly, keeping the
    // descriptors `keep`; returns its pid.
    virtual pid_t Start(const std::vector<std::string>& argv, const std::vector<int>& keep = {});
    // The script of tests/support that records an area of what the compositor shows (ScreenCast).
    virtual const char* ScreenRecorder() const = 0;

    const std::string& Display() const { return fDisplay; }

protected:
    WaylandSession() = default;

    // The shell command of the session's first program, for `sh -c`, with the file to write as
    // its $0 (written whole or not at all).
    static std::string _FirstProgram();
    // Starts the compositor's command line `argv` (its first program writes `envFile`) and
    // returns the session's environment; throws, with the session ended, when it does not come
    // up within 20 s.
    std::map<std::string, std::string> _Launch(const std::vector<std::string>& argv,
        const std::string& envFile, const std::vector<int>& keep = {});
    // Gives the test process the session's environment, with the X display as the test reaches it.
    void _Enter(const std::map<std::string, std::string>& env, const std::string& display,
        const std::string& authority);
    // Ends the compositor and whatever of its group outlived it (at the latest as the object goes).
    void _End();

    // Binds the abstract X socket of display `number` (listening when `listen`); -1 when taken.
    static int _BindAbstractSocket(int number, bool listen);

    pid_t fSession = -1;
    std::string fDisplay;
};
