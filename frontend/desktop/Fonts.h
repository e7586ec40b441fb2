// The desktop's text: TrueType fonts from the system's packages (Liberation Sans, metrically
// close to the dialogs' font, for the western code page, WenQuanYi Micro Hei or Noto Sans CJK for
// the Chinese ones), drawn anti-aliased and kept as images once drawn.
#pragma once

#include "frontend/desktop/Canvas.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace frontend {

class Fonts {
public:
    enum class Face { Normal, Bold, Glyph };

    // The fonts for text of this code page; null, with `error`, when none is installed.
    static std::unique_ptr<Fonts> Open(std::uint32_t codePage, std::string* error);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    int Width(Face face, const std::string& utf8);
    int Height(Face face) const;
    // Draws with the top of the line at `y`.
    void Draw(Canvas& canvas, Face face, const std::string& utf8, int x, int y, Color c);

private:
    Fonts() = default;
    TTF_Font* FontOf(Face face) const;
    const Image& Rendered(Face face, const std::string& utf8, Color c);

    TTF_Font* m_normal = nullptr;
    TTF_Font* m_bold = nullptr;
    TTF_Font* m_glyph = nullptr;
    std::map<std::tuple<Face, Color, std::string>, Image> m_rendered;
    std::map<std::pair<Face, std::string>, int> m_widths;
};

} // namespace frontend
