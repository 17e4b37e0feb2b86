// KDE's compositor as the Wayland session of a display test: `kwin_wayland --virtual
// --xwayland` on one virtual output, with its XWayland, on the test's session bus (see
// WaylandSession). The test picks the X display number: it binds and listens on both of that
// display's sockets (the abstract one first, so that no other server takes the number meanwhile)
// and hands them to kwin, which starts its XWayland on them, as -displayfd does for the other
// servers. Two virtual desktops, from a kwinrc in the test's home.
//
// Debian's kwin_wayland carries the file capability cap_sys_resource (for its scheduling and
// limits, which it goes without); where the bounding set lacks it, as in containers, the kernel
// refuses to run the file at all. The test runs a copy, which has no file capabilities.
#pragma once

#include "WaylandSession.h"

#include <string>

class KWinSession : public WaylandSession {
public:
    // An output of width x height; throws when the session does not come up. Needs
    // XDG_RUNTIME_DIR and XDG_CONFIG_HOME (see TempHome).
    explicit KWinSession(int width = 1024, int height = 768);
    ~KWinSession() override;

    // Shot after shot through its ScreenShot2 interface, which kwin answers here without asking
    // whose the call is.
    const char* ScreenRecorder() const override { return "screen-shots"; }

private:
    std::string fSocketPath;
};
