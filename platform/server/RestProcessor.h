// Where a window's thread sleeps between pulses once it has nothing else to do.
#pragma once

namespace BPrivate {

// At the end of a pulse, on the window's thread: a thread that did nothing but pulse since its
// previous pulse is held to the lowest processor it may run on, where every other such thread
// sleeps too, so a beat wakes one idle processor instead of one per window (most of what a
// pulse costs at rest is waking an idle processor).
void RestAfterPulse();
// Before any other work on the window's thread: it may run on all of its processors again.
void LeaveRest();

}  // namespace BPrivate
