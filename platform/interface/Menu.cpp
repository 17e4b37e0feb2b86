// BMenu: the item list behind the native menus.
#include <interface/Menu.h>

#include <algorithm>
#include <cstring>

#include <app/Message.h>
#include <interface/MenuItem.h>

// Keeps an ordered list of item pointers together with the back pointer in each item, and changes
// the two as a pair: adding sets fMenu, removing clears it. Lookups walk the list from the front,
// so the first match wins, and a bad index or a miss comes back as NULL, false or -1. Radio mode
// and the enabled flag are only stored here; items read them through their menu when they are
// marked or asked whether they are enabled.
BMenu::BMenu(const char* name, menu_layout layout)
    : fName(name != NULL ? name : ""),
      fLayout(layout),
      fRadioMode(false),
      fLabelFromMarked(false),
      fEnabled(true)
{
}

BMenu::~BMenu()
{
    // The list is emptied and each fMenu cleared before the delete, because an item's destructor
    // calls RemoveItem() on a menu it still points to.
    std::vector<BMenuItem*> items;
    items.swap(fItems);
    for (BMenuItem* item : items) {
        item->fMenu = NULL;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    // An index equal to CountItems() appends: with 3 items, 0 to 3 are valid. Refusing an item
    // that has a menu keeps it from getting two owners.
    if (item == NULL || item->fMenu != NULL || index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->fMenu = this;
    return true;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem);
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    auto found = std::find(fItems.begin(), fItems.end(), item);
    if (item == NULL || found == fItems.end())
        return false;
    fItems.erase(found);
    item->fMenu = NULL;
    return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    BMenuItem* item = ItemAt(index);
    if (item != NULL)
        RemoveItem(item);
    return item;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return NULL;
    return fItems[size_t(index)];
}

int32 BMenu::CountItems() const
{
    return int32(fItems.size());
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found == fItems.end() ? -1 : int32(found - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == NULL)
        return NULL;
    for (BMenuItem* item : fItems) {
        if (!item->IsSeparator() && strcmp(item->Label(), label) == 0)
            return item;
    }
    return NULL;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : fItems) {
        if (item->Message() != NULL && item->Message()->what == command)
            return item;
    }
    return NULL;
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : fItems) {
        if (item->IsMarked())
            return item;
    }
    return NULL;
}

status_t BMenu::SetTargetForItems(BHandler* handler)
{
    // A failure does not stop the loop; the last failing status is returned.
    status_t result = B_OK;
    for (BMenuItem* item : fItems) {
        status_t status = item->SetTarget(handler);
        if (status != B_OK)
            result = status;
    }
    return result;
}

void BMenu::SetRadioMode(bool on)
{
    // Marks already set stay as they are; exclusion starts with the next SetMarked(true).
    fRadioMode = on;
}

bool BMenu::IsRadioMode() const
{
    return fRadioMode;
}

void BMenu::SetLabelFromMarked(bool on)
{
    fLabelFromMarked = on;
}

bool BMenu::IsLabelFromMarked() const
{
    return fLabelFromMarked;
}

void BMenu::SetEnabled(bool enabled)
{
    fEnabled = enabled;
}

bool BMenu::IsEnabled() const
{
    return fEnabled;
}

const char* BMenu::Name() const
{
    return fName.c_str();
}

menu_layout BMenu::Layout() const
{
    return fLayout;
}

void BMenu::ItemChosen(BMenuItem* item)
{
    if (fRadioMode)
        item->SetMarked(true);
}
