// Text from files and panels made safe to print in a trace line.
#include "TraceText.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at `s` that is not a control character, or 0.
int PrintableLength(const unsigned char* s)
{
    const unsigned char c = s[0];
    if (c < 0x20 || c == 0x7f)
        return 0;
    if (c < 0x80)
        return 1;
    int length;
    unsigned int code;
    if ((c & 0xe0) == 0xc0) {
        length = 2;
        code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        length = 3;
        code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; i++) {
        if ((s[i] & 0xc0) != 0x80)  // also stops at the terminator
            return 0;
        code = (code << 6) | (s[i] & 0x3f);
    }
    static const unsigned int kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    if (code >= 0x80 && code <= 0x9f)  // C1 controls
        return 0;
    return length;
}

}  // namespace

BString TraceText(const char* text)
{
    BString out;
    if (text == nullptr)
        return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != '\0') {
        const int length = PrintableLength(s);
        if (length > 0) {
            out.Append(reinterpret_cast<const char*>(s), length);
            s += length;
        } else {
            char escaped[5];
            snprintf(escaped, sizeof(escaped), "\\x%02x", *s);
            out << escaped;
            s++;
        }
    }
    return out;
}
