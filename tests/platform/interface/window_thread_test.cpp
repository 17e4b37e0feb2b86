// The window's thread: hooks on it, resizing modes applied at once, pulses at the rate set,
// activation told as it stands, a quit from another thread while the window is busy, and its
// state read from other threads.
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// Records the processors its window's thread may run on, at each pulse and at each 'work';
// 'only' first limits the thread to the processors it carries.
class ProcessorsView : public BView {
public:
    ProcessorsView() : BView(BRect(0, 0, 9, 9), "processors", B_FOLLOW_NONE, B_PULSE_NEEDED) {}
    void Pulse() override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fAtPulse = Now();
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'only') {
            const void* data = nullptr;
            ssize_t size = 0;
            cpu_set_t only;
            CPU_ZERO(&only);
            if (message->FindData("set", B_RAW_TYPE, &data, &size) == B_OK && size == sizeof only)
                memcpy(&only, data, sizeof only);
            sched_setaffinity(0, sizeof only, &only);
        } else if (message->what == 'work') {
            std::lock_guard<std::mutex> guard(fLock);
            fAtWork = Now();
        } else {
            BView::MessageReceived(message);
            return;
        }
        message->SendReply('done');
    }
    static cpu_set_t Now()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }
    bool RestsOn(const cpu_set_t& set)
    {
        std::lock_guard<std::mutex> guard(fLock);
        return CPU_EQUAL(&fAtPulse, &set);
    }
    cpu_set_t AtWork()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fAtWork;
    }

private:
    std::mutex fLock;
    cpu_set_t fAtPulse{};
    cpu_set_t fAtWork{};
};

// What WindowActivated told a window or a view, and whether the window was active as it did.
struct ActivationHeard {
    bool told;
    bool active;
    bool operator==(const ActivationHeard&) const = default;
};

// What one window or view heard, from whichever thread it was told on.
class ActivationLog {
public:
    void Heard(bool told, bool active)
    {
        std::lock_guard<std::mutex> guard(fLock);
        fHeard.push_back({told, active});
    }
    // What was heard since the last call.
    std::vector<ActivationHeard> Take()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return std::exchange(fHeard, {});
    }

private:
    std::mutex fLock;
    std::vector<ActivationHeard> fHeard;
};

class ActivationWindow : public BWindow, public ActivationLog {
public:
    ActivationWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
    {
    }
    void WindowActivated(bool active) override { Heard(active, IsActive()); }
};

class ActivationView : public BView, public ActivationLog {
public:
    explicit ActivationView(BRect frame) : BView(frame, "activation", B_FOLLOW_NONE, 0) {}
    void WindowActivated(bool active) override { Heard(active, Window()->IsActive()); }
};

}  // namespace

using WindowThread = DisplayTest;

// Activation is posted to the window's thread: changes made one after another before it runs
// (the pointer leaving an icon and coming back) are told as the state then stands, never as one
// the window no longer has.
TEST_F(WindowThread, WindowActivatedTellsTheStateAsItStandsOncePerChange)
{
    Run([&] {
        ActivationWindow* window = new ActivationWindow(BRect(50, 50, 149, 149), "active");
        ActivationView* view = new ActivationView(BRect(0, 0, 9, 9));
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        struct Case {
            std::vector<bool> calls;  // made under the window's lock, one after another
            std::vector<ActivationHeard> heard;
        } cases[] = {
            {{true}, {{true, true}}},
            {{false, true}, {}},
            {{false}, {{false, false}}},
            {{true, false}, {}},
            {{true, false, true}, {{true, true}}},
            {{true}, {}},
            {{false, true, false}, {{false, false}}},
        };
        for (size_t i = 0; i < std::size(cases); i++) {
            ASSERT_TRUE(window->Lock());
            for (bool active : cases[i].calls)
                window->Activate(active);
            window->Unlock();
            ASSERT_TRUE(AppHarness::Barrier(window));
            EXPECT_EQ(window->Take(), cases[i].heard) << "case " << i;
            EXPECT_EQ(view->Take(), cases[i].heard) << "case " << i;
        }

        // Another window taking the activation tells the first one it lost it.
        ActivationWindow* other = new ActivationWindow(BRect(200, 50, 299, 149), "other");
        other->Show();
        ASSERT_TRUE(window->Lock());
        window->Activate(true);
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Take(), (std::vector<ActivationHeard>{{true, true}}));
        ASSERT_TRUE(other->Lock());
        other->Activate(true);
        other->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(other));
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(other->Take(), (std::vector<ActivationHeard>{{true, true}}));
        EXPECT_EQ(window->Take(), (std::vector<ActivationHeard>{{false, false}}));
        for (BWindow* w : {static_cast<BWindow*>(window), static_cast<BWindow*>(other)}) {
            ASSERT_TRUE(w->Lock());
            w->Quit();
        }
    });
}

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

// A window with no view that needs the pulse does not wake for it; it starts pulsing as soon
// as one comes to need it, however that view gets there.
TEST_F(WindowThread, PulsesStartWhenAViewComesToNeedThemAfterShow)
{
    struct Case {
        const char* name;
        void (*need)(BWindow* window, BView* holder, PulseView* view);
    };
    const Case cases[] = {
        {"flag set on a view in the window",
            [](BWindow*, BView* holder, PulseView* view) {
                holder->AddChild(view);
                view->SetFlags(B_PULSE_NEEDED);
            }},
        {"view added to the window",
            [](BWindow* window, BView*, PulseView* view) {
                view->SetFlags(B_PULSE_NEEDED);
                window->AddChild(view);
            }},
        {"view added inside another view",
            [](BWindow*, BView* holder, PulseView* view) {
                view->SetFlags(B_PULSE_NEEDED);
                holder->AddChild(view);
            }},
    };
    Run([&] {
        for (const Case& c : cases) {
            BWindow* window = new BWindow(BRect(50, 50, 149, 149), "pulse", B_NO_BORDER_WINDOW_LOOK,
                B_NORMAL_WINDOW_FEEL, 0);
            BView* holder = new BView(BRect(0, 0, 49, 49), "holder", B_FOLLOW_NONE, B_WILL_DRAW);
            window->AddChild(holder);
            window->SetPulseRate(20000);
            window->Show();
            ASSERT_TRUE(AppHarness::Barrier(window)) << c.name;
            PulseView* view = new PulseView(BRect(0, 0, 9, 9), B_WILL_DRAW);
            ASSERT_TRUE(window->Lock());
            c.need(window, holder, view);
            window->Unlock();
            EXPECT_TRUE(WaitFor([&] { return view->Times().size() >= 3; })) << c.name;
            ASSERT_TRUE(window->Lock());
            window->Quit();
        }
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

// A window thread that only pulses sleeps on the lowest processor it may run on, with every
// other such thread, so a beat wakes one processor; work lets it run on all of them again, and
// so does its end (the host thread runs other threads next).
TEST_F(WindowThread, AThreadThatOnlyPulsesRestsOnItsLowestProcessorUntilWorkComes)
{
    const cpu_set_t all = ProcessorsView::Now();
    // The highest two: the rest is the lowest of the thread's own processors, not processor 0.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && CPU_COUNT(&two) < 2; cpu--) {
        if (CPU_ISSET(cpu, &all))
            CPU_SET(cpu, &two);
    }
    // Each window's thread is given the processors first (host threads are reused); the last
    // case gives all of them back.
    const std::pair<const char*, cpu_set_t> cases[] = {{"two", two}, {"all processors", all}};
    Run([&] {
        for (const auto& [name, processors] : cases) {
            cpu_set_t rest = processors;
            if (CPU_COUNT(&processors) > 1) {
                int lowest = 0;
                while (!CPU_ISSET(lowest, &processors))
                    lowest++;
                CPU_ZERO(&rest);
                CPU_SET(lowest, &rest);
            }
            ProcessorsView* views[2];
            BWindow* windows[2];
            BMessage reply;
            for (int i = 0; i < 2; i++) {
                windows[i] = new BWindow(BRect(50 + 20 * i, 50, 59 + 20 * i, 59), "rest",
                    B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
                views[i] = new ProcessorsView;
                windows[i]->AddChild(views[i]);
                windows[i]->SetPulseRate(20000);
                windows[i]->Show();
                BMessage only('only');
                only.AddData("set", B_RAW_TYPE, &processors, sizeof processors);
                ASSERT_EQ(BMessenger(views[i]).SendMessage(&only, &reply), B_OK) << name;
            }
            EXPECT_TRUE(WaitFor([&] { return views[0]->RestsOn(rest) && views[1]->RestsOn(rest); }))
                << name;
            ASSERT_EQ(BMessenger(views[0]).SendMessage('work', &reply), B_OK) << name;
            const cpu_set_t atWork = views[0]->AtWork();
            EXPECT_TRUE(CPU_EQUAL(&atWork, &processors)) << name;
            EXPECT_TRUE(WaitFor([&] { return views[0]->RestsOn(rest); })) << name;
            for (BWindow* window : windows) {
                ASSERT_TRUE(window->Lock());
                window->Quit();
            }
        }
        // The windows' host threads wait for the next threads to run: each of these gets one,
        // and none is held to one processor.
        for (int i = 0; i < 4; i++) {
            cpu_set_t* seen = new cpu_set_t;
            const thread_id thread = spawn_thread(
                [](void* data) {
                    *static_cast<cpu_set_t*>(data) = ProcessorsView::Now();
                    return int32(0);
                },
                "after", B_NORMAL_PRIORITY, seen);
            ASSERT_GE(thread, 0);
            ASSERT_EQ(resume_thread(thread), B_OK);
            status_t result;
            wait_for_thread(thread, &result);
            EXPECT_TRUE(CPU_COUNT(seen) > 1 || CPU_COUNT(&all) == 1) << i;
            delete seen;
        }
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
            ASSERT_TRUE(window->fChanged.wait_for(guard, std::chrono::seconds(5),
                [&] { return window->fBusy; }));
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

TEST_F(WindowThread, StateReadFromOtherThreadsIsAlwaysAValueThatWasSet)
{
    Run([&] {
        BWindow* window = new BWindow(BRect(50, 50, 149, 149), "short", B_TITLED_WINDOW, 0);
        BView* views[] = {new BView(BRect(0, 0, 9, 9), "first", B_FOLLOW_NONE, B_NAVIGABLE),
            new BView(BRect(10, 0, 19, 9), "second", B_FOLLOW_NONE, B_NAVIGABLE)};
        for (BView* view : views)
            window->AddChild(view);
        views[0]->MakeFocus();
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));

        // The two states the writer swaps between; the long title makes the text grow anew.
        struct Values {
            std::string title;
            window_type type;
            uint32 workspaces;
            bigtime_t pulseRate;
            rgb_color color;
            BView* focus;
        } values[] = {
            {"short", B_TITLED_WINDOW, 1, 500000, {216, 216, 216, 255}, views[0]},
            {std::string(200, 'l'), B_DOCUMENT_WINDOW, 3, 400000, {10, 20, 30, 255}, views[1]},
        };
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            for (int i = 0; i < 400; i++) {
                const Values& v = values[i % 2];
                ASSERT_TRUE(window->Lock());
                window->SetTitle(v.title.c_str());
                window->SetType(v.type);
                window->SetWorkspaces(v.workspaces);
                window->SetPulseRate(v.pulseRate);
                window->SetWindowColor(v.color);
                v.focus->MakeFocus();
                window->Unlock();
            }
            writing = false;
        });
        auto isOneOf = [&](auto member, auto value) {
            return value == values[0].*member || value == values[1].*member;
        };
        // The getters of the window's state need no lock; the title needs the window's.
        std::thread titleReader([&] {
            while (writing) {
                ASSERT_TRUE(window->Lock());
                const std::string title = window->Title();
                window->Unlock();
                EXPECT_TRUE(isOneOf(&Values::title, title)) << title;
            }
        });
        while (writing) {
            EXPECT_TRUE(isOneOf(&Values::type, window->Type()));
            EXPECT_TRUE(isOneOf(&Values::workspaces, window->Workspaces()));
            EXPECT_TRUE(isOneOf(&Values::pulseRate, window->PulseRate()));
            EXPECT_TRUE(isOneOf(&Values::color, window->WindowColor()));
            EXPECT_TRUE(isOneOf(&Values::focus, window->CurrentFocus()));
            EXPECT_EQ(window->Frame(), BRect(50, 50, 149, 149));
        }
        writer.join();
        titleReader.join();
        ASSERT_TRUE(window->Lock());
        EXPECT_STREQ(window->Title(), values[1].title.c_str());
        EXPECT_EQ(window->CurrentFocus(), views[1]);
        window->Quit();
    });
}
