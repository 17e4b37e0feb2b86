// What a Wayland compositor shows in an area of its monitor, frame by frame: every frame of
// mutter's screen cast, or kwin's screen shots one after the other. Under XWayland the root has
// no pixels to read (GetImage on it fails) and a window's own pixels are not what the compositor
// makes of them, so the tests and benchmarks that look at the screen there watch it this way (the
// session's recorder script in tests/support does the D-Bus part).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

class WaylandSession;

class ScreenCast {
public:
    using Frame = std::vector<uint32_t>;  // 0x00RRGGBB row by row

    // Records the area (root coordinates) and returns once its first frame has come; throws when
    // none comes.
    ScreenCast(WaylandSession& session, int x, int y, int width, int height);
    ~ScreenCast();
    ScreenCast(const ScreenCast&) = delete;
    ScreenCast& operator=(const ScreenCast&) = delete;

    // The newest frame and its number (frames are numbered from 1 as they come).
    Frame Latest(uint64_t* number = nullptr);
    // The frame after `number`, waiting for it until `timeout`; false when none came. Frames
    // are kept until read (or until a few hundred are waiting), so none is missed.
    bool Next(uint64_t* number, Frame* frame, std::chrono::milliseconds timeout);
    // The newest frame once it has not changed for `quiet` (mutter's cast sends none meanwhile,
    // kwin's shots repeat it).
    Frame Settled(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

private:
    void _Read();
    void _Stop();

    const int fWidth, fHeight;
    int fPipe = -1;
    pid_t fRecorder = -1;
    std::mutex fLock;
    std::condition_variable fArrived;
    std::deque<Frame> fFrames;  // the newest last
    uint64_t fNewest = 0;       // the number of fFrames.back()
    std::thread fReader;
};
