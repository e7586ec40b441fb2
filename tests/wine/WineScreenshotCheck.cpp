// Checks a screenshot of Ombi.exe under Wine against the main window's layout, as a person
// would look at it: the window centred on the screen, a caption bar with its text above the
// client area, the background picture at the top of the client area and the three buttons
// at their places, in the no-disk state (all three disabled), in the language of the
// bitmap folder given. Optionally writes the window as a PNG file.
//   wine_screenshot_check BITMAP_FOLDER SCREEN.xwd X Y WIDTH HEIGHT [WINDOW.png]
// The screenshot is what `xwd -root` writes of a 24-bit screen; X, Y, WIDTH and HEIGHT are
// the window's place as the X server reports it.
#include "ScreenshotFiles.h"
#include "XwdFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using frontend::Color;
using frontend::Image;
using shots::Check;
using shots::DecodeXwd;
using shots::LoadBmp;
using shots::ReadFile;

// The main window's client area: the 332 × 208 background picture centred in its
// 332 × 210 static, the three buttons (93 × 94) at their places.
constexpr int kPictureTop = 1;
struct ButtonPlace {
    const char* file;
    int x;
    int y;
};
constexpr int kButtonTop = 108;
constexpr ButtonPlace kDisabledButtons[] = {
    {"pclock_open_disabled.bmp", 22, kButtonTop},
    {"format_disabled.bmp", 112, kButtonTop},
    {"login_disabled.bmp", 219, kButtonTop},
};

// How far the client area may sit inside the window: Wine's frame and caption.
constexpr int kMaxFrame = 8;
constexpr int kMaxCaptionAndFrame = 40;
constexpr int kMinCaption = 15;
// A caption shows its text (and icon): pixels far from the bar's own colour.
constexpr int kTextContrast = 160;
constexpr int kMinTextPixels = 20;
// Pictures are blitted unchanged on a 24-bit screen; a little room for rounding.
constexpr int kChannelTolerance = 8;

int Channel(Color c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

int Distance(Color a, Color b) {
    int sum = 0;
    for (int shift : {0, 8, 16}) {
        sum += std::abs(Channel(a, shift) - Channel(b, shift));
    }
    return sum;
}

bool Near(Color a, Color b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > kChannelTolerance) {
            return false;
        }
    }
    return true;
}

bool Inside(const Image& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// The picture appears with its top-left corner at (x, y) of the screen, rows up to
// `lastRow` (the buttons cover the background below their top).
bool ShowsPicture(const Image& screen, const Image& picture, int x, int y, int lastRow) {
    if (!Inside(screen, x, y) || !Inside(screen, x + picture.width - 1, y + lastRow - 1)) {
        return false;
    }
    for (int py = 0; py < lastRow; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            if (!Near(screen.At(x + px, y + py), picture.At(px, py))) {
                return false;
            }
        }
    }
    return true;
}

struct Rect {
    int x, y, width, height;
};

// Where the background picture sits inside the window, if anywhere near its top-left.
std::optional<std::pair<int, int>> FindClientOrigin(const Image& screen, const Image& background,
                                                    const Rect& window) {
    for (int dy = 0; dy <= kMaxCaptionAndFrame; ++dy) {
        for (int dx = 0; dx <= kMaxFrame; ++dx) {
            const int x = window.x + dx;
            const int y = window.y + dy;
            if (ShowsPicture(screen, background, x, y + kPictureTop, kButtonTop - kPictureTop)) {
                return std::make_pair(x, y);
            }
        }
    }
    return std::nullopt;
}

// The bar between the window's top frame and its client area: one colour for most of it,
// and text on it.
void CheckCaption(const Image& screen, const Rect& window, int clientX, int clientY) {
    const int frame = clientX - window.x;
    const int top = window.y + frame;
    const int height = clientY - top;
    Check(height >= kMinCaption,
          "a caption bar " + std::to_string(height) + " pixels high sits above the client area");
    if (height < kMinCaption) {
        return;
    }
    std::map<Color, int> counts;
    // The left half: the icon and the title, not the caption buttons at the right.
    const int left = clientX;
    const int right = window.x + window.width / 2;
    for (int y = top; y < clientY; ++y) {
        for (int x = left; x < right; ++x) {
            ++counts[screen.At(x, y)];
        }
    }
    Color bar = 0;
    int barCount = 0;
    for (const auto& [colour, count] : counts) {
        if (count > barCount) {
            bar = colour;
            barCount = count;
        }
    }
    int text = 0;
    for (const auto& [colour, count] : counts) {
        text += Distance(colour, bar) >= kTextContrast ? count : 0;
    }
    const int area = (right - left) * height;
    Check(barCount * 2 > area, "the caption bar has one colour for most of it");
    Check(text >= kMinTextPixels,
          "the caption bar shows its text (" + std::to_string(text) + " text pixels)");
}

Image Crop(const Image& screen, const Rect& r) {
    Image out;
    out.width = r.width;
    out.height = r.height;
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            out.pixels.push_back(Inside(screen, x, y) ? screen.At(x, y) : 0xFF000000u);
        }
    }
    return out;
}

void CheckWindow(const Image& screen, const std::string& bitmaps, const Rect& window) {
    Check(std::abs(window.x - (screen.width - window.width) / 2) <= 1 &&
              std::abs(window.y - (screen.height - window.height) / 2) <= 1,
          "the window (" + std::to_string(window.width) + " x " + std::to_string(window.height) +
              " at " + std::to_string(window.x) + "," + std::to_string(window.y) +
              ") is centred on the screen");
    // The background picture exists in English only; other languages fall back to it.
    auto background = LoadBmp(bitmaps, "background.bmp");
    if (!background) {
        background = LoadBmp(bitmaps + "/../en", "background.bmp");
    }
    Check(background.has_value(), "background.bmp is readable");
    if (!background) {
        return;
    }
    auto origin = FindClientOrigin(screen, *background, window);
    Check(origin.has_value(), "the background picture fills the client area above the buttons");
    if (!origin) {
        return;
    }
    const auto [clientX, clientY] = *origin;
    CheckCaption(screen, window, clientX, clientY);
    for (const auto& button : kDisabledButtons) {
        auto picture = LoadBmp(bitmaps, button.file);
        Check(picture && ShowsPicture(screen, *picture, clientX + button.x, clientY + button.y,
                                      picture->height),
              std::string("the button shows ") + button.file + " at " + std::to_string(button.x) +
                  "," + std::to_string(button.y));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: %s BITMAP_FOLDER SCREEN.xwd X Y WIDTH HEIGHT [WINDOW.png]\n",
                     argv[0]);
        return 2;
    }
    auto bytes = ReadFile(argv[2]);
    auto screen = bytes ? DecodeXwd(*bytes) : std::nullopt;
    if (!screen) {
        std::fprintf(stderr, "%s: not an X window dump of a 24-bit screen\n", argv[2]);
        return 2;
    }
    const Rect window{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                      std::atoi(argv[6])};
    CheckWindow(*screen, argv[1], window);
    if (argc == 8) {
        const Image crop = Crop(*screen, window);
        std::string error;
        Check(frontend::WritePng(argv[7], crop.pixels.data(), crop.width, crop.height, &error),
              std::string("the window is written to ") + argv[7] + (error.empty() ? "" : ": ") +
                  error);
    }
    return shots::g_failures == 0 ? 0 : 1;
}
