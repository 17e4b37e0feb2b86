// The real dock binary on a real X server: the bar where a person sees it, "Close" clicked with
// the pointer, the exit status, and the same row at the next start; --help and --version, which
// answer without a display, and the arguments it ignores.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

// The bar's "Close" button, in screen coordinates on a 1024x768 screen.
const int kCloseX = 30, kCloseY = 746;

// The dock's mapped windows (all titled "Vuvez" at rest), as boxes, sorted.
std::vector<XBox> DockWindows(XClient& x)
{
    std::vector<XBox> boxes;
    for (xcb_window_t window : x.Stacking()) {
        if (x.IsViewable(window))
            boxes.push_back(x.Geometry(window));
    }
    std::sort(boxes.begin(), boxes.end(),
        [](const XBox& a, const XBox& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return boxes;
}

bool WaitForWindows(XClient& x, size_t count)
{
    return WaitFor([&] { return DockWindows(x).size() == count; },
        std::chrono::milliseconds(10000));
}

void CloseWithThePointer(XClient& x)
{
    x.MovePointer(kCloseX, kCloseY);
    x.Click(1);
    x.Flush();
}

class DockRun : public ::testing::Test {
protected:
    TempHome home;
    XServer server;
};

TEST_F(DockRun, FirstRunShowsTheShapedBarAndCloseSavesAndEnds)
{
    DockProcess dock(server.Display());
    XClient x;
    ASSERT_TRUE(WaitFor([&] { return x.FindWindow("Vuvez") != 0; },
        std::chrono::milliseconds(10000)));
    const xcb_window_t bar = x.FindWindow("Vuvez");
    ASSERT_TRUE(WaitFor([&] { return x.IsViewable(bar) && x.IsShaped(bar); }));
    EXPECT_EQ(x.Geometry(bar), (XBox{0, 617, 71, 151}));

    // Three rounded buttons: the rows they cover, in screen coordinates.
    std::set<int> rows;
    for (const XBox& box : x.ShapeRectangles(bar)) {
        EXPECT_GE(box.x, 5);
        EXPECT_LE(box.x + box.width, 61);
        for (int y = box.y; y < box.y + box.height; y++)
            rows.insert(617 + y);
    }
    std::set<int> expected;
    for (int top : {676, 706, 736})
        for (int y = top; y <= top + 21; y++)
            expected.insert(y);
    EXPECT_EQ(rows, expected);

    CloseWithThePointer(x);
    ASSERT_TRUE(dock.WaitForExit(10));
    EXPECT_EQ(dock.ExitStatus(), 0);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 6);
    int32 number = -1;
    EXPECT_EQ(saved.FindInt32("icon_number", &number), B_OK);
    EXPECT_EQ(number, 0);
}

TEST_F(DockRun, TheNextStartShowsTheSameRow)
{
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 48, 48);
    const std::string b = dockfiles::MakeImage(home.Path() + "/b.png", 200, 200, true);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}, {"", b}}));

    std::vector<XBox> first;
    {
        DockProcess dock(server.Display());
        XClient x;
        ASSERT_TRUE(WaitForWindows(x, 3));
        first = DockWindows(x);
        CloseWithThePointer(x);
        ASSERT_TRUE(dock.WaitForExit(10));
        EXPECT_EQ(dock.ExitStatus(), 0);
        EXPECT_NE(dock.Output().find("items in list 2 \n"), std::string::npos);
    }
    DockProcess again(server.Display());
    XClient x;
    ASSERT_TRUE(WaitForWindows(x, 3));
    EXPECT_EQ(DockWindows(x), first);
    // The second icon stands at rest at (411.5, 632), 100 square in spans.
    EXPECT_EQ(first[1], (XBox{412, 632, 101, 101}));  // 411.5 rounds up on screen
}

// Standard output is buffered; what the dock prints still reaches a reader while it runs: the
// pulses hand it on while icons pulse, the main loop while none does.
TEST_F(DockRun, WhatItPrintsReachesAReaderWhileItRuns)
{
    const std::string image = dockfiles::MakeImage(home.Path() + "/a.png", 48, 48);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> shortcuts;
        std::string line;  // printed once the dock has started
    };
    const Case cases[] = {
        {"no icon, nothing pulses", {}, "found : 0 icons\n"},
        {"an icon that pulses", {{"/bin", image}}, "pt.x = "},
    };
    for (const Case& c : cases) {
        dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, c.shortcuts));
        DockProcess dock(server.Display());
        EXPECT_TRUE(dock.WaitForOutput(c.line, 10)) << c.name << ": " << dock.Output();
        EXPECT_FALSE(dock.WaitForExit(0)) << c.name;
    }
}

TEST(DockCommandLine, HelpAndVersionPrintAndEndWithoutADisplay)
{
    TempHome home;
    struct Case {
        std::vector<std::string> arguments;
        std::string pattern;  // what the whole output must match
    };
    const Case cases[] = {
        {{"--help"}, "Usage: vovureru \\[--help \\| --version\\]\n(.*\n)*"},
        {{"--version"}, "vovureru [0-9]+\\.[0-9]+\\.[0-9]+\n"},
        // The first of the two answers, after arguments that are ignored.
        {{"-session", "x", "--version", "--help"}, "vovureru [0-9]+\\.[0-9]+\\.[0-9]+\n"},
        {{"--helpful", "--help"}, "Usage: vovureru (.*\n)*"},
    };
    for (const Case& c : cases) {
        // An empty DISPLAY: opening the display would fail, so an answer proves none was opened.
        DockProcess dock("", c.arguments);
        ASSERT_TRUE(dock.WaitForExit(10)) << c.arguments.front();
        EXPECT_EQ(dock.ExitStatus(), 0) << c.arguments.front();
        EXPECT_TRUE(std::regex_match(dock.Output(), std::regex(c.pattern)))
            << c.arguments.front() << ": " << dock.Output();
    }
}

// A session manager restarting the dock may add options of its own: the dock starts as usual.
TEST_F(DockRun, OtherArgumentsAreIgnored)
{
    DockProcess dock(server.Display(), {"-session", "restored", "--sm-client-id", "42", "--"});
    XClient x;
    ASSERT_TRUE(WaitFor([&] { return x.FindWindow("Vuvez") != 0; },
        std::chrono::milliseconds(10000)));
    const xcb_window_t bar = x.FindWindow("Vuvez");
    ASSERT_TRUE(WaitFor([&] { return x.IsViewable(bar); }));
    CloseWithThePointer(x);
    ASSERT_TRUE(dock.WaitForExit(10));
    EXPECT_EQ(dock.ExitStatus(), 0);
    BMessage saved;
    EXPECT_TRUE(dockfiles::ReadSettings(&saved));
}

}  // namespace
