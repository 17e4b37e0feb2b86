// Replacing the settings file: a failure at any step leaves the old file exactly as it was, the
// file is replaced only where the user could write it, and every failure is reported once.
#include <support/ChildProcess.h>
#include <support/DockFiles.h>
#include <support/TempHome.h>

#include <app/Message.h>
#include <dock/settings/SettingsFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// 201 fields, 200 of them strings of 200 characters: more than 40,000 bytes once flattened. That
// is well over both the 1 KiB limit and the 8 KiB file system used below, while a message with
// only icon_size is far smaller.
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

    // Each test starts from a small valid file, whose bytes are kept in `old` to compare against
    // after a failed save. An empty `old` would make that comparison worthless, hence the ASSERT.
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
    // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead and WriteReplacing gets to handle it.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const status_t status = settings::WriteReplacing(settings::File(), Big());
    // Restored before the checks, because the limit holds for the whole process, including files
    // written by later tests.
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
    // The stream is a temporary, closed at the end of this statement, so the content is in the
    // file before the save runs. It shows afterwards that the folder was neither emptied nor
    // replaced.
    std::ofstream(path / "keep") << "kept";

    EXPECT_NE(settings::WriteReplacing(settings::File(), Big()), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(dockfiles::ReadBytes((path / "keep").string()),
        std::vector<char>({'k', 'e', 'p', 't'}));
    EXPECT_TRUE(Leftovers(settings::Folder().Path()).empty());
}

// What a save found and left: the outcome, what it said, and the file afterwards.
struct FileCase {
    const char* name;
    // Runs as root after the old file (nobody's, 0644) is in place; `home` is the test's home.
    std::function<void(const fs::path& home)> prepare;
    // Where the content ends up (the file itself, or a link's target), relative to the home.
    const char* where;
    bool saved;
    // A part of the line on stderr, or nullptr when the save must say nothing.
    const char* reported;
    // The mode the file has afterwards.
    mode_t mode;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

const char kFile[] = ".config/Vovureru/sysinit";

// Moves the settings file into a second folder and leaves a link behind. The folder goes to nobody
// so that a save under that user can create files in it. The link's target is relative to the
// link's own folder, .config/Vovureru, so two steps up lead to the home. The rename keeps the
// file's owner and mode.
void MoveToDotfiles(const fs::path& home)
{
    fs::create_directory(home / "dotfiles");
    lchown((home / "dotfiles").c_str(), child::kNobody, child::kNoGroup);
    fs::rename(home / kFile, home / "dotfiles/sysinit");
    fs::create_symlink("../../dotfiles/sysinit", home / kFile);
}

// The expected modes follow one pattern: a file that belongs to the user keeps its mode (0640
// stays 0640), while a file made anew, or one that root owned, ends as 0600. In
// "folderTakesNoNewFile" neither a temporary file nor a rename is possible in the folder, yet the
// file itself is writable, so the save is still expected to succeed by writing into the existing
// file.
const FileCase kFileCases[] = {
    {"plain", [](const fs::path&) {}, kFile, true, nullptr, 0644},
    {"readOnly", [](const fs::path& h) { chmod((h / kFile).c_str(), 0444); }, kFile, false,
        "sysinit: Permission denied", 0444},
    {"ownedByRoot", [](const fs::path& h) { chown((h / kFile).c_str(), 0, 0); }, kFile, false,
        "sysinit: Permission denied", 0644},
    {"ownedByRootWritable",
        [](const fs::path& h) {
            chown((h / kFile).c_str(), 0, 0);
            chmod((h / kFile).c_str(), 0666);
        },
        kFile, true, nullptr, 0600},
    {"ownModeKept", [](const fs::path& h) { chmod((h / kFile).c_str(), 0640); }, kFile, true,
        nullptr, 0640},
    {"noFileYet", [](const fs::path& h) { fs::remove(h / kFile); }, kFile, true, nullptr, 0600},
    {"linkIntoAnotherFolder", MoveToDotfiles, "dotfiles/sysinit", true, nullptr, 0644},
    {"danglingLink",
        [](const fs::path& h) {
            MoveToDotfiles(h);
            fs::remove(h / "dotfiles/sysinit");
        },
        "dotfiles/sysinit", true, nullptr, 0600},
    {"linkToAReadOnlyFile",
        [](const fs::path& h) {
            MoveToDotfiles(h);
            chmod((h / "dotfiles/sysinit").c_str(), 0444);
        },
        "dotfiles/sysinit", false, "dotfiles/sysinit: Permission denied", 0444},
    {"folderTakesNoNewFile",
        [](const fs::path& h) { chmod((h / ".config/Vovureru").c_str(), 0555); }, kFile, true,
        nullptr, 0644},
    {"folderAndFileRefuse",
        [](const fs::path& h) {
            chmod((h / ".config/Vovureru").c_str(), 0555);
            chmod((h / kFile).c_str(), 0444);
        },
        kFile, false, "Permission denied", 0444},
    {"staleTemporaryFile",
        [](const fs::path& h) {
            // This is what an interrupted save would leave: no process holds a lock on it, so the
            // next save must clear it away.
            std::ofstream(h / ".config/Vovureru/sysinit.saving-AbC123") << "half a save";
            lchown((h / ".config/Vovureru/sysinit.saving-AbC123").c_str(), child::kNobody,
                child::kNoGroup);
        },
        kFile, true, nullptr, 0644},
};

class SettingsFiles : public ::testing::TestWithParam<FileCase> {
protected:
    TempHome home;
};

std::vector<std::string> Temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".saving-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

std::vector<char> Flat(const BMessage& message)
{
    std::vector<char> bytes(size_t(message.FlattenedSize()));
    message.Flatten(bytes.data(), ssize_t(bytes.size()));
    return bytes;
}

TEST_P(SettingsFiles, AreReplacedOnlyWhereTheUserMayWriteThemAndAlwaysWhole)
{
    const FileCase& c = GetParam();
    const fs::path h = home.Path();
    BMessage previous;
    previous.AddInt32("icon_size", 100);
    dockfiles::WriteSettings(previous);
    const std::vector<char> old = dockfiles::ReadBytes(dockfiles::SettingsPath());
    // The order matters: GiveToNobody comes before prepare, which may hand the file back to root,
    // and the chmod gives a known 0644 whatever the umask was.
    child::GiveToNobody(h.string());
    chmod(dockfiles::SettingsPath().c_str(), 0644);
    c.prepare(h);
    const fs::path where = h / c.where;
    // Filled in only when lstat succeeds, so `before` may be read only after `existed` has been
    // tested; "noFileYet" and "danglingLink" have no file here.
    struct stat before;
    const bool existed = lstat(where.c_str(), &before) == 0;

    // The save must not run with root's rights, which would get past a mode such as 0444. The
    // child's exit status gives the result and its stderr the report.
    const child::Result result = child::Run([] {
        return settings::WriteReplacing(settings::File(), Big()) == B_OK ? 0 : 1;
    });

    EXPECT_EQ(result.status, c.saved ? 0 : 1);
    if (c.reported == nullptr) {
        EXPECT_EQ(result.errors, "");
    } else {
        EXPECT_NE(result.errors.find(c.reported), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find(where.string()), std::string::npos) << result.errors;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
    }
    EXPECT_EQ(dockfiles::ReadBytes(where.string()), c.saved ? Flat(Big()) : old);
    struct stat after;
    ASSERT_EQ(lstat(where.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.saved && existed && before.st_uid == child::kNobody) {
        EXPECT_EQ(after.st_uid, child::kNobody);
    }
    if (where != h / kFile) {
        EXPECT_TRUE(fs::is_symlink(h / kFile)) << "the link stays a link";
    }
    EXPECT_EQ(Temporaries(h / ".config/Vovureru"), std::vector<std::string>());
    EXPECT_EQ(Temporaries(where.parent_path()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsFiles, ::testing::ValuesIn(kFileCases),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsWrite, ALinkToSomethingElseThanAFileIsLeftAlone)
{
    const fs::path path = dockfiles::SettingsPath();
    fs::remove(path);
    fs::create_symlink("/dev/null", path);
    const child::Result result =
        child::Run([] { return settings::WriteReplacing(settings::File(), Big()) == B_OK ? 0 : 1; },
            0);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("/dev/null: not a regular file"), std::string::npos)
        << result.errors;
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    // A save that followed the link and renamed a file over its target would have turned the
    // device into a regular file.
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(Leftovers(settings::Folder().Path()).empty());
}

TEST_F(SettingsWrite, AFullFileSystemKeepsTheOldFileAndSaysSo)
{
    // A small tmpfs as the settings folder: the old file fits, the new one does not.
    const fs::path folder = settings::Folder().Path();
    fs::remove_all(folder);
    fs::create_directory(folder);
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k"), 0) << strerror(errno);
    // Unmounts when the test returns, also after a failed ASSERT. As a local it is destroyed
    // before the fixture's `home`, so the mount is gone from the folder by then. MNT_DETACH lets
    // the unmount succeed even if something still has a file open there.
    struct Unmount {
        const fs::path& folder;
        ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};
    BMessage previous;
    previous.AddInt32("icon_size", 100);
    // The file from SetUp went with the old folder, so a new one is written inside the mount and
    // `old` is read again.
    dockfiles::WriteSettings(previous);
    old = dockfiles::ReadBytes(dockfiles::SettingsPath());

    const child::Result result =
        child::Run([] { return settings::WriteReplacing(settings::File(), Big()) == B_OK ? 0 : 1; },
            0);

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(dockfiles::SettingsPath() + ": No space left on device"),
        std::string::npos)
        << result.errors;
    EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), old);
    EXPECT_TRUE(Leftovers(folder).empty());
}

TEST_F(SettingsWrite, AFailureIsReportedOnceUntilASaveSucceeds)
{
    child::GiveToNobody(home.Path());
    // All the saves run in one child, so that what WriteReplacing remembers of an earlier report
    // lasts from one call to the next. The exit codes 1 to 3 tell which stage went wrong.
    const child::Result result = child::Run([] {
        const std::string file = settings::File().Path();
        auto save = [] { return settings::WriteReplacing(settings::File(), Big()); };
        chmod(file.c_str(), 0444);
        fprintf(stderr, "[1]\n");
        if (save() == B_OK || save() == B_OK)
            return 1;
        chmod(file.c_str(), 0644);
        fprintf(stderr, "[2]\n");
        if (save() != B_OK)
            return 2;
        chmod(file.c_str(), 0444);
        fprintf(stderr, "[3]\n");
        return save() == B_OK ? 3 : 0;
    });
    EXPECT_EQ(result.status, 0);
    const std::string line = "vovureru: cannot save the settings to " + dockfiles::SettingsPath()
        + ": Permission denied\n";
    // The markers place the reports: one line for the two failures after [1], none for the success
    // after [2], and a line again after [3], since a save had succeeded in between.
    EXPECT_EQ(result.errors, "[1]\n" + line + "[2]\n[3]\n" + line);
}

TEST_F(SettingsWrite, AKilledSaveLeavesTheOldOrTheNewFileWholeAndTheNextSaveCleansUp)
{
    std::mt19937 random(15);
    const std::vector<char> next = Flat(Big());
    for (int round = 0; round < 200; round++) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Even rounds write the big message and odd ones an empty message, without end, so the
            // kill can come at any step. SIGKILL cannot be caught, so the child has no chance to
            // tidy up.
            for (;;)
                settings::WriteReplacing(settings::File(), round % 2 == 0 ? Big() : BMessage());
        }
        // The kill lands anywhere in the first few saves.
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 3000)(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const std::vector<char> now = dockfiles::ReadBytes(dockfiles::SettingsPath());
        // `old` is possible until a first save has completed; after that the file carries over
        // from round to round, so either new content may be there.
        ASSERT_TRUE(now == old || now == next || now == Flat(BMessage())) << "round " << round;
    }
    // A save in progress elsewhere holds its temporary file: that one stays.
    const std::string busy = dockfiles::SettingsPath() + ".saving-Busy01";
    const int held = open(busy.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // An flock belongs to the open file description, so the save below, though in this same
    // process, finds the file locked when it opens it anew.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(settings::WriteReplacing(settings::File(), Big()), B_OK);
    EXPECT_EQ(Leftovers(settings::Folder().Path()),
        std::vector<std::string>{"sysinit.saving-Busy01"});
    // Closing the only descriptor drops the lock, so the next save may treat the file as stale and
    // remove it.
    close(held);
    ASSERT_EQ(settings::WriteReplacing(settings::File(), Big()), B_OK);
    EXPECT_TRUE(Leftovers(settings::Folder().Path()).empty());
    EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), next);
}

// A file that did not load goes aside under a name of its own, never over an earlier one.
TEST_F(SettingsWrite, AFileThatDidNotLoadIsSetAsideOnceEach)
{
    const std::string file = dockfiles::SettingsPath();
    std::vector<std::vector<char>> copies;
    for (int i = 0; i < 3; i++) {
        dockfiles::WriteSettingsBytes({'b', 'a', 'd', char('0' + i)});
        copies.push_back(dockfiles::ReadBytes(file));
        const child::Result result = child::Run(
            [] {
                settings::SetAside(settings::File(), "not a settings message");
                return 0;
            },
            0);
        // The first copy gets ".damaged", the next two ".damaged.1" and ".damaged.2", so no name
        // is used twice.
        const std::string aside = file + ".damaged" + (i == 0 ? "" : "." + std::to_string(i));
        EXPECT_EQ(result.errors,
            "vovureru: the settings file " + file
                + " did not load (not a settings message); kept as " + aside + "\n");
        EXPECT_FALSE(fs::exists(file));
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(dockfiles::ReadBytes(file + ".damaged" + (i == 0 ? "" : "." + std::to_string(i))),
            copies[size_t(i)]);
}

TEST_F(SettingsWrite, AFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    child::GiveToNobody(home.Path());
    // With no write permission on the folder the file cannot be renamed, though its own mode is
    // left as it was. WriteReplacing can save under such a folder, as "folderTakesNoNewFile"
    // shows, so its refusal here comes from the failed SetAside in the same process.
    chmod(settings::Folder().Path(), 0555);
    const child::Result result = child::Run([] {
        settings::SetAside(settings::File(), "Permission denied");
        return settings::WriteReplacing(settings::File(), Big()) == B_OK ? 1 : 0;
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(
        result.errors.find("cannot be set aside (Permission denied); it will not be written over"),
        std::string::npos)
        << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);
    EXPECT_EQ(dockfiles::ReadBytes(dockfiles::SettingsPath()), old);
}

}  // namespace
