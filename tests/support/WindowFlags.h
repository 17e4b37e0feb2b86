// The window flags of the dock's icon windows, for platform tests and benchmarks that make such
// windows without the dock.
#pragma once

#include <interface/InterfaceDefs.h>

// A flag bit without a name on the platform: the dock's windows set it and the platform keeps it.
inline constexpr uint32 kUnnamedWindowFlag = 0x20000000;

inline constexpr uint32 kIconWindowFlags = B_NOT_RESIZABLE | B_WILL_ACCEPT_FIRST_CLICK
    | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | kUnnamedWindowFlag;
static_assert(kIconWindowFlags == 0x20000072);
