// The desktops display tests run on, one kind at a time: an Xvfb at 1024x768 alone or with its
// window manager, GNOME's compositor as a Wayland session with its XWayland and virtual
// monitors, or KDE's at 1024x768. DISPLAY points at its X server while it lives.
#pragma once

#include "MutterSession.h"
#include "WaylandSession.h"
#include "XServer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DesktopKind {
    const char* name;
    std::vector<std::string> windowManager;  // started on Xvfb; empty: none
    std::vector<std::string> monitors;       // mutter's virtual monitors; empty: Xvfb
    size_t primary = 0;                      // the monitor made primary before the test's steps
    bool kwin = false;                       // kwin's Wayland session instead, at 1024x768
};

class Desktop {
public:
    explicit Desktop(const DesktopKind& kind);

    std::string Display() const { return fServer ? fServer->Display() : fSession->Display(); }
    bool HasWindowManager() const { return fManaged; }
    MutterSession* Mutter() { return fMutter; }

private:
    std::optional<XServer> fServer;
    std::unique_ptr<WaylandSession> fSession;
    MutterSession* fMutter = nullptr;
    bool fManaged = false;
};
