// The preferences window through its controls, with the real pointer and keys: the float mode and
// icon size it opens with, the icon-size slider (committed on release and per arrow key, resizing
// the row) and "Change", which opens the desktop's background settings where there are any.
#include <support/AppHarness.h>
#include <support/BarCmdsDock.h>
#include <support/DockFiles.h>
#include <support/DockHarness.h>
#include <support/ProcChildren.h>
#include <support/XClient.h>

#include <dock/app/DockCodes.h>
#include <app/Messenger.h>
#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/settings/DockPreferencesWindow.h>
#include <dock/settings/DockSlider.h>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using barcmds::Opened;
using barcmds::ScreenPoint;
using barcmds::IsOn;
using barcmds::SliderValue;

// The values of the "icon size = %f" lines, in the order printed.
std::vector<std::string> IconSizeTraces(const std::string& output)
{
    std::vector<std::string> values;
    std::istringstream lines(output);
    const std::string prefix = "icon size = ";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            values.push_back(line.substr(prefix.size()));
    return values;
}

struct OpenCase {
    bool front;
    int32 storedSize;
    int32 sliderStart;
};

class PreferencesOpen : public DockTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(PreferencesOpen, ShowsTheFloatModeAndTheIconSizeAndChangesNothing)
{
    const OpenCase c = GetParam();
    dockfiles::WriteSettings(dockfiles::Settings(c.storedSize, 0, c.front,
        {{"/bin", Image("a.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        const std::vector<BRect> before = dock::IconFrames(app);
        const Opened opened = barcmds::OpenPreferences(x, app);
        ASSERT_NE(opened.window, nullptr);
        EXPECT_EQ(IsOn(opened.window, "always_front_radiobutton"), c.front);
        EXPECT_EQ(IsOn(opened.window, "not_always_front_radiobutton"), !c.front);
        EXPECT_EQ(SliderValue(opened.window), c.sliderStart);

        // Opening sent nothing: the mode, the size and the row are as they were.
        ASSERT_TRUE(dock::Barrier(app->backWindow));
        EXPECT_EQ(barcmds::AlwaysFront(app->backWindow), c.front);
        EXPECT_EQ(app->iconSize, c.storedSize);
        const std::vector<BRect> after = dock::IconFrames(app);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_TRUE(dock::SameFrame(after[0], before[0]));
    });
    EXPECT_TRUE(IconSizeTraces(dock.Output()).empty());
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 size = 0;
    bool front = !c.front;
    EXPECT_EQ(saved.FindInt32("icon_size", &size), B_OK);
    EXPECT_EQ(size, c.storedSize);
    EXPECT_EQ(saved.FindBool("front_window", &front), B_OK);
    EXPECT_EQ(front, c.front);
}

INSTANTIATE_TEST_SUITE_P(StoredState, PreferencesOpen,
    ::testing::Values(OpenCase{true, 100, 100}, OpenCase{false, 40, 72}, OpenCase{true, 200, 128}),
    [](const ::testing::TestParamInfo<OpenCase>& param) {
        return std::string(param.param.front ? "Front" : "Background")
            + std::to_string(param.param.storedSize);
    });

TEST_F(DockTest, TheSliderCommitsOnReleaseAndPerArrowKeyAndResizesTheRow)
{
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"", Image("a.png", 64, 64)}, {"", Image("b.png", 64, 64)},
            {"", Image("c.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        BackWindow* bar = app->backWindow;
        const Opened opened = barcmds::OpenPreferences(x, app);
        ASSERT_NE(opened.window, nullptr);
        ASSERT_EQ(SliderValue(opened.window), 100);
        // The round blue thumb over the bar, which is filled red up to it.
        ScreenPoint thumb, fill;
        dock::Locked(opened.window, [&] {
            DockSlider* slider = opened.window->iconSizeSlider;
            const BRect frame = slider->ThumbFrame();
            const BRect client = opened.window->Frame();
            const BPoint centre = slider->ConvertToScreen(BPoint((frame.left + frame.right) / 2,
                (frame.top + frame.bottom) / 2));
            const BPoint filled = slider->ConvertToScreen(BPoint(slider->BarFrame().left + 3,
                (frame.top + frame.bottom) / 2));
            thumb = barcmds::OnScreen(x, opened.native, centre - client.LeftTop());
            fill = barcmds::OnScreen(x, opened.native, filled - client.LeftTop());
        });
        EXPECT_TRUE(WaitFor([&] {
            return x.PixelAt(thumb.x, thumb.y) == 0x509DCD && x.PixelAt(fill.x, fill.y) == 0xFF0000;
        })) << std::hex
            << x.PixelAt(thumb.x, thumb.y) << " " << x.PixelAt(fill.x, fill.y);
        const ScreenPoint points[] = {
            barcmds::SliderPoint(x, opened, 73), barcmds::SliderPoint(x, opened, 120)};
        ASSERT_GE(points[0].x, 0);
        ASSERT_GE(points[1].x, 0);

        // Pressed beside the thumb and dragged there and back: the slider follows, the bar hears
        // nothing until the button is released.
        x.MovePointer(points[0].x, points[0].y);
        x.Press(1);
        x.Sync();
        ASSERT_TRUE(WaitFor([&] { return SliderValue(opened.window) == 73; }));
        x.MovePointer(points[1].x, points[1].y);
        x.Sync();
        ASSERT_TRUE(WaitFor([&] { return SliderValue(opened.window) == 120; }));
        x.MovePointer(points[0].x, points[0].y);
        x.Sync();
        ASSERT_TRUE(WaitFor([&] { return SliderValue(opened.window) == 73; }));
        ASSERT_TRUE(dock::Barrier(opened.window));
        ASSERT_TRUE(dock::Barrier(bar));
        EXPECT_EQ(app->iconSize, 100);
        x.Release(1);
        x.Sync();

        ASSERT_TRUE(WaitFor([&] { return app->iconSize == 73; }));
        EXPECT_EQ(app->expandedIconSize, 109);
        ASSERT_TRUE(dock::Barrier(bar));
        // The full layout at 73/109: top 666, lefts 402, 475, 548; on the X server as well.
        std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 3u);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(dock::SameFrame(frames[i], BRect(402 + 73 * i, 666, 475 + 73 * i, 739)));
        const std::vector<XBox> expected = {
            {402, 666, 74, 74}, {475, 666, 74, 74}, {548, 666, 74, 74}};
        EXPECT_TRUE(WaitFor([&] { return barcmds::NativeIconBoxes(x) == expected; }))
            << barcmds::NativeIconBoxes(x).size() << " icon windows";

        // The slider has the focus now; each arrow key moves it by 4 and commits.
        ASSERT_TRUE(WaitFor([&] { return barcmds::HasKeyboard(x, opened.native); }));
        const struct {
            uint32_t key;
            int32 size;
        } steps[] = {{XK_Right, 77}, {XK_Right, 81}, {XK_Left, 77}};
        for (const auto& step : steps) {
            x.Key(x.KeycodeOf(step.key));
            x.Sync();
            ASSERT_TRUE(WaitFor([&] { return app->iconSize == step.size; })) << step.size;
            EXPECT_EQ(SliderValue(opened.window), step.size);
        }
        ASSERT_TRUE(dock::Barrier(bar));
        EXPECT_EQ(app->expandedIconSize, 115);
        // 77/115: top 661, lefts 396, 473, 550.
        frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 3u);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(dock::SameFrame(frames[i], BRect(396 + 77 * i, 661, 473 + 77 * i, 738)));
    });
    EXPECT_EQ(IconSizeTraces(dock.Output()),
        (std::vector<std::string>{"73.000000", "77.000000", "81.000000", "77.000000"}));
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 size = 0, expanded = 0;
    EXPECT_EQ(saved.FindInt32("icon_size", &size), B_OK);
    EXPECT_EQ(saved.FindInt32("exp_icon_size", &expanded), B_OK);
    EXPECT_EQ(size, 77);
    EXPECT_EQ(expanded, 115);
}

TEST_F(DockTest, AnIconSizeMessageWithoutAValueTakesTheSlidersUntilTheWindowCloses)
{
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"", Image("a.png", 64, 64)}}));
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        BackWindow* bar = app->backWindow;
        const Opened opened = barcmds::OpenPreferences(x, app);
        ASSERT_NE(opened.window, nullptr);
        dock::Locked(opened.window, [&] { opened.window->iconSizeSlider->SetValue(90); });
        BMessenger(bar).SendMessage(kMsgIconSize);
        ASSERT_TRUE(dock::Barrier(bar));
        EXPECT_EQ(app->iconSize, 90);
        EXPECT_EQ(app->expandedIconSize, 135);

        BMessenger(opened.window).SendMessage(B_QUIT_REQUESTED);
        ASSERT_TRUE(WaitFor([&] { return !bar->preferencesOpen; }));
        BMessenger(bar).SendMessage(kMsgIconSize);
        ASSERT_TRUE(dock::Barrier(bar));
        EXPECT_EQ(app->iconSize, 90);
    });
    EXPECT_EQ(IconSizeTraces(dock.Output()), std::vector<std::string>{"90.000000"});
}

// Our children other than the X server: the programs the dock started and has not yet reaped.
int StartedChildren()
{
    int count = 0;
    for (const ProcChild& child : ProcChildren())
        count += child.name != "Xvfb" ? 1 : 0;
    return count;
}

// The recorded calls of the stand-ins, each as its name and arguments.
std::vector<std::vector<std::string>> RecordedCalls(const std::string& folder)
{
    std::vector<std::vector<std::string>> calls;
    DIR* dir = opendir(folder.c_str());
    while (struct dirent* item = dir != nullptr ? readdir(dir) : nullptr) {
        if (std::string(item->d_name).rfind("call.", 0) != 0)
            continue;
        std::ifstream file(folder + "/" + item->d_name);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> call;
        size_t start = 0;
        for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            call.push_back(text.substr(start, end - start));
        calls.push_back(call);
    }
    if (dir != nullptr)
        closedir(dir);
    return calls;
}

// Points PATH at the recording stand-ins (so anything the dock opens is recorded) and the
// freedesktop data folders into the test's home, and puts them back afterwards.
class Environment {
public:
    explicit Environment(const std::string& home)
        : fPath(getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin")
    {
        const std::string standIns = std::string(VOVURERU_SOURCE_DIR) + "/tests/support/stand-ins";
        record = home + "/record";
        applications = home + "/.local/share/applications";
        mkdir(record.c_str(), 0700);
        mkdir((home + "/.local").c_str(), 0700);
        mkdir((home + "/.local/share").c_str(), 0700);
        mkdir(applications.c_str(), 0700);
        mkdir((home + "/no-data").c_str(), 0700);
        setenv("PATH", (standIns + ":/usr/bin:/bin").c_str(), 1);
        setenv("STAND_IN_RECORD", record.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home + "/no-data").c_str(), 1);
        recorder = standIns + "/record-call";
    }
    ~Environment()
    {
        setenv("PATH", fPath.c_str(), 1);
        unsetenv("STAND_IN_RECORD");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DATA_DIRS");
    }

    std::string record;
    std::string applications;
    std::string recorder;

private:
    std::string fPath;
};

TEST_F(DockTest, ChangeOpensTheBackgroundSettingsOnlyWhereTheDesktopHasThem)
{
    Environment environment(dock.Home().Path());
    dock.Run([&](VuvezApplication* app) {
        XClient x;
        const Opened opened = barcmds::OpenPreferences(x, app);
        ASSERT_NE(opened.window, nullptr);
        const ScreenPoint change =
            barcmds::ViewCentre(x, opened.native, opened.window, "change_background");
        ASSERT_GE(change.x, 0);
        const int32 windows = app->CountWindows();

        // No background settings program: the press starts nothing and shows nothing. The press
        // on "Send to Background" after it marks when the window has handled it; the barrier,
        // when the application has handled what it sent.
        barcmds::ClickAt(x, change);
        barcmds::ClickAt(x,
            barcmds::ViewCentre(x, opened.native, opened.window, "not_always_front_radiobutton"));
        ASSERT_TRUE(WaitFor([&] { return !barcmds::AlwaysFront(app->backWindow); }));
        ASSERT_TRUE(dock::Barrier(app));
        EXPECT_TRUE(RecordedCalls(environment.record).empty());
        EXPECT_EQ(StartedChildren(), 0);
        EXPECT_EQ(app->CountWindows(), windows);

        // One installed now (it is looked up at each press): the next press starts its Exec line.
        std::ofstream(environment.applications + "/backgrounds.desktop")
            << "[Desktop Entry]\nType=Application\nName=Backgrounds\n"
            << "Categories=Settings;DesktopSettings;\nKeywords=wallpaper;\n"
            << "Exec=" << environment.recorder << " --backgrounds\n";
        barcmds::ClickAt(x, change);
        EXPECT_TRUE(WaitFor(
            [&] { return !RecordedCalls(environment.record).empty() && StartedChildren() == 0; },
            std::chrono::milliseconds(10000)));
        EXPECT_EQ(RecordedCalls(environment.record),
            (std::vector<std::vector<std::string>>{{"record-call", "--backgrounds"}}));
        EXPECT_EQ(app->CountWindows(), windows);
    });
}

}  // namespace
