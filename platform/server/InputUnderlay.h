// An input-only X window kept right under a window clipped to a picture, covering its content, so
// that the pointer over the picture's holes still belongs to the window (X gives a window input
// only inside its bounding shape).
#pragma once

#include <xcb/xcb.h>

#include <server/NativeGeometry.h>

namespace BPrivate {

class InputUnderlay {
public:
    InputUnderlay() = default;
    ~InputUnderlay();
    InputUnderlay(const InputUnderlay&) = delete;
    InputUnderlay& operator=(const InputUnderlay&) = delete;

    // Covers `content` (root pixels) directly below `topLevel` (a child of the root), made and
    // mapped on the first call. Main thread.
    void Place(xcb_window_t topLevel, const PixelBox& content);
    // Unmaps and forgets the X window.
    void Remove();
    xcb_window_t XId() const { return fXId; }

private:
    xcb_window_t fXId = 0;
};

}  // namespace BPrivate
