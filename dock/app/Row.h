// The icon row's shared state and its lock, kept together: the state is reached only through
// WithLocked, so nothing reads or writes it without the lock.
#pragma once

#include <support/List.h>
#include <support/String.h>

#include <mutex>
#include <utility>
#include <vector>

class VuvezWindow;

// A value and the lock that guards it; the value is reached only inside WithLocked.
template <typename T>
class Guarded {
public:
    // Runs f(value) with the lock held and returns what f returns. f does short work on the value
    // only: it never waits for a window's lock and never calls WithLocked again. A plain mutex,
    // not a BLocker, so that a zoom thread killed meanwhile still takes it and lets it go.
    template <typename F>
    decltype(auto) WithLocked(F&& f)
    {
        std::lock_guard<std::mutex> hold(fLock);
        return std::forward<F>(f)(fValue);
    }

private:
    std::mutex fLock;
    T fValue;
};

// One icon's two paths as the settings file saves them.
struct IconPaths {
    BString shortcutPath;
    BString imagePath;
};

// What the bar's thread, the icon windows' threads and the settings writer share.
struct RowState {
    // Left to right as on screen. Windows in the list are alive: an icon window leaves the list
    // before it is destroyed.
    BList iconWindows;
    // The folders in which the image and the shortcut panels open.
    BString lastIconFolder = "/boot/home";
    BString lastShortcutFolder = "/boot/home";
    // Entries of the settings file whose image did not read at start: saved again at their
    // places (`index` in the file), so a drive that is not mounted yet loses no shortcut.
    struct KeptEntry {
        int32 index;
        BString shortcutPath;
        BString imagePath;
    };
    std::vector<KeptEntry> keptEntries;

    // The saved paths of an icon window, in the list or not yet (or no longer) in it.
    IconPaths& PathsOf(VuvezWindow* window);
};
