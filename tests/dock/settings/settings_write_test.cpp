// Replacing the settings file: a failure at any step leaves the old file exactly as it was.
#include <support/DockFiles.h>
#include <support/TempHome.h>

#include <app/Message.h>
#include <dock/settings/SettingsFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

BMessage Big()
{
    BMessage message;
    message.AddInt32("icon_size", 72);
    for (int i = 0; i < 200; i++)
        message.AddString(("shortcut_" + std::to_string(i)).c_str(), std::string(200, 'x').c_str());
    return message;
}

// Files in the settings folder other than the settings file itself.
std::vector<std::string> Leftovers(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "sysinit")
            names.push_back(entry.path().filename().string());
    return names;
}

class SettingsWrite : public ::testing::Test {
protected:
    TempHome home;
    std::vector<char> old;

    void SetUp() override
    {
        BMessage previous;
        previous.AddInt32("icon_size", 100);
        dockfiles::WriteSettings(previous);
        old = dockfiles::ReadBytes(dockfiles::SettingsPath());
        ASSERT_FALSE(old.empty());
    }
};

TEST_F(SettingsWrite, ReplacesTheFileWhole)
{
    ASSERT_EQ(settings::WriteReplacing(settings::File(), Big()), B_OK);
    BMessage read;
    ASSERT_TRUE(dockfiles::ReadSettings(&read));
    EXPECT_EQ(read.CountNames(B_ANY_TYPE), 201);
    EXPECT_TRUE(Leftovers(settings::Folder().Path()).empty());
}

TEST_F(SettingsWrite, AFailedWriteLeavesTheOldFile)
{
    // The disk "fills up" after 1 KiB: every larger write fails as it would on a full disk.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const status_t status = settings::WriteReplacing(settings::File(), Big());
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_NE(status, B_OK);
    EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), old);
    EXPECT_TRUE(Leftovers(settings::Folder().Path()).empty());
}

TEST_F(SettingsWrite, AFailedRenameLeavesWhatWasThere)
{
    // A folder in the file's place makes the final rename fail after a complete write.
    const std::filesystem::path path = dockfiles::SettingsPath();
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::ofstream(path / "keep") << "kept";

    EXPECT_NE(settings::WriteReplacing(settings::File(), Big()), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(dockfiles::ReadBytes((path / "keep").string()), std::vector<char>({'k', 'e', 'p', 't'}));
    EXPECT_TRUE(Leftovers(settings::Folder().Path()).empty());
}

} // namespace
