// The companion programs that sit beside Ombi on a real PC: separate programs, outside the
// product, simulated here by what they do that Ombi can see. The shell starts one when a
// file of its name is where it is asked for (ShellExecuteA).
//
// - "Kestrun.exe", the PC-lock tool: tells Ombi's main window, with the agreed tag, that
//   the PC is locked when it starts; a scenario's `pclock open|closed` line makes it send
//   either message later.
// - "Dravmor.exe", the format tool: only records that it ran.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

enum class Companion {
    None,   // any other program or document
    PcLock, // Kestrun.exe
    Format, // Dravmor.exe
};

// The companion behind a file name (the last part of a path), case-insensitively.
Companion CompanionByName(std::string_view path);

// What the PC-lock tool sends, and the 32-bit tag both sides agree on ("KSTR"). The
// program keeps its own copy of these numbers; a test checks that the two agree.
constexpr std::uint32_t kPcLockClosedMessage = 0xA155;
constexpr std::uint32_t kPcLockOpenMessage = 0xA0AB;
constexpr std::uint32_t kPcLockTag = 0x4B535452;
// The PC-lock tool finds Ombi's main window by its caption.
constexpr std::string_view kOmbiWindowCaption = "Ombi";

} // namespace machine
