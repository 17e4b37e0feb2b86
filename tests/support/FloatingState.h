// What a window floating above all, on every desktop, says of itself to the window manager.
#pragma once

#include <gtest/gtest.h>

#include "XClient.h"

// Sticky shows as the all-desktops number; window managers differ on the state atom.
inline void ExpectFloatingAllState(XClient& x, xcb_window_t window)
{
    for (const char* name :
        {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(x.HasAtom(window, "_NET_WM_STATE", name)) << name;
    uint32_t desktop = 0;
    EXPECT_TRUE(x.Cardinal(window, "_NET_WM_DESKTOP", &desktop));
    EXPECT_EQ(desktop, 0xFFFFFFFFu);
}
