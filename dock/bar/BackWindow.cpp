// The bar window: construction, its shape, quitting, following the screen and the front mode.
#include "BackWindow.h"

#include "RowWindows.h"

#include <app/AppDefs.h>
#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/icons/VuvezWindow.h>
#include <interface/Button.h>
#include <interface/Picture.h>
#include <interface/Screen.h>
#include <interface/View.h>
#include <storage/FilePanel.h>

namespace {

// Builds a window of which only three button shapes are visible, and keeps it and the icon row in
// step with the main screen. The constructor records the shapes in a picture, clips the window to
// it, adds the buttons and then calls LoadInitSettings. The screen and workspace hooks share one
// re-layout. Quitting saves once, guarded by the application's settingsSavedForQuit, and the
// destructor withdraws the application's pointer before it frees panels and picture.
struct ButtonPlace {
    const char* label;
    uint32 code;
    float top;  // distance of the top edge above the bounds' bottom
};

// In the order the buttons are added; each covers (5, B - top) to (61, B - top + 21).
const ButtonPlace kButtons[] = {
    {"Add", kMsgAddIconPressed, 91},
    {"Settings", kMsgSettingsPressed, 61},
    {"Close", kMsgClosePressed, 31},
};

}  // namespace

BackWindow::BackWindow(BRect frame)
    : BWindow(frame, "Vuvez", B_DOCUMENT_WINDOW,
        B_NOT_ZOOMABLE | B_WILL_ACCEPT_FIRST_CLICK | kDockWindowFlag, B_CURRENT_WORKSPACE),
      alwaysFront(false),
      preferencesOpen(false),
      preferencesWindow(nullptr),
      fShape(nullptr)
{
    SetLook(B_NO_BORDER_WINDOW_LOOK);
    SetFeel(B_FLOATING_ALL_WINDOW_FEEL);

    BView* background = new BView(Bounds(), "", B_FOLLOW_NONE, 0);
    AddChild(background);

    const float bottom = Bounds().bottom;
    BView* shapeView = new BView(Bounds(), "", B_FOLLOW_NONE, 0);
    AddChild(shapeView);
    fShape = new BPicture;
    shapeView->BeginPicture(fShape);
    shapeView->SetDrawingMode(B_OP_OVER);
    for (int i = 2; i >= 0; i--) {  // Close, Settings, Add
        const float top = bottom - kButtons[i].top;
        // The shape ends at 60 and the button at 61, so the clipping cuts off the button's last
        // column.
        shapeView->FillRoundRect(BRect(5, top, 60, top + 21), 6, 6, B_SOLID_HIGH);
    }
    shapeView->EndPicture();
    // The view was needed only to record the picture; once removed it belongs to the caller again
    // and must be deleted here.
    RemoveChild(shapeView);
    delete shapeView;
    ClipWindowToPicture(fShape, BPoint(0, 0), 0);

    for (const ButtonPlace& place : kButtons) {
        const float top = bottom - place.top;
        BButton* button = new BButton(BRect(5, top, 61, top + 21), "", place.label,
            new BMessage(place.code), B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE);
        background->AddChild(button);
        button->SetTarget(this);
    }

    BMessage settings;
    LoadInitSettings(&settings);
    preferencesOpen = false;
}

BackWindow::~BackWindow()
{
    VuvezApplication* app = dock_app();
    // Cleared inside the row's lock, so a thread that reads the pointer under that lock cannot
    // pick up a bar being destroyed.
    app->row.WithLocked([&](RowState&) {
        if (app->backWindow == this)
            app->backWindow = nullptr;
    });
    // Each panel goes before its filter, which the panel uses but does not own.
    for (auto& [panel, filter] : fPanels) {
        delete panel;
        delete filter;
    }
    delete fShape;
}

// The Close button calls this directly and drops the result, so the bar itself goes only when the
// application asks its windows to quit.
bool BackWindow::QuitRequested()
{
    VuvezApplication* app = dock_app();
    // The application asks every window to quit after the bar has saved; saving again then could
    // read icon windows that are closing at the same moment.
    if (app->settingsSavedForQuit)
        return true;
    const bool locked = LockLooper();
    if (locked) {
        BMessage settings;
        SaveInitSettings(&settings);
        // Set before the message goes out, so that the application's own request finds the saving
        // done and returns at once.
        app->settingsSavedForQuit = true;
        BMessage quit(B_QUIT_REQUESTED);
        be_app_messenger.SendMessage(&quit, (BHandler*)nullptr, B_INFINITE_TIMEOUT);
        UnlockLooper();
    }
    return true;
}

void BackWindow::ScreenChanged(BRect, color_space)
{
    _FollowScreen();
}

void BackWindow::WorkspaceActivated(int32, bool)
{
    _FollowScreen();
}

void BackWindow::WorkspacesChanged(uint32, uint32)
{
    _FollowScreen();
}

void BackWindow::_FollowScreen()
{
    MoveAndResizeAllAtGoodPlace();
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    // The left edge stays at 0 and the top 150 above the screen's bottom: a bottom of 767 gives
    // 617.
    MoveTo(0, screen.bottom - 150);
}

void BackWindow::SetFront(bool front)
{
    const window_feel feel = front ? B_FLOATING_ALL_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL;
    for (const BMessenger& icon : row::Snapshot())
        row::WithWindow(icon, [feel](VuvezWindow* window) { window->SetFeel(feel); });
    // Kept for _AppendIcon, which gives later icons the same feel; the bar's own feel stays
    // floating.
    alwaysFront = front;
}
