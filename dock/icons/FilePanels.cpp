// Opening the dock's file panels and reading what an image panel chose.
#include "FilePanels.h"

#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <storage/Entry.h>
#include <storage/FilePanel.h>
#include <storage/Path.h>
#include <translation/TranslationUtils.h>

// Opens file panels and decodes the image chosen in one. The choice arrives later as a message to
// the target, whose handler passes it to ChosenImage. The panel hides when done instead of being
// deleted, so its owner can find finished panels by IsShowing.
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
    return dock_app()->row.WithLocked([images](RowState& row) {
        return images ? row.lastIconFolder : row.lastShortcutFolder;
    });
}

BBitmap* panels::ChosenImage(BMessage* message, BPath* path, BPath* folder)
{
    entry_ref ref;
    if (message->FindRef("refs", &ref) != B_OK)
        return nullptr;
    path->SetTo(&ref);
    BBitmap* image = BTranslationUtils::GetBitmap(path->Path());
    // The folder is set only for a readable image, while the path is set even when decoding fails.
    if (image != nullptr)
        path->GetParent(folder);
    return image;
}
