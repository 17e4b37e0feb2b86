// The application object: the two icon metrics, the bar, and the background-settings request.
#pragma once

#include <app/Application.h>
#include <support/Locker.h>

#include <atomic>

class BackWindow;

class VuvezApplication : public BApplication {
public:
    VuvezApplication();
    ~VuvezApplication() override;

    void MessageReceived(BMessage* message) override;
    // Makes sure the settings are saved while every icon window still exists: a quit that did not
    // start at the bar goes through the bar first.
    bool QuitRequested() override;

    // The bar; cleared when the bar goes, under rowLock.
    BackWindow* backWindow;
    // 32-bit metrics read by every icon view without a lock (atomic, so a view reads either the
    // old or the new value).
    std::atomic<int32> iconSize;
    std::atomic<int32> expandedIconSize;

    // Guards the bar's icon list, its two folders and every icon window's two paths. It lives as
    // long as the application, so icon windows may take it even after the bar has gone. It is
    // only ever held for short work on those members, never while waiting for a window's lock.
    BLocker rowLock;
    // Set once the bar has saved for the quit under way.
    std::atomic<bool> settingsSavedForQuit;
};

// The running application, as the dock's classes see it.
VuvezApplication* dock_app();
