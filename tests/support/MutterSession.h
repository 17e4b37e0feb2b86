// GNOME's compositor as the Wayland session of a display test: `mutter --wayland --headless`
// with virtual monitors and its XWayland, under a D-Bus session of its own (see WaylandSession).
//
// mutter takes the first X display number without a lock file and gives up on the first one
// whose socket is taken, and Xvfb -displayfd makes no lock files: among parallel tests it could
// not start. So it runs in network and mount namespaces of its own, with a /tmp of its own in the
// test's runtime folder (its X sockets and lock files and its bus's socket go with the test's
// home), and the test reaches its XWayland through a display number chosen here: the path
// socket is a link to the private one, the abstract one is held so that no other server takes
// the number, and the authority file gets a cookie for that number.
#pragma once

#include "WaylandSession.h"

#include <string>
#include <vector>

class MutterSession : public WaylandSession {
public:
    // One virtual monitor per size ("1024x768"), placed left to right, the first primary; throws
    // when the session does not come up. Needs XDG_RUNTIME_DIR (see TempHome), and root for the
    // namespaces.
    explicit MutterSession(const std::vector<std::string>& monitors);
    ~MutterSession() override;

    // Makes monitor `index` the primary one through mutter's display configuration (D-Bus),
    // placement unchanged, and returns once XWayland's RandR reports it.
    void SetPrimary(size_t index);

    // Inside the session's namespaces and bus.
    pid_t Start(const std::vector<std::string>& argv, const std::vector<int>& keep = {}) override;
    // Every frame of its screen cast.
    const char* ScreenRecorder() const override { return "screen-cast"; }

private:
    std::string _DisplayConfig(const std::string& call);

    std::vector<std::string> fMonitors;
    std::string fLink;
    std::string fBus;
    int fHeld = -1;
};
