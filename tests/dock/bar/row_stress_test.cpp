// The row under load: real hovers (zoom threads), moves, removals and layouts from several
// threads at once on 50 icons, for a bounded time. It must end (no deadlock), leave a consistent
// row, and, in the ThreadSanitizer build that scripts/test runs, report no race.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/XClient.h>

#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <kernel/OS.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezView.h>
#include <dock/icons/VuvezWindow.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

const int kIcons = 50;
const auto kDuration = std::chrono::seconds(4);

TEST_F(DockTest, ManyThreadsDrivingTheRowNeitherDeadlockNorCorruptIt)
{
    std::vector<std::pair<std::string, std::string>> shortcuts;
    const std::string image = Image("icon.png", 24, 24);
    for (int i = 0; i < kIcons; i++)
        shortcuts.emplace_back("/bin", image);
    dockfiles::WriteSettings(dockfiles::Settings(36, 54, true, shortcuts));

    dock.Run([&](VuvezApplication* app) {
        ASSERT_EQ(dock::Icons(app).size(), size_t(kIcons));
        std::vector<BMessenger> views;
        for (VuvezWindow* window : dock::Icons(app))
            dock::Locked(window, [&] { views.emplace_back(window->iconView); });
        const BMessenger bar(app->backWindow);

        std::atomic<bool> stop = false;
        std::atomic<int> removals = 0;
        auto until = [&](auto&& body) {
            return std::thread([&, body] {
                std::mt19937 random(std::hash<std::thread::id>()(std::this_thread::get_id()));
                while (!stop)
                    body(random);
            });
        };
        std::vector<std::thread> threads;
        // Real pointer moves across the row and off it: entries, exits, zoom threads, pulses.
        threads.push_back(until([&](std::mt19937& random) {
            static thread_local XClient x;
            x.MovePointer(int(random() % 1024), 560 + int(random() % 208));
            x.Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }));
        // Moves left and right, as the icon menu sends them.
        threads.push_back(until([&](std::mt19937& random) {
            const uint32 code = random() % 2 ? kMsgMoveToLeft : kMsgMoveToRight;
            views[random() % views.size()].SendMessage(code);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }));
        // Removals, keeping most of the row.
        threads.push_back(until([&](std::mt19937& random) {
            if (removals < kIcons / 2
                && views[random() % views.size()].SendMessage(kMsgRemove) == B_OK)
                removals++;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }));
        // Whole layouts: icon-size changes and screen changes.
        threads.push_back(until([&](std::mt19937& random) {
            BMessage size(kMsgIconSize);
            size.AddInt32("be:value", 30 + int32(random() % 20));
            bar.SendMessage(&size);
            bar.SendMessage(B_SCREEN_CHANGED);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }));
        std::this_thread::sleep_for(kDuration);
        stop = true;
        for (std::thread& thread : threads)
            thread.join();

        // Once everything has settled, the row is whole: as many windows as listed, laid out
        // side by side.
        // What the threads sent is handled first: each icon's messages (a move or a removal
        // posts a row change to the bar), then the bar's. A removed icon's messenger fails at
        // once.
        // The pointer leaves the row, so the layout below makes no new zoom, and the zooms
        // already started end first: one that grew after the layout would stand out of the row.
        XClient x;
        x.MovePointer(512, 100);
        x.Sync();
        for (const BMessenger& view : views) {
            BMessage reply;
            view.SendMessage(B_FOUR_CHAR('t', 'B', 'a', 'r'), &reply);
        }
        for (VuvezWindow* window : dock::Icons(app)) {
            thread_id zoom = -1;
            dock::Locked(window, [&] { zoom = window->iconView->zoomThread; });
            status_t result;
            if (zoom >= 0)
                wait_for_thread(zoom, &result);
        }
        BackWindow* barWindow = app->backWindow;
        ASSERT_TRUE(dock::Barrier(barWindow));
        dock::Locked(barWindow, [&] { barWindow->MoveAndResizeAllAtGoodPlace(); });
        const std::vector<BRect> frames = dock::IconFrames(app);
        EXPECT_EQ(frames.size(), size_t(kIcons - removals));
        EXPECT_EQ(app->CountWindows(), int32(frames.size()) + 1);
        // Side by side at the resting size: the icon size, or smaller where the row would not
        // fit beside the bar (36 and more icons of 30 to 49 on 1024 pixels mostly do not).
        EXPECT_LE(app->rowIconSize, app->iconSize);
        if (!frames.empty()) {
            EXPECT_GT(frames.front().left, 70.0f);
        }
        for (size_t i = 1; i < frames.size(); i++)
            EXPECT_FLOAT_EQ(frames[i].left - frames[i - 1].left, float(app->rowIconSize));
    });
}

}  // namespace
