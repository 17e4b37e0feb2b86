// The preferences window: float mode, the desktop background, and the icon size.
#pragma once

#include <interface/Window.h>

class DockSlider;

class DockPreferencesWindow : public BWindow {
public:
    explicit DockPreferencesWindow(BRect frame);
    ~DockPreferencesWindow() override;

    bool QuitRequested() override;

    DockSlider* iconSizeSlider;
};
