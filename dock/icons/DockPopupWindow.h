// A small bordered label window floating above all windows on every workspace. Nothing in the
// dock opens one; it is part of the dock's class set.
#pragma once

#include <interface/Window.h>

class BStringView;

class DockPopupWindow : public BWindow {
public:
    DockPopupWindow(BRect frame, const char* text);
    ~DockPopupWindow() override;

    void GetName();

    BStringView* labelView;
};
