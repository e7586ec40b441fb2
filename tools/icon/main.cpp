// ombi_icon: the program's own icon, taken from its resource script, as a PNG of one size
// for the desktop's icon theme.
//   ombi_icon SCRIPT.rc SIZE OUTPUT.png
#include "frontend/desktop/Images.h"
#include "frontend/desktop/Png.h"
#include "tools/rc/CompileError.h"
#include "tools/rc/Script.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>

namespace {

constexpr int kMinSize = 16;
constexpr int kMaxSize = 256;

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SCRIPT.rc SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < kMinSize || size > kMaxSize) {
        std::fprintf(stderr, "%s: SIZE must be from %d to %d\n", argv[0], kMinSize, kMaxSize);
        return 2;
    }
    try {
        rc::DiskFiles files;
        const rc::CompiledScript script = rc::Compile(files, argv[1]);
        if (script.icons.empty()) {
            std::fprintf(stderr, "%s: %s has no icon\n", argv[0], argv[1]);
            return 1;
        }
        // The icon with the lowest number is the program's own, as Windows' shell takes it.
        const auto icon = std::min_element(
            script.icons.begin(), script.icons.end(),
            [](const rc::CompiledBinary& a, const rc::CompiledBinary& b) { return a.id < b.id; });
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(icon->bytes.data()), icon->bytes.size());
        // A picture of another size would be blurred by scaling: the theme takes only the
        // sizes the icon has.
        const auto image = frontend::DecodeIco(bytes, size);
        if (!image || image->width != size || image->height != size) {
            std::fprintf(stderr, "%s: the icon has no %d x %d picture\n", argv[0], size, size);
            return 1;
        }
        std::string error;
        if (!frontend::WritePng(argv[3], image->pixels.data(), size, size, &error,
                                frontend::PngAlpha::Keep)) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[3], error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
