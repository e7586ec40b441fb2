// What the desktop works out for itself: mnemonics and wrapping. (The keyboard in a menu
// is the window layer's: tests/unit/win32/NonClientTest.cpp.)
#include "frontend/desktop/ShellPainter.h"
#include "frontend/desktop/TextBox.h"

#include <gtest/gtest.h>

namespace {

// The expected underline is a byte offset into the stripped UTF-8 text, not a character count: the
// two Chinese characters take three bytes each and the bracket one, which gives 7. A doubled
// ampersand stands for a literal one and a trailing one is dropped, both without a mnemonic.
TEST(MenuAndText, MnemonicMarksAreTakenOut) {
    struct Case {
        const char* text;
        const char* shown;
        std::size_t underline;
    };
    const Case cases[] = {
        {"&About Kelda...", "About Kelda...", 0},
        {"Exit(&Z)", "Exit(Z)", 5},
        {"A&&B", "A&B", std::string::npos},
        {"end&", "end", std::string::npos},
        {"\xE9\x9B\xA2\xE9\x96\x8B(&Z)", "\xE9\x9B\xA2\xE9\x96\x8B(Z)", 7},
    };
    for (const Case& c : cases) {
        // Starts at 0 so that the npos cases pass only if the call writes the value itself.
        std::size_t underline = 0;
        EXPECT_EQ(frontend::StripMnemonic(c.text, &underline), c.shown) << c.text;
        EXPECT_EQ(underline, c.underline) << c.text;
    }
}

TEST(MenuAndText, LinesWrapAtBlanksAndBetweenChineseCharacters) {
    std::string error;
    auto fonts = frontend::Fonts::Open(950, &error);
    if (!fonts) {
        GTEST_SKIP() << error;
    }
    const auto face = frontend::Fonts::Face::Normal;
    // Measured with the font in use, so the limit is exactly the first line's width, which must
    // still count as fitting.
    const int width = fonts->Width(face, "one two");
    EXPECT_EQ(frontend::WrapLines(*fonts, face, "one two three", width),
              (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(frontend::WrapLines(*fonts, face, "one\ntwo", 1000),
              (std::vector<std::string>{"one", "two"}));
    // No blanks here, so the break must fall after byte 6, between two characters.
    const std::string wide = "\xE5\xAF\x86\xE7\xA2\xBC\xE9\x8C\xAF"; // three characters
    const int two = fonts->Width(face, "\xE5\xAF\x86\xE7\xA2\xBC");
    EXPECT_EQ(frontend::WrapLines(*fonts, face, wide, two),
              (std::vector<std::string>{"\xE5\xAF\x86\xE7\xA2\xBC", "\xE9\x8C\xAF"}));
}

} // namespace
