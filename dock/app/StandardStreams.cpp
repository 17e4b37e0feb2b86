// The dock's standard descriptors made safe before anything else runs.
#include "StandardStreams.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> gOutputBroken{false};

void OpenIfClosed(int fd, int mode)
{
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return;
    const int opened = open("/dev/null", mode);
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
}

// Reports every byte as written, so stdio never retries or marks the stream; after a failed
// write the bytes are dropped instead.
ssize_t WriteOut(void*, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size && !gOutputBroken.load(std::memory_order_relaxed)) {
        const ssize_t written = write(STDOUT_FILENO, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            gOutputBroken = true;
        else
            done += size_t(written);
    }
    return ssize_t(size);
}

}  // namespace

void PrepareStandardStreams()
{
    // In order, so that each open takes the number just found closed.
    OpenIfClosed(STDIN_FILENO, O_RDONLY);
    OpenIfClosed(STDOUT_FILENO, O_WRONLY);
    OpenIfClosed(STDERR_FILENO, O_WRONLY);
    signal(SIGPIPE, SIG_IGN);
    cookie_io_functions_t functions{};
    functions.write = WriteOut;
    FILE* out = fopencookie(nullptr, "w", functions);
    if (out == nullptr)
        return;
    // Fully buffered: every icon writes a line each pulse, and the platform's loop flushes the
    // stream four times a second, so a reader still sees each line within a pulse.
    setvbuf(out, nullptr, _IOFBF, 1 << 16);
    fflush(stdout);
    stdout = out;
}
