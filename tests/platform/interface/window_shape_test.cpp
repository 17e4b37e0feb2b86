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
#include "support/DisplayTest.h"
#include "support/ShapeFixtures.h"
#include "support/XClient.h"

namespace {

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

}  // namespace

using WindowShape = DisplayTest;

TEST_F(WindowShape, NativeShapeIsThePicturesPaintedAreaAtTwoSizes)
{
    Run([&] {
        XClient x;
        BBitmap* image = DiskImage();
        BWindow* window = new BWindow(BRect(200, 200, 299, 299), "shaped", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        window->AddChild(new ImageView(window->Bounds(), image));
        window->Show();
        // Whole multiples of the image size, so nearest-neighbour scaling is exact.
        for (int scale : {2, 3}) {
            SCOPED_TRACE(scale);
            const int size = kDiskImageSize * scale;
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
                    wrong += covered[size_t(y * size + px)] != DiskOpaque(px / scale, y / scale);
            EXPECT_EQ(wrong, 0);
            // The cut-away corner shows the root; the middle shows the image.
            // The frame drawn after the resize may still be on its way to the X server.
            EXPECT_TRUE(WaitFor([&] {
                return x.PixelAt(200, 200) == 0u
                    && x.PixelAt(200 + size / 2, 200 + size / 2) == 0xDCA028u;
            }));
        }
        ASSERT_TRUE(window->Lock());
        window->Quit();
        delete image;
    });
}

TEST_F(WindowShape, FloatingTabAppearsAndGoesWithTheLook)
{
    Run([&] {
        XClient x;
        BWindow* window = new BWindow(BRect(300, 300, 449, 449), "Tab", B_NO_BORDER_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, 0);
        window->SetWindowColor({0, 0, 255, 255});
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        xcb_window_t native = x.FindWindow("Tab");
        ASSERT_NE(native, 0u);
        EXPECT_FALSE(x.IsShaped(native));
        EXPECT_EQ(x.PixelAt(305, 290), 0u);
        // The window paints only once Qt has handled X's first Expose, which may come after the
        // barrier; from then on a change of look is painted in the step that makes it.
        ASSERT_TRUE(WaitFor([&] { return x.PixelAt(350, 350) == 0x0000FFu; }));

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
