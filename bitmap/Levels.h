// The toolkit's processor levels, and the one this process runs at.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace BExperimental {

// Each level builds on the ones below it: AVX2 kernels end their rows with the SSE2 steps, SSE2
// kernels with the word-wise ones. The reference is Reference.cpp's walk, one call per pixel.
enum class level {
    reference,
    words,
    sse2,
    avx2
};

// "reference", "words", "sse2" or "avx2": the names VOVURERU_BITMAP_DISABLE takes.
const char* level_name(level l);

// The best level this processor runs.
level best_level();

// `best`, lowered below every level that `disable` names (names apart by spaces or commas; a
// level named goes with every level above it, which builds on it). reference_only keeps only the
// reference. Names of no level are ignored.
level chosen_level(level best, std::string_view disable, bool reference_only);

// The level this process runs at, chosen once: the processor's best, lowered by
// VOVURERU_BITMAP_DISABLE, with VOVURERU_BITMAP_REFERENCE=1 as shorthand for "words".
level active_level();

// An operation's kernels, one table for each level above the reference, words first.
template <typename Kernels>
using level_tables = std::array<Kernels, 3>;

// The table of level l (any level above the reference).
template <typename Kernels>
const Kernels& kernels_at(const level_tables<Kernels>& tables, level l)
{
    return tables[std::size_t(l) - 1];
}

}  // namespace BExperimental
