// find_directory: the user's standard folders on the host.
#pragma once

#include <support/SupportDefs.h>

class BPath;
class BVolume;

typedef enum {
    B_USER_DIRECTORY = 3000,           // the home folder ($HOME)
    B_USER_SETTINGS_DIRECTORY = 3006,  // $XDG_CONFIG_HOME, else ~/.config
} directory_which;

// The host has one tree, so `volume` is not used. With `createIt`, missing folders are made
// (mode 0700: they hold private settings).
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
    BVolume* volume = NULL);
