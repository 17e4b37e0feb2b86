// The system message codes of the application kit.
#pragma once

#include <support/SupportDefs.h>

// These values travel in BMessage::what, where dispatch compares them, so two codes that reach the
// same receiver can only be told apart when their four characters differ. Each one here starts
// with an underscore.
enum {
    B_ABOUT_REQUESTED = B_FOUR_CHAR('_', 'A', 'B', 'R'),
    B_WINDOW_ACTIVATED = B_FOUR_CHAR('_', 'A', 'C', 'T'),
    // Has the same four characters as B_WINDOW_ACTIVATED, so the two compare equal and cannot both
    // be case labels in one switch.
    B_APP_ACTIVATED = B_FOUR_CHAR('_', 'A', 'C', 'T'),
    B_ARGV_RECEIVED = B_FOUR_CHAR('_', 'A', 'R', 'G'),
    // BLooper::DispatchMessage() turns this into a QuitRequested() call only when the looper
    // itself is the handler; any other handler gets it through MessageReceived().
    B_QUIT_REQUESTED = B_FOUR_CHAR('_', 'Q', 'R', 'Q'),
    B_CANCEL = B_FOUR_CHAR('_', 'C', 'N', 'C'),
    B_KEY_DOWN = B_FOUR_CHAR('_', 'K', 'Y', 'D'),
    B_KEY_UP = B_FOUR_CHAR('_', 'K', 'U', 'P'),
    B_UNMAPPED_KEY_DOWN = B_FOUR_CHAR('_', 'U', 'K', 'D'),
    B_UNMAPPED_KEY_UP = B_FOUR_CHAR('_', 'U', 'K', 'U'),
    B_MODIFIERS_CHANGED = B_FOUR_CHAR('_', 'M', 'C', 'H'),
    B_MINIMIZE = B_FOUR_CHAR('_', 'W', 'M', 'N'),
    B_MOUSE_DOWN = B_FOUR_CHAR('_', 'M', 'D', 'N'),
    B_MOUSE_MOVED = B_FOUR_CHAR('_', 'M', 'M', 'V'),
    B_MOUSE_ENTER_EXIT = B_FOUR_CHAR('_', 'M', 'E', 'X'),
    B_MOUSE_UP = B_FOUR_CHAR('_', 'M', 'U', 'P'),
    B_MOUSE_WHEEL_CHANGED = B_FOUR_CHAR('_', 'M', 'W', 'C'),
    B_OPEN_IN_WORKSPACE = B_FOUR_CHAR('_', 'O', 'W', 'S'),
    B_PULSE = B_FOUR_CHAR('_', 'P', 'U', 'L'),
    // BApplication::Run() calls ReadyToRun() directly, with the application locked, rather than
    // posting this code.
    B_READY_TO_RUN = B_FOUR_CHAR('_', 'R', 'T', 'R'),
    B_REFS_RECEIVED = B_FOUR_CHAR('_', 'R', 'R', 'C'),
    B_SCREEN_CHANGED = B_FOUR_CHAR('_', 'S', 'C', 'H'),
    B_VALUE_CHANGED = B_FOUR_CHAR('_', 'V', 'C', 'H'),
    B_VIEW_MOVED = B_FOUR_CHAR('_', 'V', 'M', 'V'),
    B_VIEW_RESIZED = B_FOUR_CHAR('_', 'V', 'R', 'S'),
    B_WINDOW_MOVED = B_FOUR_CHAR('_', 'W', 'M', 'V'),
    B_WINDOW_RESIZED = B_FOUR_CHAR('_', 'W', 'R', 'S'),
    B_WORKSPACES_CHANGED = B_FOUR_CHAR('_', 'W', 'C', 'G'),
    B_WORKSPACE_ACTIVATED = B_FOUR_CHAR('_', 'W', 'A', 'C'),
    B_ZOOM = B_FOUR_CHAR('_', 'W', 'Z', 'M'),
    // The host's addition: the desktop session asks the application to save its data now (it may
    // end the session next). Sent to the application; the default handling does nothing.
    B_SESSION_SAVE_REQUESTED = B_FOUR_CHAR('_', 'S', 'S', 'R'),
    B_NO_REPLY = B_FOUR_CHAR('_', 'N', 'R', 'P'),
    // A looper answers a waiting B_QUIT_REQUESTED sender with this code and the decision in the
    // bool field "result".
    B_REPLY = B_FOUR_CHAR('_', 'R', 'P', 'Y'),
};

// None of these starts with an underscore, which keeps them apart from the codes above.
enum {
    B_SET_PROPERTY = B_FOUR_CHAR('P', 'S', 'E', 'T'),
    B_GET_PROPERTY = B_FOUR_CHAR('P', 'G', 'E', 'T'),
    B_CREATE_PROPERTY = B_FOUR_CHAR('P', 'C', 'R', 'T'),
    B_DELETE_PROPERTY = B_FOUR_CHAR('P', 'D', 'E', 'L'),
    B_CUT = B_FOUR_CHAR('C', 'C', 'U', 'T'),
    B_COPY = B_FOUR_CHAR('C', 'O', 'P', 'Y'),
    B_PASTE = B_FOUR_CHAR('P', 'S', 'T', 'E'),
    B_SELECT_ALL = B_FOUR_CHAR('S', 'A', 'L', 'L'),
    B_SAVE_REQUESTED = B_FOUR_CHAR('S', 'A', 'V', 'E'),
    // Sent back by the last handler in a chain, and only if the sender is waiting.
    B_MESSAGE_NOT_UNDERSTOOD = B_FOUR_CHAR('M', 'N', 'O', 'T'),
    B_SIMPLE_DATA = B_FOUR_CHAR('D', 'A', 'T', 'A'),
    B_MIME_DATA = B_FOUR_CHAR('M', 'I', 'M', 'E'),
    B_ARCHIVED_OBJECT = B_FOUR_CHAR('A', 'R', 'C', 'V'),
    B_CONTROL_INVOKED = B_FOUR_CHAR('C', 'I', 'V', 'K'),
    B_CONTROL_MODIFIED = B_FOUR_CHAR('C', 'M', 'O', 'D'),
};
