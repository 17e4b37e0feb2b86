// A primary click on an icon opens its target through the host's opener: a recording stand-in
// for it on PATH receives exactly the target as one argument, a launcher runs its Exec line, and
// an icon without a target opens nothing and prints nothing.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/IconsScreen.h>
#include <support/StandIns.h>

#include <dock/app/VuvezApplication.h>
#include <dock/icons/VuvezWindow.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the dock has printed since `from` bytes into its output, less the pulse's trace lines.
std::string PrintedSince(const std::string& output, size_t from)
{
    fflush(stdout);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream lines(text.size() > from ? text.substr(from) : "");
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("pt.x = ", 0) != 0)
            kept += line + "\n";
    return kept;
}

size_t PrintedSoFar(const std::string& output)
{
    fflush(stdout);
    std::error_code error;
    const auto size = std::filesystem::file_size(output, error);
    return error ? 0 : size_t(size);
}

// Hovers the icon whose resting frame is `rest`, waits for its zoom, and clicks `button` on it.
void ClickIcon(XClient& x, BRect rest, int button)
{
    const XBox box = icons::ContentBox(rest);
    ASSERT_NE(icons::WaitForWindowAt(x, box), 0u);
    icons::Hover(x, box.x + 50, box.y + 50);
    const BRect zoomed(rest.left - 25, rest.top - 25, rest.right + 25, rest.bottom + 25);
    ASSERT_NE(icons::WaitForWindowAt(x, icons::FloatingBox(zoomed)), 0u);
    x.Click(button);
    x.Sync();
}

// Moves the pointer off the icon and waits until it is back at rest.
void PointerAway(XClient& x, BRect rest)
{
    x.MovePointer(900, 100);
    x.Sync();
    ASSERT_NE(icons::WaitForWindowAt(x, icons::ContentBox(rest)), 0u);
}

using IconLaunch = DockTest;

TEST_F(IconLaunch, TheOpenerGetsExactlyTheTargetAndAnIconWithoutOneOpensNothing)
{
    const std::string home = dock.Home().Path();
    const std::string record = home + "/record";
    std::filesystem::create_directory(record);
    StandInsOnPath standIns(record);

    const std::string folder = home + "/My Folder";
    std::filesystem::create_directory(folder);
    const std::string file = home + "/it's a \"quoted\" file; $HOME.txt";
    std::ofstream(file) << "text";
    const std::string launcher = home + "/recorder.desktop";
    std::ofstream(launcher) << "[Desktop Entry]\nType=Application\nName=Recorder\n"
                               "Exec=record-call \"first argument\" second\n";
    dockfiles::WriteSettings(dockfiles::Settings(
        100, 150, true,
        {{"", Image("none.png", 64, 64)}, {folder, Image("folder.png", 64, 64)},
         {file, Image("file.png", 64, 64)}, {launcher, Image("launcher.png", 64, 64)}}));

    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        const std::string output = home + "/stdout.txt";
        const std::vector<VuvezWindow*> row = dock::Icons(app);
        ASSERT_EQ(row.size(), 4u);

        // The icon without a target: its click is handled once the menu of a later secondary
        // click is up (both go through the icon's own thread, in order).
        const std::vector<BRect> frames = dock::IconFrames(app);
        const XBox first = icons::ContentBox(frames[0]);
        const size_t before = PrintedSoFar(output);
        ClickIcon(x, frames[0], 1);
        x.Click(3);
        x.Sync();
        ASSERT_TRUE(AppHarness::WaitFor(
            [&] { return icons::MenuWindowAt(x, first.x + 51, first.y + 51) != 0; }))
            << "no menu";
        ASSERT_TRUE(AppHarness::WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }));
        x.Key(x.KeycodeOf(XK_Escape));
        ASSERT_TRUE(dock::Locked(row[0], [] {})); // back from the menu
        EXPECT_EQ(PrintedSince(output, before), "");
        PointerAway(x, frames[0]);

        const std::vector<Call> expected = {
            {"xdg-open", folder},
            {"xdg-open", file},
            {"record-call", "first argument", "second"},
        };
        std::set<Call> wanted;
        for (size_t i = 0; i < expected.size(); i++) {
            SCOPED_TRACE(expected[i].back());
            ClickIcon(x, frames[i + 1], 1);
            wanted.insert(expected[i]);
            EXPECT_TRUE(AppHarness::WaitFor([&] { return Calls(record).size() >= wanted.size(); }));
            EXPECT_EQ(Calls(record), wanted);
            PointerAway(x, frames[i + 1]);
        }
    });
}

} // namespace
