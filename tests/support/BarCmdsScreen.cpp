// Pointer, window and file-dialog helpers of the bar-command and preferences tests.
#include "BarCmdsScreen.h"

#include "AppHarness.h"

#include <app/Application.h>
#include <app/LooperCore.h>
#include <app/Messenger.h>
#include <interface/View.h>
#include <interface/Window.h>

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace {

// Finds windows by title, on the X server or among the process's own loopers, and drives them with
// simulated pointer and key input. CollectTitled() walks the whole window tree below a parent and
// underlies NativeTitled(), which the bar-button wait polls. View positions are turned into screen
// points by combining offsets inside the BWindow with the native window's geometry. Dialogs count
// as ready only once they hold the keyboard, so typing should follow WaitForNewDialog().
void CollectTitled(XClient& x, xcb_window_t parent, const std::string& title,
    std::vector<xcb_window_t>* out)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(x.Connection(), xcb_query_tree(x.Connection(), parent), nullptr);
    // A window can vanish during the walk; its query then has no reply and that branch is skipped.
    if (tree == nullptr)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; i++) {
        if (x.IsViewable(children[i]) && x.Title(children[i]) == title)
            out->push_back(children[i]);
        // Descends even when the child does not match or is hidden, so a match is found at any
        // depth.
        CollectTitled(x, children[i], title, out);
    }
    // The children array lies inside the reply, so it is freed only after the loop.
    free(tree);
}

void KeyWithShift(XClient& x, uint8_t keycode, bool shift)
{
    const uint8_t shiftKey = x.KeycodeOf(XK_Shift_L);
    // Shift has to be down before the key and released after it, or the server would apply it to
    // the wrong keys.
    if (shift)
        xcb_test_fake_input(x.Connection(), XCB_KEY_PRESS, shiftKey, XCB_CURRENT_TIME, XCB_NONE, 0,
            0, 0);
    x.Key(keycode);
    if (shift)
        xcb_test_fake_input(x.Connection(), XCB_KEY_RELEASE, shiftKey, XCB_CURRENT_TIME, XCB_NONE,
            0, 0, 0);
    x.Sync();
}

}  // namespace

void barcmds::ClickAt(XClient& x, ScreenPoint point)
{
    x.MovePointer(point.x, point.y);
    x.Click(1);
    x.Sync();
}

bool barcmds::PressBarButton(XClient& x, ScreenPoint button)
{
    const bool shown = WaitFor(
        [&] {
            // The title alone also matches icons, so the exact box and a shape are required as
            // well. Clicking before the bar is in place would miss the button.
            for (xcb_window_t window : NativeTitled(x, "Vuvez"))
                if (x.Geometry(window) == XBox{0, 617, 71, 151} && x.IsShaped(window))
                    return true;
            return false;
        },
        std::chrono::milliseconds(10000));
    if (shown)
        ClickAt(x, button);
    return shown;
}

std::vector<BWindow*> barcmds::WindowsTitled(const char* title)
{
    // Windows may be quitting meanwhile: each is reached by token and read under its lock.
    std::vector<BWindow*> windows;
    for (int32 token : looper_internal::WindowTokens()) {
        const BMessenger messenger = BMessenger::FromTokens(token, -1);
        // Fails when the window has gone since the tokens were listed.
        if (!messenger.LockTarget())
            continue;
        BLooper* looper = nullptr;
        messenger.Target(&looper);
        // The cast is unchecked, so it relies on each listed token belonging to a window.
        BWindow* window = static_cast<BWindow*>(looper);
        if (strcmp(window->Title(), title) == 0)
            windows.push_back(window);
        // The pointers are returned without a lock, so the caller must know that the windows live
        // on.
        window->Unlock();
    }
    return windows;
}

std::vector<xcb_window_t> barcmds::NativeTitled(XClient& x, const char* title)
{
    std::vector<xcb_window_t> windows;
    CollectTitled(x, x.Root(), title, &windows);
    return windows;
}

barcmds::ScreenPoint barcmds::OnScreen(XClient& x, xcb_window_t native, BPoint point)
{
    const XBox box = x.Geometry(native);
    // Fractions are dropped: a box at 10 and an offset of 4.5 give 14.
    return {box.x + int(point.x), box.y + int(point.y)};
}

barcmds::ScreenPoint barcmds::ViewCentre(XClient& x, xcb_window_t native, BWindow* window,
    const char* name)
{
    BView* view = nullptr;
    if (window->Lock()) {
        view = window->FindView(name);
        // Released before the other overload takes the lock itself; the view must stay in the
        // window in between.
        window->Unlock();
    }
    return view != nullptr ? ViewCentre(x, native, window, view) : ScreenPoint{-1, -1};
}

barcmds::ScreenPoint barcmds::ViewCentre(XClient& x, xcb_window_t native, BWindow* window,
    BView* view)
{
    if (!window->Lock())
        return {-1, -1};
    const BRect frame = view->ConvertToScreen(view->Bounds());
    const BRect client = window->Frame();
    // Both rectangles are read under one lock so that they agree, and it is released before the X
    // server is asked.
    window->Unlock();
    // A view from 100 to 140 in a window starting at 80 has its centre at offset 40; a native
    // window at 80 gives 120.
    return OnScreen(x, native,
        BPoint((frame.left + frame.right) / 2 - client.left,
            (frame.top + frame.bottom) / 2 - client.top));
}

bool barcmds::HasKeyboard(XClient& x, xcb_window_t window, bool inProcess)
{
    // Focus may sit on a child window, so the top-level windows are compared.
    if (x.TopLevel(x.Focus()) != x.TopLevel(window))
        return false;
    // Qt's focus window can be asked only in this process; for another one the X focus has to do.
    if (!inProcess)
        return true;
    bool active = false;
    // Qt's window state is read on the main thread, whose loop must be running to serve this call.
    AppHarness::OnMain([&] {
        QWindow* focus = QGuiApplication::focusWindow();
        active = focus != nullptr && focus->winId() == window;
    });
    return active;
}

std::vector<xcb_window_t> barcmds::OpenDialogs(XClient& x)
{
    std::vector<xcb_window_t> dialogs;
    for (xcb_window_t window : x.Stacking())
        if (x.IsViewable(window) && x.Title(window) == "Open")
            dialogs.push_back(window);
    return dialogs;
}

xcb_window_t barcmds::WaitForNewDialog(XClient& x, const std::vector<xcb_window_t>& others,
    bool inProcess)
{
    xcb_window_t found = 0;
    WaitFor(
        [&] {
            for (xcb_window_t dialog : OpenDialogs(x)) {
                bool old = false;
                // Stays true once any earlier dialog matches, which leaves only those opened
                // since.
                for (xcb_window_t other : others)
                    old = old || other == dialog;
                // If several new dialogs qualify, the last one in the list is kept; 0 is returned
                // when none does in time.
                if (!old && HasKeyboard(x, dialog, inProcess))
                    found = dialog;
            }
            return found != 0;
        },
        std::chrono::milliseconds(10000));
    return found;
}

void barcmds::TypeLine(XClient& x, const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        // For 'D' this presses the key of 'd' with Shift. Other characters go without Shift, so
        // the text must use ones that need none.
        KeyWithShift(x, x.KeycodeOf(uint32_t(upper ? c - 'A' + 'a' : c)), upper);
    }
    x.Key(x.KeycodeOf(XK_Return));
    x.Sync();
}
