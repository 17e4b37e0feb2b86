// BString: building, editing, searching and comparing, with the classic clamping of bad offsets.
#include <gtest/gtest.h>

#include <cstring>

#include <support/String.h>

// Runs BString through construction, editing, searching and comparison, checking the full text
// after most changes. The editing steps work on one string in sequence, so each expected value
// starts from the previous one. Lengths and offsets count bytes, and offsets outside the text
// leave it unchanged or yield an error or a zero byte.
TEST(String, BuildsWithAssignmentAppendAndStreaming)
{
    BString empty;
    EXPECT_STREQ(empty.String(), "");
    EXPECT_EQ(empty.Length(), 0);
    BString fromNull(static_cast<const char*>(nullptr));
    EXPECT_STREQ(fromNull.String(), "");

    BString s("icon");
    // The casts choose the integer overloads; a float is written with two decimals.
    s << "_" << int32(12) << ' ' << uint32(7) << " " << int64(-5000000000LL) << " " << 1.5f << " "
      << true;
    EXPECT_STREQ(s.String(), "icon_12 7 -5000000000 1.50 true");
    s = "a";
    s += "b";
    s += 'c';
    s += BString("d");
    // From "abcd" the chain gives "abcdef", "abcdef!!", "<abcdef!!", and then X goes in before the
    // byte at offset 2.
    s.Append("efgh", 2).Append('!', 2).Prepend("<").Insert("X", 2);
    EXPECT_STREQ(s.String(), "<aXbcdef!!");
    EXPECT_STREQ(BString("abcdef", 3).String(), "abc");
    s.SetTo("hello", 4);
    EXPECT_STREQ(s.String(), "hell");
    s.SetTo('z', 3);
    EXPECT_STREQ(s.String(), "zzz");
    // In UTF-8 the é takes two bytes, so five characters make a length of six.
    EXPECT_EQ(BString("héllo").CountChars(), 5);
    EXPECT_EQ(BString("héllo").Length(), 6);
}

TEST(String, EditsAndSearchesWithinBounds)
{
    BString s("/boot/home/images/icon.png");
    EXPECT_EQ(s.FindFirst("/"), 0);
    // The slash at 0 lies before the starting offset, so the next one, after "/boot", is found.
    EXPECT_EQ(s.FindFirst("/", 1), 5);
    EXPECT_EQ(s.FindLast("/"), 17);
    EXPECT_EQ(s.FindLast('/'), 17);
    EXPECT_EQ(s.FindFirst("missing"), B_ERROR);
    EXPECT_EQ(s.FindFirst("/", 1000), B_ERROR);
    EXPECT_EQ(s.IFindFirst("HOME"), 6);
    EXPECT_TRUE(s.StartsWith("/boot"));
    EXPECT_TRUE(s.EndsWith(".png"));

    BString copy;
    // Only 8 bytes follow offset 18, so the length of 1000 is cut to 8.
    s.CopyInto(copy, 18, 1000);
    EXPECT_STREQ(copy.String(), "icon.png");
    copy.ReplaceAll("n", "NN");
    EXPECT_STREQ(copy.String(), "icoNN.pNNg");
    // The first call gives "icon.pNNg"; the second replaces both remaining capitals.
    copy.ReplaceFirst("NN", "n").ReplaceAll('N', 'm');
    EXPECT_STREQ(copy.String(), "icon.pmmg");
    copy.Remove(4, 1000);
    EXPECT_STREQ(copy.String(), "icon");
    // One offset is past the end and the other negative; neither removes anything.
    copy.Remove(10, 2).Remove(-1, 2);
    EXPECT_STREQ(copy.String(), "icon");
    copy.Truncate(2);
    EXPECT_STREQ(copy.String(), "ic");
    copy.Truncate(10);
    EXPECT_STREQ(copy.String(), "ic");
    copy.ToUpper();
    EXPECT_STREQ(copy.String(), "IC");
    copy.Capitalize();
    EXPECT_STREQ(copy.String(), "Ic");
    EXPECT_EQ(copy[1], 'c');
    EXPECT_EQ(copy[5], 0);
    BString set("a-b_c-d");
    // The argument is a set of single characters, not a substring to look for.
    EXPECT_STREQ(set.RemoveSet("-_").String(), "abcd");
    EXPECT_STREQ(BString("x.y.z").RemoveAll(".").String(), "xyz");

    // Ten bytes hold "direct" and its terminator. UnlockBuffer() without a length measures the
    // text again, which takes Length() from 2 to 6.
    char* buffer = copy.LockBuffer(10);
    strcpy(buffer, "direct");
    copy.UnlockBuffer();
    EXPECT_STREQ(copy.String(), "direct");
    EXPECT_EQ(copy.Length(), 6);
}

TEST(String, ComparesBytewiseFromEitherSide)
{
    BString a("apple"), b("banana");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE("apple" == a);
    EXPECT_TRUE("apricot" > a);
    EXPECT_TRUE(a != "Apple");
    EXPECT_EQ(a.ICompare("APPLE"), 0);
    // Only the first two bytes, "ap", are compared; the full comparison below is decided by 'p'
    // against 'r'.
    EXPECT_EQ(a.Compare("apricot", 2), 0);
    EXPECT_LT(a.Compare("apricot"), 0);
    EXPECT_EQ(Compare(a, b), -1);
    EXPECT_TRUE(a <= BString("apple"));
    EXPECT_TRUE(a >= "apple");
}
