// The main thread's event loop (Qt's, underneath), offered to the platform without Qt types.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace EventLoop {

// Makes the QApplication on the calling thread, which becomes the main thread for good. Turns
// Qt's high-DPI scaling and its merging of queued pointer motions off first, and gives Qt a
// private runtime folder when XDG_RUNTIME_DIR is unusable (removed again by Stop or at exit).
// Without an X display to open it prints one line naming the display on standard error and
// exits with status 1. Does nothing when already started.
void Start();
bool IsStarted();
// True on the thread that called Start().
bool IsMainThread();

// Runs the loop on the main thread until Quit(); returns the exit code. Functions posted before
// Run (even before Start) run once it runs.
int Run();
// Ends the current Run (or the next one, when it has not begun). Any thread.
void Quit();
// Deletes the QApplication (main thread, outside Run). Pending functions are dropped.
void Stop();

// The current environment ("NAME=value" each) with the variables Start changed for Qt as they
// were before, to hand to the programs the process starts.
std::vector<std::string> StartEnvironment();

// Runs the function later on the main thread, in posting order. Any thread.
void Post(std::function<void()> function);
// Runs the function on the main thread and waits for it: inline when called on the main thread.
// False (function not run) when the loop has been stopped and cannot run it any more.
bool RunAndWait(std::function<void()> function);
// Runs the functions that threads are waiting for in RunAndWait, now (main thread). The main
// thread calls it while it waits for a looper's lock, so that a window holding its lock while it
// waits for the main thread never deadlocks with it (before Run, say, at start-up).
void ServeWaiting();

// Standard output may be fully buffered (trace lines from every window). While windows pulse,
// the first window to pulse on a beat hands it on (the lines of the beat before); the main loop
// does it twice a second only while none pulses, so nothing at rest wakes the main thread.
// A window starts (+1) or stops (-1) pulsing, any thread.
void PulsingWindows(int change);
// At the start of a pulse on `beat` (a time on the pulse grid), any thread.
void FlushForBeat(long long beat);

// Aborts with a message naming `where` when called off the main thread: every entry point
// that touches Qt objects calls it.
void AssertMainThread(const char* where);

}  // namespace EventLoop
