// BScreen: the main screen's frame and colour space, as the display server last reported them.
#pragma once

#include <interface/GraphicsDefs.h>
#include <interface/Rect.h>
#include <support/SupportDefs.h>

class BWindow;

// Answers from a copy that the display server keeps current, so any thread may ask without
// waiting for the main thread. Only the main screen exists.
class BScreen {
public:
    BScreen(screen_id id = B_MAIN_SCREEN_ID);
    BScreen(BWindow* window);

    bool IsValid() const;
    // B_ERROR: there is no other screen.
    status_t SetToNext();
    screen_id ID() const;
    BRect Frame() const;
    color_space ColorSpace() const;

private:
    bool fValid;
};
