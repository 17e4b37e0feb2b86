// The icon's pulse trace line, as printf's "%f" prints it, without printf.
#pragma once

#include <cstddef>

#include <interface/Point.h>

// Room for the longest line: two floats at their widest "%f" (48 characters with a sign).
inline constexpr size_t kPulseLineSize = 128;

// Writes "pt.x = X, pt.y = Y\n" into `line` (kPulseLineSize bytes), each coordinate as "%f"
// prints it in the thread's locale (its decimal point, a comma in many); returns its length.
size_t FormatPulseLine(char* line, BPoint point);
