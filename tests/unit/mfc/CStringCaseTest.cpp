// Case folding of the class library's string on the machine's code page: on the double-byte
// code pages the trail byte of a character can be an ASCII letter and must stay as it is.
#include "platform/machine/Machine.h"
#include "platform/mfc/CString.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    machine::Language language;
    const char* text;
    const char* lower;
    const char* upper;
};

// "\xB1\x4B" is Big5 for a character whose trail byte is 'K'; "\xBD\x58" ends in 'X';
// "\x81\x61" is a GBK character ending in 'a'. On code page 1252 each byte is a character.
const Case kCases[] = {
    {machine::Language::En, "Ab\xB1\x4Bx", "ab\xB1kx", "AB\xB1KX"},
    {machine::Language::ZhTw, "Ab\xB1\x4Bx", "ab\xB1\x4Bx", "AB\xB1\x4BX"},
    {machine::Language::ZhTw, "\xBD\x58Z", "\xBD\x58z", "\xBD\x58Z"},
    {machine::Language::ZhCn, "q\x81\x61", "q\x81\x61", "Q\x81\x61"},
    // A lead byte at the very end has no trail byte to protect.
    {machine::Language::ZhTw, "A\xB1", "a\xB1", "A\xB1"},
};

TEST(CStringCaseTest, FoldsLettersButNotTrailBytes) {
    for (const Case& c : kCases) {
        machine::MachineOptions options;
        options.language = c.language;
        machine::Machine m(options);
        machine::ScopedCurrent current(m);
        CString lower(c.text);
        CString upper(c.text);
        EXPECT_EQ(lower.MakeLower(), c.lower) << c.text;
        EXPECT_EQ(upper.MakeUpper(), c.upper) << c.text;
        EXPECT_EQ(CString(c.lower).CompareNoCase(c.upper), 0) << c.text;
    }
}

} // namespace
