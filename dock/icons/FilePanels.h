// Opening the dock's file panels: the image panels of the bar and the icons, and the target panel.
#pragma once

#include <support/String.h>
#include <support/SupportDefs.h>

class BFilePanel;
class BHandler;
class BRefFilter;

namespace panels {

// Shows a new single-choice open panel in `folder` that sends a message `code`, with the chosen
// entry under "refs", to `target`. The caller owns the panel, and the filter, which must outlive it.
BFilePanel* Show(BHandler* target, uint32 code, uint32 nodeFlavors, BRefFilter* filter,
                 const BString& folder);

// The row's last image folder, or its last target folder, read inside the row's lock.
BString LastFolder(bool images);

} // namespace panels
