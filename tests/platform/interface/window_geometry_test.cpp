// Native geometry follows the client's frame through moves, resizes and look changes.
#include <functional>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/WindowFlags.h"
#include "support/XClient.h"

namespace {

// One row of the test's table. Rows build on each other: each change acts on the window as the row
// before left it, so reordering them changes the expected boxes.
struct Step {
    const char* what;
    std::function<void(BWindow*)> change;
    BRect frame;  // the client's frame right after the change
    XBox native;  // the X window's box once the server caught up
};

}  // namespace

using WindowGeometry = DisplayTest;

TEST_F(WindowGeometry, NativeBoxFollowsFrameMovesResizesAndLooks)
{
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(100, 120, 250, 270), "geometry",
            B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, kIconWindowFlags);
        window->Show();
        // BRect edges are inclusive, so 100 to 250 is 151 pixels wide. A left edge of 461.5 lands
        // on pixel 462 with the width still 101. The floating look leaves the client's frame alone
        // and grows the native box: one pixel left, right and below, 19 above, giving 461, 613,
        // 103 by 121.
        const Step steps[] = {
            {"shown", [](BWindow*) {}, BRect(100, 120, 250, 270), {100, 120, 151, 151}},
            {"moved", [](BWindow* w) { w->MoveTo(300, 400); }, BRect(300, 400, 450, 550),
                {300, 400, 151, 151}},
            {"moved by", [](BWindow* w) { w->MoveBy(-25, -25); }, BRect(275, 375, 425, 525),
                {275, 375, 151, 151}},
            {"resized", [](BWindow* w) { w->ResizeTo(100, 100); }, BRect(275, 375, 375, 475),
                {275, 375, 101, 101}},
            {"half pixels round up", [](BWindow* w) { w->MoveTo(461.5, 632); },
                BRect(461.5, 632, 561.5, 732), {462, 632, 101, 101}},
            {"floating look adds border and tab",
                [](BWindow* w) { w->SetLook(B_FLOATING_WINDOW_LOOK); },
                BRect(461.5, 632, 561.5, 732), {461, 613, 103, 121}},
            {"bordered look adds a border", [](BWindow* w) { w->SetLook(B_BORDERED_WINDOW_LOOK); },
                BRect(461.5, 632, 561.5, 732), {461, 631, 103, 103}},
            {"back to no border", [](BWindow* w) { w->SetLook(B_NO_BORDER_WINDOW_LOOK); },
                BRect(461.5, 632, 561.5, 732), {462, 632, 101, 101}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            ASSERT_TRUE(window->Lock());
            step.change(window);
            // Checked while still locked, so the frame must change within the call itself, before
            // any answer from the server.
            EXPECT_EQ(window->Frame(), step.frame);
            window->Unlock();
            // The box below is read once with no retry, so the change has to have reached the
            // server by here.
            ASSERT_TRUE(AppHarness::Barrier(window));
            // Looked up by title on each pass, so no step relies on the id found in an earlier
            // one.
            xcb_window_t native = x.FindWindow("geometry");
            ASSERT_NE(native, 0u);
            EXPECT_EQ(x.Geometry(native), step.native);
        }
    });
}
