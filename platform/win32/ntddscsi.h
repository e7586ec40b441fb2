// SCSI pass-through on the NT family: the control code and the layout of the 44-byte
// SCSI_PASS_THROUGH_DIRECT record as a 32-bit program lays it out.
#pragma once

#include "platform/win32/windef.h"

#define IOCTL_SCSI_PASS_THROUGH_DIRECT 0x0004D014

#define SCSI_IOCTL_DATA_OUT 0
#define SCSI_IOCTL_DATA_IN 1
#define SCSI_IOCTL_DATA_UNSPECIFIED 2

// Byte offsets of SCSI_PASS_THROUGH_DIRECT (32-bit layout).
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
