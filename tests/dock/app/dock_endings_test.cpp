// The real dock binary ended every way a session ends it (signals, the X server killed, the
// window manager's close request to one icon or to every window, the bar's "Close"), each after
// a change to the row: the file holds the changed row and the next start shows it. A desktop
// session's save request saves while the dock runs on, and its "die" quits in order.
#include <support/AppHarness.h>
#include <support/BarCmdsDock.h>
#include <support/BarCmdsScreen.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/IconsScreen.h>
#include <support/SessionManager.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

using Row = std::vector<std::pair<std::string, std::string>>;

enum class Change {
    Added,
    Removed,
    Moved
};
enum class Ending {
    Term,
    Interrupt,
    HangUp,
    XServerKilled,
    CloseOneIcon,
    CloseEveryWindow,
    Close
};

const char* Name(Change change)
{
    switch (change) {
        case Change::Added:
            return "added";
        case Change::Removed:
            return "removed";
        case Change::Moved:
            return "moved";
    }
    return "";
}

const char* Name(Ending ending)
{
    switch (ending) {
        case Ending::Term:
            return "SIGTERM";
        case Ending::Interrupt:
            return "SIGINT";
        case Ending::HangUp:
            return "SIGHUP";
        case Ending::XServerKilled:
            return "XServerKilled";
        case Ending::CloseOneIcon:
            return "CloseOneIcon";
        case Ending::CloseEveryWindow:
            return "CloseEveryWindow";
        case Ending::Close:
            return "Close";
    }
    return "";
}

Row SavedRow()
{
    BMessage saved;
    Row row;
    if (!dockfiles::ReadSettings(&saved))
        return row;
    int32 count = 0;
    saved.FindInt32("icon_number", &count);
    for (int32 i = 0; i < count; i++) {
        const char *shortcut = "", *icon = "";
        saved.FindString(("shortcut_" + std::to_string(i)).c_str(), &shortcut);
        saved.FindString(("icon_" + std::to_string(i)).c_str(), &icon);
        row.emplace_back(shortcut, icon);
    }
    return row;
}

bool WaitForIcons(XClient& x, size_t count)
{
    return WaitFor([&] { return barcmds::NativeIcons(x).size() == count; },
        std::chrono::milliseconds(10000));
}

// Opens the first icon's menu (of a row of two at rest) and picks the item `downs` rows down.
void ChooseOnFirstIcon(XClient& x, int downs)
{
    const BRect rest(411.5, 632, 511.5, 732);
    const XBox box = icons::ContentBox(rest);
    ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
    icons::Hover(x, box.x + 50, box.y + 50);
    const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
    ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u) << "no zoom";
    x.Click(3);
    x.Sync();
    // Keys count once the menu holds the pointer (and the keyboard).
    ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); })) << "no menu";
    for (int i = 0; i < downs; i++)
        x.Key(x.KeycodeOf(XK_Down));
    x.Key(x.KeycodeOf(XK_Return));
    // Away from the row once the menu has gone: a zoomed icon carries its target's name as its
    // title, not the row's.
    ASSERT_TRUE(WaitFor([&] { return !icons::PointerGrabbedElsewhere(x); }))
        << "the menu stayed open";
    x.MovePointer(900, 100);
    x.Flush();
}

class DockEndings : public ::testing::TestWithParam<std::tuple<Ending, Change>> {
protected:
    TempHome home;
    std::unique_ptr<XServer> server = std::make_unique<XServer>();
};

TEST_P(DockEndings, SaveTheChangedRowForTheNextStart)
{
    const auto [ending, change] = GetParam();
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    const std::string b = dockfiles::MakeImage(home.Path() + "/b.png", 64, 64);
    const std::string c = dockfiles::MakeImage(home.Path() + "/c.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}, {"/usr", b}}));

    Row expected;
    {
        DockProcess dock(server->Display());
        XClient x;
        x.MovePointer(900, 100);
        ASSERT_TRUE(WaitForIcons(x, 2));
        const std::vector<xcb_window_t> before = barcmds::NativeIcons(x);
        switch (change) {
            case Change::Added:
                ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kAdd));
                ASSERT_NE(barcmds::WaitForNewDialog(x, {}, false), 0u);
                barcmds::TypeLine(x, c);
                ASSERT_TRUE(WaitForIcons(x, 3));
                expected = {{"/bin", a}, {"/usr", b}, {"", c}};
                break;
            case Change::Removed:
                // Modify Shortcut, Modify Icon, Move to Left, Move to Right, Remove.
                ASSERT_NO_FATAL_FAILURE(ChooseOnFirstIcon(x, 5));
                // The icon leaves the row before its window goes.
                ASSERT_TRUE(WaitFor([&] { return !x.IsViewable(before[0]); },
                    std::chrono::milliseconds(10000)))
                    << "not removed";
                expected = {{"/usr", b}};
                break;
            case Change::Moved:
                ASSERT_NO_FATAL_FAILURE(ChooseOnFirstIcon(x, 4));
                // By window, not by title: an icon once zoomed keeps its target's name as title.
                ASSERT_TRUE(WaitFor(
                    [&] {
                        const XBox first = x.Geometry(before[0]), second = x.Geometry(before[1]);
                        return first.x > second.x && first.width == 101 && second.width == 101;
                    },
                    std::chrono::milliseconds(10000)))
                    << "not moved";
                expected = {{"/usr", b}, {"/bin", a}};
                break;
        }

        switch (ending) {
            case Ending::Term:
                kill(dock.Pid(), SIGTERM);
                break;
            case Ending::Interrupt:
                kill(dock.Pid(), SIGINT);
                break;
            case Ending::HangUp:
                kill(dock.Pid(), SIGHUP);
                break;
            case Ending::XServerKilled:
                server->Kill();
                break;
            case Ending::CloseOneIcon: {
                // By window, not by title: the icon that came under the resting pointer as the row
                // changed may have zoomed, and keeps its target's name as title.
                auto icon = std::find_if(before.begin(), before.end(),
                    [&](xcb_window_t window) { return x.IsViewable(window); });
                ASSERT_NE(icon, before.end());
                x.SendDeleteWindow(*icon);
                break;
            }
            case Ending::CloseEveryWindow:
                for (xcb_window_t window : x.Stacking())
                    if (x.IsViewable(window))
                        x.SendDeleteWindow(window);
                break;
            case Ending::Close:
                ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kClose));
                break;
        }
        ASSERT_TRUE(dock.WaitForExit(10)) << "still running";
        // Without its display the toolkit ends the process with status 1, after the save.
        EXPECT_EQ(dock.ExitStatus(), ending == Ending::XServerKilled ? 1 : 0) << dock.Errors();
        const std::string output = dock.Output();
        const std::string line = "number of iconview saved : '" + std::to_string(expected.size());
        EXPECT_NE(output.find(line), std::string::npos);
        EXPECT_EQ(output.find("number of iconview saved", output.find(line) + 1), std::string::npos)
            << "saved more than once";
    }
    EXPECT_EQ(SavedRow(), expected);

    if (ending == Ending::XServerKilled)
        server = std::make_unique<XServer>();
    DockProcess again(server->Display());
    XClient x;
    EXPECT_TRUE(WaitForIcons(x, expected.size()));
    ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kClose));
    ASSERT_TRUE(again.WaitForExit(10));
    EXPECT_EQ(again.ExitStatus(), 0) << again.Errors();
    EXPECT_EQ(SavedRow(), expected);
}

INSTANTIATE_TEST_SUITE_P(Dock, DockEndings,
    ::testing::Combine(::testing::Values(Ending::Term, Ending::Interrupt, Ending::HangUp,
                           Ending::XServerKilled, Ending::CloseOneIcon, Ending::CloseEveryWindow,
                           Ending::Close),
        ::testing::Values(Change::Added, Change::Removed, Change::Moved)),
    [](const auto& test) {
        return std::string(Name(std::get<0>(test.param))) + "_" + Name(std::get<1>(test.param));
    });

TEST(DockSession, SaveRequestSavesTheRowAndDieQuitsInOrder)
{
    TempHome home;
    XServer server;
    SessionManager session;
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    const std::string b = dockfiles::MakeImage(home.Path() + "/b.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}, {"/usr", b}}));
    DockProcess dock(server.Display());
    ASSERT_TRUE(session.WaitForClient(10)) << "the dock did not join the session";
    XClient x;
    x.MovePointer(900, 100);
    ASSERT_TRUE(WaitForIcons(x, 2));
    const std::vector<xcb_window_t> before = barcmds::NativeIcons(x);
    ASSERT_NO_FATAL_FAILURE(ChooseOnFirstIcon(x, 4));
    ASSERT_TRUE(WaitFor([&] { return x.Geometry(before[0]).x > x.Geometry(before[1]).x; },
        std::chrono::milliseconds(10000)))
        << "not moved";
    const Row moved = {{"/usr", b}, {"/bin", a}};

    ASSERT_TRUE(session.SaveYourself(true, 10)) << "no answer to the save request";
    // The bar saves on its own thread once the request has reached it.
    EXPECT_TRUE(WaitFor([&] { return SavedRow() == moved; }, std::chrono::milliseconds(10000)));
    EXPECT_FALSE(dock.WaitForExit(0)) << "a save request is not a quit";

    session.Die();
    ASSERT_TRUE(dock.WaitForExit(10));
    EXPECT_EQ(dock.ExitStatus(), 0) << dock.Errors();
    EXPECT_EQ(SavedRow(), moved);
    // Once for the session's request, once for the quit.
    const std::string output = dock.Output();
    const std::string line = "number of iconview saved : '2'";
    const size_t first = output.find(line);
    ASSERT_NE(first, std::string::npos);
    const size_t second = output.find(line, first + 1);
    EXPECT_NE(second, std::string::npos);
    EXPECT_EQ(output.find(line, second + 1), std::string::npos);
}

TEST(DockSignal, EndsTheDockInOrderWhileAnIconMenuIsOpen)
{
    TempHome home;
    XServer server;
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    const std::string b = dockfiles::MakeImage(home.Path() + "/b.png", 64, 64);
    const Row row = {{"/bin", a}, {"/usr", b}};
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, row));
    DockProcess dock(server.Display());
    XClient x;
    x.MovePointer(900, 100);
    ASSERT_TRUE(WaitForIcons(x, 2));
    const BRect rest(411.5, 632, 511.5, 732);
    const XBox box = icons::ContentBox(rest);
    icons::Hover(x, box.x + 50, box.y + 50);
    const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
    ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u) << "no zoom";
    x.Click(3);
    x.Sync();
    ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); })) << "no menu";

    // The icon's thread waits in its menu; the menu goes, choosing nothing, and the quit ends.
    kill(dock.Pid(), SIGTERM);
    ASSERT_TRUE(dock.WaitForExit(10)) << "still running";
    EXPECT_EQ(dock.ExitStatus(), 0) << dock.Errors();
    EXPECT_EQ(SavedRow(), row);
}

}  // namespace
