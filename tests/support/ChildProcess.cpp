// Runs a piece of a test in a forked child (see ChildProcess.h).
#include "ChildProcess.h"

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs a function in a forked child whose stderr goes to a temporary file opened before the fork,
// so both processes share it. The parent waits for the child to end and only then reads the file,
// so a child that writes a lot cannot block on a full pipe.
child::Result child::Run(const std::function<int()>& f, uid_t uid, gid_t gid)
{
    FILE* errors = tmpfile();
    if (errors == nullptr)
        throw std::runtime_error("child::Run: no temporary file");
    // Text still buffered here would otherwise be copied into the child and written twice.
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("child::Run: fork failed");
    if (pid == 0) {
        dup2(fileno(errors), STDERR_FILENO);
        // The user is changed last: once root is given up, the groups could no longer be changed.
        if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(125);
        const int status = f();
        fflush(stderr);
        // _exit skips the exit handlers and static destructors inherited from the test process.
        _exit(status);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The child moved the file offset both share, so reading starts with a return to the
    // beginning.
    rewind(errors);
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof buffer, errors)) > 0)
        result.errors.append(buffer, read);
    fclose(errors);
    return result;
}

void child::GiveToNobody(const std::string& path)
{
    // The iterator below does not list the path itself. lchown changes a link, not its target.
    lchown(path.c_str(), kNobody, kNoGroup);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        lchown(entry.path().c_str(), kNobody, kNoGroup);
}
