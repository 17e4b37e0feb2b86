// Bursts of moves and resizes cost what they are: the X server sees one configure per window and
// burst, and the window one FrameMoved and one FrameResized with the newest frame.
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <app/Application.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/TempHome.h"
#include "support/XClient.h"
#include "support/XServer.h"

namespace {

class FrameWindow : public BWindow {
public:
    explicit FrameWindow(BRect frame)
        : BWindow(frame, "burst", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
    {
    }

    void FrameMoved(BPoint where) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fMoves.push_back(where);
    }

    void FrameResized(float width, float height) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fResizes.push_back({width, height});
    }

    std::mutex fLock;
    std::vector<BPoint> fMoves;
    std::vector<std::pair<float, float>> fResizes;
};

// ConfigureNotify events that reached `x` for `window` so far.
int Configures(XClient& x, xcb_window_t window)
{
    x.Sync();
    int count = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x.Connection())) {
        if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY
            && reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == window)
            count++;
        free(event);
    }
    return count;
}

}  // namespace

TEST(WindowBurst, ManyMovesAndResizesReachTheServerAndTheWindowOnce)
{
    TempHome home;
    XServer server;
    AppHarness app;
    app.Run([&] {
        XClient x;
        FrameWindow* window = new FrameWindow(BRect(10, 10, 109, 109));
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        const xcb_window_t native = x.FindWindow("burst");
        ASSERT_NE(native, 0u);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x.Connection(), native, XCB_CW_EVENT_MASK, &mask);
        Configures(x, native);

        // On the main thread, as the bar's start-up moves every icon once per new icon.
        AppHarness::OnMain([&] {
            ASSERT_TRUE(window->Lock());
            for (int i = 1; i <= 50; i++) {
                window->MoveTo(10 + i, 20 + i);
                window->ResizeTo(99 + i, 49 + i);
            }
            window->Unlock();
        });
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(Configures(x, native), 1);
        EXPECT_EQ(x.Geometry(native), (XBox{60, 70, 150, 100}));
        {
            std::lock_guard<std::mutex> guard(window->fLock);
            EXPECT_EQ(window->fMoves, (std::vector<BPoint>{BPoint(60, 70)}));
            EXPECT_EQ(window->fResizes, (std::vector<std::pair<float, float>>{{149, 99}}));
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}
