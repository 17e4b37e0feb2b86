// The real dock started in odd ways: with standard descriptors closed, with its output through a
// pipe whose reader goes away (`vovureru | head -1`), and without an X server to talk to.
#include <support/AppHarness.h>
#include <support/DockFiles.h>
#include <support/TempHome.h>
#include <support/XClient.h>
#include <support/XServer.h>

#include <app/Message.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The bar's "Close" button, in screen coordinates on a 1024x768 screen.
const int kCloseX = 30, kCloseY = 746;

// The dock binary, with `closed` descriptors closed and the given ones in place of others
// (descriptor number, descriptor of ours); killed at the end if still running.
class Dock {
public:
    Dock(const std::vector<int>& closed, const std::vector<std::pair<int, int>>& given)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const auto& [fd, ours] : given)
            posix_spawn_file_actions_adddup2(&actions, ours, fd);
        for (int fd : closed)
            posix_spawn_file_actions_addclose(&actions, fd);
        char* const argv[] = {const_cast<char*>(VOVURERU_BINARY), nullptr};
        const int error = posix_spawn(&fPid, VOVURERU_BINARY, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw std::runtime_error("cannot start " VOVURERU_BINARY);
    }
    ~Dock()
    {
        if (!fEnded) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }

    pid_t Pid() const { return fPid; }
    // Waits for the end; true with the raw wait status in `status`.
    bool WaitForExit(int* status)
    {
        fEnded = WaitFor([&] { return waitpid(fPid, &fStatus, WNOHANG) == fPid; },
            std::chrono::milliseconds(20000));
        *status = fStatus;
        return fEnded;
    }

private:
    pid_t fPid = -1;
    int fStatus = 0;
    bool fEnded = false;
};

// What descriptor `fd` of process `pid` points to.
std::string Target(pid_t pid, int fd)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/"
            + std::to_string(fd),
        error)
        .string();
}

size_t ViewableWindows(XClient& x)
{
    size_t count = 0;
    for (xcb_window_t window : x.Stacking())
        count += x.IsViewable(window) ? 1 : 0;
    return count;
}

// One icon, whose pulse prints a trace line twice a second.
void OneIcon(const std::string& home)
{
    dockfiles::WriteSettings(dockfiles::Settings(100, 150, false,
        {{"/bin", dockfiles::MakeImage(home + "/a.png", 32, 32)}}));
}

// Closes the dock with the pointer and expects it to end normally, its row saved.
void CloseAndExpectANormalEnd(XClient& x, Dock& dock)
{
    x.MovePointer(kCloseX, kCloseY);
    x.Click(1);
    x.Flush();
    int status = 0;
    ASSERT_TRUE(dock.WaitForExit(&status)) << "the dock did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    BMessage saved;
    ASSERT_TRUE(dockfiles::ReadSettings(&saved));
    int32 number = 0;
    EXPECT_EQ(saved.FindInt32("icon_number", &number), B_OK);
    EXPECT_EQ(number, 1);
}

struct ClosedCase {
    const char* name;
    std::vector<int> closed;
};

class ClosedDescriptors : public ::testing::TestWithParam<ClosedCase> {
protected:
    TempHome home;
    XServer server;
};

// A closed standard descriptor is /dev/null in the dock, so its X connection or a file never
// takes the number and gets the trace lines; the dock shows its row and ends as always.
TEST_P(ClosedDescriptors, AreOpenedOnDevNull)
{
    OneIcon(home.Path());
    Dock dock(GetParam().closed, {});
    XClient x;
    ASSERT_TRUE(WaitFor([&] { return ViewableWindows(x) == 2; }, std::chrono::milliseconds(20000)));
    for (int fd : GetParam().closed)
        EXPECT_EQ(Target(dock.Pid(), fd), "/dev/null") << "descriptor " << fd;
    CloseAndExpectANormalEnd(x, dock);
}

INSTANTIATE_TEST_SUITE_P(Dock, ClosedDescriptors,
    ::testing::Values(ClosedCase{"stdin", {0}}, ClosedCase{"stdout", {1}},
        ClosedCase{"stderr", {2}}, ClosedCase{"all", {0, 1, 2}}),
    [](const auto& p) { return std::string(p.param.name); });

// `vovureru | head -1`: once the reader has gone, writes fail instead of killing the dock, which
// goes on and ends normally.
TEST(DockOutput, APipeWhoseReaderGoesAwayStopsTheTracesNotTheDock)
{
    TempHome home;
    XServer server;
    OneIcon(home.Path());
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Dock dock({}, {{STDOUT_FILENO, pipeFds[1]}});
    close(pipeFds[1]);
    // head -1: one line, then the reader is gone.
    std::string line;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line += c;
    EXPECT_EQ(c, '\n') << line;
    close(pipeFds[0]);
    XClient x;
    ASSERT_TRUE(WaitFor([&] { return ViewableWindows(x) == 2; }, std::chrono::milliseconds(20000)));
    CloseAndExpectANormalEnd(x, dock);
}

// A display name with no server behind it.
std::string UnusedDisplay()
{
    for (int n = 990; n > 900; n--) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            return ":" + std::to_string(n);
    }
    throw std::runtime_error("no free display number");
}

// Without an X server: one line on standard error naming the display tried, status 1.
TEST(DockOutput, WithoutAnXServerSaysWhichDisplayAndEndsWithStatusOne)
{
    TempHome home;
    const std::string unused = UnusedDisplay();
    const struct {
        const char* display;  // nullptr: DISPLAY unset
        std::string line;
    } cases[] = {
        {unused.c_str(), "vovureru: cannot open the X display \"" + unused + "\"\n"},
        {nullptr, "vovureru: cannot open the X display: DISPLAY is not set\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.display != nullptr)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        // A Wayland session's choice does not matter: the dock always uses X11.
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        const std::string errors = home.Path() + "/stderr.txt";
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        Dock dock({}, {{STDERR_FILENO, file}});
        close(file);
        int status = 0;
        ASSERT_TRUE(dock.WaitForExit(&status));
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, c.line);
    }
    unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
