// Runs the real dock binary on a given X display in a test's private home, keeps what it prints
// (each run its own files, so two may run at once), and waits for it to end with a deadline. A
// dock still running at the end is killed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class DockProcess {
public:
    // Starts the binary now, with `arguments` after its name; HOME and XDG_* come from the
    // calling process (see TempHome). A `user` other than 0 runs it as that user, with the group
    // of the same number and no others.
    explicit DockProcess(const std::string& display, const std::vector<std::string>& arguments = {},
        uid_t user = 0);
    ~DockProcess();
    DockProcess(const DockProcess&) = delete;
    DockProcess& operator=(const DockProcess&) = delete;

    // Waits until the dock has ended; false when it is still running after `seconds`.
    bool WaitForExit(double seconds);
    // The exit status (valid after WaitForExit returned true); -1 when it died of a signal.
    int ExitStatus() const { return fStatus; }
    // Everything the dock has written to standard output, and to standard error, so far.
    std::string Output() const;
    std::string Errors() const;
    // Waits until the output contains `text`; false after `seconds`.
    bool WaitForOutput(const std::string& text, double seconds) const;
    pid_t Pid() const { return fPid; }

private:
    pid_t fPid = -1;
    int fStatus = -1;
    bool fEnded = false;
    std::string fOutputPath;
    std::string fErrorsPath;
};
