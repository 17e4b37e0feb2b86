// A window's box in root pixels and the change that gives a window its box, for the tests of
// windows that grow and shrink as the dock's icons do.
#pragma once

#include <gtest/gtest.h>

#include <interface/Window.h>

#include "AppHarness.h"
#include "XClient.h"

struct Box {
    int left, top, right, bottom;  // inclusive root pixels
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    XBox X() const { return {left, top, right - left + 1, bottom - top + 1}; }
};

// Gives the window `box` from this thread, as the dock's zoom does (size, then place), once its
// own thread has handled what came before.
inline void ChangeTo(BWindow* window, const Box& box)
{
    ASSERT_TRUE(window->Lock());
    window->ResizeTo(box.right - box.left, box.bottom - box.top);
    window->MoveTo(box.left, box.top);
    window->Unlock();
    ASSERT_TRUE(AppHarness::Barrier(window));
}
