// The USB mass-storage Bulk-Only Transport as a device speaks it: the command block
// wrapper the host sends, and the status wrapper the device answers with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace usbdisk {

inline constexpr std::size_t kCbwSize = 31;
inline constexpr std::size_t kCswSize = 13;
inline constexpr std::size_t kMaxCdbSize = 16;

// The class requests on the control endpoint.
inline constexpr std::uint8_t kRequestGetMaxLun = 0xFE;
inline constexpr std::uint8_t kRequestReset = 0xFF;

enum class CswStatus : std::uint8_t { Passed = 0, Failed = 1, PhaseError = 2 };

struct CommandBlock {
    std::uint32_t tag = 0;
    std::uint32_t dataLength = 0;
    bool bDataIn = false; // device to host
    int lun = 0;
    std::vector<std::uint8_t> cdb;
};

// Nullopt when the bytes are no valid wrapper (size, signature, CDB length).
std::optional<CommandBlock> ParseCommandBlock(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kCswSize> BuildStatus(std::uint32_t tag, std::uint32_t residue,
                                               CswStatus status);

} // namespace usbdisk
