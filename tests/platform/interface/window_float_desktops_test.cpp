// A borderless window floating above all, as the dock's windows are, under every window manager
// the tests start (openbox, xfwm4 with and without its compositor, fluxbox, GNOME's and KDE's
// compositors with their XWayland), with no border as the dock's windows at rest and in the
// floating look as a grown icon: the pointer leaving one in the floating look leaves it where it
// was (mutter lowered a dock-typed window the pointer left, below the neighbours it had grown
// over), and in either look it stays above a normal window however that one is raised or
// clicked, takes no focus, is on every workspace, out of task bars and pagers, undecorated, and
// where it was put at the screen's edge.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/Desktop.h"
#include "support/FloatingState.h"
#include "support/IconsScreen.h"
#include "support/ManagerBarrier.h"
#include "support/TempHome.h"
#include "support/WindowFlags.h"
#include "support/XClient.h"

namespace {

const DesktopKind kManagers[] = {
    {"Openbox", {"openbox", "--sm-disable"}, {}},
    {"Xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}, {}},
    {"Xfwm4Compositing", {"xfwm4", "--compositor=on", "--sm-client-disable"}, {}},
    {"Fluxbox", {"fluxbox"}, {}},
    {"Mutter", {}, {"1024x768"}},
    {"KWin", {}, {}, 0, true},
};

// Our windows among the root's children, bottom to top, by title.
std::vector<std::string> Stacked(XClient& x, const std::vector<std::string>& titles)
{
    std::vector<xcb_window_t> tops;
    for (const std::string& title : titles)
        tops.push_back(x.TopLevel(x.FindWindow(title)));
    std::vector<std::string> order;
    for (xcb_window_t top : x.Stacking())
        for (size_t i = 0; i < titles.size(); i++)
            if (tops[i] == top)
                order.push_back(titles[i]);
    return order;
}

BWindow* FloatingWindow(BRect frame, const char* title, window_look look)
{
    BWindow* window = new BWindow(frame, title, look, B_FLOATING_ALL_WINDOW_FEEL, kIconWindowFlags);
    window->AddChild(new BView(window->Bounds(), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW));
    return window;
}

// Shows the window and waits until X has it viewable; its native window.
xcb_window_t Show(XClient& x, BWindow* window)
{
    const std::string title = window->Title();
    window->Show();
    EXPECT_TRUE(AppHarness::Barrier(window));
    xcb_window_t native = 0;
    EXPECT_TRUE(WaitFor([&] {
        native = x.FindWindow(title);
        return native != 0 && x.IsViewable(native);
    })) << title;
    return native;
}

// Quits the window and waits until X has no window of its title.
void Close(XClient& x, BWindow* window)
{
    const std::string title = window->Title();
    ASSERT_TRUE(window->Lock());
    window->Quit();
    ASSERT_TRUE(WaitFor([&] { return x.FindWindow(title) == 0; }));
}

struct Look {
    const char* name;
    window_look look;
};
const Look kLooks[] = {
    {"no border", B_NO_BORDER_WINDOW_LOOK},
    {"floating look", B_FLOATING_WINDOW_LOOK},
};

class FloatingAll : public ::testing::TestWithParam<DesktopKind> {
protected:
    void Run(const std::function<void()>& steps)
    {
        AppHarness app;
        app.Run(steps);
    }

    TempHome home;
    Desktop desktop{GetParam()};
};

// Where the pointer goes in a step of a test, and what that step is.
struct PointerAt {
    const char* what;
    int x, y;
};

}  // namespace

TEST_P(FloatingAll, ThePointerLeavingAWindowInTheFloatingLookLeavesItAboveItsNeighbour)
{
    Run([&] {
        XClient x;
        ManagerBarrier barrier(x);
        // A resting icon and, shown after it, one grown over its left part.
        Show(x, FloatingWindow(BRect(200, 600, 299, 699), "neighbour", B_NO_BORDER_WINDOW_LOOK));
        Show(x, FloatingWindow(BRect(100, 575, 249, 724), "grown", B_FLOATING_WINDOW_LOOK));
        ASSERT_TRUE(barrier());
        const std::vector<std::string> order = {"neighbour", "grown"};
        ASSERT_TRUE(WaitFor([&] { return Stacked(x, {"neighbour", "grown"}) == order; }));
        const PointerAt moves[] = {
            {"into it", 150, 650},
            {"away", 600, 300},
            {"into it again", 220, 650},
            {"away again", 600, 200},
        };
        for (const auto& move : moves) {
            x.MovePointer(move.x, move.y);
            x.MovePointer(move.x + 1, move.y + 1);
            ASSERT_TRUE(barrier());
            EXPECT_EQ(Stacked(x, {"neighbour", "grown"}), order) << move.what;
        }
    });
}

TEST_P(FloatingAll, StaysAboveANormalWindowRaisedOrClickedAndTakesNoFocus)
{
    Run([&] {
        XClient x;
        ManagerBarrier barrier(x);
        BWindow* normal = new BWindow(BRect(120, 120, 419, 419), "normal", B_TITLED_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        normal->AddChild(new BView(normal->Bounds(), "typing", B_FOLLOW_ALL_SIDES,
            B_WILL_DRAW | B_NAVIGABLE));
        const xcb_window_t normalNative = Show(x, normal);
        for (const Look& look : kLooks) {
            SCOPED_TRACE(look.name);
            BWindow* floating = FloatingWindow(BRect(100, 100, 199, 199), "floating", look.look);
            Show(x, floating);
            const std::vector<std::string> above = {"normal", "floating"};
            // The normal window has the focus (the test gives it: mutter sees no click of the
            // test's) and is raised.
            x.SetFocus(normalNative);
            ASSERT_TRUE(normal->Lock());
            normal->Activate(true);
            normal->Unlock();
            ASSERT_TRUE(AppHarness::Barrier(normal));
            ASSERT_TRUE(barrier());
            EXPECT_EQ(Stacked(x, {"floating", "normal"}), above) << "raised";

            const PointerAt clicks[] = {
                {"a click on the normal window", 350, 350},
                {"a click on the floating window", 150, 150},
                {"another click on the normal window", 300, 300},
            };
            for (const auto& click : clicks) {
                x.MovePointer(click.x, click.y);
                x.Click(1);
                ASSERT_TRUE(barrier());
                ASSERT_TRUE(AppHarness::Barrier(floating));
                ASSERT_TRUE(AppHarness::Barrier(normal));
                EXPECT_EQ(Stacked(x, {"floating", "normal"}), above) << click.what;
                EXPECT_EQ(x.TopLevel(x.Focus()), x.TopLevel(normalNative)) << click.what;
            }
            ASSERT_NO_FATAL_FAILURE(Close(x, floating));
        }
    });
}

TEST_P(FloatingAll, IsOnEveryWorkspaceOutOfTaskBarsUndecoratedWhereItWasPut)
{
    Run([&] {
        XClient x;
        ManagerBarrier barrier(x);
        // Each at the screen's bottom-left corner, as the dock's bar; a grown icon near the
        // bottom edge is in the floating look.
        const struct {
            const Look& look;
            BRect frame;
            XBox box;
        } cases[] = {
            {kLooks[0], BRect(0, 617, 70, 767), {0, 617, 71, 151}},
            {kLooks[1], BRect(1, 600, 150, 766), icons::FloatingBox(BRect(1, 600, 150, 766))},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.look.name);
            ASSERT_EQ(c.box.x, 0);
            ASSERT_EQ(c.box.y + c.box.height, 768);
            BWindow* window = FloatingWindow(c.frame, "corner", c.look.look);
            const xcb_window_t native = Show(x, window);
            ASSERT_TRUE(barrier());
            EXPECT_EQ(x.InputBox(native), c.box);
            // No frame around it: its top-level has its box.
            EXPECT_EQ(x.InputBox(x.TopLevel(native)), c.box);

            ExpectFloatingAllState(x, native);

            uint32_t count = 1;
            x.Cardinal(x.Root(), "_NET_NUMBER_OF_DESKTOPS", &count);
            auto toDesktop = [&](uint32_t number) {
                x.SendWindowManagerRequest(x.Root(), "_NET_CURRENT_DESKTOP", number);
                uint32_t current = ~number;
                return WaitFor([&] {
                    return x.Cardinal(x.Root(), "_NET_CURRENT_DESKTOP", &current)
                        && current == number;
                });
            };
            if (count > 1) {
                ASSERT_TRUE(toDesktop(1));
                ASSERT_TRUE(barrier());
                EXPECT_TRUE(x.IsViewable(native)) << "on the second workspace";
                ASSERT_TRUE(toDesktop(0));
            }
            ASSERT_NO_FATAL_FAILURE(Close(x, window));
        }
    });
}

// A dock's window at rest is out of the manager's constraints: partly off the screen, it stays
// there (mutter keeps other windows within the work area).
TEST_P(FloatingAll, WithNoBorderItStaysPartlyOffTheScreenWherePut)
{
    Run([&] {
        XClient x;
        ManagerBarrier barrier(x);
        BWindow* window = FloatingWindow(BRect(0, 617, 70, 767), "corner", B_NO_BORDER_WINDOW_LOOK);
        const xcb_window_t native = Show(x, window);
        ASSERT_TRUE(barrier());
        ASSERT_TRUE(window->Lock());
        window->MoveTo(-20, 660);
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        ASSERT_TRUE(barrier());
        const XBox off = {-20, 660, 71, 151};
        EXPECT_TRUE(WaitFor([&] { return x.InputBox(native) == off; })) << x.InputBox(native);
    });
}

INSTANTIATE_TEST_SUITE_P(Managers, FloatingAll, ::testing::ValuesIn(kManagers),
    [](const auto& test) { return std::string(test.param.name); });
