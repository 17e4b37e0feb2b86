// The dock-aware helpers of the bar-command and preferences tests.
#include "BarCmdsDock.h"

#include "AppHarness.h"
#include "DockHarness.h"

#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <interface/Control.h>
#include <dock/settings/DockPreferencesWindow.h>
#include <dock/settings/DockSlider.h>

#include <algorithm>

// Links the dock's own objects with what the X server shows, so tests can press real screen points
// and read the resulting state. OpenPreferences() supplies the pair of window pointer and native
// window that SliderPoint() needs, while the icon helpers work from the X server alone. Window
// state such as control values is read through dock::Locked.
barcmds::Opened barcmds::OpenPreferences(XClient& x, VuvezApplication* app)
{
    BackWindow* bar = app->backWindow;
    Opened opened;
    if (!PressBarButton(x, kSettings))
        return opened;
    WaitFor([&] {
        // Needs both the bar's flag and exactly one native window with this title, so the pointer
        // and the native window belong together.
        const std::vector<xcb_window_t> natives = NativeTitled(x, "Preferences");
        if (!bar->preferencesOpen || natives.size() != 1)
            return false;
        opened.native = natives[0];
        dock::Locked(bar, [&] { opened.window = bar->preferencesWindow; });
        return true;
    });
    return opened;
}

bool barcmds::IsOn(BWindow* window, const char* name)
{
    bool on = false;
    dock::Locked(window, [&] {
        // A missing view or one that is not a control gives a null cast, and the answer stays
        // false.
        if (auto control = dynamic_cast<BControl*>(window->FindView(name)))
            on = control->Value() == B_CONTROL_ON;
    });
    return on;
}

int32 barcmds::SliderValue(DockPreferencesWindow* window)
{
    int32 value = -1;
    dock::Locked(window, [&] { value = window->iconSizeSlider->Value(); });
    return value;
}

barcmds::ScreenPoint barcmds::SliderPoint(XClient& x, const Opened& opened, int32 value)
{
    BPoint found(-1, -1);
    dock::Locked(opened.window, [&] {
        DockSlider* slider = opened.window->iconSizeSlider;
        const BRect bar = slider->BarFrame();
        const BRect client = opened.window->Frame();
        const float y = (bar.top + bar.bottom) / 2;
        // Tries the bar in steps of one unit from the left and stops at the first point that gives
        // the value; a negative x means none found yet.
        for (float vx = bar.left; vx <= bar.right && found.x < 0; vx++) {
            if (slider->ValueForPoint(BPoint(vx, y)) == value) {
                const BPoint screen = slider->ConvertToScreen(BPoint(vx, y));
                // Kept relative to the window, because OnScreen() adds the native window's
                // position. A point at 340 in a window whose frame starts at 300 is stored as 40.
                found.Set(screen.x - client.left, screen.y - client.top);
            }
        }
    });
    // The failure value is returned as it is; adding the window's position would make it look like
    // a real point.
    return found.x < 0 ? ScreenPoint{-1, -1} : OnScreen(x, opened.native, found);
}

std::vector<xcb_window_t> barcmds::NativeIcons(XClient& x)
{
    std::vector<std::pair<int, xcb_window_t>> icons;
    for (xcb_window_t window : NativeTitled(x, "Vuvez")) {
        const XBox box = x.Geometry(window);
        // The bar shares the icons' title, so it is told apart by its place and width.
        if (!(box.x == 0 && box.y == 617 && box.width == 71))
            icons.emplace_back(box.x, window);
    }
    // Pairs sort by x first, then by window id when two icons share an x.
    std::sort(icons.begin(), icons.end());
    std::vector<xcb_window_t> windows;
    for (const auto& icon : icons)
        windows.push_back(icon.second);
    return windows;
}

std::vector<XBox> barcmds::NativeIconBoxes(XClient& x)
{
    std::vector<XBox> boxes;
    // The order comes from NativeIcons(), but each box is queried again, so an icon that moves in
    // between is reported at its later place.
    for (xcb_window_t window : NativeIcons(x))
        boxes.push_back(x.Geometry(window));
    return boxes;
}

bool barcmds::AlwaysFront(BackWindow* bar)
{
    bool front = false;
    dock::Locked(bar, [&] { front = bar->alwaysFront; });
    return front;
}
