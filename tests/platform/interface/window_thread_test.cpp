// The window's thread: hooks on it, resizing modes applied at once, pulses at the rate set, and
// a quit from another thread while the window is busy.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <app/AppDefs.h>
#include <app/Application.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <kernel/OS.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/XClient.h"

namespace {

class HookWindow : public BWindow {
public:
    HookWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
    {
    }
    ~HookWindow() override { *fDeleted = true; }

    void FrameResized(float width, float height) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fResizes.push_back({width, height});
        fResizedOnThread = find_thread(NULL) == Thread();
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != 'busy') {
            BWindow::MessageReceived(message);
            return;
        }
        std::unique_lock<std::mutex> guard(fLock);
        fBusy = true;
        fChanged.notify_all();
        fChanged.wait(guard, [this] { return fRelease; });
        fBusy = false;
    }

    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<std::pair<float, float>> fResizes;
    bool fResizedOnThread = false;
    bool fBusy = false;
    bool fRelease = false;
    std::shared_ptr<std::atomic<bool>> fDeleted = std::make_shared<std::atomic<bool>>(false);
};

class PulseView : public BView {
public:
    PulseView(BRect frame, uint32 flags) : BView(frame, "pulse", B_FOLLOW_NONE, flags) {}
    void Pulse() override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fTimes.push_back(system_time());
    }
    std::vector<bigtime_t> Times()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fTimes;
    }

private:
    std::mutex fLock;
    std::vector<bigtime_t> fTimes;
};

}  // namespace

using WindowThread = DisplayTest;

TEST_F(WindowThread, ResizeMovesViewsAtOnceAndReportsOnTheWindowThread)
{
    Run([&] {
        HookWindow* window = new HookWindow(BRect(50, 50, 249, 149), "hooks");
        struct Child {
            uint32 mode;
            BRect frame;     // in a 200 x 100 parent
            BRect expected;  // after the parent grew by (40, 20)
        } children[] = {
            {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 29), BRect(10, 10, 29, 29)},
            {B_FOLLOW_NONE, BRect(10, 10, 29, 29), BRect(10, 10, 29, 29)},
            {B_FOLLOW_ALL_SIDES, BRect(10, 10, 189, 89), BRect(10, 10, 229, 109)},
            {B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(150, 60, 189, 89), BRect(190, 80, 229, 109)},
            {B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 189, 29), BRect(10, 10, 229, 29)},
            {B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(90, 40, 109, 59),
                BRect(110, 50, 129, 69)},
        };
        std::vector<BView*> views;
        for (const Child& child : children) {
            views.push_back(new BView(child.frame, "child", child.mode, 0));
            window->AddChild(views.back());
        }
        window->Show();
        ASSERT_TRUE(window->Lock());
        window->ResizeBy(40, 20);
        EXPECT_EQ(window->Bounds(), BRect(0, 0, 239, 119));
        for (size_t i = 0; i < views.size(); i++)
            EXPECT_EQ(views[i]->Frame(), children[i].expected) << "child " << i;
        window->ResizeTo(239, 119);  // same size: no report
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        {
            std::lock_guard<std::mutex> guard(window->fLock);
            EXPECT_EQ(window->fResizes, (std::vector<std::pair<float, float>>{{239, 119}}));
            EXPECT_TRUE(window->fResizedOnThread);
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

TEST_F(WindowThread, PulsesReachOnlyViewsThatNeedThemAtTheRateSet)
{
    Run([&] {
        BWindow* window = new BWindow(BRect(50, 50, 149, 149), "pulse", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        EXPECT_EQ(window->PulseRate(), 500000);
        PulseView* wanting = new PulseView(BRect(0, 0, 9, 9), B_PULSE_NEEDED);
        PulseView* quiet = new PulseView(BRect(10, 0, 19, 9), B_WILL_DRAW);
        window->AddChild(wanting);
        window->AddChild(quiet);
        window->SetPulseRate(20000);
        window->Show();
        ASSERT_TRUE(WaitFor([&] { return wanting->Times().size() >= 26; }));
        std::vector<bigtime_t> times = wanting->Times();
        // Loose bounds on the mean interval over 25 beats: the rate, not the speed, is tested.
        const double mean = double(times[25] - times[0]) / 25;
        EXPECT_GT(mean, 10000);
        EXPECT_LT(mean, 60000);
        EXPECT_TRUE(quiet->Times().empty());

        ASSERT_TRUE(window->Lock());
        window->SetPulseRate(0);
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        const size_t stopped = wanting->Times().size();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->PulseRate(), 0);
        EXPECT_LE(wanting->Times().size(), stopped + 1);
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

TEST_F(WindowThread, QuitFromAnotherThreadWhileBusyWaitsThenDeletesTheWindow)
{
    Run([&] {
        XClient x;
        HookWindow* window = new HookWindow(BRect(50, 50, 149, 149), "busy");
        auto deleted = window->fDeleted;
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        ASSERT_NE(x.FindWindow("busy"), 0u);
        BMessenger messenger(window);
        ASSERT_EQ(messenger.SendMessage('busy'), B_OK);
        {
            std::unique_lock<std::mutex> guard(window->fLock);
            ASSERT_TRUE(window->fChanged.wait_for(
                guard, std::chrono::seconds(5), [&] { return window->fBusy; }));
        }
        // Asked from another thread while the window's thread is held up: the request waits
        // in the queue and the asking thread goes on.
        std::thread asker([&] { EXPECT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK); });
        asker.join();
        EXPECT_FALSE(deleted->load());
        EXPECT_TRUE(messenger.IsValid());
        {
            std::lock_guard<std::mutex> guard(window->fLock);
            window->fRelease = true;
            window->fChanged.notify_all();
        }
        ASSERT_TRUE(WaitFor([&] { return deleted->load(); }));
        EXPECT_TRUE(WaitFor([&] { return !messenger.IsValid(); }));
        EXPECT_TRUE(WaitFor([&] { return x.FindWindow("busy") == 0; }));
        EXPECT_EQ(be_app->CountWindows(), 0);
    });
}
