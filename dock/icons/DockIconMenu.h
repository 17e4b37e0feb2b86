// The icon's "Options" pop-up menu; its items' messages go to the icon view.
#pragma once

#include <interface/PopUpMenu.h>

class DockIconMenu : public BPopUpMenu {
public:
    DockIconMenu();
    ~DockIconMenu() override;
};
