// Input state that any thread may read: the modifier keys and the pointer as X reports it now.
#pragma once

#include <interface/Point.h>
#include <support/SupportDefs.h>

namespace BPrivate {

// The modifiers of the last input event the server saw (B_SHIFT_KEY, ...).
uint32 CurrentModifiers();
void SetCurrentModifiers(uint32 modifiers);

// The buttons held in an X key-and-button mask (button 1 primary, 3 secondary, 2 tertiary).
uint32 ButtonsOfMask(uint16 mask);
// The modifiers held in an X key-and-button mask (Shift, Control, Mod1 as Option, Mod4 as Menu),
// as Qt maps them for its own events.
uint32 ModifiersOfMask(uint16 mask);

// The pointer's screen position and held buttons (B_PRIMARY_MOUSE_BUTTON, ...), asked of the
// X server now on a connection of its own, so no thread waits for the main thread. False when
// there is no X display.
bool QueryPointer(BPoint* screenWhere, uint32* buttons);
// The pointer for a pulse on `beat` (a time on the pulse grid): one query serves every window
// that pulses on that beat within a few milliseconds.
bool BeatPointer(bigtime_t beat, BPoint* screenWhere, uint32* buttons);
// True for the first window that claims `beat` (any thread): it wakes on the beat and asks for
// the pointer; the others wake kBeatFollowDelay later and find the answer there.
bool ClaimBeat(bigtime_t beat);
inline constexpr bigtime_t kBeatFollowDelay = 2000;
// Closes the pointer's connection as the application ends; the next query opens one to
// $DISPLAY anew.
void CloseQueryConnection();

}  // namespace BPrivate
