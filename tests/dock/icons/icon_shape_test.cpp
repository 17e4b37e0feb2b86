// An icon window's X shape: the image's opaque pixels stretched to the window, at rest and
// zoomed; the whole window for an image without transparent pixels; no shape for a large image.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/IconsScreen.h>

#include <dock/app/VuvezApplication.h>
#include <dock/icons/VuvezWindow.h>
#include <server/NativeGeometry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The middle icon of three, at rest and zoomed (100 and 150).
const BRect kRest(461, 632, 561, 732);
const BRect kZoomed(436, 607, 586, 757);
constexpr int kRestPixels = 101;
constexpr int kZoomedPixels = 151;
// Where the content starts inside a zoomed window: below the tab, inside the border.
constexpr int kLeft = BPrivate::kBorderWidth;
constexpr int kTop = BPrivate::kBorderWidth + BPrivate::kTabHeight;

enum class Figure {
    Lopsided,
    Disc,
    Opaque
};

struct ShapeCase {
    const char* name;
    Figure figure;
    int width, height;
    // Whether the window takes the image's shape; otherwise it covers its whole frame.
    bool shaped;
};

class IconShape : public DockTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(IconShape, FollowsTheOpaquePixelsAtRestAndZoomed)
{
    const ShapeCase c = GetParam();
    const std::string path = dock.Home().Path() + "/" + c.name + ".png";
    if (c.figure == Figure::Lopsided)
        icons::MakeFigureImage(path, c.width, c.height);
    else
        dockfiles::MakeImage(path, c.width, c.height, c.figure == Figure::Opaque);
    const icons::Opacity opacity = icons::ReadOpacity(path);
    auto expected = [&](int pixels) {
        return c.shaped ? icons::Stretched(opacity, pixels, pixels)
                        : std::vector<bool>(size_t(pixels * pixels), true);
    };
    if (c.figure == Figure::Opaque) {  // no transparent pixel: the shape is the whole window
        ASSERT_EQ(icons::Stretched(opacity, kRestPixels, kRestPixels), expected(kRestPixels));
    }

    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", Image("l.png", 64, 64)}, {"/bin", path}, {"/bin", Image("r.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        VuvezWindow* icon = dock::Icons(app).at(1);
        bool transparent = false;
        dock::Locked(icon, [&] { transparent = icon->transparent; });
        EXPECT_EQ(transparent, c.shaped);

        const XBox rest = icons::ContentBox(kRest);
        const xcb_window_t atRest = icons::WaitForWindowAt(x, rest);
        ASSERT_NE(atRest, 0u);
        ASSERT_TRUE(AppHarness::Barrier(icon));
        EXPECT_EQ(x.IsShaped(atRest), c.shaped);
        EXPECT_EQ(icons::FirstDifference(icons::ShapeCoverage(x, atRest, 0, 0, kRestPixels,
                                             kRestPixels),
                      expected(kRestPixels), kRestPixels),
            "")
            << "at rest";

        icons::Hover(x, rest.x + 50, rest.y + 50);
        const xcb_window_t zoomed = icons::WaitForWindowAt(x, icons::FloatingBox(kZoomed));
        ASSERT_NE(zoomed, 0u);
        // The shape is made again on the zoom thread and once more when the resize is reported:
        // wait for the final one.
        auto difference = [&] {
            return icons::FirstDifference(icons::ShapeCoverage(x, zoomed, kLeft, kTop,
                                              kZoomedPixels, kZoomedPixels),
                expected(kZoomedPixels), kZoomedPixels);
        };
        EXPECT_TRUE(WaitFor([&] { return difference().empty(); })) << "zoomed: " << difference();
        // And it stays so once the window has done everything the zoom asked of it.
        ASSERT_TRUE(AppHarness::Barrier(icon));
        EXPECT_EQ(difference(), "") << "zoomed, settled";
    });
}

INSTANTIATE_TEST_SUITE_P(Images, IconShape,
    ::testing::Values(ShapeCase{"Lopsided", Figure::Lopsided, 140, 90, true},
        ShapeCase{"Disc151", Figure::Disc, 151, 151, true},
        ShapeCase{"Opaque", Figure::Opaque, 120, 120, true},
        ShapeCase{"LargeDisc", Figure::Disc, 152, 151, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

}  // namespace
