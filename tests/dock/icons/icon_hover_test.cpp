// The hover zoom on the real X server: an icon grows around its centre under the pointer, shows
// its target's name in a tab, and shrinks back to its exact place when the pointer leaves.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/IconsScreen.h>

#include <dock/app/DockCodes.h>
#include <app/Message.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezView.h>
#include <dock/icons/VuvezWindow.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

using IconHover = DockTest;

// The window's frame, look and title, read under its lock.
struct WindowState {
    BRect frame;
    window_look look = B_NO_BORDER_WINDOW_LOOK;
    std::string title;
    thread_id zoomThread = -1;
};

WindowState StateOf(VuvezWindow* window)
{
    WindowState state;
    dock::Locked(window, [&] {
        state.frame = window->Frame();
        state.look = window->Look();
        state.title = window->Title();
        state.zoomThread = window->iconView->zoomThread;
    });
    return state;
}

// A place far from every icon.
void PointerAway(XClient& x)
{
    x.MovePointer(900, 100);
    x.Sync();
}

struct ZoomCase {
    int32 size, expanded, count, index;
    BRect rest, zoomed;
};

class IconZoom : public IconHover, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(IconZoom, GrowsAroundItsCentreAndShrinksBackToItsExactPlace)
{
    const ZoomCase c = GetParam();
    std::vector<std::pair<std::string, std::string>> shortcuts;
    for (int i = 0; i < c.count; i++)
        shortcuts.emplace_back("/bin", Image(("i" + std::to_string(i) + ".png").c_str(), 64, 64));
    dockfiles::WriteSettings(dockfiles::Settings(c.size, c.expanded, true, shortcuts));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        PointerAway(x);
        VuvezWindow* icon = dock::Icons(app).at(size_t(c.index));
        ASSERT_TRUE(dock::SameFrame(StateOf(icon).frame, c.rest));
        ASSERT_NE(icons::WaitForWindowAt(x, icons::ContentBox(c.rest)), 0u);

        const XBox rest = icons::ContentBox(c.rest);
        icons::Hover(x, rest.x + rest.width / 2, rest.y + rest.height / 2);
        ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(c.zoomed)), 0u)
            << "no zoomed window at " << icons::FloatingBox(c.zoomed);
        WindowState zoomed = StateOf(icon);
        EXPECT_TRUE(dock::SameFrame(zoomed.frame, c.zoomed));
        EXPECT_EQ(zoomed.look, B_FLOATING_WINDOW_LOOK);

        PointerAway(x);
        ASSERT_NE(icons::WaitForWindowAt(x, rest), 0u) << "not back at " << rest;
        EXPECT_EQ(icons::WindowAt(x, icons::FloatingBox(c.zoomed)), 0u);
        WindowState back = StateOf(icon);
        EXPECT_TRUE(dock::SameFrame(back.frame, c.rest));
        EXPECT_EQ(back.look, B_NO_BORDER_WINDOW_LOOK);
    });
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconZoom,
    ::testing::Values(
        // The middle of three 100-pixel icons moves by 25 each way.
        ZoomCase{100, 150, 3, 1, BRect(461, 632, 561, 732), BRect(436, 607, 586, 757)},
        // An odd difference: half of -17 is -8, and +8 brings it back.
        ZoomCase{35, 52, 2, 1, BRect(511, 713, 546, 748), BRect(503, 705, 555, 757)}));

// An image that became a FIFO or a device while the dock runs: the zoom, which reads the image
// again for the shape, neither waits on it nor grows without end while it holds the window's
// lock, so the icon zooms and the dock still ends.
class ImageReplaced : public IconHover, public ::testing::WithParamInterface<const char*> {};

TEST_P(ImageReplaced, NeitherBlocksTheZoomNorTheQuit)
{
    const std::string kind = GetParam();
    const std::string image = Image("small.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", image}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        PointerAway(x);
        VuvezWindow* icon = dock::Icons(app).at(0);
        const BRect rest = StateOf(icon).frame;
        const XBox box = icons::ContentBox(rest);
        ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
        std::filesystem::remove(image);
        if (kind == "fifo")
            ASSERT_EQ(mkfifo(image.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/" + kind, image);
        icons::Hover(x, box.x + 50, box.y + 50);
        const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
        ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u);
        // The zoom reads the image after it resized the window, holding the window's lock
        // throughout: once the lock is free again, the read is over.
        ASSERT_EQ(icon->LockWithTimeout(20000000), B_OK) << "the zoom still holds the lock";
        icon->Unlock();
        PointerAway(x);
    });
    // And the dock has ended (Run returns once every window has quit).
}

INSTANTIATE_TEST_SUITE_P(IconHover, ImageReplaced, ::testing::Values("fifo", "zero", "urandom"),
    [](const auto& p) { return std::string(p.param); });

// Enter, rest, leave: an icon shown under a resting pointer gets no motion from X, only the
// window's own move when it appears and when it has grown, and that move is what activates it;
// so its deactivation, when the pointer leaves, shrinks it. The pulse is stopped, so it cannot be
// what shrinks the icon.
TEST_F(IconHover, AnIconShownUnderARestingPointerShrinksWhenThePointerLeaves)
{
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", Image("a.png", 64, 64, true)}, {"/bin", Image("b.png", 64, 64, true)},
            {"/bin", Image("c.png", 64, 64, true)}}));
    // The last icon is made in its place; the others pass through places of their own as the
    // row is built, so the pointer rests where only the last one ever is.
    const BRect rest(561, 632, 661, 732), zoomed(536, 607, 686, 757);
    XClient pointer;
    pointer.MovePointer(620, 682);
    pointer.Sync();
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        VuvezWindow* icon = dock::Icons(app).at(2);
        ASSERT_TRUE(dock::Locked(icon, [icon] { icon->SetPulseRate(0); }));
        ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u)
            << "the icon under the pointer did not grow";
        EXPECT_TRUE(icons::WaitUntilActive(icon)) << "the grown icon never learnt of the pointer";

        PointerAway(x);
        EXPECT_NE(icons::WaitForWindowAt(x, icons::ContentBox(rest)), 0u)
            << "still grown after the pointer left";
        EXPECT_TRUE(dock::SameFrame(StateOf(icon).frame, rest));
    });
}

TEST_F(IconHover, TheTabShowsTheTargetsOwnName)
{
    const std::string home = dock.Home().Path();
    std::ofstream(home + "/read me.txt") << "text";
    std::filesystem::create_directory(home + "/Projects");
    std::filesystem::create_symlink(home + "/Projects", home + "/link to projects");
    struct Case {
        std::string target, title;
    } cases[] = {
        {home + "/read me.txt", "read me.txt"},
        {home + "/link to projects", "link to projects"},  // the link, not what it points to
        {"", ""},                                          // an icon without a target
    };
    std::vector<std::pair<std::string, std::string>> shortcuts;
    for (const Case& c : cases)
        shortcuts.emplace_back(c.target, Image(("t" + c.title + ".png").c_str(), 64, 64));
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, shortcuts));

    dock.Run([&](VuvezApplication* app) {
        XClient x;
        PointerAway(x);
        const std::vector<VuvezWindow*> row = dock::Icons(app);
        ASSERT_EQ(row.size(), 3u);
        for (size_t i = 0; i < row.size(); i++) {
            SCOPED_TRACE(cases[i].target);
            const BRect rest = StateOf(row[i]).frame;
            EXPECT_EQ(StateOf(row[i]).title, "Vuvez");
            const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
            const XBox box = icons::ContentBox(rest);
            ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
            icons::Hover(x, box.x + 50, box.y + 50);
            const xcb_window_t native = icons::WaitForWindowAt(x, icons::FloatingBox(zoomed));
            ASSERT_NE(native, 0u);
            EXPECT_EQ(StateOf(row[i]).title, cases[i].title);
            if (!cases[i].title.empty()) {
                EXPECT_EQ(x.FindWindow(cases[i].title), native);
            }
            // The tab stands above the left end of the frame, narrower than the window.
            const XBox zoomedBox = icons::FloatingBox(zoomed);
            const std::vector<bool> top = icons::ShapeCoverage(x, native, 0, 2, zoomedBox.width, 1);
            EXPECT_TRUE(top[2]);
            EXPECT_FALSE(top[size_t(zoomedBox.width - 3)]);

            PointerAway(x);
            ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
        }
    });
}

TEST_F(IconHover, ThePointerOnTheTopRowOrLeftColumnStartsNoZoom)
{
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        // Opaque images: the edge rows and columns belong to the windows' shapes.
        {{"/bin", Image("a.png", 64, 64, true)}, {"/bin", Image("b.png", 64, 64, true)},
            {"/bin", Image("c.png", 64, 64, true)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        PointerAway(x);
        const std::vector<VuvezWindow*> row = dock::Icons(app);
        ASSERT_EQ(row.size(), 3u);
        struct Case {
            size_t icon;
            int dx, dy;  // from the icon's top-left pixel; the second move adds one to both
            const char* what;
        } cases[] = {
            {1, 0, 40, "left column"},  // moved along x = 0
            {2, 40, 0, "top row"},      // moved along y = 0
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const BRect rest = StateOf(row[c.icon]).frame;
            const XBox box = icons::ContentBox(rest);
            ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
            x.MovePointer(box.x + c.dx, box.y + c.dy);
            x.MovePointer(box.x + c.dx + (c.dx == 0 ? 0 : 1), box.y + c.dy + (c.dy == 0 ? 0 : 1));
            x.Sync();
            // Active: the move inside the view has been handled.
            ASSERT_TRUE(icons::WaitUntilActive(row[c.icon]));
            const WindowState state = StateOf(row[c.icon]);
            EXPECT_LT(state.zoomThread, 0) << "a zoom was started";
            EXPECT_TRUE(dock::SameFrame(state.frame, rest));

            // One pixel further in, the same icon zooms.
            x.MovePointer(box.x + c.dx + 1, box.y + c.dy + 1);
            x.Sync();
            const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
            ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u);
            PointerAway(x);
            ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
        }
    });
}

TEST_F(IconHover, AnIconThatIsNotSquareZoomsOnlyAfterTheNextFullLayout)
{
    // With the odd size 101 the first icon is one unit narrower than tall.
    dockfiles::WriteSettings(dockfiles::Settings(101, 0, true,
        {{"/bin", Image("a.png", 64, 64)}, {"/bin", Image("b.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        PointerAway(x);
        VuvezWindow* first = dock::Icons(app).at(0);
        const BRect narrow(411.5, 631, 511.5, 732);
        ASSERT_TRUE(dock::SameFrame(StateOf(first).frame, narrow));
        const XBox box = icons::ContentBox(narrow);
        ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
        icons::Hover(x, box.x + 50, box.y + 50);
        ASSERT_TRUE(icons::WaitUntilActive(first));
        WindowState state = StateOf(first);
        EXPECT_LT(state.zoomThread, 0) << "a zoom was started";
        EXPECT_TRUE(dock::SameFrame(state.frame, narrow));
        EXPECT_EQ(state.look, B_NO_BORDER_WINDOW_LOOK);

        // A committed icon size lays the row out again: now the icon is square and zooms. The
        // pointer leaves first: a window resized under it would learn of it and zoom at once. And
        // the leave is handled first: a move of the hover above still on its way would reach the
        // square icon and zoom it, and the leave after it shrink it again.
        PointerAway(x);
        ASSERT_TRUE(icons::WaitUntilActive(first, false));
        BMessage size(kMsgIconSize);
        size.AddInt32("be:value", 101);
        const BMessenger bar(app->backWindow);
        ASSERT_EQ(bar.SendMessage(&size), B_OK);
        const BRect square(410.5, 631, 511.5, 732);
        ASSERT_TRUE(WaitFor([&] { return StateOf(first).frame == square; }))
            << "not laid out again";
        icons::Hover(x, box.x + 52, box.y + 52);
        const BRect zoomed(385.5, 606, 536.5, 757);
        // The zoom starts at the first move and the icon is active from the second: a pulse
        // between them shrinks it once, and the move it gets at rest grows it again.
        ASSERT_TRUE(icons::WaitUntilActive(first));
        EXPECT_TRUE(WaitFor([&] {
            return dock::SameFrame(StateOf(first).frame, zoomed)
                && icons::WindowAt(x, icons::FloatingBox(zoomed)) != 0;
        }));
    });
}

}  // namespace
