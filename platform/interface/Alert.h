// BAlert: a small window with a message and up to three buttons; a button closes it.
#pragma once

#include <memory>

#include <interface/Window.h>

class BButton;
class BInvoker;

enum alert_type {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT
};

enum button_width {
    B_WIDTH_AS_USUAL,
    B_WIDTH_FROM_WIDEST,
    B_WIDTH_FROM_LABEL
};

// The alert is an ordinary (non-modal) window titled `title`. Its text keeps its line breaks;
// tabs advance to the next tab stop, and lines too long for the window wrap at spaces. The
// buttons sit in a row at the bottom right, button0 leftmost; the last one is the default (Enter).
// Escape presses the button given to SetShortcut with B_ESCAPE, if any.
class BAlert : public BWindow {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
        const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
        alert_type type = B_INFO_ALERT);
    virtual ~BAlert();

    // Shows the alert and waits for a button: returns its index (-1 when the alert was closed
    // another way). The alert quits (and deletes itself on its own thread) when the button is
    // pressed. Call it on the thread that made the alert (which holds its lock until it is
    // shown). On the main thread the call runs the main loop until then.
    int32 Go();
    // Shows the alert and returns at once. When a button is pressed, the invoker (if any) sends its
    // message with the index under "which" (int32); the alert then quits and the invoker is deleted.
    status_t Go(BInvoker* invoker);

    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;

    BButton* ButtonAt(int32 index) const;
    alert_type Type() const;

    virtual void MessageReceived(BMessage* message);
    virtual bool QuitRequested();
    virtual void DispatchMessage(BMessage* message, BHandler* handler);

private:
    struct Waiter;

    void Finish(int32 which);

    BButton* fButtons[3];
    char fShortcuts[3];
    int32 fButtonCount;
    alert_type fType;
    BInvoker* fInvoker;
    std::shared_ptr<Waiter> fWaiter;  // set while Go() waits
    bool fFinished;
};
