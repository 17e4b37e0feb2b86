// A round trip through the window manager: returns once the manager has handled what reached the
// X server before (it reads its events in the order X sent them), such as the pointer's crossings
// it restacks windows on. It toggles a state of a small window of the test's own, away from the
// others, and waits until the manager says so on it.
#pragma once

#include <gtest/gtest.h>

#include <xcb/xcb.h>

class XClient;

class ManagerBarrier {
public:
    explicit ManagerBarrier(XClient& x);

    ::testing::AssertionResult operator()();

private:
    XClient& fX;
    const xcb_window_t fWindow;
    bool fSet = false;
};
