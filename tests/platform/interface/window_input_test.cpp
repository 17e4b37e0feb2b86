// Real pointer input through XTest: transit codes per view, every motion delivered, clicks, and
// GetMouse answering for a pointer outside our windows.
#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <app/Message.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <server/EventLoop.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/XClient.h"

#include <xcb/xtest.h>

namespace {

// Records what the window thread tells it, for the test thread to read.
class RecordingView : public BView {
public:
    explicit RecordingView(BRect frame, uint32 flags = B_WILL_DRAW)
        : BView(frame, "recording", B_FOLLOW_ALL_SIDES, flags)
    {
    }

    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fTransits.empty() || fTransits.back() != transit)
            fTransits.push_back(transit);
        fLastWhere = where;
        // The crossing into the window and the motion that made it may both report its point.
        if (fWheres.empty() || fWheres.back() != where)
            fWheres.push_back(where);
    }

    void MouseDown(BPoint where) override
    {
        BPoint pointer;
        uint32 buttons = 0;
        GetMouse(&pointer, &buttons);
        int32 clicks = 0;
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
        std::lock_guard<std::mutex> guard(fLock);
        fDowns.push_back({where, buttons});
        fClicks.push_back(clicks);
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fKeys.emplace_back(bytes, size_t(numBytes));
    }

    std::vector<std::string> Keys()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fKeys;
    }

    std::vector<uint32> Transits()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fTransits;
    }
    BPoint LastWhere()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fLastWhere;
    }
    std::vector<BPoint> Wheres()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fWheres;
    }
    std::vector<std::pair<BPoint, uint32>> Downs()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fDowns;
    }
    // "clicks" of each B_MOUSE_DOWN, in order.
    std::vector<int32> Clicks()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fClicks;
    }

private:
    std::mutex fLock;
    std::vector<uint32> fTransits;
    BPoint fLastWhere;
    std::vector<BPoint> fWheres;
    std::vector<std::pair<BPoint, uint32>> fDowns;
    std::vector<int32> fClicks;
    std::vector<std::string> fKeys;
};

// A borderless window at (100, 100) with a recording view over all of it, shown, and the pointer
// away from it.
RecordingView* ShowRecordingWindow(XClient& x, const char* title)
{
    x.MovePointer(10, 10);
    BWindow* window = new BWindow(BRect(100, 100, 199, 199), title, B_NO_BORDER_WINDOW_LOOK,
        B_NORMAL_WINDOW_FEEL, 0);
    RecordingView* view = new RecordingView(window->Bounds());
    window->AddChild(view);
    window->Show();
    return view;
}

// Holds the main thread from construction until Release, so that the X server queues the input
// of that time for it and it reads it all at once.
class MainThreadHeld {
public:
    MainThreadHeld()
    {
        EventLoop::Post([this] {
            fHeld.set_value();
            fRelease.get_future().wait();
        });
        fHeld.get_future().wait();
    }
    void Release() { fRelease.set_value(); }

private:
    std::promise<void> fHeld, fRelease;
};

}  // namespace

using WindowInput = DisplayTest;

TEST_F(WindowInput, RealPointerMovesGiveEnteredInsideExitedInOrder)
{
    Run([&] {
        XClient x;
        x.MovePointer(10, 10);
        BWindow* window = new BWindow(BRect(100, 100, 199, 199), "input", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        RecordingView* view = new RecordingView(window->Bounds());
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));

        x.MovePointer(120, 130);
        ASSERT_TRUE(WaitFor([&] { return !view->Transits().empty(); }));
        x.MovePointer(150, 160);
        ASSERT_TRUE(WaitFor([&] { return view->LastWhere() == BPoint(50, 60); }));
        x.MovePointer(400, 400);
        ASSERT_TRUE(WaitFor([&] { return view->Transits().size() >= 3; }));
        EXPECT_EQ(view->Transits(),
            (std::vector<uint32>{B_ENTERED_VIEW, B_INSIDE_VIEW, B_EXITED_VIEW}));

        // A click: the view sees where, and the buttons of that click through GetMouse.
        x.MovePointer(110, 105);
        x.Click(1);
        x.Click(3);
        ASSERT_TRUE(WaitFor([&] { return view->Downs().size() == 2; }));
        EXPECT_EQ(view->Downs()[0].first, BPoint(10, 5));
        EXPECT_EQ(view->Downs()[0].second, uint32(B_PRIMARY_MOUSE_BUTTON));
        EXPECT_EQ(view->Downs()[1].second, uint32(B_SECONDARY_MOUSE_BUTTON));
        EXPECT_TRUE(window->IsActive());

        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

// Quick presses of one button: one B_MOUSE_DOWN each, "clicks" counting them, whatever the host
// makes of a double click.
class MultipleClicks : public DisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(MultipleClicks, GiveOneMouseDownPerPress)
{
    const int presses = GetParam();
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(100, 100, 199, 199), "clicks", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        RecordingView* view = new RecordingView(window->Bounds());
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        x.MovePointer(150, 150);
        for (int i = 0; i < presses; i++)
            x.Click(1);
        // The secondary button's press comes after them all: once it is there, so are they.
        x.Click(3);
        ASSERT_TRUE(WaitFor([&] {
            const auto downs = view->Downs();
            return !downs.empty() && downs.back().second == uint32(B_SECONDARY_MOUSE_BUTTON);
        }));
        std::vector<int32> wanted;
        for (int i = 1; i <= presses; i++)
            wanted.push_back(i);
        wanted.push_back(1);
        EXPECT_EQ(view->Clicks(), wanted);
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

INSTANTIATE_TEST_SUITE_P(WindowInput, MultipleClicks, ::testing::Values(1, 2, 3),
    [](const auto& p) { return std::to_string(p.param) + "_presses"; });

TEST_F(WindowInput, EveryMotionQueuedWhileTheMainThreadIsBusyReachesTheView)
{
    Run([&] {
        XClient x;
        RecordingView* view = ShowRecordingWindow(x, "motions");
        BWindow* window = view->Window();
        ASSERT_TRUE(AppHarness::Barrier(window));

        // The main thread is held while the X server queues the motions for it, so they are
        // all waiting at once when it reads them.
        MainThreadHeld held;
        std::vector<BPoint> expected;
        for (int i = 0; i < 20; i++) {
            x.MovePointer(110 + 3 * i, 150);
            expected.push_back(BPoint(10 + 3 * i, 50));
        }
        held.Release();
        ASSERT_TRUE(WaitFor([&] { return view->LastWhere() == expected.back(); }));
        EXPECT_EQ(view->Wheres(), expected);
        EXPECT_EQ(view->Transits(), (std::vector<uint32>{B_ENTERED_VIEW, B_INSIDE_VIEW}));

        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

TEST_F(WindowInput, AMotionFromBeforeALeaveNeverComesAfterIt)
{
    Run([&] {
        XClient x;
        RecordingView* view = ShowRecordingWindow(x, "leave");
        BWindow* window = view->Window();
        ASSERT_TRUE(AppHarness::Barrier(window));

        // In, along and out again while the main thread is held: the crossings and the motions
        // between them are all waiting when it reads them.
        MainThreadHeld held;
        // The X server spaces them out, so each has a millisecond of its own.
        for (const auto& [px, py] : {std::pair{120, 130}, {150, 160}, {400, 400}})
            xcb_test_fake_input(x.Connection(), XCB_MOTION_NOTIFY, 0, 3, x.Root(), int16_t(px),
                int16_t(py), 0);
        x.Sync();
        held.Release();
        // Back in at another point: once the view is there, everything before has been handled.
        xcb_test_fake_input(x.Connection(), XCB_MOTION_NOTIFY, 0, 3, x.Root(), 130, 140, 0);
        x.Sync();
        ASSERT_TRUE(WaitFor([&] { return view->LastWhere() == BPoint(30, 40); }));
        // A motion handed on after the leave would have put the pointer back on the view, at a
        // place it had left, before it came in again.
        const std::vector<BPoint> wheres = view->Wheres();
        const auto out = std::find(wheres.begin(), wheres.end(), BPoint(300, 300));
        ASSERT_NE(out, wheres.end());
        EXPECT_EQ(std::vector<BPoint>(out, wheres.end()),
            (std::vector<BPoint>{BPoint(300, 300), BPoint(30, 40)}));

        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

TEST_F(WindowInput, APointerThatLeftAndCameBackWhileTheMainThreadWasBusyIsInside)
{
    Run([&] {
        XClient x;
        RecordingView* view = ShowRecordingWindow(x, "back");
        BWindow* window = view->Window();
        ASSERT_TRUE(AppHarness::Barrier(window));
        x.MovePointer(150, 150);
        x.Sync();
        ASSERT_TRUE(WaitFor([&] { return view->LastWhere() == BPoint(50, 50); }));

        // Out and back in, in one millisecond of the X server's, all read at once: Qt takes the
        // core enter that follows the leave for itself, and the motion inside comes in the
        // leave's millisecond.
        MainThreadHeld held;
        x.MovePointer(400, 400);
        x.MovePointer(160, 160);
        x.Sync();
        held.Release();
        EXPECT_TRUE(WaitFor([&] { return view->LastWhere() == BPoint(60, 60); }))
            << "the view last saw the pointer at " << view->LastWhere().x << ", "
            << view->LastWhere().y;
        // The leave was seen, and the pointer's coming back too.
        const std::vector<uint32> transits = view->Transits();
        EXPECT_EQ(std::count(transits.begin(), transits.end(), B_EXITED_VIEW), 1);
        EXPECT_NE(transits.back(), B_EXITED_VIEW);

        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

TEST_F(WindowInput, GetMouseAsksTheServerForAPointerOutsideOurWindows)
{
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(100, 100, 199, 199), "outside", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        BView* view = new BView(BRect(10, 20, 59, 69), "inner", B_FOLLOW_NONE, 0);
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));

        struct Case {
            int x, y;
            bool press;
            BPoint expected;
            uint32 buttons;
        } cases[] = {
            {700, 500, false, BPoint(590, 380), 0},
            {5, 6, true, BPoint(-105, -114), B_PRIMARY_MOUSE_BUTTON},
            {130, 140, false, BPoint(20, 20), 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            x.MovePointer(c.x, c.y);
            if (c.press)
                x.Press(1);
            ASSERT_TRUE(window->Lock());
            BPoint where;
            uint32 buttons = 99;
            view->GetMouse(&where, &buttons, false);
            window->Unlock();
            if (c.press)
                x.Release(1);
            EXPECT_EQ(where, c.expected);
            EXPECT_EQ(buttons, c.buttons);
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

TEST_F(WindowInput, KeysReachTheFocusViewOfAWindowThatTakesTyping)
{
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(100, 100, 199, 199), "keys", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        RecordingView* view = new RecordingView(window->Bounds(), B_WILL_DRAW | B_NAVIGABLE);
        window->AddChild(view);
        view->MakeFocus();
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        // A click gives the window the keyboard.
        x.MovePointer(150, 150);
        x.Click(1);
        const xcb_window_t native = x.FindWindow("keys");
        ASSERT_TRUE(WaitFor([&] { return x.Focus() == native; }));
        struct {
            uint32_t keysym;
            std::string bytes;
        } keys[] = {{'a', "a"}, {0xff51, std::string(1, B_LEFT_ARROW)},
            {0xff0d, std::string(1, B_ENTER)}, {' ', " "}};
        for (const auto& key : keys)
            x.Key(x.KeycodeOf(key.keysym));
        ASSERT_TRUE(WaitFor([&] { return view->Keys().size() == 4; }));
        for (size_t i = 0; i < 4; i++)
            EXPECT_EQ(view->Keys()[i], keys[i].bytes) << i;
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}
