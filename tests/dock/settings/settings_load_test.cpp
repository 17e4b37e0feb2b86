// Loading the settings file: the fall-backs, damaged files, missing images, and that a save
// writes back what was loaded.
#include <support/DockFiles.h>
#include <support/DockHarness.h>

#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezWindow.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the size test: what the file holds and what the dock must make of it. With hasSize or
// hasExpanded false the field is left out of the file and the number beside it is ignored. The
// trace ends in a newline so that a longer number cannot match it.
struct SizeCase {
    const char* name;
    bool hasSize;
    int32 size;
    bool hasExpanded;
    int32 expanded;
    int32 wantSize, wantExpanded;
    const char* trace;
};

class SizeFallbacks : public DockTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeFallbacks, GiveTheStoredOrDefaultSizes)
{
    const SizeCase c = GetParam();
    BMessage settings;
    if (c.hasSize)
        settings.AddInt32("icon_size", c.size);
    if (c.hasExpanded)
        settings.AddInt32("exp_icon_size", c.expanded);
    dockfiles::WriteSettings(settings);
    dock.Run([&](VuvezApplication* app) {
        EXPECT_EQ(app->iconSize, c.wantSize);
        EXPECT_EQ(app->expandedIconSize, c.wantExpanded);
        dock::Locked(app->backWindow, [&] {
            EXPECT_FALSE(app->backWindow->alwaysFront);  // no "front_window" field
        });
    });
    // The trace carries the value read, before any fall-back: for 1025 it is "icon_size = 1025"
    // while iconSize is 100.
    EXPECT_NE(dock.Output().find(c.trace), std::string::npos) << dock.Output();
}

// The rows put the limits at 0 and 1025, both refused, while 1024 still passes. A missing expanded
// size becomes one and a half times the icon size, rounded down: 73 gives 109 and 1024 gives 1536,
// so the limit of 1024 does not cut the derived value. The smallest int32 is written as
// -2147483647 - 1 because 2147483648 alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(Settings, SizeFallbacks,
    ::testing::Values(SizeCase{"zeros", true, 0, true, 0, 100, 150, "icon_size = 0\n"},
        SizeCase{"negative", true, -5, false, 0, 100, 150, "icon_size = -5\n"},
        SizeCase{"noExpanded", true, 73, false, 0, 73, 109, "icon_size = 73\n"},
        SizeCase{"missing", false, 0, false, 0, 100, 150, "icon_size = 0\n"},
        SizeCase{"stored", true, 128, true, 200, 128, 200, "icon_size = 128\n"},
        // Sizes no screen shows fall back as 0 does; the trace has the value read.
        SizeCase{"largest", true, 1024, true, 1024, 1024, 1024, "icon_size = 1024\n"},
        SizeCase{"largestNoExpanded", true, 1024, false, 0, 1024, 1536, "icon_size = 1024\n"},
        SizeCase{"aboveLargest", true, 1025, true, 1025, 100, 150, "icon_size = 1025\n"},
        SizeCase{"million", true, 1000000, false, 0, 100, 150, "icon_size = 1000000\n"},
        SizeCase{
            "int32Max", true, 2147483647, true, 2147483647, 100, 150, "icon_size = 2147483647\n"},
        SizeCase{"int32Min", true, -2147483647 - 1, true, -2147483647 - 1, 100, 150,
            "icon_size = -2147483648\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DockTest, NegativeIconNumberMeansNoIcons)
{
    BMessage settings = dockfiles::Settings(100, 150, true, {{"/bin", Image("a.png", 32, 32)}});
    // The file still holds entry 0 with a good image, so an empty row can come only from the
    // count. ReplaceInt32 changes the value already there; AddInt32 would append a second one
    // under the same name.
    settings.ReplaceInt32("icon_number", -3);
    dockfiles::WriteSettings(settings);
    dock.Run([](VuvezApplication* app) { EXPECT_TRUE(dock::Icons(app).empty()); });
    EXPECT_NE(dock.Output().find("found : -3 icons\n"), std::string::npos);
}

// The loader visits the entries the file holds, whatever "icon_number" claims: each one held and
// below the count gets its two traces and its icon, and nothing else is printed or made.
struct CountCase {
    const char* name;
    int32 count;
    std::vector<int> held;  // indices with both fields in the file
    // The held indices below count, in ascending order: count 3 with 0 and 7 held gives only 0.
    std::vector<int> loaded;
};

class EntryCount : public DockTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(EntryCount, VisitsOnlyTheEntriesTheFileHolds)
{
    const CountCase c = GetParam();
    BMessage settings;
    settings.AddInt32("icon_number", c.count);
    std::vector<std::string> images;
    for (int i : c.held) {
        images.push_back(Image(("i" + std::to_string(i) + ".png").c_str(), 16 + i, 16));
        settings.AddString(("shortcut_" + std::to_string(i)).c_str(), "/bin");
        settings.AddString(("icon_" + std::to_string(i)).c_str(), images.back().c_str());
    }
    dockfiles::WriteSettings(settings);
    dock.Run([&](VuvezApplication* app) {
        std::vector<std::string> shown;
        for (VuvezWindow* window : dock::Icons(app))
            shown.push_back(window->Paths().imagePath.String());
        std::vector<std::string> wanted;
        for (int i : c.loaded)
            wanted.push_back(dock.Home().Path() + "/i" + std::to_string(i) + ".png");
        EXPECT_EQ(shown, wanted);
    });
    // The entries' traces, in order (each line after the first begins with the stray "'" of
    // the line before it; icon views print their image paths in between).
    std::vector<std::string> wanted;
    for (int i : c.loaded) {
        const std::string image = dock.Home().Path() + "/i" + std::to_string(i) + ".png";
        wanted.push_back("shortcut '/bin' loaded in 'shortcut_" + std::to_string(i) + "'");
        wanted.push_back("icon '" + image + "' loaded in 'icon_" + std::to_string(i) + "'");
    }
    const std::string output = dock.Output();
    const std::string found = "found : " + std::to_string(c.count) + " icons\n";
    // An ASSERT, because the next step adds to the position found: with npos the sum would wrap
    // round to a small offset and the scan would start in the wrong place.
    ASSERT_NE(output.find(found), std::string::npos) << output;
    std::vector<std::string> printed;
    std::istringstream lines(output.substr(output.find(found) + found.size()));
    for (std::string line; std::getline(lines, line);) {
        // Other lines of the dock's output are passed over. A line that matches cannot be empty,
        // so line[0] is there to test for the stray quote.
        if (line.find(" loaded in '") != std::string::npos)
            printed.push_back(line[0] == '\'' ? line.substr(1) : line);
    }
    EXPECT_EQ(printed, wanted) << output;
}

// "gap" shows that the missing indices 1 to 4 do not end the loading before 5, and "fewerThanHeld"
// that entry 1 stays out when the count is 1. With a count of 2147483647, a trace for each index
// not held would break the exact comparison of lines.
INSTANTIATE_TEST_SUITE_P(Settings, EntryCount,
    ::testing::Values(CountCase{"asHeld", 2, {0, 1}, {0, 1}},
        CountCase{"int32Max", 2147483647, {0, 1}, {0, 1}},
        CountCase{"fewerThanHeld", 1, {0, 1}, {0}}, CountCase{"gap", 10, {0, 5}, {0, 5}},
        CountCase{"heldBeyondCount", 3, {0, 7}, {0}}, CountCase{"noneHeld", 2147483647, {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Paths from the file reach the terminal with their control characters escaped; the icon is made
// from the path as stored.
TEST_F(DockTest, TracesEscapeControlCharactersInStoredPaths)
{
    // The folder's name has a real escape byte and a real newline in it, both legal in a file
    // name. It must exist before Image puts a file there.
    const std::string folder = dock.Home().Path() + "/odd\x1b[31m\nname";
    std::filesystem::create_directory(folder);
    const std::string image = Image("odd\x1b[31m\nname/a.png", 32, 32);
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true, {{"/tmp/\x1b]0;x\x07", image}},
        "/tmp/\x1b[2J", "/tmp"));
    dock.Run([&](VuvezApplication* app) {
        ASSERT_EQ(dock::Icons(app).size(), 1u);
        EXPECT_EQ(dock::Icons(app)[0]->Paths().imagePath.String(), image);
    });
    const std::string output = dock.Output();
    // Not one raw escape byte may be left in the whole output. A raw newline cannot be looked for
    // in the same way, since it also ends each line; the \x0a expected in the image path covers
    // it.
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    const std::string shownImage = dock.Home().Path() + "/odd\\x1b[31m\\x0aname/a.png";
    const std::vector<std::string> lines = {
        "shortcut '/tmp/\\x1b]0;x\\x07' loaded in 'shortcut_0'\n",
        "icon '" + shownImage + "' loaded in 'icon_0'\n",
        shownImage + "\n",
        "dernier raccourcis : /tmp/\\x1b[2J\n",
        "shortcut '/tmp/\\x1b]0;x\\x07' saved to 'shortcut_0'\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

// A file that is not a whole message gives the defaults of an unreadable message: sizes
// 100/150, not in front, the folders as they were, no icons; and never a crash.
class DamagedFile : public DockTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedFile, GivesTheFallbacks)
{
    const std::string kind = GetParam();
    std::vector<char> bytes;
    if (kind == "random") {
        // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
        std::mt19937 random(7);
        bytes.resize(4096);
        for (char& byte : bytes)
            byte = char(random());
    } else {
        // Each setting differs from its fall-back (72 against 100, 108 against 150, in front, /tmp
        // against /boot/home, one icon), so a value taken from the half that is left would show.
        BMessage settings =
            dockfiles::Settings(72, 108, true, {{"/bin", Image("a.png", 32, 32)}}, "/tmp", "/tmp");
        bytes.resize(size_t(settings.FlattenedSize()));
        settings.Flatten(bytes.data(), ssize_t(bytes.size()));
        bytes.resize(bytes.size() / 2);
    }
    dockfiles::WriteSettingsBytes(bytes);
    dock.Run([](VuvezApplication* app) {
        EXPECT_EQ(app->iconSize, 100);
        EXPECT_EQ(app->expandedIconSize, 150);
        EXPECT_TRUE(dock::Icons(app).empty());
        dock::Locked(app->backWindow, [&] { EXPECT_FALSE(app->backWindow->alwaysFront); });
        app->row.WithLocked([](RowState& row) {
            EXPECT_STREQ(row.lastIconFolder.String(), "/boot/home");
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Settings, DamagedFile, ::testing::Values("random", "truncated"));

TEST_F(DockTest, AMissingImageShowsNoIconButKeepsItsPlaceInTheFile)
{
    const std::string a = Image("a.png", 32, 32), c = Image("c.png", 32, 32);
    const std::string gone = dock.Home().Path() + "/gone.png";
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, true,
        {{"/bin", a}, {"/usr", gone}, {"/etc", c}}));
    dock.Run([](VuvezApplication* app) {
        const std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 2u);
        // The missing image takes no room in the row: the second frame starts at 511, 99.5 to the
        // right of the first, so the icon for /etc directly follows the one for /bin.
        EXPECT_TRUE(dock::SameFrame(frames[0], BRect(411.5, 632, 511.5, 732)));
        EXPECT_TRUE(dock::SameFrame(frames[1], BRect(511, 632, 611, 732)));
    });
    EXPECT_EQ(dock.Output().find("items in list 3"), std::string::npos);
    EXPECT_EQ(dock.Output().find("gone.png\n"), std::string::npos);  // no icon view made for it
    // Two icons are shown but three entries are saved, so the count written to the file must come
    // from the entries kept, not from the icon views.
    EXPECT_NE(dock.Output().find("number of iconview : '2'\n'"), std::string::npos);
    EXPECT_NE(dock.Output().find("number of iconview saved : '3'\n'"), std::string::npos);

    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 number = 0;
    EXPECT_EQ(saved.FindInt32("icon_number", &number), B_OK);
    EXPECT_EQ(number, 3);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/bin", a}, {"/usr", gone}, {"/etc", c}};
    for (size_t i = 0; i < expected.size(); i++) {
        const char *shortcut = nullptr, *icon = nullptr;
        EXPECT_EQ(saved.FindString(("shortcut_" + std::to_string(i)).c_str(), &shortcut), B_OK);
        EXPECT_EQ(saved.FindString(("icon_" + std::to_string(i)).c_str(), &icon), B_OK);
        EXPECT_EQ(shortcut, expected[i].first) << i;
        EXPECT_EQ(icon, expected[i].second) << i;
    }
    EXPECT_FALSE(saved.HasString("shortcut_3"));
}

TEST_F(DockTest, SavingWritesBackWhatWasLoaded)
{
    const std::string a = Image("a.png", 32, 32), b = Image("b.png", 300, 200, true);
    // The second entry has an empty shortcut, which must come back as an empty string and not be
    // dropped.
    const BMessage stored =
        dockfiles::Settings(72, 108, false, {{"/bin", a}, {"", b}}, "/usr/share", "/tmp");
    dockfiles::WriteSettings(stored);
    // Nothing is changed while the dock runs, so any difference in the file comes from loading and
    // saving.
    dock.Run([](VuvezApplication*) {});

    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    // The loop pairs field i of one message with field i of the other, so the counts must agree
    // first; names, their order and their types are then compared.
    ASSERT_EQ(saved.CountNames(B_ANY_TYPE), stored.CountNames(B_ANY_TYPE));
    for (int32 i = 0; i < stored.CountNames(B_ANY_TYPE); i++) {
        char *name = nullptr, *savedName = nullptr;
        type_code type = 0, savedType = 0;
        stored.GetInfo(B_ANY_TYPE, i, &name, &type);
        saved.GetInfo(B_ANY_TYPE, i, &savedName, &savedType);
        EXPECT_STREQ(savedName, name) << "field " << i;
        EXPECT_EQ(savedType, type) << name;
    }
    const char* text = nullptr;
    int32 value = 0;
    // Starts as the opposite of the stored value, so a field that is missing from the saved file
    // fails the check below.
    bool front = true;
    saved.FindInt32("exp_icon_size", &value);
    EXPECT_EQ(value, 108);
    saved.FindBool("front_window", &front);
    EXPECT_FALSE(front);
    saved.FindString("derniers_raccourcis", &text);
    EXPECT_STREQ(text, "/usr/share");
    saved.FindString("icon_1", &text);
    EXPECT_EQ(text, b);
    saved.FindString("shortcut_1", &text);
    EXPECT_STREQ(text, "");
}

}  // namespace
