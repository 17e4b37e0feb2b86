// BMenuItem and BSeparatorItem.
#include <interface/MenuItem.h>

#include <app/Message.h>
#include <interface/Menu.h>

// Holds the label, shortcut and state of a menu entry and relies on its menu for the rest. BMenu,
// a friend, sets and clears fMenu; the code here reads it to apply radio marking and to combine
// the item's enabled state with the menu's. An item destroyed while in a menu takes itself out of
// it first.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, NULL),
      fLabel(label != NULL ? label : ""),
      fMenu(NULL),
      fModifiers(modifiers),
      fShortcut(shortcut),
      fEnabled(true),
      fMarked(false)
{
}

BMenuItem::~BMenuItem()
{
    if (fMenu != NULL)
        fMenu->RemoveItem(this);
}

void BMenuItem::SetLabel(const char* label)
{
    fLabel = label != NULL ? label : "";
}

const char* BMenuItem::Label() const
{
    return fLabel.c_str();
}

void BMenuItem::SetEnabled(bool enabled)
{
    fEnabled = enabled;
}

bool BMenuItem::IsEnabled() const
{
    return fEnabled && (fMenu == NULL || fMenu->IsEnabled());
}

void BMenuItem::SetMarked(bool marked)
{
    // The others are cleared through fMarked directly, so no SetMarked() override runs for them.
    // Unmarking is not restricted, so a radio menu can have no mark at all.
    if (marked && fMenu != NULL && fMenu->IsRadioMode()) {
        for (int32 i = 0; i < fMenu->CountItems(); i++) {
            BMenuItem* other = fMenu->ItemAt(i);
            if (other != this)
                other->fMarked = false;
        }
    }
    fMarked = marked;
}

bool BMenuItem::IsMarked() const
{
    return fMarked;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    fShortcut = shortcut;
    fModifiers = modifiers;
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != NULL)
        *modifiers = fModifiers;
    return fShortcut;
}

BMenu* BMenuItem::Menu() const
{
    return fMenu;
}

bool BMenuItem::IsSeparator() const
{
    return false;
}

BSeparatorItem::BSeparatorItem() : BMenuItem("", NULL)
{
    // The qualified call is needed because this class's own SetEnabled() ignores its argument.
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() {}

void BSeparatorItem::SetEnabled(bool)
{
    // A separator is never enabled.
}

bool BSeparatorItem::IsSeparator() const
{
    return true;
}
