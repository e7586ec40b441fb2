// Texts of a disk or the host made safe for a terminal: each case written out by hand.
#include "frontend/common/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, ControlsAndBrokenBytesBecomeEscapes) {
    const struct {
        std::string in;
        bool bQuoted;
        std::string out;
    } cases[] = {
        {"plain text 1a2b", false, "plain text 1a2b"},
        {"\x1b[2J", false, "\\x1b[2J"},
        {"a\nb\tc\rd", false, "a\\nb\\tc\\rd"},
        {std::string("nul\0end", 7), false, "nul\\x00end"},
        {"del\x7f", false, "del\\x7f"},
        {"back\\slash", false, "back\\\\slash"},
        {"say \"hi\"", false, "say \"hi\""},
        {"say \"hi\"", true, "say \\\"hi\\\""},
        {"寵物", true, "寵物"},
        {"\xc2\x9b"
         "31m",
         false, "\\u009b31m"}, // C1 control introducer
        {"\xe2\x80\xae"
         "evil",
         false, "\\u202eevil"},                     // right-to-left override
        {"\xe2\x80\xa8", false, "\\u2028"},         // line separator
        {"\xff\xfe", false, "\\xff\\xfe"},          // not UTF-8
        {"\xe5\xaf", false, "\\xe5\\xaf"},          // cut short
        {"\xc0\xaf", false, "\\xc0\\xaf"},          // overlong
        {"\xed\xa0\x80", false, "\\xed\\xa0\\x80"}, // surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frontend::Printable(c.in, c.bQuoted), c.out) << c.in;
    }
}

} // namespace
