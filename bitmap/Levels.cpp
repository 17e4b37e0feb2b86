// Choosing the toolkit's level: what the processor runs, less what the environment turns off.
#include <bitmap/Levels.h>

#include <cstdlib>
#include <cstring>

namespace BExperimental {

namespace {

// chosen_level compares each name in the disable list with these entries, so a level missing here
// could not be turned off by name.
constexpr level kLevels[] = {level::reference, level::words, level::sse2, level::avx2};

}  // namespace

const char* level_name(level l)
{
    switch (l) {
        case level::reference:
            return "reference";
        case level::words:
            return "words";
        case level::sse2:
            return "sse2";
        case level::avx2:
            return "avx2";
    }
    return "";
}

level best_level()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // GCC requires this call before __builtin_cpu_supports when the code may run ahead of static
    // constructors. SSE2 needs no test, being part of the x86-64 baseline.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? level::avx2 : level::sse2;
#else
    return level::words;
#endif
}

level chosen_level(level best, std::string_view disable, bool reference_only)
{
    if (reference_only)
        return level::reference;
    level chosen = best;
    while (!disable.empty()) {
        const size_t start = disable.find_first_not_of(" ,");
        // Trailing separators end the list here; remove_prefix(npos) would be undefined.
        if (start == std::string_view::npos)
            break;
        disable.remove_prefix(start);
        const std::string_view name = disable.substr(0, disable.find_first_of(" ,"));
        disable.remove_prefix(name.size());
        // With best at avx2, "sse2,avx2" lowers chosen to words at the first name; avx2 then fails
        // l <= chosen, so a later name cannot raise the level again.
        for (level l : kLevels)
            if (l != level::reference && name == level_name(l) && l <= chosen)
                chosen = level(int(l) - 1);
    }
    return chosen;
}

level active_level()
{
    // Initialised by the first call, even when several threads call at once; later changes to the
    // environment have no effect.
    static const level chosen = [] {
        const char* disable = std::getenv("VOVURERU_BITMAP_DISABLE");
        const char* reference = std::getenv("VOVURERU_BITMAP_REFERENCE");
        return chosen_level(best_level(), disable != nullptr ? disable : "",
            reference != nullptr && std::strcmp(reference, "1") == 0);
    }();
    return chosen;
}

}  // namespace BExperimental
