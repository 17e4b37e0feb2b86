// The server's X11 helpers on Qt's own connection (main thread only): atoms, properties, EWMH.
#pragma once

#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace BPrivate::X11 {

// Qt's connection and the root window; null / 0 when the application is not on X11.
xcb_connection_t* Connection();
xcb_window_t Root();
xcb_atom_t Atom(const char* name);
// Forgets the root and the atoms read from the application's X server, as it ends (main thread):
// the next application may be on another.
void Forget();

std::vector<xcb_atom_t> AtomListProperty(xcb_window_t window, xcb_atom_t property);
void SetAtomListProperty(xcb_window_t window, xcb_atom_t property,
    const std::vector<xcb_atom_t>& atoms);
void SetCardinalProperty(xcb_window_t window, xcb_atom_t property, uint32_t value);
bool CardinalProperty(xcb_window_t window, xcb_atom_t property, uint32_t* value);
// An EWMH request to the window manager about `window` (a client message to the root).
void SendRootMessage(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1 = 0,
    uint32_t d2 = 0, uint32_t d3 = 0);
// The child of the root that holds `window` (the frame a window manager put it in, or itself).
xcb_window_t TopLevel(xcb_window_t window);
// Whether X places the pointer in `window` (in it or in the frame a window manager put it in).
bool PointerIsIn(xcb_window_t window);
// Puts rows of 32-bit pixels into a drawable of `depth`, in bands of rows that fit in one request.
void PutPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, uint8_t depth, int width, int height,
    int stride, const uint8_t* bits);
// Whether the X server is XWayland, a Wayland compositor's (its extension, or the names it gives
// its outputs before it had one); read once per application.
bool IsXWayland();
// Waits until the X server has handled every request sent so far on Qt's connection.
void RoundTrip();

}  // namespace BPrivate::X11
