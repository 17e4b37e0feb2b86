// Under GNOME's compositor (mutter, with its XWayland) a shaped frameless window that grows shows
// all of its new picture once mutter has applied the change (mutter read the new shape, which
// goes out before the new size, while the window was still small, and kept it cut to the old
// size), and shows no frame in between as it shrinks after the pointer left it while it lay
// over a neighbour. Under mutter and under KDE's compositor (kwin, which frames the window: its
// stand-in shows it), once it has grown, it shows no frame in between as it grows and shrinks
// again, nothing outside its shape, and leaves the pointer outside its box to the window below.
// What the compositor shows is read through mutter's screen cast or kwin's screen shots.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/KWinSession.h"
#include "support/ManagerBarrier.h"
#include "support/MutterSession.h"
#include "support/ScreenCast.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"
#include "support/WindowBox.h"
#include "support/WindowFlags.h"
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

// The window's part its shape keeps (window coordinates): all of it, at any size up to kLarge.
const BRect kWhole(0, 0, kLarge.right - kLarge.left, kLarge.bottom - kLarge.top);

// What shows of a window at `box` whose shape keeps `kept` of it.
Box Kept(const Box& box, const BRect& kept)
{
    return {std::max(box.left, box.left + int(kept.left)),
        std::max(box.top, box.top + int(kept.top)), std::min(box.right, box.left + int(kept.right)),
        std::min(box.bottom, box.top + int(kept.bottom))};
}

// A frameless window of the dock's kind painted in one colour all over, clipped to a picture of
// `kept` (the shape is cut to the window's size as it changes).
BWindow* ShapedWindow(const BRect& kept)
{
    BWindow* window = new BWindow(BRect(kSmall.left, kSmall.top, kSmall.right, kSmall.bottom),
        "shaped", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, 0);
    BView* view = new BView(window->Bounds(), "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    view->SetViewColor(uint8(kWindow >> 16), uint8(kWindow >> 8), uint8(kWindow), 255);
    window->AddChild(view);
    BPicture picture;
    view->BeginPicture(&picture);
    view->FillRect(kept);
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

enum class Compositor {
    Mutter,
    KWin
};

// What shows the window `shaped`: the window on the root, or the stand-in right above its frame.
xcb_window_t Showing(XClient& x, xcb_window_t shaped)
{
    const xcb_window_t top = x.TopLevel(shaped);
    const std::vector<xcb_window_t> stacking = x.Stacking();
    const auto at = std::find(stacking.begin(), stacking.end(), top);
    if (top == shaped || at == stacking.end() || at + 1 == stacking.end())
        return top;
    return *(at + 1);
}

// Whether the bounding shape of `window` holds every pixel of `box` (root pixels).
bool ShapeHolds(XClient& x, xcb_window_t window, const Box& box)
{
    const XBox at = x.Geometry(window);
    const std::vector<XBox> rects = x.ShapeRectangles(window);
    for (int y = box.top; y <= box.bottom; y++)
        for (int px = box.left; px <= box.right; px++)
            if (std::none_of(rects.begin(), rects.end(), [&](const XBox& r) {
                    return px >= at.x + r.x && px < at.x + r.x + r.width && y >= at.y + r.y
                        && y < at.y + r.y + r.height;
                }))
                return false;
    return true;
}

// Runs `steps` on the test's thread with the compositor's session and its recording of the area,
// over the desktop.
void InSession(const std::function<void(ScreenCast&, XClient&)>& steps,
    Compositor compositor = Compositor::Mutter)
{
    TempHome home;
    std::unique_ptr<WaylandSession> session;
    if (compositor == Compositor::Mutter)
        session = std::make_unique<MutterSession>(std::vector<std::string>{"1024x768"});
    else
        session = std::make_unique<KWinSession>();
    // Made here, not on the application's thread: if it throws, the test fails and the session
    // still ends.
    ScreenCast cast(*session, kLeft, kTop, kWidth, kHeight);
    AppHarness app;
    app.Run([&] {
        XClient x;
        x.CreateDesktopWindow(kDesktop);
        steps(cast, x);
    });
}

// Runs `steps` in a session with the shaped window (keeping `kept`) shown small over the
// desktop; the window goes afterwards.
void WithShapedWindow(const std::function<void(ScreenCast&, BWindow*)>& steps,
    Compositor compositor = Compositor::Mutter, const BRect& kept = kWhole)
{
    InSession(
        [&](ScreenCast& cast, XClient&) {
            BWindow* window = ShapedWindow(kept);
            ASSERT_TRUE(AppHarness::Barrier(window));
            if (WaitFor([&] { return cast.Latest() == Expected(Kept(kSmall, kept)); }))
                steps(cast, window);
            else
                ADD_FAILURE() << "the window did not show";
            ASSERT_TRUE(window->Lock());
            window->Quit();
        },
        compositor);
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

class WindowResizeUnderXWayland : public ::testing::TestWithParam<Compositor> {};

// mutter places a window from X's configure and shows its pixels from XWayland's next buffer,
// each in its own time: a frame in between (the new picture at the old place, or the old one at
// the new place) showed in about every second change; kwin did the same with the stand-in (the
// old picture at the new place in every first grow). Every frame mutter composites from the
// change on is read until the new picture shows, and under kwin a shot of each frame it paints
// while the test asks.
TEST_P(WindowResizeUnderXWayland, AWindowThatHasGrownOnceGrowsAndShrinksWithNoFrameInBetween)
{
    WithShapedWindow(
        [](ScreenCast& cast, BWindow* window) {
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
        },
        GetParam());
}

// A window's first grow may change its X window (its canvas): mutter showed the old picture at
// the canvas's new corner, or the new one cut to the old size there, for a frame before the
// grown one (in most first grows, not all: three windows grow once each). Every frame mutter
// composites from the change on is the small or the large picture.
TEST(WindowResizeUnderMutter, AWindowsFirstGrowShowsNoFrameInBetween)
{
    InSession([](ScreenCast& cast, XClient&) {
        const std::vector<uint32_t> small = Expected(kSmall);
        const std::vector<uint32_t> large = Expected(kLarge);
        for (int each = 0; each < 3; each++) {
            SCOPED_TRACE(each);
            BWindow* window = ShapedWindow(kWhole);
            ASSERT_TRUE(AppHarness::Barrier(window));
            ASSERT_TRUE(WaitFor([&] { return cast.Latest() == small; })) << "it did not show";
            uint64_t number = 0;
            cast.Latest(&number);
            ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kLarge));
            ScreenCast::Frame frame;
            do {
                ASSERT_TRUE(cast.Next(&number, &frame, std::chrono::seconds(10)))
                    << "no frame with the new picture";
                ASSERT_TRUE(frame == small || frame == large) << "a frame in between";
            } while (frame != large);
            ASSERT_TRUE(window->Lock());
            window->Quit();
        }
    });
}

// A window painted beyond its shape (as an icon's soft edge is): grown once and shrunk again, it
// shows nothing outside its new shape, where the old one lay. Its X window (under kwin its
// stand-in) keeps the old shape for the change, so that neither picture is cut whichever comes
// first; kwin showed the new picture's pixels there for good.
TEST_P(WindowResizeUnderXWayland, AShrunkWindowShowsNothingOutsideItsShape)
{
    const BRect kept(10, 10, 29, 29);
    WithShapedWindow(
        [&](ScreenCast& cast, BWindow* window) {
            const std::vector<uint32_t> small = Expected(Kept(kSmall, kept));
            const std::vector<uint32_t> large = Expected(Kept(kLarge, kept));
            for (int round = 0; round < 2; round++) {
                ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kLarge));
                ASSERT_TRUE(WaitFor([&] { return cast.Latest() == large; })) << "round " << round;
                ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kSmall));
                EXPECT_TRUE(WaitFor([&] { return cast.Latest() == small; }))
                    << "round " << round << ": more than its shape shows";
            }
        },
        GetParam(), kept);
}

// The dock paints a shrunk icon again at once (its look changes after its size): the bounding
// shape still holds the grown one then, as the compositor may still show the grown picture. kwin
// showed it cut to the small shape when the second change dropped the grown shape (about 5 in
// 100 shrinks of the dock's icon on a loaded machine).
TEST_P(WindowResizeUnderXWayland, AShrunkWindowPaintedAgainKeepsItsOldShapeUntilItsNextChange)
{
    WithShapedWindow(
        [](ScreenCast& cast, BWindow* window) {
            XClient x;
            const xcb_window_t shaped = x.FindWindow("shaped");
            for (int round = 0; round < 2; round++) {
                ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kLarge));
                ASSERT_TRUE(WaitFor([&] { return cast.Latest() == Expected(kLarge); }));
                ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kSmall));
                ASSERT_TRUE(window->Lock());
                window->FindView("paint")->Invalidate();
                window->Unlock();
                ASSERT_TRUE(AppHarness::Barrier(window));
                ASSERT_TRUE(WaitFor([&] { return cast.Latest() == Expected(kSmall); }));
                EXPECT_TRUE(ShapeHolds(x, Showing(x, shaped), kLarge))
                    << "round " << round << ": the grown shape went with the second change";
            }
        },
        GetParam());
}

// Grown once, the window stands in a larger X window (under kwin its stand-in does), which lies
// over its neighbour after it has shrunk again: the pointer there is the neighbour's.
TEST_P(WindowResizeUnderXWayland, AShrunkWindowLeavesThePointerBesideItToTheWindowBelow)
{
    WithShapedWindow(
        [](ScreenCast&, BWindow* window) {
            BWindow* neighbour = new BWindow(BRect(150, 100, 189, 139), "neighbour",
                B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
            PointerView* view = new PointerView(neighbour->Bounds());
            neighbour->AddChild(view);
            neighbour->Show();
            ASSERT_TRUE(AppHarness::Barrier(neighbour));
            XClient x;
            const xcb_window_t shaped = x.FindWindow("shaped");
            auto showing = [&] { return Showing(x, shaped); };
            const XBox large = kLarge.X();
            const XBox small = kSmall.X();
            ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kLarge));
            ASSERT_TRUE(WaitFor([&] { return x.InputBox(showing()) == large; }));
            ASSERT_NO_FATAL_FAILURE(ChangeTo(window, kSmall));
            // Its X window still holds the large box.
            ASSERT_TRUE(WaitFor([&] {
                const xcb_window_t shown = showing();
                const XBox at = x.Geometry(shown);
                return x.InputBox(shown) == small && at.x <= large.x && at.y <= large.y
                    && at.x + at.width >= large.x + large.width
                    && at.y + at.height >= large.y + large.height;
            }));
            x.MovePointer(165, 120);
            x.MovePointer(166, 121);
            x.Flush();
            EXPECT_TRUE(WaitFor([&] { return view->moves > 0; }))
                << "the pointer beside the shrunk window did not reach the window below";
            ASSERT_TRUE(neighbour->Lock());
            neighbour->Quit();
        },
        GetParam());
}

INSTANTIATE_TEST_SUITE_P(Compositors, WindowResizeUnderXWayland,
    ::testing::Values(Compositor::Mutter, Compositor::KWin),
    [](const auto& test) { return test.param == Compositor::Mutter ? "Mutter" : "KWin"; });

namespace {

constexpr uint32_t kNeighbour = 0xC00000;
constexpr uint32_t kBorder = 0x606060;  // the bordered look's
const Box kBeside{150, 100, 189, 139};
// A window in a corner of the area whose colour changes, to see a frame mutter painted.
const Box kMarker{182, 182, 189, 189};
constexpr uint32_t kMarkers[] = {0xE0E0E0, 0x202020};

// The area with the neighbour beside the window and the window above it, small with no border or
// large in the bordered look (its border a pixel outside its box), and the marker in a colour.
std::vector<uint32_t> Covering(bool large, uint32_t marker)
{
    const Box inner = large ? kLarge : kSmall;
    const Box outer = large ? Box{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1}
                            : inner;
    std::vector<uint32_t> picture;
    for (int y = kTop; y < kTop + kHeight; y++) {
        for (int x = kLeft; x < kLeft + kWidth; x++) {
            picture.push_back(inner.Holds(x, y) ? kWindow
                    : outer.Holds(x, y)         ? kBorder
                    : kBeside.Holds(x, y)       ? kNeighbour
                    : kMarker.Holds(x, y)       ? marker
                                                : kDesktop);
        }
    }
    return picture;
}

// Painted in one colour; counts the pointer's exits.
class PaintView : public BView {
public:
    PaintView(BRect frame, uint32_t color) : BView(frame, "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    {
        Paint(color);
    }
    void Paint(uint32_t color)
    {
        SetViewColor(uint8(color >> 16), uint8(color >> 8), uint8(color), 255);
        Invalidate();
    }
    void MouseMoved(BPoint, uint32 transit, const BMessage*) override
    {
        if (transit == B_EXITED_VIEW)
            exits++;
    }
    std::atomic<int> exits{0};
};

// A window floating above all, as a dock's at rest, painted in one colour; shown.
BWindow* PlainWindow(const Box& box, const char* title, uint32_t color, PaintView** view)
{
    BWindow* window = new BWindow(BRect(box.left, box.top, box.right, box.bottom), title,
        B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, kIconWindowFlags);
    *view = new PaintView(window->Bounds(), color);
    window->AddChild(*view);
    window->Show();
    EXPECT_TRUE(AppHarness::Barrier(window));
    return window;
}

// As the dock's icon zooms: the look and the box in one change.
void Zoom(BWindow* window, bool large)
{
    const Box& box = large ? kLarge : kSmall;
    ASSERT_TRUE(window->Lock());
    window->SetLook(large ? B_BORDERED_WINDOW_LOOK : B_NO_BORDER_WINDOW_LOOK);
    window->ResizeTo(box.right - box.left, box.bottom - box.top);
    window->MoveTo(box.left, box.top);
    window->Unlock();
    ASSERT_TRUE(AppHarness::Barrier(window));
}

}  // namespace

// mutter lowers a window typed as a dock's as the pointer leaves it: a grown icon the pointer
// left showed below the neighbour it covered until its shrink did. The pointer comes into the
// window, which grows over its neighbour (every frame one of the two pictures), and leaves it;
// once mutter has handled that, a frame it paints (the marker's change) still shows the window
// above its neighbour, and the window shrinks with no frame in between.
TEST(WindowResizeUnderMutter, AGrownWindowThePointerLeftStaysAboveItsNeighbourAsItShrinks)
{
    InSession([](ScreenCast& cast, XClient& x) {
        ManagerBarrier barrier(x);
        x.MovePointer(600, 400);
        PaintView* view = nullptr;
        PaintView* neighbourView = nullptr;
        PaintView* marker = nullptr;
        BWindow* markerWindow = PlainWindow(kMarker, "marker", kMarkers[0], &marker);
        BWindow* neighbour = PlainWindow(kBeside, "neighbour", kNeighbour, &neighbourView);
        ASSERT_TRUE(WaitFor([&] { return x.IsViewable(x.FindWindow("neighbour")); }));
        BWindow* window = PlainWindow(kSmall, "zooming", kWindow, &view);
        ASSERT_TRUE(WaitFor([&] { return cast.Latest() == Covering(false, kMarkers[0]); }))
            << "the windows did not show";
        // The first grow may change the X window itself.
        ASSERT_NO_FATAL_FAILURE(Zoom(window, true));
        ASSERT_TRUE(WaitFor([&] { return cast.Latest() == Covering(true, kMarkers[0]); }));
        ASSERT_NO_FATAL_FAILURE(Zoom(window, false));
        ASSERT_TRUE(WaitFor([&] { return cast.Latest() == Covering(false, kMarkers[0]); }));

        // Every frame after `number` until `after` shows, each `before` or `after`.
        auto frames = [&](uint64_t number, const std::vector<uint32_t>& before,
                          const std::vector<uint32_t>& after) {
            ScreenCast::Frame frame;
            do {
                if (!cast.Next(&number, &frame, std::chrono::seconds(10)))
                    return ::testing::AssertionFailure() << "no frame with the new picture";
                if (frame != before && frame != after)
                    return ::testing::AssertionFailure() << "a frame in between";
            } while (frame != after);
            return ::testing::AssertionSuccess();
        };
        for (int round = 0; round < 10; round++) {
            SCOPED_TRACE(round);
            const uint32_t was = kMarkers[round % 2], now = kMarkers[(round + 1) % 2];
            uint64_t number = 0;
            cast.Latest(&number);
            x.MovePointer(120, 120);
            x.Flush();
            ASSERT_NO_FATAL_FAILURE(Zoom(window, true));
            ASSERT_TRUE(frames(number, Covering(false, was), Covering(true, was))) << "growing";

            x.MovePointer(600, 400);
            ASSERT_TRUE(WaitFor([&] { return view->exits == round + 1; }));
            ASSERT_TRUE(barrier());
            cast.Latest(&number);
            ASSERT_TRUE(markerWindow->Lock());
            marker->Paint(now);
            markerWindow->Unlock();
            ASSERT_TRUE(frames(number, Covering(true, was), Covering(true, now)))
                << "the pointer left";
            cast.Latest(&number);
            ASSERT_NO_FATAL_FAILURE(Zoom(window, false));
            ASSERT_TRUE(frames(number, Covering(true, now), Covering(false, now))) << "shrinking";
        }
        for (BWindow* each : {markerWindow, neighbour, window}) {
            ASSERT_TRUE(each->Lock());
            each->Quit();
        }
    });
}
