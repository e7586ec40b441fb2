#include "frontend/desktop/Images.h"

#include "platform/machine/ByteOrder.h"

#include <cstdlib>

namespace frontend {

namespace {

// BITMAPFILEHEADER.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kFileTypeOffset = 0;
constexpr std::size_t kFilePixelsOffset = 10;
constexpr std::uint16_t kBmpType = 0x4D42; // "BM"

// BITMAPINFOHEADER.
constexpr std::size_t kInfoSizeOffset = 0;
constexpr std::size_t kInfoWidthOffset = 4;
constexpr std::size_t kInfoHeightOffset = 8;
constexpr std::size_t kInfoBitCountOffset = 14;
constexpr std::size_t kInfoCompressionOffset = 16;
constexpr std::size_t kInfoColorsUsedOffset = 32;
constexpr std::uint32_t kInfoMinimumSize = 40;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::size_t kPaletteEntrySize = 4;

// ICONDIR and ICONDIRENTRY.
constexpr std::size_t kIcoHeaderSize = 6;
constexpr std::size_t kIcoTypeOffset = 2;
constexpr std::size_t kIcoCountOffset = 4;
constexpr std::uint16_t kIcoTypeIcon = 1;
constexpr std::size_t kIcoEntrySize = 16;
constexpr std::size_t kIcoEntryWidthOffset = 0;
constexpr std::size_t kIcoEntryBytesOffset = 8;
constexpr std::size_t kIcoEntryOffsetOffset = 12;
constexpr int kIcoSizeZero = 256;

constexpr int kMaxDimension = 4096;
constexpr Color kOpaque = 0xFF000000u;

// A field past the end reads as 0.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 2 <= b.size() ? machine::GetLe16(b.data() + at) : 0;
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return at + 4 <= b.size() ? machine::GetLe32(b.data() + at) : 0;
}

std::size_t RowBytes(int width, int bits) {
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
}

struct Dib {
    int width;
    int height; // of the colour picture
    bool bTopDown;
    int bits;
    std::span<const std::uint8_t> palette;
    std::span<const std::uint8_t> pixels; // from the first stored row
};

std::optional<Dib> ReadDibHeader(std::span<const std::uint8_t> info, int heightDivisor) {
    const std::uint32_t size = U32(info, kInfoSizeOffset);
    if (size < kInfoMinimumSize || size > info.size()) {
        return std::nullopt;
    }
    Dib dib{};
    dib.width = static_cast<std::int32_t>(U32(info, kInfoWidthOffset));
    const auto rawHeight = static_cast<std::int32_t>(U32(info, kInfoHeightOffset));
    dib.bTopDown = rawHeight < 0;
    dib.height = std::abs(rawHeight) / heightDivisor;
    dib.bits = static_cast<int>(U16(info, kInfoBitCountOffset));
    const std::uint32_t compression = U32(info, kInfoCompressionOffset);
    if (dib.width <= 0 || dib.height <= 0 || dib.width > kMaxDimension ||
        dib.height > kMaxDimension) {
        return std::nullopt;
    }
    if (compression != kCompressionNone &&
        !(compression == kCompressionBitfields && dib.bits == 32)) {
        return std::nullopt;
    }
    std::size_t colors = 0;
    if (dib.bits <= 8) {
        colors = U32(info, kInfoColorsUsedOffset);
        if (colors == 0) {
            colors = std::size_t{1} << dib.bits;
        }
    }
    const std::size_t paletteAt = size + (compression == kCompressionBitfields ? 12 : 0);
    if (paletteAt + colors * kPaletteEntrySize > info.size()) {
        return std::nullopt;
    }
    dib.palette = info.subspan(paletteAt, colors * kPaletteEntrySize);
    return dib;
}

Color PaletteColor(const Dib& dib, std::size_t index) {
    if ((index + 1) * kPaletteEntrySize > dib.palette.size()) {
        return kOpaque;
    }
    const auto* p = dib.palette.data() + index * kPaletteEntrySize;
    return kOpaque | (Color{p[2]} << 16) | (Color{p[1]} << 8) | p[0];
}

std::optional<Image> ReadPixels(const Dib& dib) {
    if (dib.bits != 1 && dib.bits != 4 && dib.bits != 8 && dib.bits != 24 && dib.bits != 32) {
        return std::nullopt;
    }
    const std::size_t stride = RowBytes(dib.width, dib.bits);
    if (stride * static_cast<std::size_t>(dib.height) > dib.pixels.size()) {
        return std::nullopt;
    }
    Image image;
    image.width = dib.width;
    image.height = dib.height;
    image.pixels.resize(static_cast<std::size_t>(dib.width) * dib.height);
    for (int y = 0; y < dib.height; ++y) {
        const int stored = dib.bTopDown ? y : dib.height - 1 - y;
        const std::uint8_t* row = dib.pixels.data() + stride * static_cast<std::size_t>(stored);
        Color* out = image.pixels.data() + static_cast<std::size_t>(y) * dib.width;
        for (int x = 0; x < dib.width; ++x) {
            switch (dib.bits) {
            case 1:
                out[x] = PaletteColor(dib, (row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                out[x] = PaletteColor(dib, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                break;
            case 8:
                out[x] = PaletteColor(dib, row[x]);
                break;
            case 24: {
                const std::uint8_t* p = row + x * 3;
                out[x] = kOpaque | (Color{p[2]} << 16) | (Color{p[1]} << 8) | p[0];
                break;
            }
            default: {
                const std::uint8_t* p = row + x * 4;
                out[x] = kOpaque | (Color{p[2]} << 16) | (Color{p[1]} << 8) | p[0];
                break;
            }
            }
        }
    }
    return image;
}

} // namespace

std::optional<Image> DecodeBmp(std::span<const std::uint8_t> file) {
    if (file.size() < kFileHeaderSize || U16(file, kFileTypeOffset) != kBmpType) {
        return std::nullopt;
    }
    auto dib = ReadDibHeader(file.subspan(kFileHeaderSize), 1);
    const std::uint32_t pixelsAt = U32(file, kFilePixelsOffset);
    if (!dib || pixelsAt >= file.size()) {
        return std::nullopt;
    }
    dib->pixels = file.subspan(pixelsAt);
    return ReadPixels(*dib);
}

std::optional<Image> DecodeIco(std::span<const std::uint8_t> file, int size) {
    if (file.size() < kIcoHeaderSize || U16(file, kIcoTypeOffset) != kIcoTypeIcon) {
        return std::nullopt;
    }
    const std::size_t count = U16(file, kIcoCountOffset);
    std::optional<std::size_t> best;
    int bestSize = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIcoHeaderSize + i * kIcoEntrySize;
        if (entry + kIcoEntrySize > file.size()) {
            break;
        }
        const int width = file[entry + kIcoEntryWidthOffset] != 0
                              ? file[entry + kIcoEntryWidthOffset]
                              : kIcoSizeZero;
        if (!best || std::abs(width - size) < std::abs(bestSize - size)) {
            best = entry;
            bestSize = width;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    const std::size_t bytes = U32(file, *best + kIcoEntryBytesOffset);
    const std::size_t offset = U32(file, *best + kIcoEntryOffsetOffset);
    if (offset >= file.size() || bytes > file.size() - offset) {
        return std::nullopt;
    }
    const auto data = file.subspan(offset, bytes);
    // The stored height covers the colour picture and the mask below it.
    auto dib = ReadDibHeader(data, 2);
    if (!dib) {
        return std::nullopt;
    }
    const std::size_t pixelsAt = U32(data, kInfoSizeOffset) + dib->palette.size();
    const std::size_t colorBytes = RowBytes(dib->width, dib->bits) * dib->height;
    if (pixelsAt + colorBytes > data.size()) {
        return std::nullopt;
    }
    dib->pixels = data.subspan(pixelsAt, colorBytes);
    auto image = ReadPixels(*dib);
    if (!image) {
        return std::nullopt;
    }
    const auto mask = data.subspan(pixelsAt + colorBytes);
    const std::size_t maskStride = RowBytes(dib->width, 1);
    const bool hasMask = mask.size() >= maskStride * dib->height;
    for (int y = 0; y < dib->height && hasMask; ++y) {
        const std::uint8_t* row = mask.data() + maskStride * (dib->height - 1 - y);
        for (int x = 0; x < dib->width; ++x) {
            if ((row[x / 8] >> (7 - x % 8)) & 1) {
                image->pixels[static_cast<std::size_t>(y) * dib->width + x] = 0;
            }
        }
    }
    return image;
}

const Image* ImageCache::Bitmap(std::span<const std::uint8_t> file) {
    auto key = std::make_pair(file.data(), 0);
    auto it = m_images.find(key);
    if (it == m_images.end()) {
        it = m_images.emplace(key, DecodeBmp(file)).first;
    }
    return it->second ? &*it->second : nullptr;
}

const Image* ImageCache::Icon(std::span<const std::uint8_t> file, int size) {
    auto key = std::make_pair(file.data(), size);
    auto it = m_images.find(key);
    if (it == m_images.end()) {
        it = m_images.emplace(key, DecodeIco(file, size)).first;
    }
    return it->second ? &*it->second : nullptr;
}

} // namespace frontend
