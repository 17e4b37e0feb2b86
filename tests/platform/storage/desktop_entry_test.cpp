// Launchers: the [Desktop Entry] group, string escapes and the Exec line's quoting and field codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <storage/DesktopEntry.h>

#include "support/TempHome.h"
#include "support/Files.h"

namespace {

using Arguments = std::vector<std::string>;

// Launcher files are written into a temporary home, read back into a DesktopEntry and compared
// with what they should mean. The first test runs a table of Exec lines, each in a complete file
// of its own, through Read and then ExecArguments. The second covers plain values, lists and files
// that Read turns down.
TEST(DesktopEntryTest, ExecLinesBecomeArgumentVectors)
{
    TempHome home;
    const std::string file = home.Path() + "/app.desktop";
    const struct {
        // Two layers of escapes apply, the value's and then the quoting's. In the file, \\" inside
        // quotes first becomes \" and then a bare quote; four backslashes end as one.
        const char* exec;  // as written in the file
        // Fills the field codes: %f without a file drops its argument, while %F gives each file an
        // argument of its own.
        Arguments files;
        // Empty can stand for refusal because an accepted line yields at least the program's name.
        Arguments expected;  // empty: the line is refused
    } cases[] = {
        {"prog %f", {}, {"prog"}},
        {"prog %f", {"/a b"}, {"prog", "/a b"}},
        {"prog --file=%u end", {"/x"}, {"prog", "--file=/x", "end"}},
        {"prog %F", {"/a", "/b"}, {"prog", "/a", "/b"}},
        {"prog %U tail", {}, {"prog", "tail"}},
        {"\"/opt/my app/run\" -x", {}, {"/opt/my app/run", "-x"}},
        {"prog \"say \\\\\"hi\\\\\" \\\\$HOME \\\\`x\\\\` \\\\\\\\\"", {},
            {"prog", "say \"hi\" $HOME `x` \\"}},
        {"prog \"\" last", {}, {"prog", "", "last"}},
        {"prog %% 100%%", {}, {"prog", "%", "100%"}},
        {"prog \"100%% %f %u\"", {"/x"}, {"prog", "100% %f %u"}},
        {"prog %i %c %k %d %n %m", {}, {"prog", "--icon", "pic", "The Name", file}},
        {"prog $(touch x) ;|& `id` > out", {},
            {"prog", "$(touch", "x)", ";|&", "`id`", ">", "out"}},
        {"prog   spaced\targs  ", {}, {"prog", "spaced", "args"}},
        {"prog \"unterminated", {}, {}},
        {"%f", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        // The translated name and the later group's Exec are decoys that must not replace the main
        // values.
        write_file(file,
            std::string("[Desktop Entry]\nType=Application\nName=The Name\nName[de]=Der Name\n"
                        "Icon=pic\nExec=")
                + c.exec + "\n\n[Desktop Action other]\nExec=other\n");
        DesktopEntry entry;
        ASSERT_EQ(entry.Read(file), B_OK);
        EXPECT_EQ(entry.Value("Name"), "The Name");
        // The marker shows that a refused line leaves the vector alone and that an accepted one
        // replaces its contents rather than adding to them.
        Arguments arguments{"untouched"};
        const status_t status = entry.ExecArguments(c.files, &arguments);
        if (c.expected.empty()) {
            EXPECT_EQ(status, B_BAD_VALUE);
            EXPECT_EQ(arguments, Arguments{"untouched"});
        } else {
            EXPECT_EQ(status, B_OK);
            EXPECT_EQ(arguments, c.expected);
        }
    }
}

TEST(DesktopEntryTest, ValuesListsAndBadFiles)
{
    TempHome home;
    const std::string file = home.Path() + "/a.desktop";
    write_file(file,
        "# comment\n[Other]\nType=Wrong\n[Desktop Entry]\r\nType = Application\r\n"
        "Comment=two\\slines\\nhere\nCategories=Settings;Desktop\\;Settings;;\n");
    DesktopEntry entry;
    ASSERT_EQ(entry.Read(file), B_OK);
    EXPECT_EQ(entry.Value("Type"), "Application");
    EXPECT_EQ(entry.Value("Comment"), "two lines\nhere");
    // Only unescaped semicolons split. The last one ends the empty third item and does not begin a
    // fourth.
    EXPECT_EQ(entry.List("Categories"), (Arguments{"Settings", "Desktop;Settings", ""}));
    EXPECT_EQ(entry.Value("Missing"), "");
    EXPECT_TRUE(entry.List("Missing").empty());

    write_file(file, "Type=Application\nExec=prog\n");
    // Keys without a group header make the file bad data, which is told apart from a missing file
    // below.
    EXPECT_EQ(entry.Read(file), B_BAD_DATA);
    EXPECT_EQ(entry.Read(home.Path() + "/none.desktop"), B_ENTRY_NOT_FOUND);
}

}  // namespace
