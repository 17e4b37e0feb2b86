// The rule that picks the toolkit's level from the processor's best and the environment's
// switches: VOVURERU_BITMAP_DISABLE's names and VOVURERU_BITMAP_REFERENCE's shorthand.
#include <bitmap/Levels.h>

#include <gtest/gtest.h>

using namespace BExperimental;

TEST(Levels, DisabledNamesLowerTheLevel)
{
    struct Case {
        level best;
        const char* disable;
        bool reference_only;
        level expected;
    };
    const Case cases[] = {
        {level::avx2, "", false, level::avx2},
        {level::avx2, "avx2", false, level::sse2},
        {level::avx2, "avx2 sse2", false, level::words},
        {level::avx2, "sse2,avx2", false, level::words},
        {level::avx2, "  avx2 , sse2  ", false, level::words},
        {level::avx2, "avx2 sse2 words", false, level::reference},
        // A level goes with the levels above it, which build on it.
        {level::avx2, "sse2", false, level::words},
        {level::avx2, "words", false, level::reference},
        // Names of levels above the processor's best change nothing.
        {level::sse2, "avx2", false, level::sse2},
        {level::words, "avx2 sse2", false, level::words},
        // Unknown names, and names that only begin like a level, are ignored.
        {level::avx2, "mmx avx sse avx2x", false, level::avx2},
        {level::avx2, "AVX2", false, level::avx2},
        {level::avx2, "reference", false, level::avx2},
        // The shorthand turns every level above the reference off, whatever else is named.
        {level::avx2, "", true, level::reference},
        {level::words, "avx2", true, level::reference},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chosen_level(c.best, c.disable, c.reference_only), c.expected)
            << "best " << level_name(c.best) << ", disable \"" << c.disable << "\", reference "
            << c.reference_only;
}
