// Runs the real dock binary for a test (see DockProcess.h).
#include "DockProcess.h"

#include "WaitFor.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts the dock binary with its output and errors sent to files, then polls for its end or for a
// text in its output. The constructor spawns the process, WaitForExit reaps it and records its
// status, and the destructor kills and reaps one that was not seen to end. fEnded marks a reaped
// process, whose pid must not be used again.
extern char** environ;

namespace {

std::chrono::milliseconds Within(double seconds)
{
    // Fractions of a second are kept down to the millisecond: 0.25 becomes 250.
    return std::chrono::milliseconds(int64_t(seconds * 1000));
}

}  // namespace

DockProcess::DockProcess(const std::string& display, const std::vector<std::string>& arguments,
    uid_t user)
{
    const char* home = getenv("HOME");
    static int runs = 0;
    // The process id and a running counter keep the files apart: process 1234 writes dock-1234-0
    // files, then dock-1234-1 files.
    const std::string base = std::string(home != nullptr ? home : "/tmp") + "/dock-"
        + std::to_string(getpid()) + "-" + std::to_string(runs++);
    fOutputPath = base + "-stdout.txt";
    fErrorsPath = base + "-stderr.txt";
    // Set in this process, because the child receives this environment; the value stays set after
    // the constructor returns.
    setenv("DISPLAY", display.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, fOutputPath.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, fErrorsPath.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The dock starts as a session starts it, whatever this process ignores (a shell's
    // background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the signal set above would have no effect.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const std::string id = std::to_string(user);
    // Benchmarks compare another build's dock side by side through VOVURERU_DOCK_BINARY.
    const char* chosen = getenv("VOVURERU_DOCK_BINARY");
    // A variable that is set but empty counts as not set.
    const std::string binary = chosen != nullptr && *chosen != 0 ? chosen : VOVURERU_BINARY;
    std::vector<std::string> words = {binary};
    // setpriv replaces itself with the dock, so fPid is the dock's own pid and signals and waits
    // reach it directly.
    if (user != 0)
        words = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--", binary};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not change from here until the
    // spawn.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The p variant searches PATH, which setpriv needs. The error is the return value, not errno.
    const int error = posix_spawnp(&fPid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("DockProcess: cannot start " + binary);
}

DockProcess::~DockProcess()
{
    // After a reap the system may give the pid to another process, so an ended dock is not
    // signalled.
    if (!fEnded && fPid > 0) {
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
    }
}

bool DockProcess::WaitForExit(double seconds)
{
    // A process can be reaped only once, so later calls answer from the stored result.
    if (fEnded)
        return true;
    return WaitFor(
        [this] {
            int status = 0;
            // With WNOHANG the call returns 0 while the dock still runs, and the poll goes on.
            if (waitpid(fPid, &status, WNOHANG) != fPid)
                return false;
            fEnded = true;
            fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Which signal it was is not in the status the tests compare: it goes to the log.
            if (WIFSIGNALED(status))
                fprintf(stderr, "DockProcess: the dock (pid %d) was ended by signal %d (%s)%s\n",
                    int(fPid), WTERMSIG(status), strsignal(WTERMSIG(status)),
                    WCOREDUMP(status) ? ", core dumped" : "");
            return true;
        },
        Within(seconds));
}

std::string DockProcess::Output() const
{
    std::ifstream in(fOutputPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DockProcess::Errors() const
{
    std::ifstream in(fErrorsPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool DockProcess::WaitForOutput(const std::string& text, double seconds) const
{
    // Each poll reads the file from its start, so text printed before this call counts too.
    return WaitFor([&] { return Output().find(text) != std::string::npos; }, Within(seconds));
}
