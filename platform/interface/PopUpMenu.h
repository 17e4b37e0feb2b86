// BPopUpMenu: a menu that opens at a point of the screen and reports the item chosen.
#pragma once

#include <interface/Menu.h>
#include <interface/Point.h>
#include <interface/Rect.h>

class BPopUpMenu : public BMenu {
public:
    BPopUpMenu(const char* title, bool radioMode = true, bool labelFromMarked = true,
        menu_layout layout = B_ITEMS_IN_COLUMN);
    virtual ~BPopUpMenu();

    // Opens the menu with its top-left corner at `where` (screen coordinates) and waits until the
    // user chooses an item (click or keyboard) or dismisses the menu (Escape, a click outside it).
    // Returns the chosen item, NULL when dismissed. With `deliversMessage`, the chosen item's
    // message also goes to the item's target (an item without a target sends nothing).
    //
    // Only the calling thread waits: the menu runs on the main thread's event loop. Called on the
    // main thread itself, the call runs that loop until the menu closes.
    // With `async`, Go returns NULL at once and the menu deletes itself when it closes (so it must
    // have been made with new). `openAnyway` and `clickToOpen` are accepted for compatibility: the
    // host's menus stay open after a quick click in any case.
    BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
        bool async = false);
    BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
        bool async = false);
};
