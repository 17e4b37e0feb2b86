// GetMouse outside the queue from many windows at once, in pulses and out of them: every answer
// is the pointer of its moment, and windows pulsing on one beat share the server's answer.
#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>
#include <kernel/OS.h>

#include "support/AppHarness.h"
#include "support/TempHome.h"
#include "support/XClient.h"
#include "support/XServer.h"

namespace {

// Records, for every pulse, when it began and where GetMouse put the pointer.
class PulseRecorder : public BView {
public:
    PulseRecorder() : BView(BRect(0, 0, 29, 29), "pulse", B_FOLLOW_NONE, B_PULSE_NEEDED) {}
    void Pulse() override
    {
        const bigtime_t at = system_time();
        BPoint where;
        GetMouse(&where, nullptr, false);
        std::lock_guard<std::mutex> guard(fLock);
        fPulses.push_back({at, ConvertToScreen(where)});
    }
    std::vector<std::pair<bigtime_t, BPoint>> Pulses()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fPulses;
    }

private:
    std::mutex fLock;
    std::vector<std::pair<bigtime_t, BPoint>> fPulses;
};

constexpr int kWindows = 8;

// Eight small windows in a row, 40 pixels apart, each with one recording view; rate 0 keeps
// them from pulsing.
std::vector<BWindow*> ShowWindows(std::vector<PulseRecorder*>* views, bigtime_t pulseRate)
{
    std::vector<BWindow*> windows;
    for (int i = 0; i < kWindows; i++) {
        BWindow* window = new BWindow(BRect(10 + 40 * i, 10, 39 + 40 * i, 39), "pointer",
            B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        views->push_back(new PulseRecorder);
        window->AddChild(views->back());
        window->SetPulseRate(pulseRate);
        window->Show();
        windows.push_back(window);
    }
    return windows;
}

void QuitAll(const std::vector<BWindow*>& windows)
{
    for (BWindow* window : windows)
        if (window->Lock())
            window->Quit();
}

}  // namespace

TEST(PointerQuery, WindowsAskingTogetherEachGetThePointerOfTheirOwnMoment)
{
    TempHome home;
    XServer server;
    AppHarness app;
    app.Run([&] {
        std::vector<PulseRecorder*> views;
        const std::vector<BWindow*> windows = ShowWindows(&views, 0);
        for (BWindow* window : windows)
            ASSERT_TRUE(AppHarness::Barrier(window));

        // A window that asks all the time keeps a query on its way whenever the pointer moves:
        // an answer shared from a query sent before the move would be the old position.
        std::atomic<bool> stop{false};
        std::thread busy([&] {
            while (!stop) {
                if (!windows[0]->Lock())
                    return;
                BPoint where;
                views[0]->GetMouse(&where, nullptr, false);
                windows[0]->Unlock();
            }
        });

        XClient x;
        constexpr int kRounds = 30;
        std::vector<BPoint> answers(kWindows * kRounds);
        std::barrier moved(kWindows + 1);
        std::barrier asked(kWindows + 1);
        std::vector<std::thread> askers;
        for (int i = 0; i < kWindows; i++) {
            askers.emplace_back([&, i] {
                for (int round = 0; round < kRounds; round++) {
                    moved.arrive_and_wait();
                    if (windows[i]->Lock()) {
                        views[i]->GetMouse(&answers[round * kWindows + i], nullptr, false);
                        windows[i]->Unlock();
                    }
                    asked.arrive_and_wait();
                }
            });
        }
        for (int round = 0; round < kRounds; round++) {
            x.MovePointer(500 + 7 * round, 300 + 3 * round);  // returns once the server has it
            moved.arrive_and_wait();
            asked.arrive_and_wait();
        }
        for (std::thread& asker : askers)
            asker.join();
        stop = true;
        busy.join();

        for (int round = 0; round < kRounds; round++)
            for (int i = 0; i < kWindows; i++)
                EXPECT_EQ(answers[round * kWindows + i],
                    BPoint(500 + 7 * round - (10 + 40 * i), 300 + 3 * round - 10))
                    << "window " << i << ", round " << round;
        QuitAll(windows);
    });
}


TEST(PointerQuery, WindowsPulsingOnOneBeatSeeThePointerOfThatBeat)
{
    TempHome home;
    XServer server;
    AppHarness app;
    app.Run([&] {
        std::vector<PulseRecorder*> views;
        const std::vector<BWindow*> windows = ShowWindows(&views, 20000);
        XClient x;
        for (int round = 0; round < 5; round++) {
            const BPoint where(600 + 11 * round, 400 - 7 * round);
            x.MovePointer(int(where.x), int(where.y));
            // A beat read just before the move may serve its windows for a few milliseconds.
            const bigtime_t settled = system_time() + 5000;
            for (int i = 0; i < kWindows; i++) {
                SCOPED_TRACE(testing::Message() << "window " << i << ", round " << round);
                size_t after = 0;
                ASSERT_TRUE(WaitFor([&] {
                    after = 0;
                    for (const auto& [at, seen] : views[i]->Pulses())
                        if (at > settled) {
                            EXPECT_EQ(seen, where);
                            after++;
                        }
                    return after >= 2;
                }));
            }
        }
        QuitAll(windows);
    });
}
