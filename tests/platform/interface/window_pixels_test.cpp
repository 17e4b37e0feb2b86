// A window's pixels reach the X server inside its requests: the server maps no shared memory for
// them, neither when windows first show nor when one shrinks and grows again (Qt remade a
// window's segment then), and every window still shows what it drew.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/WaitFor.h"
#include "support/XClient.h"

namespace {

class WindowPixels : public DisplayTest {};

// Shared memory the X server has mapped: the segments it made for clients (memfd) and those
// clients made for it (System V).
int SharedMappings(pid_t server)
{
    std::ifstream maps("/proc/" + std::to_string(server) + "/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/memfd:") != std::string::npos || line.find("/SYSV") != std::string::npos)
            count++;
    }
    return count;
}

bool Shows(XClient& x, BRect frame, uint32_t color)
{
    const int left = int(frame.left), top = int(frame.top);
    const int width = int(frame.Width()) + 1, height = int(frame.Height()) + 1;
    for (uint32_t pixel : x.Pixels(left, top, width, height)) {
        if ((pixel & 0xFFFFFF) != color)
            return false;
    }
    return true;
}

}  // namespace

TEST_F(WindowPixels, FramesReachTheServerWithoutSharedMemory)
{
    ASSERT_GT(server.Process(), 0);
    const int before = SharedMappings(server.Process());
    Run([&] {
        XClient x;
        struct Icon {
            BRect frame;
            uint8 red, green, blue;
            uint32_t color;
        };
        const std::vector<Icon> icons = {{BRect(100, 100, 111, 111), 255, 0, 0, 0xFF0000},
            {BRect(120, 100, 220, 200), 0, 255, 0, 0x00FF00},
            {BRect(240, 100, 390, 250), 0, 0, 255, 0x0000FF}};
        std::vector<BWindow*> windows;
        for (const Icon& icon : icons) {
            BWindow* window =
                new BWindow(icon.frame, "icon", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
            BView* view = new BView(window->Bounds(), "", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
            view->SetViewColor(icon.red, icon.green, icon.blue);
            window->AddChild(view);
            window->Show();
            windows.push_back(window);
        }
        for (size_t i = 0; i < icons.size(); i++) {
            ASSERT_TRUE(AppHarness::Barrier(windows[i]));
            EXPECT_TRUE(WaitFor([&] { return Shows(x, icons[i].frame, icons[i].color); }))
                << "window " << i;
        }
        EXPECT_EQ(SharedMappings(server.Process()), before) << "after the first frames";

        // The largest shrinks to a tenth and grows back, drawn at each size.
        BWindow* large = windows.back();
        for (float size : {14.0f, 150.0f}) {
            ASSERT_TRUE(large->Lock());
            large->ResizeTo(size, size);
            large->Unlock();
            ASSERT_TRUE(AppHarness::Barrier(large));
            const BRect frame(240, 100, 240 + size, 100 + size);
            EXPECT_TRUE(WaitFor([&] { return Shows(x, frame, 0x0000FF); })) << "at " << size;
        }
        EXPECT_EQ(SharedMappings(server.Process()), before) << "after a shrink and a growth";

        for (BWindow* window : windows) {
            ASSERT_TRUE(window->Lock());
            window->Quit();
        }
    });
}
