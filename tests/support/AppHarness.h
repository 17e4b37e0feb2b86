// Runs a BApplication on the main thread while a test's steps run on a thread of their own,
// with barriers that wait for windows and the display server to catch up.
#pragma once

#include <functional>

#include "WaitFor.h"

class BApplication;
class BWindow;

class AppHarness {
public:
    // Makes the application on the calling thread, which must be the main thread.
    AppHarness();
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    BApplication* App() const { return fApp; }

    // Runs the application's loop here until `steps` (on another thread) return, then quits
    // the application: asks it to quit, and ends its loop if windows still linger after 10 s.
    void Run(const std::function<void()>& steps);

    // Runs a function on the main thread and waits for it.
    static void OnMain(const std::function<void()>& function);
    // Returns once the window has handled everything posted to it before (presenting what it
    // drew), and what it asked of the display server has reached the X server. False when the
    // window has gone. Call it holding no window's lock.
    static bool Barrier(BWindow* window);

private:
    BApplication* fApp;
};
