// BPopUpMenu: hands its rows to the display server's native menu and waits for the choice.
#include <interface/PopUpMenu.h>

#include <cmath>
#include <vector>

#include <interface/MenuItem.h>
#include <server/EventLoop.h>
#include <server/PopUpMenuHost.h>

namespace {

// Opens a menu by copying its items into plain rows, handing them to the display server with a
// rounded position, and turning the index that comes back into an item. Row order must match item
// order, as the index is the only link between them. A choice goes through ItemChosen() for radio
// marking before the item is invoked. The synchronous path waits and returns the item; the
// asynchronous one posts the work and returns NULL.
std::vector<BPrivate::PopUpMenuRow> Rows(const BMenu& menu)
{
    std::vector<BPrivate::PopUpMenuRow> rows;
    for (int32 i = 0; i < menu.CountItems(); i++) {
        const BMenuItem* item = menu.ItemAt(i);
        BPrivate::PopUpMenuRow row;
        row.separator = item->IsSeparator();
        row.label = item->Label();
        row.shortcut = item->Shortcut(&row.modifiers);
        row.enabled = item->IsEnabled();
        row.marked = item->IsMarked();
        rows.push_back(row);
    }
    return rows;
}

int32 Pixel(float coordinate)
{
    // Rounds to the nearest pixel, halves upwards, below zero too: 10.5 gives 11 and -1.5 gives
    // -1.
    return int32(std::floor(coordinate + 0.5f));
}

}  // namespace

BPopUpMenu::BPopUpMenu(const char* title, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(title, layout)
{
    SetRadioMode(radioMode);
    SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu() {}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
    return Go(where, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool, BRect, bool async)
{
    std::vector<BPrivate::PopUpMenuRow> rows = Rows(*this);
    const int32 x = Pixel(where.x);
    const int32 y = Pixel(where.y);

    if (async) {
        // The menu now belongs to itself; it is used again only on the main thread.
        EventLoop::Post([this, rows, x, y, deliversMessage] {
            BPrivate::OpenPopUpMenu(rows, x, y, [this, deliversMessage](int32 chosen) {
                BMenuItem* item = ItemAt(chosen);
                if (item != NULL) {
                    ItemChosen(item);
                    if (deliversMessage)
                        item->Invoke();
                }
                // Runs after a dismissal too, and comes last because it also deletes the items,
                // including the one just invoked.
                delete this;
            });
        });
        return NULL;
    }

    BMenuItem* item = ItemAt(BPrivate::RunPopUpMenu(rows, x, y));
    if (item != NULL) {
        ItemChosen(item);
        if (deliversMessage)
            item->Invoke();
    }
    return item;
}
