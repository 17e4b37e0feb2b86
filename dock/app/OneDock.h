// One dock per user and display: a lock on a file in the user's runtime folder, held until the
// process ends (however it ends).
#pragma once

#include <string>

namespace onedock {

// Takes the lock of this user's dock on $DISPLAY. False when another dock holds it; true when
// this is the only one, or when there is no runtime folder to tell (the dock then runs).
bool Claim();

// The display the lock is for, as named in messages.
std::string Display();

}  // namespace onedock
