// A window shows its pixels again wherever another program's window covered it, however soon
// after the window was painted, moved or resized, bare and in a window manager's frame.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/WaitFor.h"
#include "support/XClient.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

class WindowExpose : public DisplayTest, public ::testing::WithParamInterface<bool> {};

// Whether every point of the grid over (left, top, width x height) shows `color`.
bool Shows(XClient& x, int left, int top, int width, int height, uint32_t color)
{
    for (int y = top + 2; y < top + height; y += 15)
        for (int px = left + 2; px < left + width; px += 15)
            if ((x.PixelAt(px, y) & 0xFFFFFF) != color)
                return false;
    return true;
}

// Maps another program's window over the box (unmanaged, so that it lies where it is put, on
// top), waits until it shows, and takes it away.
void CoverAndUncover(XClient& x, int left, int top, int width, int height)
{
    xcb_connection_t* c = x.Connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t cover = xcb_generate_id(c);
    const uint32_t values[] = {kBlue, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, x.Root(), int16_t(left), int16_t(top),
        uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    x.Sync();
    EXPECT_TRUE(WaitFor([&] { return Shows(x, left, top, width, height, kBlue); }));
    xcb_destroy_window(c, cover);
    x.Sync();
}

}  // namespace

TEST_P(WindowExpose, CoveredPartsShowTheWindowAgain)
{
    if (GetParam())
        server.StartWindowManager();
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(100, 100, 159, 159), "red", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        BView* view = new BView(window->Bounds(), "", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        view->SetViewColor(255, 0, 0);
        window->AddChild(view);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        ASSERT_TRUE(WaitFor([&] { return Shows(x, 100, 100, 60, 60, kRed); }));

        // Long after the window was painted.
        CoverAndUncover(x, 90, 90, 50, 50);
        EXPECT_TRUE(WaitFor([&] { return Shows(x, 100, 100, 60, 60, kRed); }));

        // At once after it grew and moved (before it painted at the new size), and once it did.
        struct Step {
            int left;
            int size;
            bool barrier;
        };
        for (const Step& step : {Step{80, 90, false}, Step{60, 120, true}}) {
            ASSERT_TRUE(window->Lock());
            window->ResizeBy(30, 30);
            window->MoveBy(-20, 0);
            window->Unlock();
            if (step.barrier) {
                ASSERT_TRUE(AppHarness::Barrier(window));
            }
            CoverAndUncover(x, step.left, 100, step.size, step.size);
            EXPECT_TRUE(WaitFor([&] {
                return Shows(x, step.left, 100, step.size, step.size, kRed);
            })) << "at "
                << step.left;
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

INSTANTIATE_TEST_SUITE_P(WindowExpose, WindowExpose, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Openbox" : "Bare"; });
