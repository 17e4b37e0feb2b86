// The application object: start-up, the quit that goes through the bar, and "Change" background.
#include "VuvezApplication.h"

#include "DockCodes.h"
#include "OneDock.h"

#include <app/Message.h>
#include <app/Messenger.h>
#include <app/Roster.h>
#include <dock/bar/BackWindow.h>
#include <interface/Screen.h>
#include <storage/Entry.h>

#include <cstdio>
#include <cstdlib>

VuvezApplication* dock_app()
{
    return static_cast<VuvezApplication*>(be_app);
}

namespace {

// The process is ending without the quit having saved: the platform ends it with quick_exit
// when the display goes away (exit, from anywhere else). The row held in memory is saved while
// the windows still exist; the bar is waited for a little only, since its thread may be stuck
// waiting for the display.
void SaveAtExit()
{
    VuvezApplication* app = dock_app();
    if (app == nullptr || app->settingsSavedForQuit)
        return;
    const BMessenger bar =
        app->row.WithLocked([app](RowState&) { return BMessenger(app->backWindow); });
    BLooper* looper = nullptr;
    if (bar.LockTargetWithTimeout(2000000) != B_OK) {
        if (bar.IsValid())
            fprintf(stderr, "vovureru: ending without saving the settings: the bar is busy\n");
        return;
    }
    bar.Target(&looper);
    BMessage settings;
    static_cast<BackWindow*>(looper)->SaveInitSettings(&settings);
    app->settingsSavedForQuit = true;
    looper->Unlock();
    // Its trace lines reach the reader even where the process ends before stdio would flush.
    std::fflush(stdout);
}

}  // namespace

VuvezApplication::VuvezApplication()
    : BApplication("application/x-vnd.Zara-Vovureru"),
      backWindow(nullptr),
      iconSize(100),
      expandedIconSize(150),
      rowIconSize(100),
      settingsSavedForQuit(false)
{
    static const bool watching = std::atexit(SaveAtExit) == 0
        && std::at_quick_exit(SaveAtExit) == 0;
    (void)watching;
    // A second dock on the display would show a second row, and the last one to save would undo
    // the other's changes: it shows nothing and ends.
    if (!onedock::Claim())
        return;
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    backWindow = new BackWindow(BRect(0, screen.bottom - 150, 70, screen.bottom));
    backWindow->Show();
}

VuvezApplication::~VuvezApplication() = default;

bool VuvezApplication::QuitRequested()
{
    // "Close" saves and then asks again; only then do the windows close.
    if (!settingsSavedForQuit && _ToBar(kMsgClosePressed))
        return false;
    return BApplication::QuitRequested();
}

bool VuvezApplication::_ToBar(uint32 what)
{
    const BMessenger bar = row.WithLocked([this](RowState&) { return BMessenger(backWindow); });
    return bar.SendMessage(what) == B_OK;
}

void VuvezApplication::MessageReceived(BMessage* message)
{
    if (message->what == B_SESSION_SAVE_REQUESTED) {
        _ToBar(kMsgSaveNow);
        return;
    }
    if (message->what != kMsgChangeBackground)
        return;
    BEntry entry("/boot/preferences/Backgrounds", true);
    entry_ref ref;
    entry.GetRef(&ref);
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", &ref);
    be_roster->Launch("application/x-vnd.Be-TRAK", &refs);
}
