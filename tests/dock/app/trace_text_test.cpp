// Text from the settings file made safe for a terminal: printable UTF-8 as it is, control
// characters and broken UTF-8 as \xHH.
#include <dock/app/TraceText.h>

#include <gtest/gtest.h>

namespace {

TEST(TraceText, EscapesWhatATerminalWouldActOnAndNothingElse)
{
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"/home/user/My Pictures/a.png", "/home/user/My Pictures/a.png"},
        {"", ""},
        {"quotes ' \" and \\ stay", "quotes ' \" and \\ stay"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x81"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"line\nbreak\rreturn\ttab", "line\\x0abreak\\x0dreturn\\x09tab"},
        {"del\x7f", "del\\x7f"},
        // C1 controls (CSI is U+009B), written in UTF-8.
        {"c1 \xc2\x9b"
         "31m \xc2\x85",
            "c1 \\xc2\\x9b31m \\xc2\\x85"},
        {"nbsp \xc2\xa0 stays", "nbsp \xc2\xa0 stays"},
        // Bytes that are not UTF-8: a lone continuation, a raw CSI, a cut sequence, an overlong
        // slash, a surrogate, past U+10FFFF.
        {"\x80", "\\x80"},
        {"raw \x9b", "raw \\x9b"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TraceText(c.text).String(), c.printed) << c.text;
    EXPECT_STREQ(TraceText(nullptr).String(), "");
}

}  // namespace
