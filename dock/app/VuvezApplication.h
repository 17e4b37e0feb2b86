// The application object: the two icon metrics, the bar, and the background-settings request.
#pragma once

#include "Row.h"

#include <app/Application.h>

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

    // The bar; cleared when the bar goes, inside row.WithLocked, so code that holds the row sees a
    // live bar or none. Null from the start when another dock runs on the display: this one then
    // ends at once.
    BackWindow* backWindow;
    // 32-bit metrics read by every icon view without a lock (atomic, so a view reads either the
    // old or the new value).
    std::atomic<int32> iconSize;
    std::atomic<int32> expandedIconSize;
    // The size the icons rest at: iconSize, or smaller while a row of that size would not fit
    // beside the bar (the bar's layout sets it).
    std::atomic<int32> rowIconSize;

    // The bar's icon list, its two folders and every icon window's two paths, with their lock. It
    // lives as long as the application, so icon windows may reach it even after the bar has gone.
    Guarded<RowState> row;
    // Set once the bar has saved for the quit under way.
    std::atomic<bool> settingsSavedForQuit;

private:
    // Sends the code to the bar; false when the bar has gone.
    bool _ToBar(uint32 what);
};

// The running application, as the dock's classes see it.
VuvezApplication* dock_app();
