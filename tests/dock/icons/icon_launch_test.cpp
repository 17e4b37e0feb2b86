// A primary click on an icon opens its target through the host's opener: a recording stand-in
// for it on PATH receives exactly the target as one argument, a launcher runs its Exec line, and
// an icon without a target opens nothing and prints nothing.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/IconsScreen.h>
#include <support/ProcChildren.h>
#include <support/StandIns.h>

#include <dock/app/VuvezApplication.h>
#include <dock/icons/VuvezWindow.h>

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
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
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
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
        ASSERT_TRUE(WaitFor([&] {
            return icons::MenuWindowAt(x, first.x + 51, first.y + 51) != 0;
        })) << "no menu";
        ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }));
        x.Key(x.KeycodeOf(XK_Escape));
        ASSERT_TRUE(dock::Locked(row[0], [] {}));  // back from the menu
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
            EXPECT_TRUE(WaitFor([&] { return Calls(record).size() >= wanted.size(); }));
            EXPECT_EQ(Calls(record), wanted);
            PointerAway(x, frames[i + 1]);
        }
    });
}

// Whether a child of this process (the dock runs here) is still there, zombies included, whose
// command is `name`: once none is, every record the stand-ins make is complete.
bool ChildRunning(const char* name)
{
    for (const ProcChild& child : ProcChildren())
        if (child.name == name)
            return true;
    return false;
}

size_t RecordCount(const std::string& record, const char* prefix)
{
    size_t count = 0;
    for (const auto& item : std::filesystem::directory_iterator(record))
        count += item.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// Quick presses on an icon open its target once per press: a double click twice, a triple click
// three times.
class MultipleClicks : public DockTest, public ::testing::WithParamInterface<int> {};

TEST_P(MultipleClicks, OpenTheTargetOncePerPress)
{
    const int presses = GetParam();
    const std::string home = dock.Home().Path();
    const std::string record = home + "/record";
    std::filesystem::create_directory(record);
    StandInsOnPath standIns(record);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{home, Image("a.png", 64, 64)}}));

    dock.Run([&](VuvezApplication* app) {
        XClient x;
        x.MovePointer(900, 100);
        const std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 1u);
        ClickIcon(x, frames[0], 1);
        for (int i = 1; i < presses; i++)
            x.Click(1);
        // A secondary click opens the menu once every earlier press has been handled.
        x.Click(3);
        x.Sync();
        const XBox box = icons::ContentBox(frames[0]);
        ASSERT_TRUE(WaitFor([&] { return icons::MenuWindowAt(x, box.x + 51, box.y + 51) != 0; }))
            << "no menu";
        ASSERT_TRUE(WaitFor([&] { return icons::PointerGrabbedElsewhere(x); }));
        x.Key(x.KeycodeOf(XK_Escape));
        ASSERT_TRUE(dock::Locked(dock::Icons(app)[0], [] {}));
        ASSERT_TRUE(WaitFor([&] { return !ChildRunning("xdg-open"); }));
        EXPECT_EQ(RecordCount(record, "call."), size_t(presses));
        EXPECT_EQ(Calls(record), (std::set<Call>{{"xdg-open", home}}));
        PointerAway(x, frames[0]);
    });
}

INSTANTIATE_TEST_SUITE_P(IconLaunch, MultipleClicks, ::testing::Values(2, 3),
    [](const auto& p) { return std::to_string(p.param) + "_presses"; });

// The opened program gets the environment the dock started with, not the one the display server
// made for Qt (no high-DPI switch, the scale factor kept, no runtime folder of the dock's own), and
// that folder is gone when the dock has ended.
TEST_F(IconLaunch, TheOpenedProgramGetsTheEnvironmentTheDockStartedWith)
{
    const std::string home = dock.Home().Path();
    const std::string record = home + "/record";
    std::filesystem::create_directory(record);
    StandInsOnPath standIns(record);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{home, Image("a.png", 64, 64)}}));
    setenv("QT_SCALE_FACTOR", "1.5", 1);
    unsetenv("QT_ENABLE_HIGHDPI_SCALING");
    unsetenv("XDG_RUNTIME_DIR");
    std::set<std::string> atStart;
    for (char** variable = environ; *variable != nullptr; variable++)
        atStart.insert(*variable);

    std::string ownRuntimeDir;
    dock.Run([&](VuvezApplication* app) {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        ASSERT_NE(runtime, nullptr) << "the display server made no runtime folder";
        ownRuntimeDir = runtime;
        EXPECT_TRUE(std::filesystem::is_directory(ownRuntimeDir));
        XClient x;
        x.MovePointer(900, 100);
        const std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 1u);
        ClickIcon(x, frames[0], 1);
        ASSERT_TRUE(WaitFor([&] { return RecordCount(record, "call.") == 1; }));
        PointerAway(x, frames[0]);
    });
    unsetenv("QT_SCALE_FACTOR");
    std::set<std::string> given;
    for (const auto& item : std::filesystem::directory_iterator(record)) {
        if (item.path().filename().string().rfind("env.", 0) != 0)
            continue;
        std::ifstream in(item.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        std::istringstream variables(text);
        for (std::string variable; std::getline(variables, variable, '\0');)
            given.insert(variable);
    }
    EXPECT_EQ(given, atStart);
    EXPECT_FALSE(ownRuntimeDir.empty() || std::filesystem::exists(ownRuntimeDir)) << ownRuntimeDir;
}

}  // namespace
