// Opening the dock's file panels.
#include "FilePanels.h"

#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <storage/FilePanel.h>

BFilePanel* panels::Show(BHandler* target, uint32 code, uint32 nodeFlavors, BRefFilter* filter,
                         const BString& folder)
{
    BMessenger messenger(target);
    BMessage chosen(code);
    BFilePanel* panel = new BFilePanel(B_OPEN_PANEL, &messenger, nullptr, nodeFlavors, false,
                                       &chosen, filter, false, true);
    panel->SetPanelDirectory(folder.String());
    panel->Show();
    return panel;
}

BString panels::LastFolder(bool images)
{
    VuvezApplication* app = dock_app();
    app->rowLock.Lock();
    BString folder;
    if (BackWindow* bar = app->backWindow)
        folder = images ? bar->lastIconFolder : bar->lastShortcutFolder;
    app->rowLock.Unlock();
    return folder;
}
