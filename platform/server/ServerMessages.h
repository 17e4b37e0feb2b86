// Private message codes between the display server and windows.
#pragma once

#include <support/SupportDefs.h>

namespace BPrivate {

enum : uint32 {
    // Server to window: the window manager moved or resized the native window; "frame" is the
    // new content frame.
    kMsgServerFrame = B_FOUR_CHAR('_', 'S', 'F', 'R'),
    // Window to itself: run the pending Draw calls.
    kMsgUpdate = B_FOUR_CHAR('_', 'U', 'P', 'D'),
};

}  // namespace BPrivate
