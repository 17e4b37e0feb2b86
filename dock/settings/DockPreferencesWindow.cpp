// The preferences window's view tree; every control talks straight to the bar or the application.
#include "DockPreferencesWindow.h"

#include "DockSlider.h"

#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <interface/Box.h>
#include <interface/Button.h>
#include <interface/RadioButton.h>
#include <interface/View.h>

namespace {

// Builds the preferences window from three labelled boxes and connects their controls. The
// controls hold no logic: the float mode and the icon size are sent to the bar, and the background
// request goes to the application. Their starting values are read once, during construction, so
// later changes made elsewhere do not show here.
const uint32 kBoxFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP;
const uint32 kFollow = B_FOLLOW_LEFT | B_FOLLOW_TOP;

// The box is returned unattached; adding it to a view hands over its ownership.
BBox* MakeBox(BRect frame, const char* name, const char* label)
{
    BBox* box = new BBox(frame, name, kFollow, kBoxFlags, B_FANCY_BORDER);
    box->SetLabel(label);
    return box;
}

}  // namespace

DockPreferencesWindow::DockPreferencesWindow(BRect frame)
    : BWindow(frame, "Preferences", B_DOCUMENT_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | kDockWindowFlag, B_ALL_WORKSPACES)
{
    VuvezApplication* app = dock_app();
    // The bar must exist while this constructor runs: its float mode is read below and three
    // controls send to it.
    BackWindow* bar = app->backWindow;

    BView* top = new BView(Bounds(), "dockpreferencesview", B_FOLLOW_ALL_SIDES,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    AddChild(top);
    top->SetViewColor(143, 166, 240, 255);

    BBox* feel = MakeBox(BRect(5, 5, 160, 70), "Feel", "Feel");
    top->AddChild(feel);
    BRadioButton* front = new BRadioButton(BRect(5, 15, 150, 30), "always_front_radiobutton",
        "Always Front", new BMessage(kMsgAlwaysFront), kFollow, B_WILL_DRAW | B_NAVIGABLE);
    feel->AddChild(front);
    // Without a target of its own, a control would send to the window it sits in, which does not
    // handle these messages.
    front->SetTarget(bar);
    BRadioButton* back = new BRadioButton(BRect(5, 45, 150, 60), "not_always_front_radiobutton",
        "Send to Background", new BMessage(kMsgNotAlwaysFront), kFollow, B_WILL_DRAW | B_NAVIGABLE);
    feel->AddChild(back);
    back->SetTarget(bar);
    // Radio buttons exclude each other only among siblings, so both have to stay in the same box.
    if (bar->alwaysFront)
        front->SetValue(B_CONTROL_ON);
    else
        back->SetValue(B_CONTROL_ON);

    BBox* background = MakeBox(BRect(5, 95, 160, 140), "GeneralBackground", "General Background");
    top->AddChild(background);
    BButton* change = new BButton(BRect(5, 15, 100, 35), "change_background", "Change",
        new BMessage(kMsgChangeBackground), kFollow, B_WILL_DRAW | B_NAVIGABLE);
    background->AddChild(change);
    change->SetTarget(be_app);

    BBox* size = MakeBox(BRect(5, 145, 160, 192), "Icon size", "Icon size");
    iconSizeSlider = new DockSlider(new BMessage(kMsgIconSize), 72, 128, 4, "Low", "High");
    size->AddChild(iconSizeSlider);
    // The slider limits what it shows to 72 to 128: a stored size of 40 appears as 72, while the
    // application's value stays 40 until the user moves the thumb.
    iconSizeSlider->SetValue(app->iconSize);
    iconSizeSlider->SetTarget(bar);
    top->AddChild(size);
}

DockPreferencesWindow::~DockPreferencesWindow() = default;

// Answering true is what closes the window (the platform quits it then).
bool DockPreferencesWindow::QuitRequested()
{
    VuvezApplication* app = dock_app();
    // The bar may already be gone when this window closes, so its pointer is tested and used
    // within one hold of the lock.
    app->row.WithLocked([app](RowState&) {
        if (app->backWindow != nullptr)
            app->backWindow->preferencesOpen = false;
    });
    return true;
}
