// Native pop-up menus for BPopUpMenu: the host's own menu widget, opened on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <support/SupportDefs.h>

namespace BPrivate {

struct PopUpMenuRow {
    std::string label;
    char shortcut = 0;     // 0: none
    uint32 modifiers = 0;  // B_COMMAND_KEY, B_SHIFT_KEY, ... shown with the shortcut
    bool separator = false;
    bool enabled = true;
    bool marked = false;
};

// Main thread only. Opens a menu of `rows` with its top-left corner at (x, y), screen pixels, and
// returns at once; the menu takes the keyboard and the pointer while it is open. `done` runs
// exactly once, on the main thread, with the index of the chosen row, or -1 when the menu was
// dismissed (Escape, a click outside it) or destroyed before a choice.
void OpenPopUpMenu(const std::vector<PopUpMenuRow>& rows, int32 x, int32 y,
    std::function<void(int32 chosen)> done);

// Any thread: opens the menu as above and waits until it closes; returns the chosen row or -1.
// Only the calling thread waits. On the main thread, which must never block, the main loop runs
// inside the call until the menu closes.
int32 RunPopUpMenu(const std::vector<PopUpMenuRow>& rows, int32 x, int32 y);

}  // namespace BPrivate
