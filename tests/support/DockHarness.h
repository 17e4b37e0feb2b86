// Runs the dock in the test process: a private home, the application's loop on the main thread
// (as the platform requires), and the test's steps on a thread of their own. What the dock prints
// on standard output is kept for the test to read.
#pragma once

#include "TempHome.h"

#include <functional>
#include <string>

class BLooper;
class VuvezApplication;

class DockHarness {
public:
    // The dock runs on $DISPLAY (see XServer).
    DockHarness();
    ~DockHarness();

    const TempHome& Home() const { return fHome; }

    // Builds the application (which loads the settings and builds the row), runs its loop on
    // this thread and `steps` on another; the loop ends when the dock quits. A dock still running
    // when the steps return is asked to quit as "Close" would.
    void Run(const std::function<void(VuvezApplication*)>& steps);

    // Everything the dock printed during Run.
    const std::string& Output() const { return fOutput; }

private:
    TempHome fHome;
    std::string fOutput;
};

namespace dock {

// Waits until a message sent now to the looper has been handled: every earlier message to it has
// been handled too. False when the looper has gone.
bool Barrier(BLooper* looper);

// Runs f with the window locked; false when it has gone.
bool Locked(BLooper* looper, const std::function<void()>& f);

} // namespace dock
