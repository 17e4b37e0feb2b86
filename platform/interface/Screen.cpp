// BScreen: answers from the display server's copy of the main screen.
#include <interface/Screen.h>

#include <server/DisplayServer.h>

// Answers frame, colour space and validity queries by asking MainScreen() each time, and stores
// only whether the main screen was requested. If it was not, or the display server has no answer,
// the frame is invalid and the colour space is B_NO_COLOR_SPACE.
BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id) {}

BScreen::BScreen(BWindow*) : fValid(true) {}

bool BScreen::IsValid() const
{
    BRect frame;
    color_space space;
    return fValid && BPrivate::MainScreen(&frame, &space);
}

status_t BScreen::SetToNext()
{
    return B_ERROR;
}

screen_id BScreen::ID() const
{
    return B_MAIN_SCREEN_ID;
}

BRect BScreen::Frame() const
{
    BRect frame;
    color_space space;
    if (!fValid || !BPrivate::MainScreen(&frame, &space))
        return BRect();
    return frame;
}

color_space BScreen::ColorSpace() const
{
    BRect frame;
    color_space space = B_NO_COLOR_SPACE;
    if (!fValid || !BPrivate::MainScreen(&frame, &space))
        return B_NO_COLOR_SPACE;
    return space;
}
