// The platform's basic integer types, status type and small helpers shared by every kit.
#pragma once

#include <cstddef>
#include <cstdint>

#include <support/Errors.h>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef uint32 type_code;
typedef uint32 perform_code;

// Four-character codes read as big-endian numbers ('dAIW' == 0x64414957), as the compiler
// makes them from multi-character literals.
#define B_FOUR_CHAR(a, b, c, d)                                                                    \
    ((uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8)                 \
        | uint32(uint8(d)))
