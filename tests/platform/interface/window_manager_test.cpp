// Under a real window manager (openbox): borderless windows stay where placed and undecorated,
// a floating-all window stays above and on every desktop, and hovering never takes the focus.
#include <algorithm>
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/FloatingState.h"
#include "support/WindowFlags.h"
#include "support/XClient.h"

namespace {

// Activates its window when the pointer is inside, as the dock's icons do; counts the releases
// of a button that reached it.
class HoverView : public BView {
public:
    explicit HoverView(BRect frame, uint32 flags = 0)
        : BView(frame, "hover", B_FOLLOW_ALL_SIDES, flags)
    {
    }
    void MouseMoved(BPoint, uint32 transit, const BMessage*) override
    {
        if (transit == B_INSIDE_VIEW)
            Window()->Activate(true);
    }
    void MouseUp(BPoint) override { fReleases++; }
    std::atomic<int> fReleases{0};
};

class WorkspaceWindow : public BWindow {
public:
    WorkspaceWindow(BRect frame, const char* title, window_feel feel)
        : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, feel, kIconWindowFlags)
    {
    }
    void WorkspaceActivated(int32 workspace, bool active) override
    {
        if (active)
            fActivated = workspace;
    }
    std::atomic<int32> fActivated{-1};
};

size_t StackIndex(XClient& x, xcb_window_t client)
{
    std::vector<xcb_window_t> order = x.Stacking();
    return size_t(std::find(order.begin(), order.end(), x.TopLevel(client)) - order.begin());
}

}  // namespace

using WindowManager = DisplayTest;

TEST_F(WindowManager, BorderlessWindowsStayExactlyWherePlacedAndUndecorated)
{
    server.StartWindowManager();
    Run([&] {
        XClient x;
        struct Case {
            const char* title;
            BRect frame;
            XBox native;
        } cases[] = {
            {"corner", BRect(0, 617, 70, 767), {0, 617, 71, 151}},
            {"row", BRect(461.5, 632, 561.5, 732), {462, 632, 101, 101}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            BWindow* window = new BWindow(c.frame, c.title, B_NO_BORDER_WINDOW_LOOK,
                B_FLOATING_ALL_WINDOW_FEEL, kIconWindowFlags);
            window->Show();
            ASSERT_TRUE(AppHarness::Barrier(window));
            xcb_window_t native = 0;
            ASSERT_TRUE(WaitFor([&] {
                native = x.FindWindow(c.title);
                return native != 0 && x.IsViewable(native) && x.Geometry(native) == c.native;
            })) << x.Geometry(native)
                << " viewable " << x.IsViewable(native);
            // No frame around it: the window manager's top-level has the same box.
            EXPECT_EQ(x.Geometry(x.TopLevel(native)), c.native);
            ASSERT_TRUE(window->Lock());
            window->MoveBy(-25, -25);
            window->Unlock();
            ASSERT_TRUE(AppHarness::Barrier(window));
            XBox moved = c.native;
            moved.x -= 25;
            moved.y -= 25;
            EXPECT_TRUE(WaitFor([&] { return x.Geometry(native) == moved; })) << x.Geometry(native);
        }
    });
}

TEST_F(WindowManager, FloatingAllStaysAboveANormalWindowAndOnEveryDesktop)
{
    server.StartWindowManager();
    Run([&] {
        XClient x;
        WorkspaceWindow* floating =
            new WorkspaceWindow(BRect(100, 100, 199, 199), "floating", B_FLOATING_ALL_WINDOW_FEEL);
        WorkspaceWindow* normal =
            new WorkspaceWindow(BRect(120, 120, 319, 319), "normal", B_NORMAL_WINDOW_FEEL);
        floating->Show();
        normal->Show();
        ASSERT_TRUE(AppHarness::Barrier(floating));
        ASSERT_TRUE(AppHarness::Barrier(normal));
        xcb_window_t f = 0;
        xcb_window_t n = 0;
        ASSERT_TRUE(WaitFor([&] {
            f = x.FindWindow("floating");
            n = x.FindWindow("normal");
            return f != 0 && n != 0 && x.IsViewable(f) && x.IsViewable(n);
        }));

        // The normal window is raised over it and still ends up below.
        ASSERT_TRUE(normal->Lock());
        normal->Activate(true);
        normal->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(normal));
        EXPECT_TRUE(WaitFor([&] { return StackIndex(x, f) > StackIndex(x, n); }));

        ExpectFloatingAllState(x, f);

        // Another desktop: the floating window stays, the normal one goes, both are told.
        x.SendWindowManagerRequest(x.Root(), "_NET_CURRENT_DESKTOP", 1);
        EXPECT_TRUE(WaitFor([&] { return floating->fActivated == 1; }));
        EXPECT_TRUE(WaitFor([&] { return normal->fActivated == 1; }));
        EXPECT_TRUE(WaitFor([&] { return !x.IsViewable(n); }));
        EXPECT_TRUE(x.IsViewable(f));

        // Back to normal feel: the window manager drops the states.
        ASSERT_TRUE(floating->Lock());
        floating->SetFeel(B_NORMAL_WINDOW_FEEL);
        floating->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(floating));
        EXPECT_TRUE(WaitFor([&] { return !x.HasAtom(f, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));
    });
}

TEST_F(WindowManager, HoverNeverTakesFocusButAClickOnATypingWindowDoes)
{
    server.StartWindowManager();
    Run([&] {
        XClient x;
        xcb_window_t foreign = x.CreatePlainWindow(600, 100, 200, 200);
        BWindow* icon = new BWindow(BRect(100, 500, 199, 599), "icon", B_NO_BORDER_WINDOW_LOOK,
            B_FLOATING_ALL_WINDOW_FEEL, kIconWindowFlags);
        HoverView* iconView = new HoverView(icon->Bounds());
        icon->AddChild(iconView);
        BWindow* typing = new BWindow(BRect(300, 500, 399, 599), "typing", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        typing->AddChild(new HoverView(typing->Bounds(), B_NAVIGABLE));
        icon->Show();
        typing->Show();
        ASSERT_TRUE(AppHarness::Barrier(icon));
        ASSERT_TRUE(AppHarness::Barrier(typing));
        ASSERT_TRUE(WaitFor([&] {
            xcb_window_t i = x.FindWindow("icon");
            xcb_window_t t = x.FindWindow("typing");
            return i != 0 && t != 0 && x.IsViewable(i) && x.IsViewable(t);
        }));
        x.SetFocus(foreign);
        ASSERT_EQ(x.Focus(), foreign);

        x.MovePointer(150, 550);
        x.MovePointer(160, 560);
        ASSERT_TRUE(WaitFor([&] { return icon->IsActive(); }));
        // Clicking the icon, which takes no typing, leaves the focus where it was too. The
        // barrier is the release reaching the view: under openbox, moves made before the client
        // had the click reached the icon ahead of its release, as a drag, and the window under
        // the pointer never saw them.
        x.Click(1);
        ASSERT_TRUE(WaitFor([&] { return iconView->fReleases == 1; }));
        ASSERT_TRUE(AppHarness::Barrier(icon));
        EXPECT_EQ(x.Focus(), foreign);

        x.MovePointer(350, 550);
        x.MovePointer(360, 560);
        ASSERT_TRUE(WaitFor([&] { return typing->IsActive(); }));
        EXPECT_FALSE(icon->IsActive());
        EXPECT_EQ(x.Focus(), foreign);
        x.Click(1);
        ASSERT_TRUE(AppHarness::Barrier(typing));
        const xcb_window_t typingNative = x.FindWindow("typing");
        EXPECT_TRUE(WaitFor([&] {
            xcb_window_t focus = x.Focus();
            return focus == typingNative || x.TopLevel(focus) == x.TopLevel(typingNative);
        }));
    });
}

namespace {

class RefusingWindow : public BWindow {
public:
    RefusingWindow() : BWindow(BRect(200, 200, 399, 349), "titled", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
    {
    }
    bool QuitRequested() override
    {
        fAsked++;
        return false;
    }
    std::atomic<int> fAsked{0};
};

}  // namespace

TEST_F(WindowManager, TitledWindowsAreDecoratedAndTheCloseButtonAsksTheWindow)
{
    server.StartWindowManager();
    Run([&] {
        XClient x;
        RefusingWindow* window = new RefusingWindow;
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        xcb_window_t native = 0;
        ASSERT_TRUE(WaitFor([&] {
            native = x.FindWindow("titled");
            return native != 0 && x.IsViewable(native) && x.TopLevel(native) != native;
        }));
        // The window manager's frame holds the content and a title bar above it.
        const XBox frame = x.Geometry(x.TopLevel(native));
        const XBox content = x.Geometry(native);
        EXPECT_EQ(content.width, 200);
        EXPECT_EQ(content.height, 150);
        EXPECT_LT(frame.y, content.y);
        EXPECT_GT(frame.height, content.height);

        // What the close button does: the window manager asks the client to close.
        x.SendWindowManagerRequest(native, "_NET_CLOSE_WINDOW", 0, 2);
        EXPECT_TRUE(WaitFor([&] { return window->fAsked == 1; }));
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_TRUE(x.IsViewable(native));
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

// A borderless window that grows and shrinks back at once, again and again, as an icon does
// under a passing pointer: the window manager answers each resize late, and however its answers
// fall between the requests, the window ends where it was last put.
class ResizeUnderAManager : public DisplayTest,
                            public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ResizeUnderAManager, ABorderlessWindowEndsAtTheLastBoxAskedFor)
{
    server.StartWindowManager(GetParam());
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(461, 632, 561, 732), "icon", B_NO_BORDER_WINDOW_LOOK,
            B_FLOATING_ALL_WINDOW_FEEL, kIconWindowFlags);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        const XBox rest = {461, 632, 101, 101};
        xcb_window_t native = 0;
        ASSERT_TRUE(WaitFor([&] {
            native = x.FindWindow("icon");
            return native != 0 && x.IsViewable(native) && x.Geometry(native) == rest;
        }));
        for (int round = 0; round < 40; round++) {
            SCOPED_TRACE(round);
            for (float step : {-25.f, 25.f, -25.f, 25.f}) {
                ASSERT_TRUE(window->Lock());
                window->ResizeBy(-2 * step, -2 * step);
                window->MoveBy(step, step);
                window->Unlock();
                ASSERT_TRUE(AppHarness::Barrier(window));
            }
            ASSERT_TRUE(WaitFor([&] { return x.Geometry(native) == rest; })) << x.Geometry(native);
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

INSTANTIATE_TEST_SUITE_P(Managers, ResizeUnderAManager,
    ::testing::Values(std::vector<std::string>{"fluxbox"},
        std::vector<std::string>{"openbox", "--sm-disable"}),
    [](const auto& test) { return test.param[0]; });
