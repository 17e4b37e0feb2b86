// Whether a compositing manager runs on the screen (the owner of _NET_WM_CM_S0), followed as
// managers come and go. Main thread only.
#pragma once

#include <xcb/xcb.h>

namespace BPrivate::Compositor {

// Reads the selection's owner now and asks X to report its changes on Qt's connection; once
// for each application (its QApplication is a new connection).
void Watch();
bool Running();
// Takes an event Qt read; true when it changed whether a compositor runs.
bool HandleEvent(const xcb_generic_event_t* event);

}  // namespace BPrivate::Compositor
