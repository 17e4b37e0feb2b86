// The pulse's trace line is the one printf's "%f" printed, byte for byte, in the locales the dock
// runs in: the C locale and, from the environment, ones with a decimal comma or a wider point.
#include <dock/icons/PulseLine.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

namespace {

// Locales compiled from the system's definitions into a temporary folder that LOCPATH names,
// so the test needs none installed.
class CompiledLocales {
public:
    CompiledLocales()
    {
        char pattern[] = "/tmp/pulse-line-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
        setenv("LOCPATH", fPath.c_str(), 1);
    }
    ~CompiledLocales()
    {
        unsetenv("LOCPATH");
        std::filesystem::remove_all(fPath);
    }
    // The locale `name` ("de_DE") in UTF-8, or 0 when it cannot be compiled.
    locale_t Open(const std::string& name) const
    {
        const std::string command =
            "localedef -i " + name + " -f UTF-8 " + fPath + "/" + name + ".UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return locale_t(0);
        return newlocale(LC_ALL_MASK, (name + ".UTF-8").c_str(), locale_t(0));
    }

private:
    std::string fPath;
};

std::string Printed(BPoint point)
{
    char line[kPulseLineSize];
    const int length =
        snprintf(line, sizeof line, "pt.x = %f, pt.y = %f\n", double(point.x), double(point.y));
    return std::string(line, size_t(length));
}

std::string Formatted(BPoint point)
{
    char line[kPulseLineSize];
    return std::string(line, FormatPulseLine(line, point));
}

TEST(PulseLine, IsWhatPrintfPrintsInEachLocale)
{
    const float huge = std::numeric_limits<float>::max();
    const BPoint points[] = {
        {640, 512},
        {0, 0},
        {-0.0f, -1},
        {-37, 1279},
        {0.5f, -12.25f},
        {1.0f / 3, -2.0f / 3},
        // Exact halves at the seventh decimal: printf rounds them to even.
        {0.0078125f, 0.0234375f},
        {1e-7f, -4e-7f},
        {123456.789f, -98765.4321f},
        {huge, -huge},
        {std::numeric_limits<float>::infinity(), std::nanf("")},
    };
    CompiledLocales compiled;
    const struct {
        const char* name;
        const char* point;  // its decimal point, as a check that it is the locale meant
    } locales[] = {{"C", "."}, {"de_DE", ","}, {"ps_AF", "\xd9\xab"}};
    for (const auto& l : locales) {
        const locale_t locale = std::string(l.name) == "C"
            ? newlocale(LC_ALL_MASK, "C", locale_t(0))
            : compiled.Open(l.name);
        ASSERT_NE(locale, locale_t(0)) << l.name;
        const locale_t previous = uselocale(locale);
        EXPECT_EQ(Printed({1.5f, 0}),
            std::string("pt.x = 1") + l.point + "500000, pt.y = 0" + l.point + "000000\n")
            << l.name;
        for (const BPoint& p : points)
            EXPECT_EQ(Formatted(p), Printed(p)) << l.name << " " << p.x << "," << p.y;
        uselocale(previous);
        freelocale(locale);
    }
}

}  // namespace
