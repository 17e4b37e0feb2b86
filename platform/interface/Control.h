// BControl: the base of the clickable views (buttons, radio buttons, sliders): a label, a value,
// an enabled state, and a message it sends to its target when the user operates it.
#pragma once

#include <atomic>
#include <string>

#include <app/Invoker.h>
#include <interface/View.h>

enum {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1
};

class BControl : public BView, public BInvoker {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode, uint32 flags);
    virtual ~BControl();

    virtual void SetLabel(const char* label);
    const char* Label() const;

    // Changes the value and redraws; never sends the message (only the user's action does).
    virtual void SetValue(int32 value);
    // Safe to read from any thread: the value is one integer that the window's thread sets.
    int32 Value() const;

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Sends a copy of `message` (or of the control's own message) with the fields "when" (int64,
    // system_time), "source" (pointer to this control) and "be:value" (int32, the value).
    virtual status_t Invoke(BMessage* message = NULL);

    // A control whose target was never set targets its window, as soon as it is attached.
    virtual void AttachedToWindow();
    // Redraws the focus mark.
    virtual void MakeFocus(bool focused = true);
    // Tab and Shift+Tab move the focus to the next navigable view of the window.
    virtual void KeyDown(const char* bytes, int32 numBytes);

protected:
    bool IsTracking() const;
    void SetTracking(bool tracking);
    // Changes the value without redrawing.
    void SetValueNoUpdate(int32 value);

    // Shared look of the drawn controls.
    rgb_color BackgroundColor() const;  // the parent's view colour, else the panel colour
    rgb_color TextColor() const;        // dimmed when disabled
    void DrawFocusFrame(BRect rect);    // the keyboard focus mark, when focused
    // Gives the keyboard focus to a navigable control that the user clicks.
    void TakeFocusOnClick();

private:
    std::string fLabel;
    std::atomic<int32> fValue;
    std::atomic<bool> fEnabled;
    bool fTracking;
};
