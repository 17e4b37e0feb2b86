// What the icon tests read off the X server: an icon's native window found by its place, the
// pixel boxes of resting and zoomed icons, the pointer moves that hover one, and the shape that
// an image file should give a window, and the dock's pulses.
#pragma once

#include "XClient.h"

#include <interface/Rect.h>

#include <string>
#include <vector>

class BWindow;
class DockProcess;

namespace icons {

// The pixels of a frame (edges inclusive, rounded as the platform rounds them), without and with
// the floating look's border and tab.
XBox ContentBox(BRect frame);
XBox FloatingBox(BRect frame);

// The viewable top-level window that stands exactly at `box`, taking the pointer there (its
// geometry, or the part its input shape keeps: see XClient::InputBox; not a stand-in), or 0.
xcb_window_t WindowAt(XClient& x, const XBox& box);
// Waits for one with a deadline; 0 when none came.
xcb_window_t WaitForWindowAt(XClient& x, const XBox& box);

// Moves the pointer from wherever it is to (px, py), then one pixel further right and down, so
// that the view under it sees the pointer enter and then move inside it.
void Hover(XClient& x, int px, int py);
// Waits until the window is active (its view has handled a move inside it), or inactive (it has
// handled the pointer's leave, and no motion from before the leave is handed on after it).
bool WaitUntilActive(BWindow* window, bool active = true);

// The native pop-up menu opened at (px, py): a viewable top-level window with its top-left
// corner there, or its bottom-left one where the screen has no room below (give or take the
// host's frame); 0 while there is none.
xcb_window_t MenuWindowAt(XClient& x, int px, int py);
// Whether another client holds the pointer grabbed (an open pop-up menu does once it takes
// input); tried by grabbing it, and letting go at once when that succeeds.
bool PointerGrabbedElsewhere(XClient& x);

// How many pulses the dock's icons have had so far (each icon prints its pointer every pulse).
int Pulses(const DockProcess& dock);

// Which pixels of an image file are opaque (alpha 255), row by row.
struct Opacity {
    int width = 0;
    int height = 0;
    std::vector<bool> opaque;
};
Opacity ReadOpacity(const std::string& path);
// The opacity stretched to width x height, each pixel sampled at its centre (nearest neighbour).
std::vector<bool> Stretched(const Opacity& image, int width, int height);

// A width x height PNG with a lopsided opaque figure (a triangle with a notch cut out of it) on
// a fully transparent background, so that a flipped, shifted or wrongly scaled shape shows.
std::string MakeFigureImage(const std::string& path, int width, int height);

// Which pixels of the area (left, top, width, height) of a window its X shape covers.
std::vector<bool> ShapeCoverage(XClient& x, xcb_window_t window, int left, int top, int width,
    int height);
// The first pixel where two coverages differ, as "(x, y): got G", or "" when they are equal.
std::string FirstDifference(const std::vector<bool>& actual, const std::vector<bool>& expected,
    int width);

}  // namespace icons
