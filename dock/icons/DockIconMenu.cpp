// The icon's "Options" pop-up menu.
#include "DockIconMenu.h"

#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <interface/MenuItem.h>

// Fills a pop-up with five items whose messages carry just a command code. The menu owns its items
// and they own their messages, so the icon view must send the chosen item's message before it
// deletes the menu.
DockIconMenu::DockIconMenu() : BPopUpMenu("Options", true, true, B_ITEMS_IN_COLUMN)
{
    BMenuItem* remove = new BMenuItem("Remove", new BMessage(kMsgRemove), 0, 0);
    BMenuItem* right = new BMenuItem("Move to Right", new BMessage(kMsgMoveToRight), 0, 0);
    BMenuItem* left = new BMenuItem("Move to Left", new BMessage(kMsgMoveToLeft), 0, 0);
    BMenuItem* shortcut = new BMenuItem("Modify Shortcut", new BMessage(kMsgModifyShortcut), 0, 0);
    BMenuItem* icon = new BMenuItem("Modify Icon", new BMessage(kMsgModifyIcon), 0, 0);
    AddItem(shortcut);
    AddItem(icon);
    AddSeparatorItem();
    AddItem(left);
    AddItem(right);
    AddSeparatorItem();
    AddItem(remove);
}

DockIconMenu::~DockIconMenu() = default;
