// BRoster::Launch: refs reach a recording opener and programs as exact argument vectors, nothing
// runs through a shell or on a bad ref, children keep no descriptors of ours and are all reaped.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <app/Message.h>
#include <app/Roster.h>
#include <storage/Entry.h>
#include <storage/Directory.h>
#include <storage/File.h>
#include <storage/Path.h>

#include "support/Files.h"
#include "support/ProcChildren.h"
#include "support/TempHome.h"
#include "support/WaitFor.h"

namespace {

using Call = std::vector<std::string>;  // program name, then its arguments

// The signature most launches here are sent to. What happens to a ref depends on what the ref is:
// documents and folders go to xdg-open, programs and launchers start themselves.
const char* const kFileManager = "application/x-vnd.Be-TRAK";
// Placed first on PATH, so xdg-open, record-call and x-terminal-emulator are found here before any
// program of the machine with the same name.
const std::string kStandIns = std::string(VOVURERU_SOURCE_DIR) + "/tests/support/stand-ins";


constexpr std::chrono::seconds kLaunchDeadline(20);

// The tests share the process's environment and current folder, so they cannot run side by side in
// one process. The usual order is to create files, build the message with RefsMessage(), launch,
// and then call Calls(). Only after Calls() has seen the children finish are the "cwd." and "fds."
// records ready to read.
class RosterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = home.Path();
        record = h + "/record";
        // mkdir fails on a folder that already exists, so passing this check means the test starts
        // with no records.
        ASSERT_EQ(mkdir(record.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((h + "/no-data").c_str(), 0700), 0);
        setenv("STAND_IN_RECORD", record.c_str(), 1);
        setenv("PATH", (kStandIns + ":/usr/bin:/bin").c_str(), 1);
        // An empty folder hides the launchers installed on the machine, so a lookup finds just
        // those a test writes itself.
        setenv("XDG_DATA_DIRS", (h + "/no-data").c_str(), 1);
        // A child that ran a shell on a name would create its files here.
        ASSERT_EQ(chdir(h.c_str()), 0);
    }

    // Every finished call, once `count` have arrived and no child of ours remains, alive or not.
    std::vector<Call> Calls(size_t count)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a timeout the calls recorded so far are still returned, and the
        // caller's comparison shows what was missing. The count is a lower limit: surplus calls
        // are returned too and make that comparison fail.
        EXPECT_TRUE(
            WaitFor([&] { return RecordFiles("call.").size() >= count && ProcChildren().empty(); },
                kLaunchDeadline))
            << "calls: " << RecordFiles("call.").size() << ", children: " << ProcChildren().size();
        std::vector<Call> calls;
        for (const std::string& name : RecordFiles("call.")) {
            const std::string text = read_file(record + "/" + name);
            Call call;
            size_t start = 0;
            // Each argument ends in a NUL, the one byte an argument cannot contain, so spaces and
            // newlines come through intact. For "record-call\0first\0" the first NUL is at 11 and
            // gives "record-call", start becomes 12, the next NUL at 17 gives "first", and the
            // search from 18 ends the loop. An empty argument is kept as an empty string.
            for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
                call.push_back(text.substr(start, end - start));
            calls.push_back(call);
        }
        // Children finish in no fixed order and readdir promises none, so the calls are sorted.
        // Expected lists must be in the same order.
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    // Returns bare file names, unsorted. A record folder that cannot be opened gives an empty
    // list.
    std::vector<std::string> RecordFiles(const std::string& prefix)
    {
        std::vector<std::string> names;
        DIR* dir = opendir(record.c_str());
        while (struct dirent* item = dir != nullptr ? readdir(dir) : nullptr) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            if (std::string(item->d_name).rfind(prefix, 0) == 0)
                names.push_back(item->d_name);
        }
        if (dir != nullptr)
            closedir(dir);
        return names;
    }

    // Paths become refs at this moment. A test that needs a stale ref must therefore create the
    // file, call this, and delete the file afterwards.
    static BMessage RefsMessage(const std::vector<std::string>& paths)
    {
        BMessage message(B_REFS_RECEIVED);
        for (const std::string& path : paths) {
            entry_ref ref;
            EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
            message.AddRef("refs", &ref);
        }
        return message;
    }

    TempHome home;
    std::string h;
    std::string record;
};

TEST_F(RosterTest, HostileNamesReachTheOpenerAsOneArgumentEach)
{
    // Split at spaces, "with space.txt" would arrive as two arguments; given to a shell, "$(touch
    // x)" would create a file x. The last name is a folder, which must take the same route as the
    // documents.
    const std::vector<std::string> names = {"with space.txt", "quo\"te's.txt", "$(touch x)",
        "-leading.txt", "new\nline.txt", "a folder"};
    std::vector<std::string> paths;
    std::vector<Call> expected;
    for (const std::string& name : names) {
        paths.push_back(h + "/" + name);
        if (name == "a folder")
            ASSERT_EQ(mkdir(paths.back().c_str(), 0755), 0);
        else
            write_file(paths.back(), "some text\n");
        expected.push_back({"xdg-open", paths.back()});
    }
    std::sort(expected.begin(), expected.end());
    BMessage message = RefsMessage(paths);
    // Starts as a value no process can have, so the check for a positive number shows that Launch
    // filled it in.
    team_id team = -1;
    EXPECT_EQ(be_roster->Launch(kFileManager, &message, &team), B_OK);
    EXPECT_GT(team, 0);
    EXPECT_EQ(Calls(names.size()), expected);
    EXPECT_FALSE(exists(h + "/x"));
}

// The folder is not text, yet it is opened along with the letter: the type names whom to ask and
// does not filter the refs.
TEST_F(RosterTest, AMimeTypeSignatureOpensByTheSameRule)
{
    write_file(h + "/letter.txt", "dear\n");
    ASSERT_EQ(mkdir((h + "/folder").c_str(), 0755), 0);
    BMessage message = RefsMessage({h + "/letter.txt", h + "/folder"});
    EXPECT_EQ(be_roster->Launch("text/plain", &message), B_OK);
    EXPECT_EQ(Calls(2),
        (std::vector<Call>{{"xdg-open", h + "/folder"}, {"xdg-open", h + "/letter.txt"}}));
}

// Four refs in one message take three routes: a launcher's Exec line, a program run directly (once
// by name, once through a link), and a document handed to xdg-open.
TEST_F(RosterTest, LaunchersRunTheirExecLineAndProgramsStartThemselves)
{
    ASSERT_EQ(mkdir((h + "/work").c_str(), 0755), 0);
    // The expected arguments show the parsing: %f disappears because no file is passed, the quoted
    // "two words" stays one argument, and the unquoted $(touch x) is split at its space into the
    // literal texts "$(touch" and "x)".
    write_file(h + "/tool.desktop",
        "[Desktop Entry]\nType=Application\nName=Tool\nPath=" + h + "/work\nExec=\"" + kStandIns
            + "/record-call\" first %f \"two words\" $(touch x)\n");
    write_file(h + "/my program", read_file(kStandIns + "/record-call"), 0755);
    // An executable bit alone does not make a document a program.
    write_file(h + "/notes", "just text\n", 0755);
    // The link is recorded under its target's name, which is why "my program" is expected twice.
    ASSERT_EQ(symlink("my program", (h + "/program link").c_str()), 0);
    BMessage message =
        RefsMessage({h + "/tool.desktop", h + "/my program", h + "/notes", h + "/program link"});
    EXPECT_EQ(be_roster->Launch(kFileManager, &message), B_OK);
    EXPECT_EQ(Calls(4),
        (std::vector<Call>{{"my program"}, {"my program"},
            {"record-call", "first", "two words", "$(touch", "x)"}, {"xdg-open", h + "/notes"}}));
    EXPECT_FALSE(exists(h + "/x"));
    EXPECT_FALSE(exists(h + "/work/x"));
    // The launcher runs in the folder it names; the others where we are.
    std::vector<std::string> folders;
    for (const std::string& name : RecordFiles("cwd."))
        folders.push_back(read_file(record + "/" + name));
    std::sort(folders.begin(), folders.end());
    // A newline sorts before a slash, so the three plain home entries come ahead of the work
    // folder.
    EXPECT_EQ(folders, (std::vector<std::string>{h + "\n", h + "\n", h + "\n", h + "/work\n"}));
}

TEST_F(RosterTest, BadRequestsFailAndStartNothing)
{
    write_file(h + "/present.txt", "here\n");
    write_file(h + "/gone.txt", "soon gone\n");
    write_file(h + "/broken.desktop", "[Desktop Entry]\nType=Application\nExec=\"unterminated\n");
    write_file(h + "/missing.desktop",
        "[Desktop Entry]\nType=Application\nExec=no-such-program-here\n");
    // The valid ref comes first on purpose: a Launch that started refs one by one would open
    // present.txt before reaching the missing one, and the last check of this test would then find
    // an extra call.
    BMessage withGone = RefsMessage({h + "/present.txt", h + "/gone.txt"});
    ASSERT_EQ(unlink((h + "/gone.txt").c_str()), 0);
    ASSERT_EQ(mkdir((h + "/gone").c_str(), 0755), 0);
    write_file(h + "/gone/inside.txt", "soon gone\n");
    // The second kind of stale ref: here the containing folder disappears as well, not just the
    // file in it.
    BMessage withGoneFolder = RefsMessage({h + "/present.txt", h + "/gone/inside.txt"});
    ASSERT_EQ(unlink((h + "/gone/inside.txt").c_str()), 0);
    ASSERT_EQ(rmdir((h + "/gone").c_str()), 0);
    BMessage good = RefsMessage({h + "/present.txt"});
    BMessage broken = RefsMessage({h + "/present.txt", h + "/broken.desktop"});
    BMessage missingProgram = RefsMessage({h + "/missing.desktop"});
    BMessage noRefs(B_REFS_RECEIVED);
    // The field has the right name but holds a string instead of a ref, and must count as having
    // no refs.
    noRefs.AddString("refs", (h + "/present.txt").c_str());

    team_id team = -1;
    EXPECT_EQ(be_roster->Launch(kFileManager, &withGone, &team), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(be_roster->Launch(kFileManager, &withGoneFolder, &team), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(be_roster->Launch("", &good, &team), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(nullptr, &good, &team), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch("not a type", &good, &team), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(kFileManager, nullptr, &team), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(kFileManager, &noRefs, &team), B_BAD_VALUE);
    // Any error will do for an Exec line that cannot be parsed; only success is ruled out.
    EXPECT_NE(be_roster->Launch(kFileManager, &broken, &team), B_OK);
    EXPECT_EQ(be_roster->Launch(kFileManager, &missingProgram, &team), B_LAUNCH_FAILED);
    // None of the failed launches above may have written to the caller's team.
    EXPECT_EQ(team, -1);

    // Without an opener on PATH a document cannot be opened.
    setenv("PATH", (h + "/no-data").c_str(), 1);
    EXPECT_EQ(be_roster->Launch(kFileManager, &good), B_LAUNCH_FAILED);
    EXPECT_NE(BFile("/boot/beos/system/Tracker", B_READ_ONLY).InitCheck(), B_OK);

    // One good launch afterwards: when it is done, it is the only thing that ever ran.
    setenv("PATH", (kStandIns + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_EQ(BFile("/boot/beos/system/Tracker", B_READ_ONLY).InitCheck(), B_OK);
    EXPECT_EQ(be_roster->Launch(kFileManager, &good), B_OK);
    EXPECT_EQ(Calls(1), (std::vector<Call>{{"xdg-open", h + "/present.txt"}}));
}

TEST_F(RosterTest, ChildrenKeepNoDescriptorOfOursAndAreAllReaped)
{
    write_file(h + "/leak-marker", "");
    write_file(h + "/file-marker", "");
    write_file(h + "/doc.txt", "text\n");
    // Such a descriptor passes through fork and exec by default, so a child without it shows that
    // launching took care of it.
    const int leaked = open((h + "/leak-marker").c_str(), O_RDONLY);  // no close-on-exec on purpose
    ASSERT_GE(leaked, 0);
    BFile file((h + "/file-marker").c_str(), B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);

    BMessage message = RefsMessage({h + "/doc.txt"});
    const int launches = 8;
    for (int i = 0; i < launches; i++)
        EXPECT_EQ(be_roster->Launch(kFileManager, &message), B_OK);
    // Calls() returns only once no child of ours is left, zombies included.
    EXPECT_EQ(Calls(launches).size(), size_t(launches));
    EXPECT_TRUE(ProcChildren().empty());
    for (const std::string& name : RecordFiles("fds.")) {
        const std::string fds = read_file(record + "/" + name);
        EXPECT_EQ(fds.find("leak-marker"), std::string::npos) << fds;
        EXPECT_EQ(fds.find("file-marker"), std::string::npos) << fds;
    }
    close(leaked);
}

// Launchers follow the Desktop Entry rules: a hidden one counts as deleted, one whose TryExec
// program is missing does not run, Terminal=true runs the Exec line in the desktop's terminal, and
// a Link's URL reaches the opener only when it is a URL (never as an option).
struct LauncherCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    const char* keys;  // after "[Desktop Entry]"; @S is the stand-ins' folder, @H the home
    status_t status;
    // Empty when nothing may start. The placeholders are replaced here too.
    std::vector<Call> calls;
};

class Launchers : public RosterTest, public ::testing::WithParamInterface<LauncherCase> {};

// Each search begins again at the front of the text, so a replacement must not itself contain the
// placeholder it stands in for. "TryExec=@H/plain.txt" becomes the home's path followed by
// "/plain.txt".
std::string expand(std::string text, const std::string& home)
{
    for (size_t at; (at = text.find("@S")) != std::string::npos;)
        text.replace(at, 2, kStandIns);
    for (size_t at; (at = text.find("@H")) != std::string::npos;)
        text.replace(at, 2, home);
    return text;
}

TEST_P(Launchers, FollowTheDesktopEntryRules)
{
    const LauncherCase c = GetParam();
    // The file that tryExecNotExecutable names: it exists, but is no program.
    write_file(h + "/plain.txt", "not a program\n");
    write_file(h + "/entry.desktop", "[Desktop Entry]\nName=Entry\n" + expand(c.keys, h));
    BMessage message = RefsMessage({h + "/entry.desktop"});
    EXPECT_EQ(be_roster->Launch(kFileManager, &message), c.status);
    std::vector<Call> wanted;
    for (const Call& call : c.calls) {
        Call expanded;
        for (const std::string& argument : call)
            expanded.push_back(expand(argument, h));
        wanted.push_back(expanded);
    }
    // When no call is wanted, Calls(0) waits just until no child remains, and the record must then
    // be empty.
    EXPECT_EQ(Calls(wanted.size()), wanted);
}

// In the TryExec failures the Exec line itself could run, so a recorded call would show that
// TryExec was ignored. URLs must arrive unchanged, with %20 not decoded. "--x:y" is refused
// although it has a colon, since what precedes the colon is not a scheme.
INSTANTIATE_TEST_SUITE_P(Roster, Launchers,
    ::testing::Values(LauncherCase{"hidden",
                          "Type=Application\nHidden=true\nExec=record-call hidden\n",
                          B_ENTRY_NOT_FOUND, {}},
        LauncherCase{"hiddenLink", "Type=Link\nHidden=true\nURL=https://example.org/\n",
            B_ENTRY_NOT_FOUND, {}},
        LauncherCase{"notHidden", "Type=Application\nHidden=false\nExec=record-call shown\n", B_OK,
            {{"record-call", "shown"}}},
        LauncherCase{"tryExecMissing",
            "Type=Application\nTryExec=no-such-program-here\nExec=record-call x\n",
            B_LAUNCH_FAILED_APP_NOT_FOUND, {}},
        LauncherCase{"tryExecNotExecutable",
            "Type=Application\nTryExec=@H/plain.txt\nExec=record-call x\n",
            B_LAUNCH_FAILED_APP_NOT_FOUND, {}},
        LauncherCase{"tryExecOnPath", "Type=Application\nTryExec=record-call\nExec=record-call y\n",
            B_OK, {{"record-call", "y"}}},
        LauncherCase{"tryExecAbsolute",
            "Type=Application\nTryExec=@S/record-call\nExec=record-call z\n", B_OK,
            {{"record-call", "z"}}},
        LauncherCase{"terminal",
            "Type=Application\nTerminal=true\nExec=record-call \"two words\" %f\n", B_OK,
            {{"x-terminal-emulator", "-e", "record-call", "two words"}}},
        LauncherCase{"noTerminal", "Type=Application\nTerminal=false\nExec=record-call t\n", B_OK,
            {{"record-call", "t"}}},
        LauncherCase{"url", "Type=Link\nURL=https://example.org/a?b=c&d=-e\n", B_OK,
            {{"xdg-open", "https://example.org/a?b=c&d=-e"}}},
        LauncherCase{"fileUrl", "Type=Link\nURL=file:///tmp/some%20file\n", B_OK,
            {{"xdg-open", "file:///tmp/some%20file"}}},
        LauncherCase{"urlAnOption", "Type=Link\nURL=--help\n", B_BAD_VALUE, {}},
        LauncherCase{"urlAnOptionWithColon", "Type=Link\nURL=--x:y\n", B_BAD_VALUE, {}},
        LauncherCase{"urlWithoutScheme", "Type=Link\nURL=example.org/page\n", B_BAD_VALUE, {}},
        LauncherCase{"urlWithSpace", "Type=Link\nURL=https://example.org/a b\n", B_BAD_VALUE, {}},
        LauncherCase{"urlEmpty", "Type=Link\nURL=\n", B_BAD_VALUE, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Paths longer than the 1023 bytes of the original system's limit open like any other.
TEST_F(RosterTest, LongPathsOpen)
{
    std::string folder = h;
    const std::string part(200, 'd');
    // Each round adds 201 bytes, so the folder ends between 3000 and 3200 bytes long, which leaves
    // room for a file name below Linux's limit of 4096. Each part stays under the 255 bytes
    // allowed for one name.
    while (folder.size() < 3000) {
        folder += "/" + part;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    const std::string document = folder + "/doc.txt";
    write_file(document, "text\n");
    const std::string launcher = folder + "/tool.desktop";
    // %k stands for the launcher's own path, so the long path must also survive as an argument.
    write_file(launcher, "[Desktop Entry]\nType=Application\nExec=record-call long %k\n");
    const std::string halfway = h + "/" + part + "/" + part + "/" + part + "/" + part + "/" + part;
    // Five parts make 1005 bytes, so the home's path has to supply at least 19 more.
    ASSERT_GT(halfway.size(), 1023u);
    BMessage message = RefsMessage({document, launcher, halfway});
    EXPECT_EQ(be_roster->Launch(kFileManager, &message), B_OK);
    std::vector<Call> wanted = {
        {"record-call", "long", launcher}, {"xdg-open", document}, {"xdg-open", halfway}};
    // The folder's path is a prefix of the document's and sorts before it, unlike in the list
    // above.
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(Calls(3), wanted);
}

TEST_F(RosterTest, BackgroundPreferencesAreTheDesktopsOwnProgramWhenOneIsKnown)
{
    // The dock's request: the entry of the backgrounds folder, links followed, to the file manager.
    auto openBackgrounds = [] {
        BMessage message(B_REFS_RECEIVED);
        entry_ref ref;
        BEntry("/boot/preferences/Backgrounds", true).GetRef(&ref);
        message.AddRef("refs", &ref);
        return be_roster->Launch(kFileManager, &message);
    };
    // No launcher for backgrounds has been written yet, so the request has nothing to open.
    EXPECT_NE(openBackgrounds(), B_OK);

    const std::string applications = h + "/.local/share/applications";
    ASSERT_EQ(create_directory(applications.c_str(), 0755), B_OK);
    // Settings that are not about the background, and a background program that is not installed.
    write_file(applications + "/a-display.desktop",
        "[Desktop Entry]\nType=Application\n"
        "Categories=Settings;DesktopSettings;\nKeywords=Screen;Resolution;\nExec=record-call display\n");
    write_file(applications + "/b-absent.desktop",
        "[Desktop Entry]\nType=Application\n"
        "Categories=Settings;DesktopSettings;\nKeywords=Wallpaper;\nTryExec=not-installed\n"
        "Exec=not-installed\n");
    // The one entry that both concerns the background and can run. Its name sorts last, so simply
    // taking the first settings entry would pick a wrong one.
    write_file(applications + "/c-backdrop.desktop",
        "[Desktop Entry]\nType=Application\n"
        "Categories=Settings;DesktopSettings;\nKeywords=Background;Wallpaper;\n"
        "Exec=record-call backgrounds\n");
    // The fixed path resolves to the launcher file itself, which is why opening it runs that
    // launcher's Exec line.
    EXPECT_EQ(std::string(BPath("/boot/preferences/Backgrounds").Path()),
        applications + "/c-backdrop.desktop");
    EXPECT_EQ(openBackgrounds(), B_OK);
    // A single call also confirms that the failed request at the start ran nothing.
    EXPECT_EQ(Calls(1), (std::vector<Call>{{"record-call", "backgrounds"}}));
}

}  // namespace
