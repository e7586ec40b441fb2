#include "frontend/desktop/Png.h"

#include "platform/machine/ByteOrder.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace frontend {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColorRgb = 2;
constexpr std::uint8_t kColorRgba = 6;
constexpr std::size_t kIhdrSize = 13;
constexpr std::size_t kChunkOverhead = 12; // length, type, CRC
constexpr int kMaxDimension = 16384;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::array<std::uint8_t, 4> field{};
    machine::PutBe32(field.data(), v);
    out.insert(out.end(), field.begin(), field.end());
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutU32(out, static_cast<std::uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Color* pixels, int width, int height, PngAlpha alpha) {
    const bool keep = alpha == PngAlpha::Keep;
    const std::size_t channels = keep ? 4 : 3;
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) *
                (1 + static_cast<std::size_t>(width) * channels));
    for (int y = 0; y < height; ++y) {
        raw.push_back(kNone);
        for (int x = 0; x < width; ++x) {
            const Color c = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<std::uint8_t>(c >> 16));
            raw.push_back(static_cast<std::uint8_t>(c >> 8));
            raw.push_back(static_cast<std::uint8_t>(c));
            if (keep) {
                raw.push_back(static_cast<std::uint8_t>(c >> 24));
            }
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
              Z_BEST_COMPRESSION);
    packed.resize(packedSize);

    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(width));
    PutU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {kBitDepth, keep ? kColorRgba : kColorRgb, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::string& path, const Color* pixels, int width, int height,
              std::string* error, PngAlpha alpha) {
    const auto bytes = EncodePng(pixels, width, height, alpha);
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            *error = std::strerror(errno);
            std::remove(partial.c_str());
            return false;
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

std::optional<Image> DecodePng(const std::vector<std::uint8_t>& file) {
    if (file.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> packed;
    for (std::size_t at = kSignature.size(); at + kChunkOverhead <= file.size();) {
        const std::uint32_t length = machine::GetBe32(&file[at]);
        if (length > file.size() - at - kChunkOverhead) {
            return std::nullopt;
        }
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* data = &file[at + 8];
        if (type == "IHDR" && length == kIhdrSize) {
            width = static_cast<int>(machine::GetBe32(data));
            height = static_cast<int>(machine::GetBe32(data + 4));
            const bool supported = data[8] == kBitDepth && data[10] == 0 && data[11] == 0 &&
                                   data[12] == 0 && (data[9] == kColorRgb || data[9] == kColorRgba);
            if (!supported || width <= 0 || height <= 0 || width > kMaxDimension ||
                height > kMaxDimension) {
                return std::nullopt;
            }
            channels = data[9] == kColorRgb ? 3 : 4;
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        at += kChunkOverhead + length;
    }
    if (channels == 0) {
        return std::nullopt;
    }
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    std::vector<std::uint8_t> raw((stride + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        rawSize != raw.size()) {
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> previous(stride, 0);
    std::vector<std::uint8_t> row(stride);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = &raw[(stride + 1) * y];
        const std::uint8_t filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case kNone:
                break;
            case kSub:
                predicted = a;
                break;
            case kUp:
                predicted = b;
                break;
            case kAverage:
                predicted = (a + b) / 2;
                break;
            case kPaeth:
                predicted = Paeth(a, b, c);
                break;
            default:
                return std::nullopt;
            }
            row[i] = static_cast<std::uint8_t>(line[1 + i] + predicted);
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &row[static_cast<std::size_t>(x) * channels];
            const Color alpha = channels == 4 ? p[3] : 0xFF;
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                (alpha << 24) | (Color{p[0]} << 16) | (Color{p[1]} << 8) | p[2];
        }
        previous = row;
    }
    return image;
}

} // namespace frontend
