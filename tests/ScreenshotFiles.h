// What the screenshot checkers share: the file reading, the pictures of res/bitmaps and
// the report of each check ("ok: ..." or "FAIL: ...", counted).
#pragma once

#include "frontend/desktop/Images.h"
#include "frontend/desktop/Png.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace shots {

// Checks failed so far.
inline int g_failures = 0;

inline void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok) {
        ++g_failures;
    }
}

inline std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::optional<frontend::Image> LoadPng(const std::string& path) {
    auto bytes = ReadFile(path);
    return bytes ? frontend::DecodePng(*bytes) : std::nullopt;
}

inline std::optional<frontend::Image> LoadBmp(const std::string& folder, const std::string& name) {
    auto bytes = ReadFile(folder + "/" + name);
    return bytes ? frontend::DecodeBmp(*bytes) : std::nullopt;
}

} // namespace shots
