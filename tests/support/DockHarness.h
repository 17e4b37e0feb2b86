// Runs the dock in the test process: a private home, the application's loop on the main thread
// (as the platform requires), and the test's steps on a thread of their own. What the dock prints
// on standard output is kept for the test to read.
#pragma once

#include "TempHome.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <interface/Rect.h>

#include <vector>

class BLooper;
class VuvezApplication;
class VuvezWindow;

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

// A test of the dock in this process, on a private X server.
class DockTest : public ::testing::Test {
protected:
    XServer x;
    DockHarness dock;

    // A PNG in the test's home (see dockfiles::MakeImage).
    std::string Image(const char* name, int width, int height, bool opaque = false);
};

namespace dock {

// Waits until a message sent now to the looper has been handled: every earlier message to it has
// been handled too. False when the looper has gone.
bool Barrier(BLooper* looper);

// Runs f with the window locked; false when it has gone.
bool Locked(BLooper* looper, const std::function<void()>& f);

// The bar's icon windows, left to right, and their frames.
std::vector<VuvezWindow*> Icons(VuvezApplication* app);
std::vector<BRect> IconFrames(VuvezApplication* app);

// Compares frames edge by edge, printing both on a difference.
::testing::AssertionResult SameFrame(BRect actual, BRect expected);

}  // namespace dock
