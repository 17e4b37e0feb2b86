// Views drawing on screen, on their windows' threads: a picture played back shows exactly what
// drawing directly shows, and a child view paints only inside its parent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/XClient.h"

namespace {

// Root pixels 0x00RRGGBB of a box, row by row.
std::vector<uint32_t> Grab(XClient& x, int left, int top, int width, int height)
{
    xcb_get_image_cookie_t cookie = xcb_get_image(x.Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP,
        x.Root(), int16_t(left), int16_t(top), uint16_t(width), uint16_t(height), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(
        xcb_get_image_reply(x.Connection(), cookie, nullptr), &free);
    std::vector<uint32_t> pixels;
    if (reply == nullptr || xcb_get_image_data_length(reply.get()) != width * height * 4)
        return pixels;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply.get()));
    for (int i = 0; i < width * height; i++)
        pixels.push_back(data[i] & 0xFFFFFF);
    return pixels;
}

// A 4 x 4 bitmap: opaque colours with a transparent pixel and a half-transparent one.
std::unique_ptr<BBitmap> SmallBitmap()
{
    auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 3, 3), B_RGBA32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int32 y = 0; y < 4; y++)
        for (int32 x = 0; x < 4; x++) {
            uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
            p[0] = uint8(60 * x);  // blue
            p[1] = uint8(60 * y);  // green
            p[2] = 200;            // red
            p[3] = (x == 1 && y == 2) ? 0 : (x == 3 && y == 0) ? 128 : 255;
        }
    return bitmap;
}

// The same scene, drawn directly or recorded into a picture that is then played back.
class SceneView : public BView {
public:
    SceneView(BRect frame, bool throughPicture)
        : BView(frame, "scene", B_FOLLOW_NONE, B_WILL_DRAW),
          fThroughPicture(throughPicture),
          fBitmap(SmallBitmap())
    {
    }

    void Draw(BRect) override
    {
        if (!fThroughPicture) {
            Scene();
            return;
        }
        BPicture picture;
        BeginPicture(&picture);
        Scene();
        EndPicture();
        // Restore what the scene changed, so that only the picture's own state applies.
        SetHighColor(0, 0, 0);
        SetDrawingMode(B_OP_COPY);
        SetPenSize(1);
        DrawPicture(&picture, B_ORIGIN);
    }

private:
    void Scene()
    {
        SetHighColor(30, 60, 90);
        FillRect(BRect(0, 0, 99, 19));
        SetHighColor(250, 200, 0);
        FillRoundRect(BRect(5, 25, 60, 46), 6, 6);
        SetHighColor(0, 120, 0);
        SetPenSize(2);
        StrokeEllipse(BRect(65, 25, 95, 55));
        StrokeLine(BPoint(0, 99), BPoint(99, 60));
        SetDrawingMode(B_OP_OVER);
        DrawBitmap(fBitmap.get(), BRect(5, 50, 44, 89));
        SetDrawingMode(B_OP_INVERT);
        FillRect(BRect(50, 0, 59, 99));
        SetDrawingMode(B_OP_COPY);
        SetHighColor(0, 0, 0);
        DrawString("Add", BPoint(8, 15));
    }

    bool fThroughPicture;
    std::unique_ptr<BBitmap> fBitmap;
};

BWindow* SceneWindow(BRect frame, const char* title, bool throughPicture)
{
    BWindow* window = new BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->AddChild(new SceneView(window->Bounds(), throughPicture));
    window->Show();
    return window;
}

}  // namespace

using PicturePlayback = DisplayTest;

TEST_F(PicturePlayback, PlaybackShowsWhatDirectDrawingShows)
{
    Run([&] {
        XClient x;
        BWindow* direct = SceneWindow(BRect(10, 10, 109, 109), "direct", false);
        BWindow* played = SceneWindow(BRect(200, 10, 299, 109), "played", true);
        ASSERT_TRUE(AppHarness::Barrier(direct));
        ASSERT_TRUE(AppHarness::Barrier(played));
        std::vector<uint32_t> a, b;
        // Wait until both frames are on screen: the filled band at the top shows.
        ASSERT_TRUE(WaitFor([&] {
            a = Grab(x, 10, 10, 100, 100);
            b = Grab(x, 200, 10, 100, 100);
            return a.size() == 10000 && b.size() == 10000 && a[5 * 100 + 90] == 0x1E3C5A
                && b[5 * 100 + 90] == 0x1E3C5A;
        }));
        EXPECT_EQ(a, b);
        // Spot checks that the scene is what was asked for.
        EXPECT_EQ(a[35 * 100 + 30], 0xFAC800u);            // the round rectangle
        EXPECT_EQ(a[5 * 100 + 55], 0xFFFFFF - 0x1E3C5Au);  // inverted band
        EXPECT_EQ(a[52 * 100 + 7], 0xC80000u);             // bitmap pixel (0, 0)
        // Near the middle of its transparent pixel the filtered bitmap lets white through
        // (the bitmap is scaled ten times, so the opaque neighbours tint it a little).
        for (int shift : {16, 8, 0})
            EXPECT_GE((a[74 * 100 + 19] >> shift) & 0xFF, 0xD0u) << shift;
        int dark = 0;
        for (int y = 5; y <= 16; y++)
            for (int xx = 8; xx <= 30; xx++)
                dark += (a[y * 100 + xx] & 0xFF) < 0x20;
        EXPECT_GT(dark, 10);  // the text
        direct->Lock();
        direct->Quit();
        played->Lock();
        played->Quit();
    });
}

TEST_F(PicturePlayback, ChildViewsPaintOnlyInsideTheirParent)
{
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(50, 50, 149, 149), "clip", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        BView* parent = new BView(BRect(10, 10, 59, 59), "parent", B_FOLLOW_NONE, B_WILL_DRAW);
        BView* child = new BView(BRect(20, 20, 99, 99), "child", B_FOLLOW_NONE, B_WILL_DRAW);
        window->AddChild(parent);
        parent->AddChild(child);
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        ASSERT_TRUE(window->Lock());
        child->SetHighColor(255, 0, 0);
        child->FillRect(child->Bounds());
        child->FillEllipse(BRect(-500, -500, 500, 500));
        window->Unlock();
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(WaitFor([&] {
            pixels = Grab(x, 50, 50, 100, 100);
            return pixels.size() == 10000 && pixels[40 * 100 + 40] == 0xFF0000;
        }));
        for (int y = 0; y < 100; y++)
            for (int xx = 0; xx < 100; xx++) {
                bool inside = xx >= 30 && xx <= 59 && y >= 30 && y <= 59;
                ASSERT_EQ(pixels[y * 100 + xx] == 0xFF0000, inside) << xx << "," << y;
            }
        window->Lock();
        window->Quit();
    });
}
