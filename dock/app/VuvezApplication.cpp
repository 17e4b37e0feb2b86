// The application object: start-up, the quit that goes through the bar, and "Change" background.
#include "VuvezApplication.h"

#include "DockCodes.h"

#include <app/Message.h>
#include <app/Messenger.h>
#include <app/Roster.h>
#include <dock/bar/BackWindow.h>
#include <interface/Screen.h>
#include <storage/Entry.h>

VuvezApplication* dock_app() { return static_cast<VuvezApplication*>(be_app); }

VuvezApplication::VuvezApplication()
    : BApplication("application/x-vnd.Zara-Vovureru"),
      backWindow(nullptr),
      iconSize(100),
      expandedIconSize(150),
      settingsSavedForQuit(false)
{
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    backWindow = new BackWindow(BRect(0, screen.bottom - 150, 70, screen.bottom));
    backWindow->Show();
}

VuvezApplication::~VuvezApplication() = default;

bool VuvezApplication::QuitRequested()
{
    if (!settingsSavedForQuit) {
        const BMessenger bar = row.WithLocked([this](RowState&) { return BMessenger(backWindow); });
        // "Close" saves and then asks again; only then do the windows close.
        if (bar.SendMessage(kMsgClosePressed) == B_OK)
            return false;
    }
    return BApplication::QuitRequested();
}

void VuvezApplication::MessageReceived(BMessage* message)
{
    if (message->what != kMsgChangeBackground)
        return;
    BEntry entry("/boot/preferences/Backgrounds", true);
    entry_ref ref;
    entry.GetRef(&ref);
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &ref);
    be_roster->Launch("application/x-vnd.Be-TRAK", &refs);
}
