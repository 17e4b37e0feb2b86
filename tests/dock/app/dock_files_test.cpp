// The real dock binary and what it keeps: a settings file that does not load is set aside and
// reported, a file the user may not write is left alone, an entry whose image is missing survives
// until the image is back, and a second dock on the display ends at once.
#include <support/AppHarness.h>
#include <support/BarCmdsDock.h>
#include <support/BarCmdsScreen.h>
#include <support/ChildProcess.h>
#include <support/DockFiles.h>
#include <support/DockProcess.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool WaitForIcons(XClient& x, size_t count)
{
    return WaitFor([&] { return barcmds::NativeIcons(x).size() == count; },
        std::chrono::milliseconds(10000));
}

// The bar and `icons` icons on screen (the icons show before the bar does).
bool WaitForDock(XClient& x, size_t icons)
{
    return WaitFor([&] { return barcmds::NativeTitled(x, "Vuvez").size() == icons + 1; },
        std::chrono::milliseconds(10000));
}

bool WaitForBar(XClient& x)
{
    return WaitFor([&] { return !barcmds::NativeTitled(x, "Vuvez").empty(); },
        std::chrono::milliseconds(10000));
}

// Presses "Close" and waits for the dock to end with status 0.
void CloseDock(XClient& x, DockProcess& dock)
{
    ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kClose));
    ASSERT_TRUE(dock.WaitForExit(10));
    EXPECT_EQ(dock.ExitStatus(), 0) << dock.Errors();
}

int32 SavedCount()
{
    BMessage saved;
    int32 count = -1;
    if (dockfiles::ReadSettings(&saved))
        saved.FindInt32("icon_number", &count);
    return count;
}

class DockFiles : public ::testing::Test {
protected:
    TempHome home;
    XServer server;
};

struct DamagedCase {
    const char* name;
    // The bytes of a good file with one icon, damaged.
    std::vector<char> (*damage)(std::vector<char> bytes);
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
    *os << c.name;
}

const DamagedCase kDamaged[] = {
    {"lastByteMissing",
        [](std::vector<char> bytes) {
            bytes.pop_back();
            return bytes;
        }},
    {"garbage",
        [](std::vector<char>) {
            return std::vector<char>{'n', 'o', 't', ' ', 'i', 't'};
        }},
};

class DockDamagedFile : public ::testing::TestWithParam<DamagedCase> {
protected:
    TempHome home;
    XServer server;
};

TEST_P(DockDamagedFile, IsSetAsideOnceReportedAndNeverOverwritten)
{
    const std::string image = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    const std::string file = dockfiles::SettingsPath();
    std::vector<std::vector<char>> damaged;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", image}}));
        damaged.push_back(GetParam().damage(dockfiles::ReadBytes(file)));
        dockfiles::WriteSettingsBytes(damaged.back());

        DockProcess dock(server.Display());
        XClient x;
        ASSERT_TRUE(WaitForBar(x));
        ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
        const std::string aside = file + ".damaged" + (round == 0 ? "" : ".1");
        const std::string errors = dock.Errors();
        EXPECT_NE(errors.find("the settings file " + file + " did not load"), std::string::npos)
            << errors;
        EXPECT_NE(errors.find("kept as " + aside + "\n"), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // The first-run state was saved whole over nothing.
        EXPECT_EQ(SavedCount(), 0);
    }
    EXPECT_EQ(dockfiles::ReadBytes(file + ".damaged"), damaged[0]);
    EXPECT_EQ(dockfiles::ReadBytes(file + ".damaged.1"), damaged[1]);
}

INSTANTIATE_TEST_SUITE_P(Dock, DockDamagedFile, ::testing::ValuesIn(kDamaged),
    [](const auto& test) { return std::string(test.param.name); });

// After one run under sudo: the file is root's. Readable, it loads and is left alone at the save;
// unreadable, it is set aside and the user's dock starts afresh.
TEST_F(DockFiles, ARootOwnedFileIsLeftAloneOrSetAsideAndReported)
{
    const std::string image = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    const std::string file = dockfiles::SettingsPath();
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", image}}));
    const std::vector<char> root = dockfiles::ReadBytes(file);
    child::GiveToNobody(home.Path());
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    {
        DockProcess dock(server.Display(), {}, child::kNobody);
        XClient x;
        ASSERT_TRUE(WaitForIcons(x, 1));
        ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
        EXPECT_EQ(dock.Errors(),
            "vovureru: cannot save the settings to " + file + ": Permission denied\n");
        EXPECT_EQ(dockfiles::ReadBytes(file), root);
    }
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    DockProcess dock(server.Display(), {}, child::kNobody);
    XClient x;
    ASSERT_TRUE(WaitForBar(x));
    EXPECT_TRUE(barcmds::NativeIcons(x).empty());
    ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
    EXPECT_EQ(dock.Errors(),
        "vovureru: the settings file " + file + " did not load (Permission denied); kept as " + file
            + ".damaged\n");
    struct stat info;
    ASSERT_EQ(stat((file + ".damaged").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(dockfiles::ReadBytes(file + ".damaged"), root);
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, child::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(SavedCount(), 0);
}

TEST_F(DockFiles, AnEntryWhoseImageIsMissingSurvivesUntilTheImageIsBack)
{
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    const std::string c = dockfiles::MakeImage(home.Path() + "/c.png", 64, 64);
    const std::string later = home.Path() + "/drive/b.png";
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", a}, {"/usr", later}, {"/etc", c}}));
    const std::vector<char> stored = dockfiles::ReadBytes(dockfiles::SettingsPath());
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        DockProcess dock(server.Display());
        XClient x;
        ASSERT_TRUE(WaitForIcons(x, 2));
        ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
        EXPECT_EQ(dock.Errors(),
            "vovureru: the image '" + later
                + "' of shortcut 1 cannot be read; the shortcut is kept "
                  "for a later start\n");
        EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), stored);
    }
    fs::create_directory(home.Path() + "/drive");
    dockfiles::MakeImage(later, 64, 64);
    DockProcess dock(server.Display());
    XClient x;
    // Back, and in its place: the file is written again as it was.
    ASSERT_TRUE(WaitForIcons(x, 3));
    ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
    EXPECT_EQ(dock.Errors(), "");
    EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), stored);
}

TEST_F(DockFiles, OfTwoDocksStartedAtOnceOneRunsAndTheOtherEndsAtOnce)
{
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}}));
    DockProcess first(server.Display());
    DockProcess second(server.Display());
    // One of them ends by itself: that one was second at the lock.
    DockProcess* ended = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (first.WaitForExit(0))
                ended = &first;
            else if (second.WaitForExit(0))
                ended = &second;
            return ended != nullptr;
        },
        std::chrono::milliseconds(10000)));
    DockProcess& running = ended == &first ? second : first;
    EXPECT_EQ(ended->ExitStatus(), 0);
    EXPECT_EQ(ended->Errors(),
        "vovureru: a dock is running on display " + server.Display() + " already; this one ends\n");
    EXPECT_EQ(ended->Output(), "");
    XClient x;
    ASSERT_TRUE(WaitForDock(x, 1)) << "one bar and one icon";
    kill(running.Pid(), SIGTERM);
    ASSERT_TRUE(running.WaitForExit(10));
    EXPECT_EQ(running.ExitStatus(), 0);
    EXPECT_EQ(running.Errors(), "");
}

TEST_F(DockFiles, ADockStartedWhileOneRunsEndsAndTheFirstStaysAsItWas)
{
    const std::string a = dockfiles::MakeImage(home.Path() + "/a.png", 64, 64);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/bin", a}}));
    DockProcess first(server.Display());
    XClient x;
    ASSERT_TRUE(WaitForDock(x, 1));
    {
        DockProcess second(server.Display());
        ASSERT_TRUE(second.WaitForExit(10));
        EXPECT_EQ(second.ExitStatus(), 0);
        EXPECT_EQ(second.Errors(),
            "vovureru: a dock is running on display " + server.Display()
                + " already; this one ends\n");
    }
    EXPECT_EQ(barcmds::NativeTitled(x, "Vuvez").size(), 2u);
    ASSERT_NO_FATAL_FAILURE(CloseDock(x, first));
    // In turn: the next one runs.
    DockProcess third(server.Display());
    ASSERT_TRUE(WaitForIcons(x, 1));
    ASSERT_NO_FATAL_FAILURE(CloseDock(x, third));
    EXPECT_EQ(third.Errors(), "");
}

TEST_F(DockFiles, DocksOnTwoDisplaysRunSideBySide)
{
    XServer other;
    DockProcess here(server.Display());
    DockProcess there(other.Display());
    setenv("DISPLAY", server.Display().c_str(), 1);
    XClient x;
    ASSERT_TRUE(WaitForBar(x));
    setenv("DISPLAY", other.Display().c_str(), 1);
    XClient y;
    ASSERT_TRUE(WaitForBar(y));
    ASSERT_NO_FATAL_FAILURE(CloseDock(y, there));
    ASSERT_NO_FATAL_FAILURE(CloseDock(x, here));
}

TEST_F(DockFiles, KillsDuringTheSaveLeaveTheFileWholeAndTheNextSaveCleansUp)
{
    // One icon shown and a thousand entries kept for images on a drive not mounted: a save of
    // a megabyte, so that a kill can land in the middle of its writing.
    std::vector<std::pair<std::string, std::string>> row = {
        {"/bin", dockfiles::MakeImage(home.Path() + "/a.png", 64, 64)}};
    for (int i = 0; i < 1000; i++)
        row.emplace_back("/media/drive/" + std::string(900, 'x'),
            "/media/drive/" + std::to_string(i) + ".png");
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, row));
    // The dock saves what it loaded: every file seen is that one, whole.
    std::vector<char> whole;
    {
        DockProcess dock(server.Display());
        XClient x;
        ASSERT_TRUE(WaitForIcons(x, 1));
        ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
        whole = dockfiles::ReadBytes(dockfiles::SettingsPath());
    }
    const std::string folder = fs::path(dockfiles::SettingsPath()).parent_path().string();
    std::mt19937 random(15);
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
        DockProcess dock(server.Display());
        XClient x;
        ASSERT_TRUE(WaitForIcons(x, 1));
        ASSERT_TRUE(barcmds::PressBarButton(x, barcmds::kClose));
        // The save has begun once its temporary file is there; the kill lands a random moment
        // later: before, during or after the writing and the rename.
        ASSERT_TRUE(WaitFor(
            [&] {
                alignas(inotify_event) char events[4096];
                const ssize_t length = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 && strstr(event->name, ".saving-") != nullptr)
                        return true;
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
                return false;
            },
            std::chrono::milliseconds(10000)))
            << "no save began";
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 3000)(random)));
        kill(dock.Pid(), SIGKILL);
        close(watch);
        ASSERT_TRUE(dock.WaitForExit(10));
        ASSERT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), whole);
    }
    DockProcess dock(server.Display());
    XClient x;
    ASSERT_TRUE(WaitForIcons(x, 1));
    ASSERT_NO_FATAL_FAILURE(CloseDock(x, dock));
    EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), whole);
    for (const auto& entry :
        fs::directory_iterator(fs::path(dockfiles::SettingsPath()).parent_path()))
        EXPECT_EQ(entry.path().filename(), "sysinit");
}

}  // namespace
