// Loading the settings file: the fall-backs, damaged files, missing images, and that a save
// writes back what was loaded.
#include <support/DockFiles.h>
#include <support/DockHarness.h>

#include <dock/app/VuvezApplication.h>
#include <dock/bar/BackWindow.h>
#include <dock/icons/VuvezWindow.h>

#include <gtest/gtest.h>

#include <random>

namespace {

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
            EXPECT_EQ(app->backWindow->iconSize, c.wantSize);
            EXPECT_EQ(app->backWindow->expandedIconSize, c.wantExpanded);
            EXPECT_FALSE(app->backWindow->alwaysFront); // no "front_window" field
        });
    });
    EXPECT_NE(dock.Output().find(c.trace), std::string::npos) << dock.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SizeFallbacks,
    ::testing::Values(SizeCase{"zeros", true, 0, true, 0, 100, 150, "icon_size = 0\n"},
                      SizeCase{"negative", true, -5, false, 0, 100, 150, "icon_size = -5\n"},
                      SizeCase{"noExpanded", true, 73, false, 0, 73, 109, "icon_size = 73\n"},
                      SizeCase{"missing", false, 0, false, 0, 100, 150, "icon_size = 0\n"},
                      SizeCase{"stored", true, 128, true, 200, 128, 200, "icon_size = 128\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockTest, NegativeIconNumberMeansNoIcons)
{
    BMessage settings = dockfiles::Settings(100, 150, true, {{"/bin", Image("a.png", 32, 32)}});
    settings.ReplaceInt32("icon_number", -3);
    dockfiles::WriteSettings(settings);
    dock.Run([](VuvezApplication* app) { EXPECT_TRUE(dock::Icons(app).empty()); });
    EXPECT_NE(dock.Output().find("found : -3 icons\n"), std::string::npos);
}

// A file that is not a whole message gives the defaults of an unreadable message: sizes
// 100/150, not in front, the folders as they were, no icons; and never a crash.
class DamagedFile : public DockTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedFile, GivesTheFallbacks)
{
    const std::string kind = GetParam();
    std::vector<char> bytes;
    if (kind == "random") {
        std::mt19937 random(7);
        bytes.resize(4096);
        for (char& byte : bytes)
            byte = char(random());
    } else {
        BMessage settings = dockfiles::Settings(72, 108, true, {{"/bin", Image("a.png", 32, 32)}},
                                                "/tmp", "/tmp");
        bytes.resize(size_t(settings.FlattenedSize()));
        settings.Flatten(bytes.data(), ssize_t(bytes.size()));
        bytes.resize(bytes.size() / 2);
    }
    dockfiles::WriteSettingsBytes(bytes);
    dock.Run([](VuvezApplication* app) {
        EXPECT_EQ(app->iconSize, 100);
        EXPECT_EQ(app->expandedIconSize, 150);
        EXPECT_TRUE(dock::Icons(app).empty());
        dock::Locked(app->backWindow, [&] {
            EXPECT_FALSE(app->backWindow->alwaysFront);
            EXPECT_STREQ(app->backWindow->lastIconFolder.String(), "/boot/home");
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Settings, DamagedFile, ::testing::Values("random", "truncated"));

TEST_F(DockTest, AMissingImageShowsNoIconButKeepsItsPlaceInTheFile)
{
    const std::string a = Image("a.png", 32, 32), c = Image("c.png", 32, 32);
    const std::string gone = dock.Home().Path() + "/gone.png";
    dockfiles::WriteSettings(
        dockfiles::Settings(100, 150, true, {{"/bin", a}, {"/usr", gone}, {"/etc", c}}));
    dock.Run([](VuvezApplication* app) {
        const std::vector<BRect> frames = dock::IconFrames(app);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_TRUE(dock::SameFrame(frames[0], BRect(411.5, 632, 511.5, 732)));
        EXPECT_TRUE(dock::SameFrame(frames[1], BRect(511, 632, 611, 732)));
    });
    EXPECT_EQ(dock.Output().find("items in list 3"), std::string::npos);
    EXPECT_EQ(dock.Output().find("gone.png\n"), std::string::npos); // no icon view made for it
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
    const BMessage stored =
        dockfiles::Settings(72, 108, false, {{"/bin", a}, {"", b}}, "/usr/share", "/tmp");
    dockfiles::WriteSettings(stored);
    dock.Run([](VuvezApplication*) {});

    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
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

} // namespace
