// Icons built from images of different sizes: the transparency rule and an odd icon size.
#include <support/DockFiles.h>
#include <support/DockHarness.h>

#include <dock/app/VuvezApplication.h>
#include <dock/icons/VuvezWindow.h>

#include <gtest/gtest.h>

namespace {

TEST_F(DockTest, ImagesUpTo151SquareAreShaped)
{
    // The sizes lie around the limit. The last image is 152 wide but still 151 high, so one side
    // over the limit is enough to turn the shape off.
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"", Image("150.png", 150, 150)}, {"", Image("151.png", 151, 151)},
            {"", Image("152.png", 152, 151)}}));
    dock.Run([](VuvezApplication* app) {
        const std::vector<VuvezWindow*> icons = dock::Icons(app);
        ASSERT_EQ(icons.size(), 3u);
        const bool expected[] = {true, true, false};
        for (int i = 0; i < 3; i++)
            dock::Locked(icons[i], [&] { EXPECT_EQ(icons[i]->transparent, expected[i]) << i; });
    });
}

TEST_F(DockTest, AnOddIconSizeMakesTheFirstIconOneUnitNarrower)
{
    dockfiles::WriteSettings(dockfiles::Settings(101, 0, true, {{"", Image("a.png", 40, 40)}}));
    dock.Run([](VuvezApplication* app) {
        // The file stores 0 as the expanded size, yet the dock uses 151, which is 101 * 1.5
        // without its fraction.
        EXPECT_EQ(app->expandedIconSize, 151);
        const std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 1u);
        // The width is 561.5 - 461.5 = 100, while the height is 732 - 631 = 101.
        EXPECT_TRUE(dock::SameFrame(frames[0], BRect(461.5, 631, 561.5, 732)));
    });
}

}  // namespace
