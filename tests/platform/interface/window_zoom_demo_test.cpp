// Demonstration on the real X server: a shaped window grows under the pointer, shows a tab
// with its title, and shrinks back when the pointer leaves, as the dock's icons do.
#include <gtest/gtest.h>

#include <app/Application.h>
#include <interface/Bitmap.h>
#include <interface/Picture.h>
#include <interface/View.h>
#include <interface/Window.h>

#include "support/AppHarness.h"
#include "support/DisplayTest.h"
#include "support/ShapeFixtures.h"
#include "support/WindowFlags.h"
#include "support/XClient.h"

namespace {

constexpr float kRest = 99;     // 100 pixels
constexpr float kZoomed = 149;  // 150 pixels

class ZoomView : public BView {
public:
    ZoomView(BRect frame, const BBitmap* image)
        : BView(frame, "zoom", B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fImage(image)
    {
    }

    void Draw(BRect) override { DrawBitmap(fImage, Bounds()); }

    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        BWindow* window = Window();
        if (transit == B_EXITED_VIEW && Bounds().Width() == kZoomed) {
            window->SetLook(B_NO_BORDER_WINDOW_LOOK);
            window->ResizeTo(kRest, kRest);
            window->MoveBy(25, 25);
            Reshape();
        } else if (where.x > 0 && where.y > 0 && Bounds().Width() == kRest) {
            window->ResizeTo(kZoomed, kZoomed);
            window->MoveBy(-25, -25);
            Reshape();
            window->SetLook(B_FLOATING_WINDOW_LOOK);
            window->SetTitle("target");
        }
    }

    void Reshape()
    {
        BPicture* picture = ShapePicture(Window(), Window()->Bounds(), fImage);
        Window()->ClipWindowToPicture(picture, BPoint(0, 0), 0);
        delete picture;
    }

private:
    const BBitmap* fImage;
};

}  // namespace

using ZoomDemonstration = DisplayTest;

TEST_F(ZoomDemonstration, ShapedWindowGrowsUnderThePointerAndShowsATab)
{
    Run([&] {
        XClient x;
        x.MovePointer(5, 5);
        BBitmap* image = DiskImage();
        BWindow* window = new BWindow(BRect(400, 400, 400 + kRest, 400 + kRest), "icon",
            B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, kIconWindowFlags);
        ZoomView* view = new ZoomView(window->Bounds(), image);
        window->AddChild(view);
        view->Reshape();
        window->Show();
        ASSERT_TRUE(AppHarness::Barrier(window));
        xcb_window_t native = x.FindWindow("icon");
        ASSERT_NE(native, 0u);
        EXPECT_EQ(x.Geometry(native), (XBox{400, 400, 100, 100}));

        // Onto the disk's middle: the window grows around its centre and shows its tab.
        x.MovePointer(450, 450);
        x.MovePointer(451, 451);
        const XBox zoomed{374, 356, 152, 170};
        ASSERT_TRUE(WaitFor([&] { return x.Geometry(native) == zoomed; })) << x.Geometry(native);
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Frame(), BRect(375, 375, 375 + kZoomed, 375 + kZoomed));
        EXPECT_STREQ(window->Title(), "target");
        std::vector<bool> covered =
            Coverage(x.ShapeRectangles(native), zoomed.width, zoomed.height);
        EXPECT_TRUE(covered[size_t(4 * zoomed.width + 3)]);    // the tab
        EXPECT_FALSE(covered[size_t(19 * zoomed.width + 1)]);  // a cut-away corner
        EXPECT_TRUE(covered[size_t(94 * zoomed.width + 76)]);  // the disk's middle
        // Painting a grown window waits for the X server's expose.
        EXPECT_TRUE(WaitFor([&] { return x.PixelAt(377, 360) == 0xFFCB00u; }));
        EXPECT_TRUE(WaitFor([&] { return x.PixelAt(450, 450) == 0xDCA028u; }));

        // Away: back to the resting size and place, the tab gone.
        x.MovePointer(900, 100);
        ASSERT_TRUE(WaitFor([&] {
            return x.Geometry(native) == XBox{400, 400, 100, 100};
        })) << x.Geometry(native);
        ASSERT_TRUE(AppHarness::Barrier(window));
        EXPECT_EQ(window->Look(), B_NO_BORDER_WINDOW_LOOK);
        EXPECT_EQ(x.PixelAt(402, 390), 0u);
        EXPECT_EQ(x.PixelAt(401, 401), 0u);
        EXPECT_TRUE(WaitFor([&] { return x.PixelAt(450, 450) == 0xDCA028u; }));
        ASSERT_TRUE(window->Lock());
        window->Quit();
        delete image;
    });
}
