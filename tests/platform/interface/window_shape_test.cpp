// The native shape is the picture's painted area, at two sizes, and the floating look's tab
// comes and goes with the look.
#include <vector>

#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/TempHome.h"
#include "support/XClient.h"
#include "support/XServer.h"

namespace {

constexpr int kImageSize = 50;

// An image whose opaque pixels form a disk, the rest fully transparent.
bool Opaque(int x, int y)
{
    const int dx = 2 * x + 1 - kImageSize;
    const int dy = 2 * y + 1 - kImageSize;
    return dx * dx + dy * dy <= (kImageSize - 8) * (kImageSize - 8);
}

BBitmap* DiskImage()
{
    BBitmap* bitmap = new BBitmap(BRect(0, 0, kImageSize - 1, kImageSize - 1), B_RGBA32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < kImageSize; y++)
        for (int x = 0; x < kImageSize; x++) {
            uint8* p = bits + y * bitmap->BytesPerRow() + x * 4;
            p[0] = 40;   // blue
            p[1] = 160;  // green
            p[2] = 220;  // red
            p[3] = Opaque(x, y) ? 255 : 0;
        }
    return bitmap;
}

// Records the image drawn in OVER mode into `rect`, as the dock's icon shapes are made.
BPicture* ShapePicture(BWindow* window, BRect rect, const BBitmap* image)
{
    BView* view = new BView(rect, "", B_FOLLOW_NONE, 0);
    window->AddChild(view);
    BPicture* picture = new BPicture;
    view->BeginPicture(picture);
    view->SetHighColor(B_TRANSPARENT_COLOR);
    view->SetDrawingMode(B_OP_OVER);
    view->DrawBitmapAsync(image, rect);
    view->Sync();
    picture = view->EndPicture();
    window->RemoveChild(view);
    delete view;
    return picture;
}

// Draws the image stretched over the whole view, as an icon view does.
class ImageView : public BView {
public:
    explicit ImageView(BRect frame, const BBitmap* image)
        : BView(frame, "image", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fImage(image)
    {
    }
    void Draw(BRect) override { DrawBitmap(fImage, Bounds()); }

private:
    const BBitmap* fImage;
};

// Which pixels of a width x height window the X shape covers.
std::vector<bool> Coverage(const std::vector<XBox>& rects, int width, int height)
{
    std::vector<bool> covered(size_t(width * height), false);
    for (const XBox& r : rects)
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); y++)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); x++)
                covered[size_t(y * width + x)] = true;
    return covered;
}

}  // namespace

TEST(WindowShape, NativeShapeIsThePicturesPaintedAreaAtTwoSizes)
{
    TempHome home;
    XServer server;
    AppHarness app;
    app.Run([&] {
        XClient x;
        BBitmap* image = DiskImage();
        BWindow* window = new BWindow(BRect(200, 200, 299, 299), "shaped",
            B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        window->AddChild(new ImageView(window->Bounds(), image));
        window->Show();
        // Whole multiples of the image size, so nearest-neighbour scaling is exact.
        for (int scale : {2, 3}) {
            SCOPED_TRACE(scale);
            const int size = kImageSize * scale;
            ASSERT_TRUE(window->Lock());
            window->ResizeTo(size - 1, size - 1);
            BPicture* picture = ShapePicture(window, window->Bounds(), image);
            EXPECT_EQ(window->ClipWindowToPicture(picture, BPoint(0, 0), 0), B_OK);
            delete picture;
            window->Unlock();
            ASSERT_TRUE(AppHarness::Barrier(window));

            xcb_window_t native = x.FindWindow("shaped");
            ASSERT_NE(native, 0u);
            EXPECT_EQ(x.Geometry(native), (XBox{200, 200, size, size}));
            ASSERT_TRUE(x.IsShaped(native));
            std::vector<bool> covered = Coverage(x.ShapeRectangles(native), size, size);
            int wrong = 0;
            for (int y = 0; y < size; y++)
                for (int px = 0; px < size; px++)
                    wrong += covered[size_t(y * size + px)] != Opaque(px / scale, y / scale);
            EXPECT_EQ(wrong, 0);
            // The cut-away corner shows the root; the middle shows the image.
            EXPECT_EQ(x.PixelAt(200, 200), 0u);
            EXPECT_EQ(x.PixelAt(200 + size / 2, 200 + size / 2), 0xDCA028u);
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
        delete image;
    });
}

TEST(WindowShape, FloatingTabAppearsAndGoesWithTheLook)
{
    TempHome home;
    XServer server;
    AppHarness app;
    app.Run([&] {
        XClient x;
        BWindow* window = new BWindow(
            BRect(300, 300, 449, 449), "Tab", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
        window->SetWindowColor({0, 0, 255, 255});
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        xcb_window_t native = x.FindWindow("Tab");
        ASSERT_NE(native, 0u);
        EXPECT_FALSE(x.IsShaped(native));
        EXPECT_EQ(x.PixelAt(305, 290), 0u);

        ASSERT_TRUE(window->Lock());
        window->SetLook(B_FLOATING_WINDOW_LOOK);
        EXPECT_EQ(window->Frame(), BRect(300, 300, 449, 449));
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(x.Geometry(native), (XBox{299, 281, 152, 170}));
        // The tab: a yellow strip at the top-left, narrower than the window.
        std::vector<XBox> rects = x.ShapeRectangles(native);
        ASSERT_FALSE(rects.empty());
        std::vector<bool> covered = Coverage(rects, 152, 170);
        EXPECT_TRUE(covered[size_t(5 * 152 + 2)]);
        EXPECT_FALSE(covered[size_t(5 * 152 + 150)]);
        EXPECT_EQ(x.PixelAt(302, 290), 0xFFCB00u);
        EXPECT_EQ(x.PixelAt(440, 290), 0u);
        EXPECT_EQ(x.PixelAt(350, 350), 0x0000FFu);

        ASSERT_TRUE(window->Lock());
        window->SetLook(B_NO_BORDER_WINDOW_LOOK);
        window->Unlock();
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(x.Geometry(native), (XBox{300, 300, 150, 150}));
        EXPECT_FALSE(x.IsShaped(native));
        EXPECT_EQ(x.PixelAt(302, 290), 0u);
        ASSERT_TRUE(window->Lock());
        window->Quit();
    });
}
