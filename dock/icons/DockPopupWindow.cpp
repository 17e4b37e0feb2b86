// The label window.
#include "DockPopupWindow.h"

#include <interface/StringView.h>

// Fills a small window with one string view; the window owns it once added and deletes it with
// itself, so labelView is only borrowed.
DockPopupWindow::DockPopupWindow(BRect frame, const char* text)
    : BWindow(frame, "", B_DOCUMENT_WINDOW, B_AVOID_FRONT | B_NOT_RESIZABLE, B_ALL_WORKSPACES)
{
    SetWindowColor(B_TRANSPARENT_32_BIT);
    SetFeel(B_FLOATING_ALL_WINDOW_FEEL);
    SetLook(B_BORDERED_WINDOW_LOOK);
    labelView = new BStringView(Bounds(), "", text, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    AddChild(labelView);
}

DockPopupWindow::~DockPopupWindow() = default;

void DockPopupWindow::GetName() {}
