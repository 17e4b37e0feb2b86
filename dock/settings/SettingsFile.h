// Where the settings file lives, and writing it so that a failure never loses the old one.
#pragma once

#include <storage/Path.h>
#include <support/SupportDefs.h>

class BMessage;

namespace settings {

// The settings folder plus "Vovureru"; invalid when there is no settings folder.
BPath Folder();
// Folder() plus "sysinit".
BPath File();

// Flattens `message` into a new file beside `path`, flushes it to disk and renames it over
// `path`. On any failure the old file stays as it was and the new one is removed.
status_t WriteReplacing(const BPath& path, const BMessage& message);

} // namespace settings
