// The dock's file panels: opening the image panels of the bar and the icons and the target panel,
// and reading the image an image panel chose.
#pragma once

#include <support/String.h>
#include <support/SupportDefs.h>

class BBitmap;
class BFilePanel;
class BHandler;
class BMessage;
class BPath;
class BRefFilter;

namespace panels {

// Shows a new single-choice open panel in `folder` that sends a message `code`, with the chosen
// entry under "refs", to `target`. The caller owns the panel, and the filter, which must outlive it.
BFilePanel* Show(BHandler* target, uint32 code, uint32 nodeFlavors, BRefFilter* filter,
    const BString& folder);

// The row's last image folder, or its last target folder, read inside the row's lock.
BString LastFolder(bool images);

// The image an image panel's choice names: the file of the message's "refs" read as an image,
// owned by the caller, with the file's path in `path` and the folder that holds it in `folder`.
// Null when there is no ref or the file does not read as an image.
BBitmap* ChosenImage(BMessage* message, BPath* path, BPath* folder);

}  // namespace panels
