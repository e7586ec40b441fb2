/*
 * Lays out UTF-8 text in a box and draws it through the font object. DrawText first takes out the
 * mnemonic marks, then turns the text into lines by wrapping, by cutting with dots, or as it
 * stands, and finally places the block vertically and the lines one by one horizontally. The
 * mnemonic travels as a byte offset into the stripped text, so while drawing, the lines are looked
 * up in that text again to learn which one holds it.
 */
#include "frontend/desktop/TextBox.h"

namespace frontend {

namespace {

// Bytes of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    // A stray continuation byte or an invalid lead counts as one byte, so loops that step by this
    // length still move forward.
    return (lead & 0xF8) == 0xF0 ? 4 : 1;
}

// Wrapping units: a word with the blanks after it, or one wide (non-ASCII) character.
std::vector<std::string> Pieces(const std::string& line) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n = CharLength(static_cast<unsigned char>(line[i]));
        // substr stops at the end of the line, so a character cut short there gives a shorter
        // piece; i may then pass the size, which ends the loop.
        const std::string ch = line.substr(i, n);
        i += n;
        if (n > 1) {
            if (!current.empty()) {
                pieces.push_back(current);
                current.clear();
            }
            pieces.push_back(ch);
            continue;
        }
        // The first non-blank after blanks opens a new piece: "ab  cd" gives "ab  " and "cd".
        // Leading blanks become a piece of their own.
        if (ch != " " && !current.empty() && current.back() == ' ') {
            pieces.push_back(current);
            current.clear();
        }
        current += ch;
    }
    if (!current.empty()) {
        pieces.push_back(current);
    }
    return pieces;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

void WrapOne(Fonts& fonts, Fonts::Face face, const std::string& line, int width,
             std::vector<std::string>& out) {
    std::string current;
    for (const std::string& piece : Pieces(line)) {
        const std::string candidate = current + piece;
        // Blanks at the end of the candidate do not count against the width. A piece too wide by
        // itself is still accepted on an empty line, so it overhangs instead of looping.
        if (!current.empty() && fonts.Width(face, TrimRight(candidate)) > width) {
            out.push_back(TrimRight(current));
            current = piece;
        } else {
            current = candidate;
        }
    }
    // Runs for an empty line too, giving one empty string, so blank lines keep their height.
    out.push_back(TrimRight(current));
}

std::string Ellipsize(Fonts& fonts, Fonts::Face face, const std::string& text, int width) {
    if (fonts.Width(face, text) <= width) {
        return text;
    }
    std::string cut = text;
    // Drops one character at a time from the end until the rest fits together with the dots. If
    // nothing fits, the dots alone are returned.
    while (!cut.empty()) {
        std::size_t at = cut.size() - 1;
        // Steps back over continuation bytes (10xxxxxx), so that a whole character is removed and
        // not its last byte.
        while (at > 0 && (static_cast<unsigned char>(cut[at]) & 0xC0) == 0x80) {
            --at;
        }
        cut.erase(at);
        if (fonts.Width(face, cut + "...") <= width) {
            break;
        }
    }
    return cut + "...";
}

} // namespace

std::string StripMnemonic(const std::string& utf8, std::size_t* underline) {
    *underline = std::string::npos;
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '&') {
            out += utf8[i];
            continue;
        }
        // "Save && E&xit" becomes "Save & Exit" with underline 8, the offset of the x. Later
        // single marks are dropped without moving the underline, and so is a mark at the very end.
        if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (i + 1 < utf8.size() && *underline == std::string::npos) {
            *underline = out.size();
        }
    }
    return out;
}

std::vector<std::string> WrapLines(Fonts& fonts, Fonts::Face face, const std::string& utf8,
                                   int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = utf8.find('\n', start);
        std::string line = utf8.substr(start, end == std::string::npos ? end : end - start);
        // Makes CR LF break like a plain LF, without a stray character at the line's end.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        WrapOne(fonts, face, line, width, lines);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

void DrawText(Canvas& canvas, Fonts& fonts, const std::string& utf8, RECT box,
              const TextStyle& style) {
    std::size_t underline = std::string::npos;
    const std::string text = style.bPrefix ? StripMnemonic(utf8, &underline) : utf8;
    const int width = box.right - box.left;
    std::vector<std::string> lines;
    // Wrapping wins when both bWrap and bEllipsis are set.
    if (style.bWrap) {
        lines = WrapLines(fonts, style.face, text, width);
    } else if (style.bEllipsis) {
        lines.push_back(Ellipsize(fonts, style.face, text, width));
    } else {
        lines.push_back(text);
    }
    const int lineHeight = fonts.Height(style.face);
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = box.top;
    if (style.valign == TextStyle::VAlign::Middle) {
        y = box.top + (box.bottom - box.top - total) / 2;
    } else if (style.valign == TextStyle::VAlign::Bottom) {
        y = box.bottom - total;
    }
    ClipScope clip(canvas, box);
    std::size_t lineStart = 0;
    for (const std::string& line : lines) {
        const int w = fonts.Width(style.face, line);
        int x = box.left;
        if (style.align == TextStyle::Align::Center) {
            x = box.left + (width - w) / 2;
        } else if (style.align == TextStyle::Align::Right) {
            x = box.right - w;
        }
        auto draw = [&](int dx, int dy, Color c) {
            fonts.Draw(canvas, style.face, line, x + dx, y + dy, c);
            // The search starts after the previous line, so a word that occurs twice is matched to
            // its own line and the underline is not drawn under both.
            const std::size_t pos = text.find(line, lineStart);
            if (underline != std::string::npos && pos != std::string::npos && underline >= pos &&
                underline < pos + line.size()) {
                const std::size_t inLine = underline - pos;
                const std::size_t n = CharLength(static_cast<unsigned char>(line[inLine]));
                const int ux = x + dx + fonts.Width(style.face, line.substr(0, inLine));
                const int uw = fonts.Width(style.face, line.substr(inLine, n));
                canvas.HLine(ux, ux + uw, y + dy + lineHeight - 2, c);
            }
        };
        if (style.bEmbossed) {
            // The light copy goes one pixel down and right and must come first, so that the gray
            // text lies over it. style.color is not used here.
            draw(1, 1, theme::kHighlight3d);
            draw(0, 0, theme::kGrayText);
        } else {
            draw(0, 0, style.color);
        }
        // Blanks trimmed at the wrap stay between the lines in `text`; the next find skips them.
        lineStart = text.find(line, lineStart) != std::string::npos
                        ? text.find(line, lineStart) + line.size()
                        : lineStart;
        y += lineHeight;
    }
}

} // namespace frontend
