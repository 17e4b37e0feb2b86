// Files a dock test works with, in its private home: the settings file and real images.
#pragma once

#include <app/Message.h>

#include <string>
#include <vector>

namespace dockfiles {

// ~/.config/Vovureru/sysinit of the current HOME/XDG_CONFIG_HOME.
std::string SettingsPath();
// Writes `message` flattened as the settings file (making the folder).
void WriteSettings(const BMessage& message);
// Writes raw bytes as the settings file.
void WriteSettingsBytes(const std::vector<char>& bytes);
// Reads the settings file back; false when it is missing or not a message.
bool ReadSettings(BMessage* message);
std::vector<char> ReadBytes(const std::string& path);

// A settings message with the given sizes (0 leaves a field out), front mode, folders and
// shortcuts (pairs of target, image), in the order the dock writes them.
BMessage Settings(int32 iconSize, int32 expandedSize, bool front,
    const std::vector<std::pair<std::string, std::string>>& shortcuts,
    const char* shortcutFolder = "/boot/home", const char* iconFolder = "/boot/home");

// A PNG of width x height: an opaque disc (or the whole square when `opaque`) on a fully
// transparent background. Returns its path.
std::string MakeImage(const std::string& path, int width, int height, bool opaque = false);

}  // namespace dockfiles
