// A screen size change (Xephyr resized through xrandr) reaches BScreen and every window's
// ScreenChanged.
#include <mutex>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/Screen.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/XServer.h"

namespace {

// ScreenChanged runs in the window's own thread while the test polls from another, so fLock guards
// both fields.
class ScreenWindow : public BWindow {
public:
    explicit ScreenWindow(const char* title)
        : BWindow(BRect(10, 10, 59, 59), title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0)
    {
    }
    void ScreenChanged(BRect frame, color_space space) override
    {
        std::lock_guard<std::mutex> guard(fLock);
        fFrame = frame;
        fSpace = space;
    }
    BRect Reported()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fFrame;
    }

    std::mutex fLock;
    // Starts as an invalid rectangle, which can't equal the awaited frame until the hook has
    // stored one.
    BRect fFrame;
    color_space fSpace = B_NO_COLOR_SPACE;
};

}  // namespace

class ScreenChange : public DisplayTest {
protected:
    ScreenChange() : DisplayTest(XServer::Kind::Xephyr, 1024, 768) {}
};

TEST_F(ScreenChange, XrandrResizeReachesBScreenAndEveryWindow)
{
    Run([&] {
        EXPECT_TRUE(BScreen(B_MAIN_SCREEN_ID).IsValid());
        // Edges are inclusive pixel positions, so a screen 1024 pixels wide ends at 1023.
        EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 1023, 767));
        EXPECT_EQ(BScreen().ColorSpace(), B_RGB32);
        ScreenWindow* shown = new ScreenWindow("shown");
        ScreenWindow* hidden = new ScreenWindow("hidden");
        shown->Show();
        hidden->Show();
        // Shown first so that its thread runs, then hidden: the change must reach a window that
        // isn't on screen too.
        hidden->Hide();
        ASSERT_TRUE(AppHarness::Barrier(shown));

        ASSERT_EQ(server.RunTool({"xrandr", "-s", "800x600"}), 0);
        const BRect expected(0, 0, 799, 599);
        // The report arrives in the window's thread some time after xrandr exits, so it is polled
        // for rather than read once.
        EXPECT_TRUE(WaitFor([&] { return shown->Reported() == expected; }));
        EXPECT_TRUE(WaitFor([&] { return hidden->Reported() == expected; }));
        EXPECT_EQ(BScreen().Frame(), expected);
        {
            // Reported() gives the frame alone, so the colour space is read under the lock here.
            // The block releases the lock before Quit destroys the window and its mutex.
            std::lock_guard<std::mutex> guard(shown->fLock);
            EXPECT_EQ(shown->fSpace, B_RGB32);
        }
        for (BWindow* window : {static_cast<BWindow*>(shown), static_cast<BWindow*>(hidden)}) {
            ASSERT_TRUE(window->Lock());
            window->Quit();
        }
    });
}
