// Frameless windows show their pixels by their alpha where a compositing manager runs (and
// follow one that comes or goes); where none runs they are laid over the desktop's background
// when it is known, and show their colours as they are when it is not.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/Blend.h"
#include "support/DisplayTest.h"
#include "support/XClient.h"

namespace {

constexpr uint32_t kDesktop = 0x206040;  // the desktop's background, or a plain window
constexpr uint32_t kOtherDesktop = 0xC0C0C0;

// Three bands of 10 columns, drawn unscaled with COPY: opaque red, half transparent blue and
// fully transparent green.
std::unique_ptr<BBitmap> Bands()
{
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 29, 9), B_RGBA32);
    for (int32 y = 0; y < 10; y++)
        for (int32 x = 0; x < 30; x++) {
            auto* p = static_cast<uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow() + x * 4;
            const uint32 words[] = {0xFFFF0000, 0x800000FF, 0x0000FF00};
            const uint32 word = words[x / 10];
            p[0] = uint8(word);
            p[1] = uint8(word >> 8);
            p[2] = uint8(word >> 16);
            p[3] = uint8(word >> 24);
        }
    return bitmap;
}

class BandsView : public BView {
public:
    explicit BandsView(BRect frame)
        : BView(frame, "bands", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fBands(Bands())
    {
        SetViewColor(B_TRANSPARENT_COLOR);
    }
    void Draw(BRect) override { DrawBitmap(fBands.get(), BPoint(0, 0)); }

private:
    std::unique_ptr<BBitmap> fBands;
};

BWindow* BandsWindow(BRect frame, const char* title, window_look look)
{
    BWindow* window = new BWindow(frame, title, look, B_NORMAL_WINDOW_FEEL, 0);
    window->SetWindowColor(B_TRANSPARENT_32_BIT);
    window->AddChild(new BandsView(window->Bounds()));
    return window;
}

bool Near(uint32_t pixel, uint32_t expected)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

struct Band {
    int column;
    uint32_t pixel;
};

const Band kBands[] = {{5, 0xFFFF0000}, {15, 0x800000FF}, {25, 0x0000FF00}};

// Whether every band of the window at (left, top) shows its colour as it is, or laid over
// `desktop` when `blended`.
bool ShowsBands(XClient& x, int left, int top, bool blended, uint32_t desktop = kDesktop)
{
    for (const Band& band : kBands)
        if (!Near(x.PixelAt(left + band.column, top + 5),
                blended ? Over(band.pixel, desktop) : band.pixel & 0xFFFFFF))
            return false;
    return true;
}

}  // namespace

using WindowAlpha = DisplayTest;

TEST_F(WindowAlpha, FramelessWindowsFollowACompositorThatComesAndGoes)
{
    Run([&] {
        XClient x;
        x.SetDesktopBackground(kDesktop);
        BWindow* window = BandsWindow(BRect(100, 100, 129, 109), "bands", B_NO_BORDER_WINDOW_LOOK);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(x.Depth(x.FindWindow("bands")), 24);
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 100, 100, true); }));

        // A compositor comes: the window gets an alpha visual and its pixels blend.
        server.StartCompositor();
        EXPECT_TRUE(WaitFor([&] { return x.Depth(x.FindWindow("bands")) == 32; }));
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 100, 100, true); }));
        // A window shown while it runs has the alpha visual from the start.
        BWindow* later = BandsWindow(BRect(200, 100, 229, 109), "later", B_NO_BORDER_WINDOW_LOOK);
        later->Show();
        ASSERT_TRUE(AppHarness::Barrier(later));
        EXPECT_EQ(x.Depth(x.FindWindow("later")), 32);
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 200, 100, true); }));

        // It goes: back to the opaque visual, laid over the desktop's background.
        server.StopCompositor();
        EXPECT_TRUE(WaitFor([&] { return x.Depth(x.FindWindow("bands")) == 24; }));
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 100, 100, true); }));
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 200, 100, true); }));

        for (BWindow* w : {window, later}) {
            ASSERT_TRUE(w->Lock());
            w->Quit();
        }
    });
}

// Without a compositor, over each way a desktop's background is set, with and without a window
// manager that puts the window in a frame of its own.
struct Background {
    const char* name;
    bool published;  // a root pixmap named in _XROOTPMAP_ID, or the root's colour alone
    bool framed;     // openbox reparents the window into its frame
    bool blended;    // whether what lies behind is known
};

const Background kBackgrounds[] = {
    {"PublishedPixmap", true, false, true},
    {"RootColour", false, false, true},
    {"PublishedPixmapInAFrame", true, true, true},
    // The frame's background is not the desktop's, and X gives no other way to the root's.
    {"RootColourInAFrame", false, true, false},
};

class WindowBackdrop : public DisplayTest, public ::testing::WithParamInterface<Background> {};

TEST_P(WindowBackdrop, FramelessWindowsAreLaidOverTheDesktopsBackgroundWithoutACompositor)
{
    const Background& background = GetParam();
    if (background.framed)
        server.StartWindowManager();
    Run([&] {
        XClient x;
        x.SetDesktopBackground(kDesktop, background.published);
        BWindow* window = BandsWindow(BRect(100, 100, 129, 109), "bands", B_NO_BORDER_WINDOW_LOOK);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 100, 100, background.blended); }));
        // A desktop publishes a new background: the window is laid over that one.
        if (background.published) {
            x.SetDesktopBackground(kOtherDesktop, true);
            EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 100, 100, true, kOtherDesktop); }));
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}

INSTANTIATE_TEST_SUITE_P(WindowAlpha, WindowBackdrop, ::testing::ValuesIn(kBackgrounds),
    [](const ::testing::TestParamInfo<Background>& param) { return param.param.name; });

TEST_F(WindowAlpha, ShapesStillCutAndFramedWindowsStayOpaqueUnderACompositor)
{
    server.StartCompositor();
    Run([&] {
        XClient x;
        x.CreatePlainWindow(0, 0, 1024, 768, kDesktop);
        // Shaped to its left 10 columns: the opaque red band shows, the rest is cut away
        // whatever its alpha.
        BWindow* shaped = BandsWindow(BRect(100, 100, 129, 109), "shaped", B_NO_BORDER_WINDOW_LOOK);
        ASSERT_TRUE(shaped->Lock());
        BView* recorder = new BView(shaped->Bounds(), "", B_FOLLOW_NONE, 0);
        shaped->AddChild(recorder);
        BPicture picture;
        recorder->BeginPicture(&picture);
        recorder->FillRect(BRect(0, 0, 9, 9));
        recorder->EndPicture();
        shaped->RemoveChild(recorder);
        delete recorder;
        shaped->ClipWindowToPicture(&picture, B_ORIGIN, 0);
        shaped->Unlock();
        shaped->Show();
        ASSERT_TRUE(AppHarness::Barrier(shaped));
        EXPECT_EQ(x.Depth(x.FindWindow("shaped")), 32);
        EXPECT_TRUE(WaitFor([&] {
            return Near(x.PixelAt(105, 105), 0xFF0000) && x.PixelAt(115, 105) == kDesktop
                && x.PixelAt(125, 105) == kDesktop;
        }));

        // A border the server draws keeps the frameless window's alpha visual.
        ASSERT_TRUE(shaped->Lock());
        shaped->SetLook(B_BORDERED_WINDOW_LOOK);
        shaped->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(shaped));
        EXPECT_EQ(x.Depth(x.FindWindow("shaped")), 32);

        // A window the window manager would frame keeps the screen's opaque visual.
        BWindow* titled = BandsWindow(BRect(300, 100, 329, 109), "titled", B_TITLED_WINDOW_LOOK);
        titled->Show();
        ASSERT_TRUE(AppHarness::Barrier(titled));
        EXPECT_EQ(x.Depth(x.FindWindow("titled")), 24);
        EXPECT_TRUE(WaitFor([&] { return ShowsBands(x, 300, 100, false); }));

        for (BWindow* w : {shaped, titled}) {
            ASSERT_TRUE(w->Lock());
            w->Quit();
        }
    });
}
