// Alerts on the real X server: shown without blocking, closed by their buttons, answers reported.
#include <X11/keysym.h>

#include <atomic>
#include <functional>
#include <memory>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include <app/Invoker.h>
#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/Button.h>

#include <server/EventLoop.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/RecordingWindow.h"
#include "support/XClient.h"

namespace {

constexpr uint32 kAnswer = B_FOUR_CHAR('c', 'A', 'n', 's');

const char* const kTransparencyText =
    "image resolution is too high, transparency,\n\t\t\t\t\t\t\t\t\t\t\t\t\tdisabled for this icon.";

xcb_window_t WaitForWindow(XClient& x, const char* title)
{
    xcb_window_t window = 0;
    WaitFor([&] {
        window = x.FindWindow(title);
        return window != 0 && x.IsViewable(window);
    });
    return window;
}

void ClickButton(XClient& x, BAlert* alert, int32 index)
{
    ASSERT_TRUE(alert->Lock());
    BButton* button = alert->ButtonAt(index);
    ASSERT_NE(button, nullptr);
    BRect frame = button->ConvertToScreen(button->Bounds());
    alert->Unlock();
    x.MovePointer(int(frame.left + frame.Width() / 2), int(frame.top + frame.Height() / 2));
    x.Click(1);
}

// Dark (text) pixels in a row band of the window, as the leftmost column that has one (-1: none).
int FirstDarkColumn(XClient& x, XBox box, int top, int bottom)
{
    for (int column = box.x; column < box.x + box.width; column++)
        for (int row = top; row <= bottom; row++)
            if ((x.PixelAt(column, row) & 0xff) < 0x60)
                return column;
    return -1;
}

}  // namespace

using AlertShow = DisplayTest;

TEST_F(AlertShow, ShowReturnsAtOnceAndTheButtonClosesIt)
{
    Run([&] {
        XClient x;
        auto alert = new BAlert("Transprency", kTransparencyText, "Ok", NULL, NULL,
            B_WIDTH_AS_USUAL, B_INFO_ALERT);
        // Show hands the alert to its own thread; this thread goes on at once.
        alert->Show();
        const xcb_window_t native = WaitForWindow(x, "Transprency");
        ASSERT_NE(native, 0u);
        ASSERT_TRUE(AppHarness::Barrier(alert));
        const XBox box = x.Geometry(native);
        EXPECT_EQ(box.width, 310);

        // Both lines show: the second, after its tabs, indented but inside the window.
        font_height height;
        be_plain_font->GetHeight(&height);
        const int line = int(std::ceil(height.ascent + height.descent + height.leading));
        const int firstTop = box.y + 10;
        const int first = FirstDarkColumn(x, box, firstTop, firstTop + line - 1);
        const int second = FirstDarkColumn(x, box, firstTop + line, firstTop + 2 * line - 1);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_GT(second, first + 20);
        EXPECT_LT(second, box.x + box.width / 2);

        ClickButton(x, alert, 0);
        EXPECT_TRUE(WaitFor([&] { return x.FindWindow("Transprency") == 0; }));
    });
}

TEST_F(AlertShow, GoWaitsOnTheCallingThreadOrRunsTheMainLoopAndAnswersTheButton)
{
    Run([&] {
        XClient x;
        // Go() waits on the thread that made the alert (it holds the alert's lock until then);
        // on the main thread, as an application's handler would call it, the main loop goes on
        // serving the alert's window meanwhile.
        struct Call {
            std::atomic<BAlert*> alert{nullptr};
            std::atomic<int32> answer{-2};
        };
        const struct {
            const char* where;
            std::function<void(std::function<void()>)> run;
            int32 button;
        } callers[] = {
            {"another thread", [](std::function<void()> f) { std::thread(f).detach(); }, 0},
            {"the main thread", [](std::function<void()> f) { EventLoop::Post(f); }, 1},
        };
        for (const auto& caller : callers) {
            SCOPED_TRACE(caller.where);
            auto call = std::make_shared<Call>();
            caller.run([call] {
                auto made = new BAlert("Question", "Keep the icon?", "Remove", "Keep");
                call->alert = made;
                call->answer = made->Go();
            });
            ASSERT_NE(WaitForWindow(x, "Question"), 0u);
            ASSERT_TRUE(AppHarness::Barrier(call->alert));
            EXPECT_EQ(call->answer.load(), -2);
            ClickButton(x, call->alert, caller.button);
            EXPECT_TRUE(WaitFor([&] { return call->answer.load() == caller.button; }));
            EXPECT_TRUE(WaitFor([&] { return x.FindWindow("Question") == 0; }));
        }
    });
}

TEST_F(AlertShow, GoWithAnInvokerReturnsAtOnceAndSendsTheButtonPressed)
{
    Run([&] {
        XClient x;
        // Go(invoker) returns at once; Enter presses the default (last) button, whose index
        // arrives under "which".
        auto target = new RecordingWindow(BRect(10, 10, 59, 59), "target");
        target->Show();
        auto alert = new BAlert("Second", "Keep the icon?", "Remove", "Keep");
        EXPECT_EQ(alert->Go(new BInvoker(new BMessage(kAnswer), target)), B_OK);
        const xcb_window_t native = WaitForWindow(x, "Second");
        ASSERT_NE(native, 0u);
        ASSERT_TRUE(AppHarness::Barrier(alert));
        x.SetFocus(native);
        x.Key(x.KeycodeOf(XK_Return));
        ASSERT_TRUE(target->WaitForCount(1));
        int32 which = -1;
        EXPECT_EQ(target->Messages()[0].FindInt32("which", &which), B_OK);
        EXPECT_EQ(which, 1);
        EXPECT_TRUE(WaitFor([&] { return x.FindWindow("Second") == 0; }));
    });
}
