// Text laid out in a box as the window layer's controls show it: '&' marks the next
// character as the keyboard mnemonic ("&&" is a plain '&'), long text wraps at blanks or
// between Chinese characters, disabled text is embossed.
#pragma once

#include "frontend/desktop/Fonts.h"

#include <string>
#include <vector>

namespace frontend {

struct TextStyle {
    enum class Align { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    Fonts::Face face = Fonts::Face::Normal;
    Color color = theme::kText;
    Align align = Align::Left;
    VAlign valign = VAlign::Top;
    bool bPrefix = true;    // '&' marks a mnemonic
    bool bWrap = false;     // break lines to fit the width
    bool bEmbossed = false; // the disabled look
    bool bEllipsis = false; // one line, cut with "..." to fit
};

// The text without its mnemonic marks; `underline` gets the byte offset of the marked
// character, or npos.
std::string StripMnemonic(const std::string& utf8, std::size_t* underline);
// Lines that fit `width` (explicit line breaks always break).
std::vector<std::string> WrapLines(Fonts& fonts, Fonts::Face face, const std::string& utf8,
                                   int width);
// Draws UTF-8 text in `box` (clipped to it).
void DrawText(Canvas& canvas, Fonts& fonts, const std::string& utf8, RECT box,
              const TextStyle& style);

} // namespace frontend
