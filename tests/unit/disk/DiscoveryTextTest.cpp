// The lookups fold only ASCII letters: device names are plain ASCII, and a byte of another
// code page (or the characters beside the letters) must not turn into a letter.
#include "disk/DiscoveryText.h"

#include <gtest/gtest.h>

namespace {

struct FoldCase {
    char in;
    char lower;
    char upper;
};

const FoldCase kFoldCases[] = {
    {'A', 'a', 'A'}, {'Z', 'z', 'Z'},    {'a', 'a', 'A'},          {'z', 'z', 'Z'},
    {'@', '@', '@'}, {'[', '[', '['},    {'`', '`', '`'},          {'{', '{', '{'},
    {'5', '5', '5'}, {'\0', '\0', '\0'}, {'\xC4', '\xC4', '\xC4'}, {'\xE4', '\xE4', '\xE4'},
};

TEST(DiscoveryText, FoldsAsciiLettersOnly) {
    for (const FoldCase& c : kFoldCases) {
        EXPECT_EQ(LowerAscii(c.in), c.lower) << static_cast<int>(c.in);
        EXPECT_EQ(UpperAscii(c.in), c.upper) << static_cast<int>(c.in);
    }
}

struct StartCase {
    const char* a;
    const char* b;
    std::size_t count;
    bool same;
};

const StartCase kStartCases[] = {
    {"1A2B3C4D&0", "1a2b3c4d&1", 8, true},
    {"1A2B3C4D", "1a2b3c4e", 8, false},
    {"1A2B3C4D", "1a2b3c4e", 7, true},
    {"ab", "AB", 8, true},   // both end together within the count
    {"ab", "ABC", 8, false}, // one ends first
    {"\xC4x", "\xE4x", 2, false},
    {"@", "`", 1, false},
};

TEST(DiscoveryText, SameStartIgnoresTheCaseOfAsciiLetters) {
    for (const StartCase& c : kStartCases) {
        EXPECT_EQ(SameStartNoCase(c.a, c.b, c.count), c.same) << c.a << " " << c.b;
    }
}

} // namespace
