// A row too long for the screen: 12 icons of 116 on 1280 pixels would run from -56 to 1336, off
// both edges and under the bar. The real dock rests them at the largest size that fits right of
// the bar, zooms them as usual, keeps 116 in the settings, and takes 116 back once the screen is
// wide enough.
#include <support/WaitFor.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The icons (viewable windows titled "Vuvez" other than the bar at x 0, or "bin", the title an
// icon keeps after its first zoom), left to right.
std::vector<XBox> Icons(XClient& x)
{
    std::vector<xcb_window_t> windows = x.FindWindows("Vuvez");
    for (xcb_window_t window : x.FindWindows("bin"))
        windows.push_back(window);
    std::vector<XBox> boxes;
    for (xcb_window_t window : windows)
        if (x.IsViewable(window) && x.Geometry(window).x != 0)
            boxes.push_back(x.Geometry(window));
    std::sort(boxes.begin(), boxes.end(), [](const XBox& a, const XBox& b) { return a.x < b.x; });
    return boxes;
}

// Waits until `count` icons rest side by side at `size` pixels, `step` apart, starting at `left`.
::testing::AssertionResult RowAt(XClient& x, size_t count, int left, int size, int step)
{
    std::vector<XBox> seen;
    const bool found = WaitFor(
        [&] {
            seen = Icons(x);
            if (seen.size() != count)
                return false;
            for (size_t i = 0; i < count; i++)
                if (seen[i].x != left + int(i) * step || seen[i].width != size
                    || seen[i].height != size)
                    return false;
            return true;
        },
        std::chrono::milliseconds(15000));
    if (found)
        return ::testing::AssertionSuccess();
    auto result = ::testing::AssertionFailure() << seen.size() << " icons:";
    for (const XBox& box : seen)
        result << " " << box;
    return result;
}

TEST(RowFit, TwelveIconsOf116On1280PixelsRestBesideTheBarAndTake116BackWhenTheyFit)
{
    TempHome home;
    XServer server(XServer::Kind::Xephyr, 1280, 1024);
    const std::string image = dockfiles::MakeImage(home.Path() + "/a.png", 48, 48);
    dockfiles::WriteSettings(dockfiles::Settings(116, 174, true,
        std::vector<std::pair<std::string, std::string>>(12, {"/bin", image})));
    DockProcess dock(server.Display());
    XClient x;

    // W = 1279: the largest size with the row's left end right of the bar's edge at 70 is
    // int((1279 - 142) / 12) = 94; the row starts at (1279 - 12 * 94) / 2 = 75.5.
    ASSERT_TRUE(RowAt(x, 12, 76, 95, 94));
    const std::vector<XBox> row = Icons(x);
    EXPECT_GT(row.front().x, 70);
    EXPECT_LE(row.back().x + row.back().width, 1280);

    // The smaller icons zoom to the expanded size around their centre, with the tab, and back.
    const XBox rest = row[5];
    icons::Hover(x, rest.x + 40, rest.y + 40);
    const float left = 75.5f + 5 * 94, top = 1023 - 174 + 40 - 10;
    const XBox zoomed = icons::FloatingBox(BRect(left - 40, top - 40, left + 134, top + 134));
    EXPECT_NE(icons::WaitForWindowAt(x, zoomed), 0u) << "no zoomed icon at " << zoomed;
    x.MovePointer(640, 100);
    x.Sync();
    EXPECT_NE(icons::WaitForWindowAt(x, rest), 0u) << "the icon did not shrink back";

    // 1600 pixels: 12 x 116 fits (from (1599 - 1392) / 2 = 103.5), so the row takes 116 back.
    ASSERT_EQ(server.RunTool({"xrandr", "-s", "1600x1200"}), 0);
    EXPECT_TRUE(RowAt(x, 12, 104, 117, 116));

    // The bar moves to the new bottom after laying out the row.
    ASSERT_TRUE(WaitFor([&] {
        for (xcb_window_t window : x.FindWindows("Vuvez"))
            if (x.Geometry(window) == XBox{0, 1049, 71, 151})
                return true;
        return false;
    }));
    x.MovePointer(30, 1049 + 129);
    x.Click(1);
    x.Sync();
    ASSERT_TRUE(dock.WaitForExit(15));
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 size = 0;
    EXPECT_EQ(saved.FindInt32("icon_size", &size), B_OK);
    EXPECT_EQ(size, 116);
}

}  // namespace
