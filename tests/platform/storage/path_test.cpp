// BPath: folding, normalisation with links, leaves and parents, limits and standard locations.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <storage/Path.h>
#include <storage/StorageDefs.h>

#include "support/TempHome.h"
#include "support/Files.h"

namespace {

// Checks how BPath turns a folder and an optional leaf into one absolute path, either by text
// alone or by following links on disk. Most cases are tables of inputs run through the constructor
// and compared with Path(); a failed path shows as an InitCheck other than B_OK and a null Path().
// Cases that depend on the user's folders or on real links first create a TempHome, and the link
// fixture adds a small tree to it.
struct PathCase {
    const char* dir;
    const char* leaf;
    const char* expected;  // NULL: SetTo fails
};

TEST(PathTest, FoldsPathsByTextWithoutNormalisation)
{
    // Folding works on the joined text: "/a/" with "../b" becomes /a/../b and so /b. A ".." at the
    // root has nothing to remove, so "/a/../../b" gives /b. An empty leaf adds nothing, but an
    // absolute leaf is refused.
    const PathCase cases[] = {
        {"/a//b/./c/", nullptr, "/a/b/c"},
        {"/a/b/../c", nullptr, "/a/c"},
        {"/..", nullptr, "/"},
        {"/a/../../b", nullptr, "/b"},
        {"/", nullptr, "/"},
        {"/a", "b/c", "/a/b/c"},
        {"/a/", "../b", "/b"},
        {"/a", "", "/a"},
        {"/a", "/b", nullptr},
        {"", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {"/boot/homework", nullptr, "/boot/homework"},
    };
    for (const PathCase& c : cases) {
        // Null inputs are replaced by a label because building a std::string from a null pointer
        // is undefined.
        SCOPED_TRACE(std::string(c.dir ? c.dir : "(null)") + " + " + (c.leaf ? c.leaf : "(null)"));
        BPath path(c.dir, c.leaf);
        if (c.expected == nullptr) {
            EXPECT_NE(path.InitCheck(), B_OK);
            EXPECT_EQ(path.Path(), nullptr);
        } else {
            ASSERT_EQ(path.InitCheck(), B_OK);
            EXPECT_STREQ(path.Path(), c.expected);
        }
    }
}

TEST(PathTest, RelativePathsStartAtTheCurrentFolder)
{
    TempHome home;
    ASSERT_EQ(chdir(home.Path().c_str()), 0);
    // Neither docs nor letter is created: the current folder is put in front without needing the
    // rest to exist.
    BPath path("docs/letter");
    ASSERT_EQ(path.InitCheck(), B_OK);
    EXPECT_EQ(std::string(path.Path()), home.Path() + "/docs/letter");
}

TEST(PathTest, LeafParentAndAppend)
{
    BPath path("/one/two/three.txt");
    EXPECT_STREQ(path.Leaf(), "three.txt");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/one/two");
    EXPECT_STREQ(parent.Leaf(), "two");

    BPath root("/");
    // The root has an empty leaf, while an unset path further down has a null one.
    EXPECT_STREQ(root.Leaf(), "");
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);

    // Output and source are the same object, so the parent must be worked out before the old text
    // is lost.
    ASSERT_EQ(path.GetParent(&path), B_OK);  // into itself
    EXPECT_STREQ(path.Path(), "/one/two");
    ASSERT_EQ(path.Append("a/b"), B_OK);
    EXPECT_STREQ(path.Path(), "/one/two/a/b");
    // An absolute path cannot be appended, and the failure leaves the path invalid.
    EXPECT_EQ(path.Append("/abs"), B_BAD_VALUE);
    EXPECT_EQ(path.Path(), nullptr);
    EXPECT_NE(path.Append("more"), B_OK);

    BPath unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.Leaf(), nullptr);
    // SetTo makes the invalid path usable again, which gives Unset something to clear.
    path.SetTo("/x");
    path.Unset();
    EXPECT_EQ(path.Path(), nullptr);
}

TEST(PathTest, EqualityCopyAndAssignment)
{
    BPath a("/x/y");
    BPath b(a);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "/x/y");
    b = "/x/z";
    EXPECT_TRUE(a != b);
    // Two unset paths are equal, and an unset path differs from one that is set.
    EXPECT_TRUE(BPath() == BPath());
    EXPECT_TRUE(a != BPath());
    a = b;
    EXPECT_STREQ(a.Path(), "/x/z");
}

TEST(PathTest, NamesLongerThanTheLimitsAreRefused)
{
    // The longest name accepted is one character shorter than the constant; a single extra "n" is
    // refused.
    const std::string longest(B_FILE_NAME_LENGTH - 1, 'n');
    EXPECT_EQ(BPath("/tmp", longest.c_str()).InitCheck(), B_OK);
    EXPECT_EQ(BPath("/tmp", (longest + "n").c_str()).InitCheck(), B_NAME_TOO_LONG);
    std::string deep;
    // Each component is short, so the refusal can only come from the total length.
    while (deep.size() < B_PATH_NAME_LENGTH)
        deep += "/folder";
    EXPECT_EQ(BPath(deep.c_str()).InitCheck(), B_NAME_TOO_LONG);
}

// home/real/file, home/link -> real, home/leaflink -> real/file, home/deep/inner, home/jump -> deep/inner
class PathLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string& h = home.Path();
        ASSERT_EQ(mkdir((h + "/real").c_str(), 0755), 0);
        write_file(h + "/real/file", "x");
        ASSERT_EQ(symlink("real", (h + "/link").c_str()), 0);
        ASSERT_EQ(symlink("real/file", (h + "/leaflink").c_str()), 0);
        ASSERT_EQ(mkdir((h + "/deep").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((h + "/deep/inner").c_str(), 0755), 0);
        // This link has an absolute target, unlike the two relative ones above, so both kinds get
        // resolved.
        ASSERT_EQ(symlink(("" + h + "/deep/inner").c_str(), (h + "/jump").c_str()), 0);
    }

    TempHome home;
};

TEST_F(PathLinksTest, NormalisationResolvesLinksInTheFolderPartOnly)
{
    const std::string& h = home.Path();
    // In the last row the missing folder is cancelled by the ".." after it, so its absence is no
    // error.
    const struct {
        std::string input;
        bool normalize;
        std::string expected;
    } cases[] = {
        {h + "/link/file", false, h + "/link/file"},
        {h + "/link/file", true, h + "/real/file"},
        {h + "/leaflink", true, h + "/leaflink"},  // the leaf stays a link
        {h + "/jump/..", false, h},                // by text
        {h + "/jump/..", true, h + "/deep"},       // on disk: the link's target's parent
        {h + "/link/missing/more", true, h + "/real/missing/more"},  // the missing tail is kept
        {h + "/missing/../real", true, h + "/real"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + (c.normalize ? " normalised" : ""));
        BPath path(c.input.c_str(), nullptr, c.normalize);
        ASSERT_EQ(path.InitCheck(), B_OK);
        EXPECT_EQ(std::string(path.Path()), c.expected);
    }
    BPath appended(h.c_str());
    ASSERT_EQ(appended.Append("link", true), B_OK);
    EXPECT_EQ(std::string(appended.Path()), h + "/link");  // leaf of the append stays
    // Now link is part of the folder and no longer the leaf, so this append resolves it to real.
    ASSERT_EQ(appended.Append("file", true), B_OK);
    EXPECT_EQ(std::string(appended.Path()), h + "/real/file");
}

TEST_F(PathLinksTest, NormalisationThroughAFileFails)
{
    const std::string inner = home.Path() + "/real/file/inner";
    // real/file is a regular file and can have no child, which only shows when the disk is
    // consulted.
    EXPECT_EQ(BPath(inner.c_str(), nullptr, true).InitCheck(), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BPath(inner.c_str(), nullptr, false).InitCheck(), B_OK);  // text only
}

TEST(PathTest, StandardLocationsMapToTheUsersFolders)
{
    TempHome home;
    const std::string config = home.Path() + "/elsewhere";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The settings folder must be matched before the shorter /boot/home, or Vovureru would end up
    // under the home's config/settings. Only whole components match, so /boot/homework stays as it
    // is, and "/boot//home/./x" shows that folding comes before mapping.
    const struct {
        const char* input;
        std::string expected;
    } cases[] = {
        {"/boot/home", home.Path()},
        {"/boot/home/", home.Path()},
        {"/boot/home/Desktop/a b", home.Path() + "/Desktop/a b"},
        {"/boot//home/./x", home.Path() + "/x"},
        {"/boot/home/config/settings/Vovureru", config + "/Vovureru"},
        {"/boot/homework", "/boot/homework"},
        {"/boot", "/boot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        BPath path(c.input);
        ASSERT_EQ(path.InitCheck(), B_OK);
        EXPECT_EQ(std::string(path.Path()), c.expected);
    }
    // /boot alone is not mapped; the joined /boot/home/notes is, so Append has to map its result
    // too.
    BPath folder("/boot");
    ASSERT_EQ(folder.Append("home/notes"), B_OK);
    EXPECT_EQ(std::string(folder.Path()), home.Path() + "/notes");
}

}  // namespace
