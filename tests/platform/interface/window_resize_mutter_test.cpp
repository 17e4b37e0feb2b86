// Under GNOME's compositor (mutter, with its XWayland) a shaped frameless window that grows shows
// all of its new picture once mutter has applied the change (mutter read the new shape, which
// goes out before the new size, while the window was still small, and kept it cut to the old
// size), and, once it has grown, shows no frame in between as it grows and shrinks again, and
// leaves the pointer outside its box to the window below. What mutter composites is read through
// its screen cast.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/MutterSession.h"
#include "support/ScreenCast.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"
#include "support/WindowBox.h"
#include "support/XClient.h"

namespace {

constexpr uint32_t kDesktop = 0x0000C0;
constexpr uint32_t kWindow = 0x00C000;
// The area watched holds both sizes of the window.
constexpr int kLeft = 70, kTop = 70, kWidth = 120, kHeight = 120;

const Box kSmall{100, 100, 139, 139};
const Box kLarge{80, 80, 179, 179};

// The area with the window at `box` over the desktop.
std::vector<uint32_t> Expected(const Box& box)
{
    std::vector<uint32_t> picture;
    for (int y = kTop; y < kTop + kHeight; y++)
        for (int x = kLeft; x < kLeft + kWidth; x++)
            picture.push_back(box.Holds(x, y) ? kWindow : kDesktop);
    return picture;
}

// A frameless window of the dock's kind painted in one colour, clipped to a picture that covers
// it at any size up to kLarge (the shape is cut to the window's size as it changes).
BWindow* ShapedWindow()
{
    BWindow* window = new BWindow(BRect(kSmall.left, kSmall.top, kSmall.right, kSmall.bottom),
        "shaped", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, 0);
    BView* view = new BView(window->Bounds(), "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(uint8(kWindow >> 16), uint8(kWindow >> 8), uint8(kWindow), 255);
    window->AddChild(view);
    BPicture picture;
    view->BeginPicture(&picture);
    view->FillRect(BRect(0, 0, kLarge.right - kLarge.left, kLarge.bottom - kLarge.top));
    view->EndPicture();
    window->ClipWindowToPicture(&picture, B_ORIGIN, 0);
    window->Show();
    return window;
}

// Counts the pointer's moves into and inside it.
class PointerView : public BView {
public:
    explicit PointerView(BRect frame) : BView(frame, "pointer", B_FOLLOW_ALL_SIDES, 0) {}
    void MouseMoved(BPoint, uint32 transit, const BMessage*) override
    {
        if (transit == B_ENTERED_VIEW || transit == B_INSIDE_VIEW)
            moves++;
    }
    std::atomic<int> moves{0};
};

// Runs `steps` on the test's thread with a mutter session, its screen cast of the area and the
// shaped window shown small over the desktop; the window goes afterwards.
void WithShapedWindow(const std::function<void(ScreenCast&, BWindow*)>& steps)
{
    TempHome home;
    MutterSession session({"1024x768"});
    // Made here, not on the application's thread: if it throws, the test fails and the session
    // still ends.
    ScreenCast cast(session, kLeft, kTop, kWidth, kHeight);
    AppHarness app;
    app.Run([&] {
        XClient x;
        x.CreateDesktopWindow(kDesktop);
        BWindow* window = ShapedWindow();
        ASSERT_TRUE(AppHarness::Barrier(window));
        if (WaitFor([&] { return cast.Latest() == Expected(kSmall); }))
            steps(cast, window);
        else
            ADD_FAILURE() << "the window did not show";
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

}  // namespace

TEST(WindowResizeUnderMutter, AShapedWindowThatGrowsShowsItsWholeNewPicture)
{
    WithShapedWindow([](ScreenCast& cast, BWindow* window) {
        const std::vector<uint32_t> small = Expected(kSmall);
        const std::vector<uint32_t> large = Expected(kLarge);
        // The cut came in some grows, not all: ten of them.
        for (int round = 0; round < 10; round++) {
            for (const Box* box : {&kLarge, &kSmall}) {
                ASSERT_NO_FATAL_FAILURE(ChangeTo(window, *box));
                const std::vector<uint32_t>& wanted = box == &kLarge ? large : small;
                ASSERT_TRUE(WaitFor([&] { return cast.Latest() == wanted; }))
                    << "round " << round << (box == &kLarge ? ", grown" : ", shrunk");
            }
        }
    });
}

// mutter places a window from X's configure and shows its pixels from XWayland's next buffer,
// each in its own time: a frame in between (the new picture at the old place, or the old one at
// the new place) showed in about every second change. Every frame mutter composites from the
// change on is read until the new picture shows.
TEST(WindowResizeUnderMutter, AWindowThatHasGrownOnceGrowsAndShrinksWithNoFrameInBetween)
{
    WithShapedWindow([](ScreenCast& cast, BWindow* window) {
        const std::vector<uint32_t> small = Expected(kSmall);
        const std::vector<uint32_t> large = Expected(kLarge);
        // The first grow may change the X window itself.
        ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kLarge));
        ASSERT_TRUE(WaitFor([&] { return cast.Latest() == large; }));
        ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kSmall));
        ASSERT_TRUE(WaitFor([&] { return cast.Latest() == small; }));
        for (int round = 0; round < 10; round++) {
            for (const Box* box : {&kLarge, &kSmall}) {
                const std::vector<uint32_t>& before = box == &kLarge ? small : large;
                const std::vector<uint32_t>& after = box == &kLarge ? large : small;
                uint64_t number = 0;
                cast.Latest(&number);
                ASSERT_NO_FATAL_FAILURE(ChangeTo(window, *box));
                ScreenCast::Frame frame;
                do {
                    ASSERT_TRUE(cast.Next(&number, &frame, std::chrono::seconds(10)))
                        << "round " << round << ": no frame with the new picture";
                    ASSERT_TRUE(frame == before || frame == after)
                        << "round " << round << (box == &kLarge ? ", growing" : ", shrinking")
                        << ": a frame in between";
                } while (frame != after);
            }
        }
    });
}

// Grown once, the window stands in a larger X window, which lies over its neighbour after it
// has shrunk again: the pointer there is the neighbour's.
TEST(WindowResizeUnderMutter, AShrunkWindowLeavesThePointerBesideItToTheWindowBelow)
{
    WithShapedWindow([](ScreenCast&, BWindow* window) {
        BWindow* neighbour = new BWindow(BRect(150, 100, 189, 139), "neighbour",
            B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        PointerView* view = new PointerView(neighbour->Bounds());
        neighbour->AddChild(view);
        neighbour->Show();
        ASSERT_TRUE(AppHarness::Barrier(neighbour));
        XClient x;
        const xcb_window_t shaped = x.FindWindow("shaped");
        const XBox large = kLarge.X();
        const XBox small = kSmall.X();
        ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kLarge));
        ASSERT_TRUE(WaitFor([&] { return x.InputBox(shaped) == large; }));
        ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kSmall));
        // Its X window still holds the large box.
        ASSERT_TRUE(WaitFor([&] {
            return x.InputBox(shaped) == small && x.Geometry(shaped) == large;
        }));
        x.MovePointer(165, 120);
        x.MovePointer(166, 121);
        x.Flush();
        EXPECT_TRUE(WaitFor([&] { return view->moves > 0; }))
            << "the pointer beside the shrunk window did not reach the window below";
        ASSERT_TRUE(neighbour->Lock());
        neighbour->Quit();
    });
}
