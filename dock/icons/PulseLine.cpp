// The icon's pulse trace line, as printf's "%f" prints it, without printf.
#include "PulseLine.h"

#include <charconv>
#include <cstring>
#include <langinfo.h>

namespace {

char* Append(char* at, const char* text, size_t length)
{
    memcpy(at, text, length);
    return at + length;
}

// "%f": six decimals, rounded as printf rounds (std::to_chars is that in the C locale), with
// the locale's decimal point, which printf uses too and Qt sets from the environment.
char* AppendFixed(char* at, double value, const char* point, size_t pointLength)
{
    char digits[64];
    const char* end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6).ptr;
    const char* dot = static_cast<const char*>(memchr(digits, '.', size_t(end - digits)));
    if (dot == nullptr)  // inf, nan
        return Append(at, digits, size_t(end - digits));
    at = Append(at, digits, size_t(dot - digits));
    at = Append(at, point, pointLength);
    return Append(at, dot + 1, size_t(end - dot - 1));
}

}  // namespace

size_t FormatPulseLine(char* line, BPoint point)
{
    const char* decimalPoint = nl_langinfo(RADIXCHAR);
    const size_t pointLength = strlen(decimalPoint);
    char* at = Append(line, "pt.x = ", 7);
    at = AppendFixed(at, double(point.x), decimalPoint, pointLength);
    at = Append(at, ", pt.y = ", 9);
    at = AppendFixed(at, double(point.y), decimalPoint, pointLength);
    *at++ = '\n';
    return size_t(at - line);
}
