// Starts the desktop a kind names.
#include "Desktop.h"

#include "KWinSession.h"

// Picks one of three set-ups, with kwin taking precedence over a list of monitors and plain Xvfb
// as the fallback; a session always counts as managed.
Desktop::Desktop(const DesktopKind& kind)
{
    if (kind.kwin) {
        fSession = std::make_unique<KWinSession>();
    } else if (!kind.monitors.empty()) {
        auto mutter = std::make_unique<MutterSession>(kind.monitors);
        if (kind.primary != 0)
            mutter->SetPrimary(kind.primary);
        // The plain pointer is kept before ownership moves into fSession, which hides the mutter
        // type.
        fMutter = mutter.get();
        fSession = std::move(mutter);
    } else {
        fServer.emplace();
        if (!kind.windowManager.empty())
            fServer->StartWindowManager(kind.windowManager);
    }
    fManaged = fSession != nullptr || !kind.windowManager.empty();
}
