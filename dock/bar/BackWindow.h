// The dock bar: three rounded buttons, the ordered row of icon windows, the front mode and the
// folders in which file panels open.
#pragma once

#include <interface/Rect.h>
#include <interface/Window.h>

#include <atomic>
#include <utility>
#include <vector>

class BMessage;
class BFilePanel;
class BPicture;
class BRefFilter;
class DockPreferencesWindow;
class VuvezWindow;

class BackWindow : public BWindow {
public:
    explicit BackWindow(BRect frame);
    ~BackWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces) override;
    void WorkspaceActivated(int32 workspace, bool active) override;
    void ScreenChanged(BRect screenFrame, color_space space) override;

    void MoveAndResizeAllAtGoodPlace();
    void AddIcon(const char* shortcutPath, const char* imagePath, int32 index);
    void LoadInitSettings(BMessage* settings);
    void SaveInitSettings(BMessage* settings);
    void SetFront(bool front);

    // The row of icon windows and the folders the panels open in are the application's `row`
    // (dock/app/Row.h), which outlives the bar; the metrics are the application's.
    bool alwaysFront;
    // Set by the bar, cleared by the preferences window's thread as it quits (inside the row's
    // lock, so the bar reads the window's slider only while the window is there).
    std::atomic<bool> preferencesOpen;
    DockPreferencesWindow* preferencesWindow;

private:
    void _FollowScreen();
    // Places and shows one new icon window at the right end of the row, shifting the others left.
    void _AppendIcon(const char* imagePath, const char* shortcutPath, bool transparent);
    // Lays out the row with the given metrics (the bar's own, or an icon view's).
    void _LayOutRow(int32 size, int32 expanded);
    void _AddChosenIcon(BMessage* message);
    void _OpenImagePanel();
    void _OpenPreferences();
    void _SetIconSize(BMessage* message);
    void _RowRemoved(BMessage* message);
    void _RowSwap(BMessage* message);

    BPicture* fShape;
    // A layout of a row that no longer fits is on its way (bar's lock).
    bool fLayoutPosted = false;
    // The Add panels and their filters, released once the user is done with them.
    std::vector<std::pair<BFilePanel*, BRefFilter*>> fPanels;
};
