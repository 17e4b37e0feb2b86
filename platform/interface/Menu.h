// BMenu: an ordered list of items that the display server shows as a native menu.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

class BHandler;
class BLooper;
class BMenuItem;

enum menu_layout {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN,
    B_ITEMS_IN_MATRIX
};

// Menus here are shown by the display server with the host's own menu widgets, so a BMenu is a
// list of items, not a view. A menu owns its items and deletes them (and their messages) with it.
// Like every interface object it is used by one thread at a time: the one that holds it.
class BMenu {
public:
    BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    virtual ~BMenu();

    // Takes ownership. False (and nothing changes) for NULL, an item already in a menu, or an
    // index past the end.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddSeparatorItem();

    // The item stays alive and belongs to the caller again.
    bool RemoveItem(BMenuItem* item);
    // Removes and returns the item at `index`, NULL if there is none.
    BMenuItem* RemoveItem(int32 index);

    BMenuItem* ItemAt(int32 index) const;
    int32 CountItems() const;
    int32 IndexOf(BMenuItem* item) const;
    // The first item with this label or with a message of this code; NULL if none.
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindMarked() const;

    // Sets the target of every item.
    status_t SetTargetForItems(BHandler* handler);

    // In radio mode at most one item is marked: choosing an item marks it and unmarks the others.
    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const;
    virtual void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const;

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    const char* Name() const;
    menu_layout Layout() const;

protected:
    // The user chose `item` (radio marking applied here).
    void ItemChosen(BMenuItem* item);

private:
    std::string fName;
    std::vector<BMenuItem*> fItems;
    menu_layout fLayout;
    bool fRadioMode;
    bool fLabelFromMarked;
    bool fEnabled;
};
