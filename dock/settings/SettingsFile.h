// Where the settings file lives, writing it so that a failure never loses the old one, and
// keeping a file that did not load.
#pragma once

#include <storage/Path.h>
#include <support/SupportDefs.h>

#include <vector>

class BFile;
class BMessage;

namespace settings {

// The settings folder plus "Vovureru"; invalid when there is no settings folder.
BPath Folder();
// Folder() plus "sysinit".
BPath File();

// The largest settings file read (docs/dock.md): a real one is a few kilobytes.
constexpr off_t kMaxFileBytes = off_t(16) << 20;
// The largest icon edge taken from the file, in pixels; larger sizes fall back as 0 does.
constexpr int32 kMaxIconSize = 1024;

// Unflattens the whole of `file` into `message`; B_BAD_DATA, with `message` emptied, for a file
// larger than kMaxFileBytes or one that is not a flattened message.
status_t Read(BFile& file, BMessage* message);

// Whether a stored icon edge is one the screen can show: 1 to kMaxIconSize.
bool IsShowableSize(int32 size);

// The indices below `count`, in order, for which `message` holds a "shortcut_" or "icon_" field:
// the entries the file really holds, whatever count it claims.
std::vector<int32> EntryIndices(const BMessage& message, int32 count);

// Writes `message` flattened as the file at `path`, so that the file is always either the old
// one or the new one, whole:
// - a symbolic link is followed and its target replaced, in the target's own folder;
// - a file the user may not write, or that is not a regular file, is left alone;
// - the new content goes to "NAME.saving-XXXXXX" beside the file, is flushed and renamed over
//   it; stale ones of a save that was killed are removed first;
// - when that folder takes no new file but the file itself is writable, the file is rewritten
//   in place (its room reserved first, so a full disk leaves it as it was);
// - a new file gets mode 0600; a replaced one keeps its mode when it is a regular file the user
//   owns, else it gets 0600 too.
// A failure is reported on standard error with the path and the reason, once until a save
// succeeds again.
status_t WriteReplacing(const BPath& path, const BMessage& message);

// Moves a settings file that exists but did not load (`why` says how) out of the way, to
// "NAME.damaged" beside it (or beside a link's target), never over an earlier one:
// "NAME.damaged.1", "NAME.damaged.2", ... Reported on standard error. When it cannot be moved,
// later saves leave it alone. Anything but a regular file is left where it is.
void SetAside(const BPath& path, const char* why);

}  // namespace settings
