// The commands we speak with the flash-disk controller and the answer fields we read.
#pragma once

#include "platform/win32/windows.h"

#include <cstddef>

// Opcodes, byte 0 of the CDB. 0x00, 0x12 and 0x25 are standard SCSI; the rest are the
// controller's own.
namespace op {
constexpr BYTE kTestUnitReady = 0x00;
constexpr BYTE kInquiry = 0x12;
constexpr BYTE kReadCapacity = 0x25;
constexpr BYTE kSetPassword = 0x71;
constexpr BYTE kLogin = 0x74;
constexpr BYTE kReadStatus = 0x75;
constexpr BYTE kReadGeometry = 0x9A;
constexpr BYTE kReadSerial = 0x9C;
constexpr BYTE kPostLogin = 0xF8;
} // namespace op

// Read serial: 9C 09 00 00 01 00 (CDB bytes 0 to 5).
constexpr BYTE kReadSerialCdb[6] = {op::kReadSerial, 0x09, 0x00, 0x00, 0x01, 0x00};
// Post-login request: F8 51 FF 00 00 00.
constexpr BYTE kPostLoginCdb[6] = {op::kPostLogin, 0x51, 0xFF, 0x00, 0x00, 0x00};

constexpr int kVendorBlockSize = 512;

// Geometry answer: sector count of the disk's first unit, least significant byte first.
namespace geometry_answer {
constexpr std::size_t kFirstUnitSectors = 7;
} // namespace geometry_answer

// Serial answer: 16-bit characters, least significant byte first; we read the low bytes of
// the first eight.
namespace serial_answer {
constexpr std::size_t kText = 130;
constexpr std::size_t kCharSize = 2;
constexpr std::size_t kSerialLength = 8;
} // namespace serial_answer

// READ CAPACITY answer: the unit's last sector address, most significant byte first.
namespace capacity_answer {
constexpr std::size_t kLastSector = 0;
} // namespace capacity_answer

// The serial text of a serial answer: up to eight characters, ending early at a zero.
void SerialTextFromAnswer(const BYTE* answer, char (&text)[serial_answer::kSerialLength + 1]);

// A disk's serial string against a unit's serial text: equal over at most eight characters,
// ignoring the case of ASCII letters; a string that ends early matches only one that ends
// at the same place.
bool SerialMatches(LPCSTR serial, LPCSTR text);
