// Finds Ombi's icon on a screenshot of the host's panel, as a person would spot it: the
// pixels of a screen area close to the icon's own most frequent colours.
//   panel_icon_check ICON.ico SCREEN.xwd X Y WIDTH HEIGHT [AREA.png]
// Prints "PIXELS CX CY": how many pixels of the area look like the icon and where their
// middle is on the screen (for a click), and writes the area as a PNG when asked.
#include "ScreenshotFiles.h"
#include "XwdFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using frontend::Color;

// The icon's colours counted in buckets of this many levels per channel.
constexpr int kBucketShift = 4;
constexpr std::size_t kSignatureColours = 3;
// The panel scales the picture: each channel may drift this far.
constexpr int kChannelTolerance = 28;
constexpr int kIconSize = 32;
constexpr Color kOpaque = 0xFF000000u;

int Channel(Color c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

bool Near(Color a, Color b) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > kChannelTolerance) {
            return false;
        }
    }
    return true;
}

// The icon's most frequent opaque colours, leaving out greys (panels are grey).
std::vector<Color> Signature(const frontend::Image& icon) {
    std::map<Color, int> counts;
    for (Color c : icon.pixels) {
        const int r = Channel(c, 16);
        const int g = Channel(c, 8);
        const int b = Channel(c, 0);
        const bool grey = std::max({r, g, b}) - std::min({r, g, b}) < 40;
        if ((c & kOpaque) == kOpaque && !grey) {
            const Color bucket = kOpaque | (r >> kBucketShift << kBucketShift) << 16 |
                                 (g >> kBucketShift << kBucketShift) << 8 |
                                 (b >> kBucketShift << kBucketShift);
            ++counts[bucket];
        }
    }
    std::vector<std::pair<int, Color>> byCount;
    for (auto [colour, count] : counts) {
        byCount.emplace_back(count, colour);
    }
    std::sort(byCount.rbegin(), byCount.rend());
    std::vector<Color> signature;
    for (std::size_t i = 0; i < byCount.size() && i < kSignatureColours; ++i) {
        signature.push_back(byCount[i].second);
    }
    return signature;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr,
                     "usage: panel_icon_check ICON.ico SCREEN.xwd X Y WIDTH HEIGHT [AREA.png]\n");
        return 2;
    }
    auto iconBytes = shots::ReadFile(argv[1]);
    auto icon = iconBytes ? frontend::DecodeIco(*iconBytes, kIconSize) : std::nullopt;
    auto screenBytes = shots::ReadFile(argv[2]);
    auto screen = screenBytes ? shots::DecodeXwd(*screenBytes) : std::nullopt;
    if (!icon || !screen) {
        std::fprintf(stderr, "panel_icon_check: cannot read %s\n", !icon ? argv[1] : argv[2]);
        return 2;
    }
    const int x0 = std::clamp(std::atoi(argv[3]), 0, screen->width);
    const int y0 = std::clamp(std::atoi(argv[4]), 0, screen->height);
    const int x1 = std::clamp(x0 + std::atoi(argv[5]), x0, screen->width);
    const int y1 = std::clamp(y0 + std::atoi(argv[6]), y0, screen->height);
    const auto signature = Signature(*icon);
    long count = 0;
    long sumX = 0;
    long sumY = 0;
    std::vector<Color> area;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Color c = screen->At(x, y);
            area.push_back(c);
            if (std::any_of(signature.begin(), signature.end(),
                            [c](Color s) { return Near(c, s); })) {
                ++count;
                sumX += x;
                sumY += y;
            }
        }
    }
    std::printf("%ld %ld %ld\n", count, count > 0 ? sumX / count : -1,
                count > 0 ? sumY / count : -1);
    if (argc == 8) {
        std::string error;
        if (!frontend::WritePng(argv[7], area.data(), x1 - x0, y1 - y0, &error)) {
            std::fprintf(stderr, "panel_icon_check: %s\n", error.c_str());
            return 2;
        }
    }
    return 0;
}
