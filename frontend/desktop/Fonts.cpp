/*
 * Opens three system fonts for a code page, then measures and draws UTF-8 text with them. Open
 * tries lists of font paths in order of preference and hands out an object only when the faces it
 * needs are there. Draw goes through Rendered, which turns a text into an ARGB image once and
 * keeps it by face, colour and text; Width keeps its measurements in a map of its own. Both maps
 * are emptied when they grow past the same limit.
 */
#include "frontend/desktop/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <vector>

namespace frontend {

namespace {

constexpr std::uint32_t kCodePageTraditionalChinese = 950;
constexpr std::uint32_t kCodePageSimplifiedChinese = 936;
// Big enough for the letters drawn inside the message-box icons.
constexpr int kGlyphPixels = 22;
// Drawn texts kept; past this the cache starts again (texts change rarely).
constexpr std::size_t kMaxRendered = 2048;

// Liberation Sans has the advance widths of Arial, close to those of the dialog font's
// TrueType successor, so the texts of the dialogs laid out for 8-point MS Sans Serif fit
// their controls (DialogTextFitTest measures every one). DejaVu, wider, is what is left
// when it is missing.
const std::vector<const char*> kWesternRegular{
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};
const std::vector<const char*> kWesternBold{
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};
const std::vector<const char*> kGlyphFace{
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
};
// These are font collections; TTF_OpenFont takes the first face in each.
const std::vector<const char*> kChinese{
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};

// Earlier paths win, and a file that exists but does not open is passed over like a missing one.
// The caller owns the font and must close it; null means that no path worked.
TTF_Font* OpenFirst(const std::vector<const char*>& paths, int pixels) {
    for (const char* path : paths) {
        if (!std::filesystem::exists(path)) {
            continue;
        }
        if (TTF_Font* font = TTF_OpenFont(path, pixels)) {
            TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
            return font;
        }
    }
    return nullptr;
}

} // namespace

// Each early return destroys the half-filled object, whose destructor closes whatever fonts were
// already open, so nothing needs closing here.
std::unique_ptr<Fonts> Fonts::Open(std::uint32_t codePage, std::string* error) {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        *error = std::string("cannot start the font renderer: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<Fonts> fonts(new Fonts());
    const bool chinese =
        codePage == kCodePageTraditionalChinese || codePage == kCodePageSimplifiedChinese;
    if (chinese) {
        fonts->m_normal = OpenFirst(kChinese, theme::kFontPixels + 1);
        // The same file is opened a second time because the style belongs to the TTF_Font: bold
        // set on a shared handle would thicken the normal text too, and the destructor would close
        // that handle twice.
        fonts->m_bold = OpenFirst(kChinese, theme::kFontPixels + 1);
        if (fonts->m_bold != nullptr) {
            TTF_SetFontStyle(fonts->m_bold, TTF_STYLE_BOLD);
        }
        // Only the normal face is checked, as the bold one comes from the same list at the same
        // size.
        if (fonts->m_normal == nullptr) {
            *error = "no Chinese font found; install fonts-wqy-microhei";
            return nullptr;
        }
    } else {
        fonts->m_normal = OpenFirst(kWesternRegular, theme::kFontPixels);
        fonts->m_bold = OpenFirst(kWesternBold, theme::kFontPixels);
        if (fonts->m_normal == nullptr || fonts->m_bold == nullptr) {
            *error = "no Liberation Sans or DejaVu Sans font found; install fonts-liberation2";
            return nullptr;
        }
    }
    fonts->m_glyph = OpenFirst(kGlyphFace, kGlyphPixels);
    // The regular western face stands in for the symbols, also under a Chinese code page, so a
    // missing DejaVu Bold alone does not make Open fail.
    if (fonts->m_glyph == nullptr) {
        fonts->m_glyph = OpenFirst(kWesternRegular, kGlyphPixels);
    }
    if (fonts->m_glyph == nullptr) {
        *error = "no DejaVu Sans font found; install fonts-dejavu-core";
        return nullptr;
    }
    return fonts;
}

Fonts::~Fonts() {
    for (TTF_Font* font : {m_normal, m_bold, m_glyph}) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
}

TTF_Font* Fonts::FontOf(Face face) const {
    switch (face) {
    case Face::Bold:
        return m_bold;
    case Face::Glyph:
        return m_glyph;
    default:
        return m_normal;
    }
}

int Fonts::Width(Face face, const std::string& utf8) {
    if (utf8.empty()) {
        return 0;
    }
    auto key = std::make_pair(face, utf8);
    auto it = m_widths.find(key);
    if (it != m_widths.end()) {
        return it->second;
    }
    int w = 0;
    int h = 0;
    TTF_SizeUTF8(FontOf(face), utf8.c_str(), &w, &h);
    // Checked only on a miss and before the insertion, so the map can hold 2049 entries; the next
    // new text then empties it and starts again at one.
    if (m_widths.size() > kMaxRendered) {
        m_widths.clear();
    }
    m_widths.emplace(key, w);
    return w;
}

int Fonts::Height(Face face) const {
    return TTF_FontHeight(FontOf(face));
}

// The reference points into m_rendered and lasts only until a later miss clears the map, so use it
// at once, as Draw does, and do not hold it across calls.
const Image& Fonts::Rendered(Face face, const std::string& utf8, Color c) {
    auto key = std::make_tuple(face, c, utf8);
    auto it = m_rendered.find(key);
    if (it != m_rendered.end()) {
        return it->second;
    }
    if (m_rendered.size() > kMaxRendered) {
        m_rendered.clear();
    }
    Image image;
    // The colour is packed as 0xRRGGBB and each cast keeps the low eight bits: 0x336699 gives red
    // 0x33, green 0x66 and blue 0x99.
    const SDL_Color color{static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                          static_cast<Uint8>(c), 0xFF};
    if (SDL_Surface* drawn = TTF_RenderUTF8_Blended(FontOf(face), utf8.c_str(), color)) {
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0)) {
            image.width = argb->w;
            image.height = argb->h;
            image.pixels.resize(static_cast<std::size_t>(argb->w) * argb->h);
            SDL_LockSurface(argb);
            // Copied row by row because pitch counts bytes and may include padding after the
            // pixels, while the image is packed tight: at width 5, row 2 starts at pixel 10.
            for (int y = 0; y < argb->h; ++y) {
                const auto* row = reinterpret_cast<const Color*>(
                    static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
                std::copy(row, row + argb->w,
                          image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * argb->w);
            }
            SDL_UnlockSurface(argb);
            SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(drawn);
    }
    // A text that failed to draw is stored too, as an image without pixels, and is not tried again
    // until the cache is cleared.
    return m_rendered.emplace(key, std::move(image)).first->second;
}

void Fonts::Draw(Canvas& canvas, Face face, const std::string& utf8, int x, int y, Color c) {
    if (utf8.empty()) {
        return;
    }
    canvas.Draw(Rendered(face, utf8, c), x, y);
}

} // namespace frontend
