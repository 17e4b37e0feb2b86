// Applications one after another in one process: each starts, shows a window that takes real
// input (a click, the pointer leaving), and quits, and the next one starts afresh, whatever the
// one before left posted to its loop.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Messenger.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <kernel/OS.h>
#include <server/EventLoop.h>

#include "support/AppHarness.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"
#include "support/XClient.h"
#include "support/XServer.h"

namespace {

class ClickView : public BView {
public:
    explicit ClickView(BRect frame) : BView(frame, "click", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {}
    void MouseDown(BPoint) override { clicks++; }
    void MouseMoved(BPoint, uint32 transit, const BMessage*) override
    {
        if (transit == B_EXITED_VIEW)
            exits++;
    }
    std::atomic<int> clicks{0};
    std::atomic<int> exits{0};
};

}  // namespace

TEST(ApplicationAgain, ThreeApplicationsInARowEachShowAWindowAndQuit)
{
    TempHome home;
    XServer server;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(testing::Message() << "application " << round);
        const std::string title = "round " + std::to_string(round);
        AppHarness harness;
        ASSERT_EQ(be_app, harness.App());
        std::atomic<bool> asked{false};
        std::atomic<bool> ended{false};
        std::thread steps([&] {
            XClient x;
            BWindow* window = new BWindow(BRect(100, 100, 199, 199), title.c_str(),
                B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
            ClickView* view = new ClickView(window->Bounds());
            window->AddChild(view);
            window->Show();
            EXPECT_TRUE(AppHarness::Barrier(window));
            EXPECT_TRUE(x.IsViewable(x.FindWindow(title)));
            x.MovePointer(150, 150);
            x.Click(1);
            EXPECT_TRUE(WaitFor([&] { return view->clicks == 1; }));
            // Leaving is seen through the crossings the display server watches on X.
            x.MovePointer(400, 400);
            EXPECT_TRUE(WaitFor([&] { return view->exits == 1; }));
            BMessenger toWindow(window);
            EXPECT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
            asked = true;
            // The quit must end Run by itself; if it hangs, say so and end the loop here.
            if (!WaitFor([&] { return ended.load(); })) {
                ADD_FAILURE() << "the application did not quit";
                EventLoop::Quit();
            }
            EXPECT_FALSE(toWindow.IsValid());
            EXPECT_EQ(x.FindWindow(title), 0u);
        });
        harness.App()->Run();
        ended = true;
        steps.join();
        EXPECT_TRUE(asked);
        EXPECT_EQ(harness.App()->CountWindows(), 0);
    }
    EXPECT_EQ(be_app, nullptr);
}

// What is posted to the main thread after the loop ended (a window thread's last change as its
// application goes) is dropped with it; the next application's posts run.
TEST(ApplicationAgain, WhatIsLeftPostedWhenAnApplicationEndsHoldsUpNoNextOne)
{
    TempHome home;
    XServer server;
    std::atomic<int> leftOverRan{0};
    {
        AppHarness first;
        std::thread steps([] { EXPECT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_OK); });
        first.App()->Run();
        steps.join();
        EventLoop::Post([&] { leftOverRan++; });
    }
    AppHarness second;
    std::thread steps([&] {
        std::atomic<bool> ran{false};
        EventLoop::Post([&] { ran = true; });
        EXPECT_TRUE(WaitFor([&] { return ran.load(); })) << "the loop was never woken";
        if (ran) {
            EXPECT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
        } else {
            // The platform's own queue is stuck: end the loop through Qt's.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(1); },
                Qt::QueuedConnection);
        }
    });
    second.App()->Run();
    steps.join();
    EXPECT_EQ(leftOverRan, 0);
}
