// A machine with a small resource table of dialogs and bitmaps for the class library tests.
#pragma once

#include "platform/win32/restable.h"

#include "unit/win32/WindowTestSupport.h"

#include <cstdint>
#include <list>
#include <vector>

namespace mfctest {

// The headers of an 8-bit bitmap file: enough for its size to be read.
inline std::vector<std::uint8_t> BitmapFile(int width, int height) {
    std::vector<std::uint8_t> bytes(54, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 8;
    return bytes;
}

struct ResourceFixture : wintest::MachineFixture {
    void TearDown() override { win32::res::SetResourcesForTest(nullptr); }

    void AddDialog(UINT id, win32::res::DialogTemplate t) {
        m_table.dialogs.push_back({id, win32::res::kLangEnglish, std::move(t)});
    }
    void AddBitmap(UINT id, int width, int height) {
        m_files.push_back(BitmapFile(width, height));
        m_table.bitmaps.push_back({id, win32::res::kLangEnglish, {m_files.back()}});
    }
    void Install() { win32::res::SetResourcesForTest(&m_table); }

    win32::res::Table m_table;
    std::list<std::vector<std::uint8_t>> m_files;
};

} // namespace mfctest
