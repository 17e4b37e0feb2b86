// BEntry and entry_ref: links followed or not, missing entries, parents and ref round trips.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <storage/Entry.h>
#include <storage/Path.h>
#include <storage/StorageDefs.h>

#include "support/TempHome.h"
#include "support/Files.h"

namespace {

// The tests build a small tree of a folder, a file and symbolic links in a temporary home, then
// look at it through BEntry, BPath and entry_ref. The two helpers turn an entry into plain strings
// for comparison. Paths go in, entries and refs are made from them, and the paths read back show
// which object was really named.
std::string path_of(const BEntry& entry)
{
    BPath path;
    return entry.GetPath(&path) == B_OK ? std::string(path.Path()) : std::string("(none)");
}

std::string name_of(const BEntry& entry)
{
    // Starts empty because the result of GetName is ignored: a failure should read as an empty
    // name.
    char name[B_FILE_NAME_LENGTH] = "";
    entry.GetName(name);
    return name;
}

// Each test gets its own home and tree, as GoogleTest makes a new fixture object for every test.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = home.Path();
        ASSERT_EQ(mkdir((h + "/folder").c_str(), 0755), 0);
        write_file(h + "/folder/target.txt", "text");
        // Relative link targets are resolved from the folder that holds the link, here the home
        // itself.
        ASSERT_EQ(symlink("folder/target.txt", (h + "/link").c_str()), 0);
        // The folder in this target exists and only the file is missing, which is what lets the
        // followed link still make a valid entry.
        ASSERT_EQ(symlink("folder/gone", (h + "/dangling").c_str()), 0);
        // The two links point at each other, so following either never arrives.
        ASSERT_EQ(symlink("loop2", (h + "/loop1").c_str()), 0);
        ASSERT_EQ(symlink("loop1", (h + "/loop2").c_str()), 0);
    }

    TempHome home;
    std::string h;
};

TEST_F(EntryTest, LinksAreFollowedOnlyWhenAsked)
{
    const BEntry plain((h + "/link").c_str(), false);
    ASSERT_EQ(plain.InitCheck(), B_OK);
    EXPECT_TRUE(plain.IsSymLink());
    EXPECT_EQ(name_of(plain), "link");
    EXPECT_EQ(path_of(plain), h + "/link");

    const BEntry followed((h + "/link").c_str(), true);
    ASSERT_EQ(followed.InitCheck(), B_OK);
    EXPECT_TRUE(followed.IsFile());
    EXPECT_FALSE(followed.IsSymLink());
    EXPECT_EQ(name_of(followed), "target.txt");
    EXPECT_EQ(path_of(followed), h + "/folder/target.txt");

    // A dangling link leads to its missing target, which is still a valid entry.
    const BEntry dangling((h + "/dangling").c_str(), true);
    ASSERT_EQ(dangling.InitCheck(), B_OK);
    EXPECT_FALSE(dangling.Exists());
    EXPECT_EQ(path_of(dangling), h + "/folder/gone");
    EXPECT_TRUE(BEntry((h + "/dangling").c_str(), false).Exists());

    // The loop matters only when links are followed; unfollowed, loop1 is an ordinary entry.
    EXPECT_EQ(BEntry((h + "/loop1").c_str(), true).InitCheck(), B_LINK_LIMIT);
    EXPECT_EQ(BEntry((h + "/loop1").c_str(), false).InitCheck(), B_OK);
}

TEST_F(EntryTest, AnEntryNeedsItsFolderNotItself)
{
    const BEntry missing((h + "/folder/not-yet").c_str());
    EXPECT_EQ(missing.InitCheck(), B_OK);
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(name_of(missing), "not-yet");

    // Here the parent folder is missing, and in the next check the parent is a file; each has its
    // own error.
    EXPECT_EQ(BEntry((h + "/nowhere/not-yet").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BEntry((h + "/folder/target.txt/x").c_str()).InitCheck(), B_NOT_A_DIRECTORY);

    // An entry for nothing leaves the caller's name buffer empty.
    const BEntry empty("");
    EXPECT_EQ(empty.InitCheck(), B_BAD_VALUE);
    char name[B_FILE_NAME_LENGTH] = "";
    EXPECT_NE(empty.GetName(name), B_OK);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(empty.Exists());
    // An entry never set differs from one set to an empty path, which gives B_BAD_VALUE above.
    EXPECT_EQ(BEntry().InitCheck(), B_NO_INIT);
}

TEST_F(EntryTest, ParentsUpToTheRoot)
{
    BEntry entry((h + "/folder/target.txt").c_str());
    BEntry parent;
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    EXPECT_TRUE(parent.IsDirectory());
    EXPECT_EQ(path_of(parent), h + "/folder");

    BEntry root("/");
    EXPECT_TRUE(root.IsDirectory());
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(entry != root);
    // Entries are equal by the place they name, not by how the path was spelled.
    EXPECT_TRUE(entry == BEntry((h + "/folder/../folder/target.txt").c_str()));
}

TEST_F(EntryTest, RefsRoundTripThroughPathsAndEntries)
{
    const std::string file = h + "/folder/target.txt";
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
    EXPECT_STREQ(ref.name, "target.txt");
    struct stat folder;
    ASSERT_EQ(stat((h + "/folder").c_str(), &folder), 0);
    // A ref holds the device and inode of the containing folder, not of the file, plus the file's
    // name.
    EXPECT_EQ(ref.device, folder.st_dev);
    EXPECT_EQ(ref.directory, folder.st_ino);

    EXPECT_EQ(std::string(BPath(&ref).Path()), file);
    const BEntry fromRef(&ref);
    EXPECT_EQ(path_of(fromRef), file);
    entry_ref again;
    ASSERT_EQ(fromRef.GetRef(&again), B_OK);
    EXPECT_TRUE(again == ref);

    // Copies are independent and keep resolving; a new name is another entry of the same folder.
    entry_ref copy(ref);
    // Made before the copy is renamed, to show that set_name on one ref touches neither the
    // original nor another copy.
    entry_ref assigned;
    assigned = ref;
    ASSERT_EQ(copy.set_name("other"), B_OK);
    EXPECT_TRUE(copy != ref);
    EXPECT_STREQ(ref.name, "target.txt");
    EXPECT_EQ(std::string(BPath(&copy).Path()), h + "/folder/other");
    EXPECT_EQ(std::string(BPath(&assigned).Path()), file);

    // A ref to a link without following it names the link; following it names the target.
    ASSERT_EQ(get_ref_for_path((h + "/link").c_str(), &ref), B_OK);
    EXPECT_STREQ(ref.name, "link");
    EXPECT_EQ(path_of(BEntry(&ref, true)), file);

    entry_ref root;
    ASSERT_EQ(get_ref_for_path("/", &root), B_OK);
    // The root has no parent folder, yet its ref still leads back to it.
    EXPECT_STREQ(BPath(&root).Path(), "/");
    EXPECT_NE(get_ref_for_path((h + "/nowhere/x").c_str(), &root), B_OK);

    // A ref made by hand carries no folder path, so it does not resolve.
    const entry_ref byHand(folder.st_dev, folder.st_ino, "target.txt");
    // Compared with again because ref names the link by now. Equality looks at device, folder and
    // name, so the two match although only one resolves.
    EXPECT_TRUE(byHand == again);
    EXPECT_EQ(BPath(&byHand).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(entry_ref().name, nullptr);
}

TEST_F(EntryTest, HomeOfTheOriginalSystemIsTheUsersHome)
{
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path("/boot/home/folder/target.txt", &ref), B_OK);
    // The path that comes back is the real one in the test's home, not the /boot/home spelling.
    EXPECT_EQ(std::string(BPath(&ref).Path()), h + "/folder/target.txt");
    // The mapping also holds when a link below it is followed.
    EXPECT_TRUE(BEntry("/boot/home/link", true).IsFile());
    EXPECT_EQ(path_of(BEntry("/boot/home")), h);
}

}  // namespace
