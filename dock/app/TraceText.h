// Text from files and panels made safe to print in a trace line.
#pragma once

#include <support/String.h>

// `text` as it is when it is printable UTF-8; otherwise each control character (C0, DEL, C1) and
// each byte that is not part of a valid UTF-8 sequence becomes "\xHH", one per byte. Paths from a
// settings file reach a terminal this way, never as its escape sequences.
BString TraceText(const char* text);
