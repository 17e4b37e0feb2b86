// Watching an area of mutter's monitor through its screen cast (see ScreenCast.h).
#include "ScreenCast.h"

#include "WaylandSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Frames kept unread at most; at 60 a second, several seconds of them.
constexpr size_t kKept = 512;

}  // namespace

// Streams raw frames from a recorder process in the session through a pipe: the fReader thread
// cuts the bytes into frames and queues them under fLock, and the test's thread takes them out by
// number through Latest, Next and Settled. Waiting here for frame 1 means that later calls find at
// least one frame.
ScreenCast::ScreenCast(WaylandSession& session, int x, int y, int width, int height)
    : fWidth(width), fHeight(height)
{
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("ScreenCast: no pipe");
    fPipe = ends[0];
    fcntl(fPipe, F_SETFD, FD_CLOEXEC);
    // Given as text: inside mutter's session /tmp is the session's own, where a checkout in /tmp
    // (a clean clone's) cannot be seen. Debian's Python, which has the D-Bus and GLib modules.
    std::ifstream file(std::string(VOVURERU_SOURCE_DIR) + "/tests/support/"
        + session.ScreenRecorder());
    const std::string recorder((std::istreambuf_iterator<char>(file)), {});
    fRecorder = session.Start({"/usr/bin/python3", "-c", recorder, std::to_string(ends[1]),
                                  std::to_string(x), std::to_string(y), std::to_string(width),
                                  std::to_string(height)},
        {ends[1]});
    // The recorder must hold the only write end: with a copy open here, read() would never report
    // the end of the stream and _Stop would hang joining the reader.
    close(ends[1]);
    fReader = std::thread([this] { _Read(); });
    uint64_t number = 0;
    Frame first;
    if (!Next(&number, &first, std::chrono::seconds(30))) {
        // A constructor that throws gets no destructor call, and destroying fReader while it is
        // joinable would terminate the program.
        _Stop();
        throw std::runtime_error("ScreenCast: no frame came");
    }
}

ScreenCast::~ScreenCast()
{
    _Stop();
}

// The order matters: ending the recorder's group closes the write end, which ends the reader's
// read(), so the join returns; only then is the read end closed, as the reader uses it until then.
void ScreenCast::_Stop()
{
    if (fRecorder > 0) {
        kill(-fRecorder, SIGTERM);
        while (waitpid(fRecorder, nullptr, 0) < 0 && errno == EINTR) {
        }
        // The daemons it started end with the group.
        kill(-fRecorder, SIGKILL);
        fRecorder = -1;
    }
    if (fReader.joinable())
        fReader.join();
    if (fPipe >= 0)
        close(fPipe);
    fPipe = -1;
}

void ScreenCast::_Read()
{
    const size_t bytes = size_t(fWidth) * size_t(fHeight) * 4;
    while (true) {
        Frame frame(size_t(fWidth) * size_t(fHeight));
        auto* at = reinterpret_cast<char*>(frame.data());
        size_t have = 0;
        // A pipe hands over whatever it holds, so one frame may take many reads: a 100 x 50 area
        // is 20000 bytes.
        while (have < bytes) {
            const ssize_t n = read(fPipe, at + have, bytes - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                std::lock_guard lock(fLock);
                fArrived.notify_all();
                return;
            }
            have += size_t(n);
        }
        // The top byte carries no colour; cleared, it cannot make equal pictures differ when
        // Settled compares them.
        for (uint32_t& pixel : frame)
            pixel &= 0x00FFFFFF;
        std::lock_guard lock(fLock);
        fFrames.push_back(std::move(frame));
        fNewest++;
        if (fFrames.size() > kKept)
            fFrames.pop_front();
        fArrived.notify_all();
    }
}

ScreenCast::Frame ScreenCast::Latest(uint64_t* number)
{
    std::lock_guard lock(fLock);
    if (number != nullptr)
        *number = fNewest;
    return fFrames.empty() ? Frame() : fFrames.back();
}

bool ScreenCast::Next(uint64_t* number, Frame* frame, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(fLock);
    if (!fArrived.wait_for(lock, timeout, [&] { return fNewest > *number; }))
        return false;
    // Frames dropped from the front still count. With fNewest 600 and 512 kept, the oldest is 89:
    // a caller at 10 gets frame 89 (index 0), one at 100 gets 101 (index 12).
    const uint64_t oldest = fNewest - fFrames.size() + 1;
    *number = std::max(*number + 1, oldest);
    *frame = fFrames[size_t(*number - oldest)];
    return true;
}

ScreenCast::Frame ScreenCast::Settled(std::chrono::milliseconds quiet)
{
    uint64_t number = 0;
    Frame frame = Latest(&number), next;
    auto since = std::chrono::steady_clock::now();
    // Only a differing frame restarts the quiet time; a repeated one lets it run on.
    while (std::chrono::steady_clock::now() - since < quiet && Next(&number, &next, quiet)) {
        if (next != frame) {
            frame = std::move(next);
            since = std::chrono::steady_clock::now();
        }
    }
    return frame;
}
