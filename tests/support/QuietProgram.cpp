// Starting a helper program for a test (see QuietProgram.h).
#include "QuietProgram.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

pid_t StartQuietly(const std::vector<std::string>& argv, const QuietOptions& options)
{
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed for " + argv[0]);
    if (pid == 0) {
        if (options.ownGroup)
            setpgid(0, 0);
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (int fd = 3; fd < 1024; fd++)
            if (std::find(options.keep.begin(), options.keep.end(), fd) == options.keep.end())
                close(fd);
            else
                fcntl(fd, F_SETFD, 0);  // kept through the exec even when made close-on-exec
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // Both sides set the group, so that it is there whichever runs first.
    if (options.ownGroup)
        setpgid(pid, pid);
    return pid;
}

int RunQuietly(const std::vector<std::string>& argv)
{
    const pid_t pid = StartQuietly(argv);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
