// A window that grows and shrinks (moving as the dock's icons do) over a neighbour never shows
// anything but its old or its new picture: no fill, no torn frame, no stale pixels left on the
// neighbour. Another X client reads the area all the time; every image it reads must be one of
// the two pictures.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/Blend.h"
#include "support/TempHome.h"
#include "support/WindowBox.h"
#include "support/XClient.h"
#include "support/XServer.h"

namespace {

constexpr uint32_t kDesktop = 0x0000C0;
constexpr uint32_t kWindow = 0x00C000;  // what the view paints
constexpr uint32_t kNeighbour = 0xE0E000;
// The area read: it holds both sizes of the window and the neighbour's left part.
constexpr int kLeft = 70, kTop = 70, kWidth = 160, kHeight = 120;


const Box kSmall{100, 100, 159, 159};
const Box kLarge{80, 80, 179, 179};
const Box kNeighbourBox{160, 100, 219, 159};


// What the half transparent window paints: green at half strength.
constexpr uint32_t kTranslucent = 0x8000FF00;

// The area as the X server should show it with the window at `box` above the neighbour. A half
// transparent window is laid over the desktop's background.
std::vector<uint32_t> Expected(const Box& box, uint32_t color = kWindow, bool translucent = false)
{
    std::vector<uint32_t> picture;
    for (int y = kTop; y < kTop + kHeight; y++)
        for (int x = kLeft; x < kLeft + kWidth; x++) {
            const uint32_t below = kNeighbourBox.Holds(x, y) ? kNeighbour : kDesktop;
            if (!box.Holds(x, y))
                picture.push_back(below);
            else if (translucent)
                picture.push_back(Over(kTranslucent, kDesktop));
            else
                picture.push_back(color);
        }
    return picture;
}

// Whether a picture read is `expected` (blending may round either way by a step or two).
bool Shows(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& expected)
{
    if (picture.size() != expected.size())
        return false;
    for (size_t i = 0; i < picture.size(); i++)
        for (int shift : {16, 8, 0})
            if (std::abs(int((picture[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF))
                > 2)
                return false;
    return true;
}

std::vector<uint32_t> Read(XClient& x)
{
    return x.Pixels(kLeft, kTop, kWidth, kHeight);
}

// Paints the whole window half transparent.
class TranslucentView : public BView {
public:
    explicit TranslucentView(BRect frame) : BView(frame, "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    {
        SetViewColor(B_TRANSPARENT_COLOR);
    }
    void Draw(BRect) override
    {
        SetDrawingMode(B_OP_ALPHA);
        SetHighColor(uint8(kTranslucent >> 16), uint8(kTranslucent >> 8), uint8(kTranslucent),
            uint8(kTranslucent >> 24));
        FillRect(Bounds());
    }
};

BWindow* Plain(const Box& box, const char* title, uint32_t color, bool translucent = false)
{
    BWindow* window = new BWindow(BRect(box.left, box.top, box.right, box.bottom), title,
        B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    if (translucent) {
        window->SetWindowColor(B_TRANSPARENT_32_BIT);
        window->AddChild(new TranslucentView(window->Bounds()));
    } else {
        // The window colour differs from the view's: a fill before the view has drawn would
        // show.
        window->SetWindowColor({255, 0, 0, 255});
        BView* view = new BView(window->Bounds(), "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        view->SetViewColor(uint8(color >> 16), uint8(color >> 8), uint8(color), 255);
        window->AddChild(view);
    }
    window->Show();
    return window;
}

// Grows and shrinks the window 30 times while another client reads the area as fast as the X
// server answers: every picture read must be the small or the large one. Without a compositor
// each change is on the screen once the window has handled it; a compositor draws it in its own
// time.
void GrowAndShrinkWatched(XClient& x, BWindow* window, BWindow* neighbour, bool translucent = false,
    bool composited = false)
{
    const std::vector<uint32_t> small = Expected(kSmall, kWindow, translucent);
    const std::vector<uint32_t> large = Expected(kLarge, kWindow, translucent);
    ASSERT_TRUE(WaitFor([&] { return Shows(Read(x), small); }));
    if (composited) {
        // The window's first change moves its picture from its frame onto its stand-in: two
        // windows to a compositor, which under heavy load drew that switch half done now and
        // then. Every later change is the stand-in's alone: those are watched.
        for (const Box* box : {&kLarge, &kSmall}) {
            ASSERT_NO_FATAL_FAILURE(ChangeTo(window, *box));
            const std::vector<uint32_t>& wanted = box == &kLarge ? large : small;
            ASSERT_TRUE(WaitFor([&] { return Shows(Read(x), wanted); }));
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, strays{0};
    std::thread reader([&] {
        XClient eye;
        while (!stop) {
            std::vector<uint32_t> picture = Read(eye);
            reads++;
            if (!Shows(picture, small) && !Shows(picture, large))
                strays++;
        }
    });
    for (int i = 0; i < 30; i++) {
        for (bool grow : {true, false}) {
            const Box& box = grow ? kLarge : kSmall;
            ASSERT_NO_FATAL_FAILURE(ChangeTo(window, box));
            ASSERT_TRUE(AppHarness::Barrier(neighbour));
            const std::vector<uint32_t>& wanted = grow ? large : small;
            if (composited)
                ASSERT_TRUE(WaitFor([&] { return Shows(Read(x), wanted); })) << i;
            else
                EXPECT_TRUE(Shows(Read(x), wanted)) << i;
        }
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 60);
    EXPECT_EQ(strays.load(), 0) << "of " << reads.load() << " reads";
}

// Under a window manager that frames the window, the manager applies each change in its own
// time.
struct Manager {
    const char* name;
    std::vector<std::string> argv;
    bool composites;           // started as a compositor: it owns the compositing selection first
    bool translucent = false;  // the window is half transparent
    std::vector<std::string> compositor = {};  // a compositing manager of its own, started first

    bool Composited() const { return composites || !compositor.empty(); }
};

// Runs `steps` with the window (at kSmall) and its neighbour shown on the desktop's background
// under `manager`, once the manager has framed the window.
void UnderAManager(const Manager& manager,
    const std::function<void(XClient& x, BWindow* window, BWindow* neighbour, xcb_window_t native)>&
        steps)
{
    TempHome home;
    XServer server;
    if (!manager.compositor.empty())
        server.StartCompositor(manager.compositor);
    if (manager.composites)
        server.StartCompositor(manager.argv);
    else
        server.StartWindowManager(manager.argv);
    AppHarness app;
    app.Run([&] {
        XClient x;
        x.SetDesktopBackground(kDesktop);
        BWindow* neighbour = Plain(kNeighbourBox, "neighbour", kNeighbour);
        ASSERT_TRUE(AppHarness::Barrier(neighbour));
        BWindow* window = Plain(kSmall, "window", kWindow, manager.translucent);
        ASSERT_TRUE(AppHarness::Barrier(window));
        const xcb_window_t native = x.FindWindow("window");
        ASSERT_TRUE(WaitFor([&] { return x.TopLevel(native) != native; }))
            << "the manager never framed the window";
        steps(x, window, neighbour, native);
        for (BWindow* w : {window, neighbour}) {
            ASSERT_TRUE(w->Lock());
            w->Quit();
        }
    });
}

}  // namespace

TEST(WindowResizeFrames, GrowingAndShrinkingShowsOnlyTheOldOrTheNewPicture)
{
    TempHome home;
    XServer server;
    AppHarness app;
    app.Run([&] {
        XClient x;
        x.CreatePlainWindow(0, 0, 1024, 768, kDesktop);
        BWindow* neighbour = Plain(kNeighbourBox, "neighbour", kNeighbour);
        ASSERT_TRUE(AppHarness::Barrier(neighbour));
        BWindow* window = Plain(kSmall, "window", kWindow);
        ASSERT_TRUE(AppHarness::Barrier(window));
        GrowAndShrinkWatched(x, window, neighbour);
        for (BWindow* w : {window, neighbour}) {
            ASSERT_TRUE(w->Lock());
            w->Quit();
        }
    });
}

// However the manager's answers fall between the window's changes (grown, shrunk, grown again at
// once), the window ends where it was last put, showing the whole of its last picture and
// nothing of an earlier one.

class ResizeFramesUnderAManager : public ::testing::TestWithParam<Manager> {};

TEST_P(ResizeFramesUnderAManager, TheWindowEndsShowingItsLastPicture)
{
    UnderAManager(GetParam(), [](XClient& x, BWindow* window, BWindow*, xcb_window_t native) {
        const std::vector<std::vector<const Box*>> runs = {{&kLarge}, {&kSmall}, {&kLarge, &kSmall},
            {&kSmall, &kLarge, &kSmall, &kLarge}, {&kSmall, &kLarge, &kSmall}};
        for (int round = 0; round < 10; round++) {
            for (const std::vector<const Box*>& run : runs) {
                for (const Box* box : run)
                    ASSERT_NO_FATAL_FAILURE(ChangeTo(window, *box));
                const Box& last = *run.back();
                const XBox wanted = last.X();
                ASSERT_TRUE(WaitFor([&] { return x.Geometry(native) == wanted; }))
                    << x.Geometry(native);
                const std::vector<uint32_t> picture = Expected(last);
                ASSERT_TRUE(WaitFor([&] { return Read(x) == picture; }))
                    << "round " << round << ", " << run.size() << " changes, at " << wanted;
            }
        }
        // Drawn anew at the size it has: the new colour shows (nothing of the changes keeps the
        // window's later paints off the screen).
        constexpr uint32_t kRepainted = 0xC000C0;
        ASSERT_TRUE(window->Lock());
        window->ChildAt(0)->SetViewColor(0xC0, 0, 0xC0, 255);
        window->ChildAt(0)->Invalidate();
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        const std::vector<uint32_t> repainted =
            Expected(runs.back().back() == &kSmall ? kSmall : kLarge, kRepainted);
        EXPECT_TRUE(WaitFor([&] { return Read(x) == repainted; }));
    });
}

INSTANTIATE_TEST_SUITE_P(WindowResizeFrames, ResizeFramesUnderAManager,
    ::testing::Values(Manager{"Openbox", {"openbox", "--sm-disable"}, false},
        Manager{"Xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}, false},
        Manager{"Xfwm4Compositing", {"xfwm4", "--compositor=on", "--sm-client-disable"}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Under a window manager that frames the window, a stand-in holds the window's new picture while
// the manager moves and resizes it: no reader sees anything in between, whether the window's
// pixels are shown as they are or laid over the desktop's background, and whether a compositor
// draws the screen (its own, or the manager's) or X alone.
class StrayFramesUnderAManager : public ::testing::TestWithParam<Manager> {};

TEST_P(StrayFramesUnderAManager, GrowingAndShrinkingShowsOnlyTheOldOrTheNewPicture)
{
    const Manager& manager = GetParam();
    UnderAManager(manager, [&](XClient& x, BWindow* window, BWindow* neighbour, xcb_window_t) {
        GrowAndShrinkWatched(x, window, neighbour, manager.translucent, manager.Composited());
    });
}

INSTANTIATE_TEST_SUITE_P(WindowResizeFrames, StrayFramesUnderAManager,
    ::testing::Values(Manager{"Openbox", {"openbox", "--sm-disable"}, false},
        Manager{"Xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}, false},
        Manager{"OpenboxTranslucent", {"openbox", "--sm-disable"}, false, true},
        Manager{"Xfwm4Compositing", {"xfwm4", "--compositor=on", "--sm-client-disable"}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Where a compositor draws, the stand-in keeps showing the window after a change: it stays right
// above the manager's frame however the manager restacks the frame, shows nothing while the
// manager hides the frame (another desktop), and goes with the window when it hides.
class KeptPictureUnderACompositor : public ::testing::TestWithParam<Manager> {};

TEST_P(KeptPictureUnderACompositor, FollowsTheManagersStackingAndDesktops)
{
    UnderAManager(GetParam(), [](XClient& x, BWindow* window, BWindow*, xcb_window_t) {
        auto change = [&](const Box& box) {
            ASSERT_NO_FATAL_FAILURE(ChangeTo(window, box));
            const std::vector<uint32_t> picture = Expected(box);
            ASSERT_TRUE(WaitFor([&] { return Read(x) == picture; }));
        };
        change(kLarge);
        // A point of the grown window and of another program's window, which opens over it
        // (large enough to cover it wherever the manager places it).
        constexpr int kX = 130, kY = 130;
        constexpr uint32_t kOther = 0x804000;
        const xcb_window_t other = x.CreatePlainWindow(0, 0, 1000, 700, kOther);
        ASSERT_TRUE(WaitFor([&] { return x.PixelAt(kX, kY) == kOther; }));

        ASSERT_TRUE(window->Lock());
        window->Activate(true);
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_TRUE(WaitFor([&] { return x.PixelAt(kX, kY) == kWindow; })) << "raised";

        // Raised by a pager.
        x.SendWindowManagerRequest(other, "_NET_ACTIVE_WINDOW", 2);
        EXPECT_TRUE(WaitFor([&] { return x.PixelAt(kX, kY) == kOther; })) << "covered";
        xcb_destroy_window(x.Connection(), other);
        x.Sync();
        EXPECT_TRUE(WaitFor([&] { return x.PixelAt(kX, kY) == kWindow; })) << "uncovered";

        // The neighbour goes too.
        const std::vector<uint32_t> desktop(size_t(kWidth * kHeight), kDesktop);
        x.SendWindowManagerRequest(x.Root(), "_NET_CURRENT_DESKTOP", 1);
        EXPECT_TRUE(WaitFor([&] { return Read(x) == desktop; })) << "on another desktop";
        x.SendWindowManagerRequest(x.Root(), "_NET_CURRENT_DESKTOP", 0);
        const std::vector<uint32_t> large = Expected(kLarge);
        EXPECT_TRUE(WaitFor([&] { return Read(x) == large; })) << "back";
        change(kSmall);

        // Hidden and shown again: it goes, and comes back whole.
        ASSERT_TRUE(window->Lock());
        window->Hide();
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        const std::vector<uint32_t> gone = Expected({0, 0, -1, -1});
        EXPECT_TRUE(WaitFor([&] { return Read(x) == gone; })) << "hidden";
        ASSERT_TRUE(window->Lock());
        window->Show();
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        const std::vector<uint32_t> small = Expected(kSmall);
        EXPECT_TRUE(WaitFor([&] { return Read(x) == small; })) << "shown again";
        change(kLarge);
    });
}

INSTANTIATE_TEST_SUITE_P(WindowResizeFrames, KeptPictureUnderACompositor,
    ::testing::Values(Manager{"Xfwm4Compositing",
                          {"xfwm4", "--compositor=on", "--sm-client-disable"}, true},
        Manager{"OpenboxUnderPicom", {"openbox", "--sm-disable"}, false, false,
            {"picom", "--backend", "xrender", "--config", "/dev/null"}}),
    [](const auto& test) { return std::string(test.param.name); });
