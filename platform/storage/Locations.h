// The one table of standard locations: the original system's fixed paths on this host.
#pragma once

#include <string>

// Replaces a known location at the start of the absolute, clean `path` by its place on the host
// (see docs/locations.md); other paths come back unchanged.
std::string apply_standard_locations(const std::string& path);

// $HOME when it is absolute, else the password database's home; "" when neither is known.
std::string user_home_folder();
// $XDG_CONFIG_HOME when it is absolute, else the home's ".config"; "" without a home.
std::string user_settings_folder();
// The first executable file `name` in the folders of $PATH; "" when there is none.
std::string find_on_path(const char* name);
