// Helpers of the bar-command and preferences tests that know the dock: the preferences window
// opened with the "Settings" button, its controls' state and the slider's points on screen, the
// icon windows as the X server shows them, and the bar's front mode.
#pragma once

#include "BarCmdsScreen.h"
#include "XClient.h"

#include <support/SupportDefs.h>

#include <vector>

class BackWindow;
class BWindow;
class DockPreferencesWindow;
class VuvezApplication;

namespace barcmds {

struct Opened {
    DockPreferencesWindow* window = nullptr;
    xcb_window_t native = 0;
};

// Presses "Settings" with the pointer and waits for one preferences window on screen; a null
// window after the deadline.
Opened OpenPreferences(XClient& x, VuvezApplication* app);

// Whether the window's control named `name` is on.
bool IsOn(BWindow* window, const char* name);
int32 SliderValue(DockPreferencesWindow* window);
// The screen point on the slider's bar where a press puts the slider at `value`; (-1, -1) when
// there is none.
ScreenPoint SliderPoint(XClient& x, const Opened& opened, int32 value);

// The icon windows on the X server (every viewable "Vuvez" window but the bar), left to right.
std::vector<xcb_window_t> NativeIcons(XClient& x);
std::vector<XBox> NativeIconBoxes(XClient& x);

// The bar's front mode, read under its lock.
bool AlwaysFront(BackWindow* bar);

}  // namespace barcmds
