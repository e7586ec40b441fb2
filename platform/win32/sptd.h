// Byte offsets of the SCSI_PASS_THROUGH_DIRECT record, for the code that lays it out byte
// by byte. Ours on both grounds: no SDK header names them.
#pragma once

#include <cstddef>

namespace sptd {
constexpr std::size_t kLength = 0;              // USHORT
constexpr std::size_t kScsiStatus = 2;          // UCHAR
constexpr std::size_t kPathId = 3;              // UCHAR
constexpr std::size_t kTargetId = 4;            // UCHAR
constexpr std::size_t kLun = 5;                 // UCHAR
constexpr std::size_t kCdbLength = 6;           // UCHAR
constexpr std::size_t kSenseInfoLength = 7;     // UCHAR
constexpr std::size_t kDataIn = 8;              // UCHAR
constexpr std::size_t kDataTransferLength = 12; // ULONG
constexpr std::size_t kTimeOutValue = 16;       // ULONG, seconds
constexpr std::size_t kDataBuffer = 20;         // PVOID, 32 bits
constexpr std::size_t kSenseInfoOffset = 24;    // ULONG
constexpr std::size_t kCdb = 28;                // UCHAR[16]
constexpr std::size_t kCdbSize = 16;
constexpr std::size_t kSize = 44;
} // namespace sptd
