// BFile open modes and I/O, create_directory and find_directory in a temporary home.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <storage/Directory.h>
#include <storage/File.h>
#include <storage/FindDirectory.h>
#include <storage/Path.h>

#include "support/TempHome.h"
#include "support/Files.h"

namespace {

// Runs BFile, create_directory and find_directory against real files and checks the results both
// through the API and by reading the disk back. The fixture gives each of its cases a temporary
// home holding one file with known contents, while the find_directory cases make their own home
// and set or clear XDG_CONFIG_HOME before asking for the settings folder. Steps within a case
// build on each other: the open file, its position and the disk contents carry over, so moving a
// step changes the results expected after it.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = home.Path();
        // The cases that read through a link or a copy compare the first three bytes with "old".
        write_file(h + "/existing", "old contents");
    }

    TempHome home;
    std::string h;
};

TEST_F(FileTest, ReadsWritesAndSeeks)
{
    BFile file((h + "/new").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_TRUE(file.IsReadable());
    EXPECT_TRUE(file.IsWritable());
    EXPECT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.Position(), 11);
    EXPECT_EQ(file.WriteAt(6, "WORLD", 5), 5);
    EXPECT_EQ(file.Position(), 11);  // positional writes leave the position alone
    // The file now holds "hello WORLD", 11 bytes, so five back from the end is 6, where WORLD
    // starts.
    EXPECT_EQ(file.Seek(-5, SEEK_END), 6);
    // Zero-filled so that the five bytes read end in a null for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "WORLD");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);  // end of file
    EXPECT_EQ(file.ReadAt(0, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    off_t size = 0;
    EXPECT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(file.SetSize(5), B_OK);
    EXPECT_EQ(file.Sync(), B_OK);
    EXPECT_EQ(read_file(h + "/new"), "hello");
    EXPECT_EQ(file.ReadAt(-1, buffer, 1), B_BAD_VALUE);

    // The file is a stream like any other: BDataIO's helpers work on it.
    BDataIO* stream = &file;
    // The file was cut to five bytes, so after rewinding the first exact read takes everything and
    // the second must report an error, not a short count.
    EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
    char five[5];
    EXPECT_EQ(stream->ReadExactly(five, 5), B_OK);
    EXPECT_NE(stream->ReadExactly(five, 1), B_OK);
}

TEST_F(FileTest, OpenModes)
{
    // Without B_CREATE_FILE a missing file stays missing.
    EXPECT_EQ(BFile((h + "/absent").c_str(), B_READ_WRITE).InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_FALSE(exists(h + "/absent"));

    // Opening without erasing keeps the contents; B_ERASE_FILE empties the file.
    EXPECT_EQ(BFile((h + "/existing").c_str(), B_READ_WRITE | B_CREATE_FILE).InitCheck(), B_OK);
    EXPECT_EQ(read_file(h + "/existing"), "old contents");
    // Erasing happens at open: the file reads back empty before anything is written.
    BFile erased((h + "/existing").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(erased.InitCheck(), B_OK);
    EXPECT_EQ(read_file(h + "/existing"), "");
    EXPECT_EQ(erased.Write("new", 3), 3);
    // Unset leaves the object without a file, but "new" stays on disk for the checks below.
    erased.Unset();
    EXPECT_EQ(erased.InitCheck(), B_NO_INIT);
    EXPECT_EQ(erased.Write("x", 1), B_NO_INIT);

    // B_FAIL_IF_EXISTS makes creation exclusive: it fails on the existing file and succeeds for a
    // name not yet taken.
    EXPECT_EQ(BFile((h + "/existing").c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS)
                  .InitCheck(),
        B_FILE_EXISTS);
    EXPECT_EQ(
        BFile((h + "/fresh").c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
        B_OK);

    // A read-only file refuses writes and keeps its contents; a write-only one refuses reads.
    BFile readOnly((h + "/existing").c_str(), B_READ_ONLY);
    ASSERT_EQ(readOnly.InitCheck(), B_OK);
    EXPECT_FALSE(readOnly.IsWritable());
    EXPECT_LT(readOnly.Write("zzz", 3), 0);
    EXPECT_LT(readOnly.WriteAt(0, "zzz", 3), 0);
    EXPECT_NE(readOnly.SetSize(0), B_OK);
    EXPECT_EQ(read_file(h + "/existing"), "new");
    BFile writeOnly((h + "/existing").c_str(), B_WRITE_ONLY);
    char c;
    EXPECT_LT(writeOnly.Read(&c, 1), 0);

    EXPECT_EQ(BFile(h.c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
    // Mode 0400 leaves the owner only read permission, so asking for writing as well must fail at
    // open.
    chmod((h + "/existing").c_str(), 0400);
    if (geteuid() != 0) {  // root may write anything
        EXPECT_EQ(BFile((h + "/existing").c_str(), B_READ_WRITE).InitCheck(), B_PERMISSION_DENIED);
    }
}

TEST_F(FileTest, PathsOfTheOriginalSystemAndLinksReachTheRealFile)
{
    // A path under /boot/home lands in the temporary home, as reading h + "/notes" shows.
    BFile file("/boot/home/notes", B_WRITE_ONLY | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_EQ(file.Write("n", 1), 1);
    EXPECT_EQ(read_file(h + "/notes"), "n");

    // The link's target is relative, so the system resolves it from the folder that holds the
    // link, here h.
    ASSERT_EQ(symlink("existing", (h + "/link").c_str()), 0);
    BFile throughLink((h + "/link").c_str(), B_READ_ONLY);
    char buffer[3] = {};
    EXPECT_EQ(throughLink.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "old");

    // Creating through a dangling link makes its target.
    ASSERT_EQ(symlink("target", (h + "/dangling").c_str()), 0);
    EXPECT_EQ(BFile((h + "/dangling").c_str(), B_WRITE_ONLY | B_CREATE_FILE).InitCheck(), B_OK);
    EXPECT_TRUE(exists(h + "/target"));
}

TEST_F(FileTest, CopiesShareTheOpenFile)
{
    BFile original((h + "/existing").c_str(), B_READ_ONLY);
    BFile copy(original);
    // The copy must keep the file open by itself, or this Unset would break the read below.
    original.Unset();
    char buffer[3];
    EXPECT_EQ(copy.ReadAt(0, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "old");
}

TEST_F(FileTest, CreateDirectoryMakesEveryMissingFolder)
{
    const std::string deep = h + "/a/b/c/d";
    EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);
    struct stat st;
    ASSERT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);  // already there

    // A regular file can be neither a parent nor the requested folder itself; both give
    // B_NOT_A_DIRECTORY, not success as for a folder already there.
    EXPECT_EQ(create_directory((h + "/existing/sub").c_str(), 0755), B_NOT_A_DIRECTORY);
    EXPECT_EQ(create_directory((h + "/existing").c_str(), 0755), B_NOT_A_DIRECTORY);
    EXPECT_EQ(create_directory("", 0755), B_BAD_VALUE);

    EXPECT_EQ(create_directory("/boot/home/x/y", 0700), B_OK);
    ASSERT_EQ(stat((h + "/x/y").c_str(), &st), 0);
    // The mask drops the file type bits. 0700 grants nothing to group or others, so a usual umask
    // such as 022 leaves it unchanged.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FindDirectoryTest, SettingsFollowXdgConfigHomeElseDotConfig)
{
    TempHome home;
    // An unset, empty or relative value falls back to .config in the home; only the absolute one
    // is taken as it stands.
    const struct {
        const char* config;  // XDG_CONFIG_HOME; NULL: unset
        std::string expected;
    } cases[] = {
        {"/somewhere/cfg", "/somewhere/cfg"}, {nullptr, home.Path() + "/.config"},
        {"", home.Path() + "/.config"},
        {"relative/cfg", home.Path() + "/.config"},  // must be absolute to count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(unset)");
        if (c.config != nullptr)
            setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        BPath path;
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_EQ(std::string(path.Path()), c.expected);
    }
    // XDG_CONFIG_HOME still holds the last row's value here, and the home folder is found
    // regardless.
    BPath user;
    ASSERT_EQ(find_directory(B_USER_DIRECTORY, &user), B_OK);
    EXPECT_EQ(std::string(user.Path()), home.Path());
    EXPECT_EQ(find_directory(directory_which(1), &user), B_BAD_VALUE);
    EXPECT_EQ(find_directory(B_USER_DIRECTORY, nullptr), B_BAD_VALUE);
}

TEST(FindDirectoryTest, TheSettingsFilePathWorksInAFreshHome)
{
    TempHome home;
    const std::string config = home.Path() + "/fresh/config";  // does not exist yet
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    BPath path;
    // With createIt false the lookup only answers with the path and leaves the disk alone.
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false, nullptr), B_OK);
    EXPECT_FALSE(exists(config));
    ASSERT_EQ(path.Append("Vovureru", true), B_OK);
    // Three levels are missing here: fresh, config and Vovureru. They must exist before the file
    // inside can be created.
    ASSERT_EQ(create_directory(path.Path(), 0777), B_OK);
    ASSERT_EQ(path.Append("sysinit", false), B_OK);
    EXPECT_EQ(std::string(path.Path()), config + "/Vovureru/sysinit");
    BFile file(path.Path(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    EXPECT_EQ(file.InitCheck(), B_OK);

    // With createIt the folder is made.
    setenv("XDG_CONFIG_HOME", (home.Path() + "/made").c_str(), 1);
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    EXPECT_TRUE(exists(home.Path() + "/made"));
}

}  // namespace
