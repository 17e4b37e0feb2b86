// Helpers of the bar-command and preferences tests: the bar's buttons and the dock's views clicked
// with the real pointer, the dock's windows found by title (in the process and on the X server),
// and the file panels' dialogs found and typed into through XTest.
#pragma once

#include "XClient.h"

#include <interface/Point.h>

#include <string>
#include <vector>

class BView;
class BWindow;

namespace barcmds {

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// Centres of the bar's buttons on a 1024x768 screen.
constexpr ScreenPoint kAdd{33, 686};
constexpr ScreenPoint kSettings{33, 716};
constexpr ScreenPoint kClose{33, 746};

void ClickAt(XClient& x, ScreenPoint point);
// Clicks one of the bar's buttons once the bar is on screen with its shape (a click before that
// would go to the root window); false when the bar did not show.
bool PressBarButton(XClient& x, ScreenPoint button);

// The dock's windows in this process titled `title`.
std::vector<BWindow*> WindowsTitled(const char* title);

// The viewable client windows titled `title`, also below a window manager's frames.
std::vector<xcb_window_t> NativeTitled(XClient& x, const char* title);

// The screen point of `point` (window coordinates) of a window, from where its native window
// stands, so that it holds under a window manager too.
ScreenPoint OnScreen(XClient& x, xcb_window_t native, BPoint point);

// The screen point at the centre of the window's view named `name` (the window is locked for the
// look-up); (-1, -1) when there is no such view.
ScreenPoint ViewCentre(XClient& x, xcb_window_t native, BWindow* window, const char* name);
// The same for a view of the window given by pointer.
ScreenPoint ViewCentre(XClient& x, xcb_window_t native, BWindow* window, BView* view);

// Whether typed keys reach the window: the X server's focus is in it and, when `inProcess`, Qt
// in this process (which hands keys to the window it last saw activated) agrees.
bool HasKeyboard(XClient& x, xcb_window_t window, bool inProcess = true);

// Waits for a shown file dialog other than `others` that has the keyboard, as the X server sees
// it and, when `inProcess`, as Qt in this process sees it too; 0 after the deadline.
xcb_window_t WaitForNewDialog(XClient& x, const std::vector<xcb_window_t>& others = {},
    bool inProcess = true);
// The viewable open dialogs, bottom first.
std::vector<xcb_window_t> OpenDialogs(XClient& x);

// Types the text (letters, digits, the unshifted punctuation of paths), then Enter.
void TypeLine(XClient& x, const std::string& text);

}  // namespace barcmds
