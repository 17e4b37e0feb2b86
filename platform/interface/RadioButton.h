// BRadioButton: one of a set of exclusive choices; the set is the radio buttons of one parent.
#pragma once

#include <interface/Control.h>

class BRadioButton : public BControl {
public:
    BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    virtual ~BRadioButton();

    // Turning a radio button on turns off the other radio buttons of the same parent. Sends nothing.
    virtual void SetValue(int32 value);

    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void MouseUp(BPoint where);
    // Space or Enter chooses a focused radio button.
    virtual void KeyDown(const char* bytes, int32 numBytes);

private:
    // The user chose this button: turn it on and send the message, once, if it was off.
    void Choose();

    bool fPressed;
};
