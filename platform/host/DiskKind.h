// Whether a host disk's unit is of the kind Ombi serves. Only such a unit is opened for
// writing and sent anything but INQUIRY; both what the kernel read from it (sysfs) and its
// own INQUIRY answer must say so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace host {

// The texts a unit of the kind shows: its product and its firmware revision.
inline constexpr const char* kKindModelText = "flash disk";
inline constexpr const char* kKindRevisionText = "8.07";

// The INQUIRY request the host machine sends itself, and its standard answer.
inline constexpr std::size_t kInquiryAnswerSize = 36;
inline constexpr std::uint8_t kInquiryOpcode = 0x12;
inline constexpr std::size_t kInquiryAllocationByte = 4;
inline constexpr std::size_t kInquiryCdbSize = 6;
inline constexpr std::size_t kInquiryVendorOffset = 8;
inline constexpr std::size_t kInquiryVendorSize = 8;
inline constexpr std::size_t kInquiryProductOffset = 16;
inline constexpr std::size_t kInquiryProductSize = 16;
inline constexpr std::size_t kInquiryRevisionOffset = 32;
inline constexpr std::size_t kInquiryRevisionSize = 4;
inline constexpr std::uint8_t kPeripheralTypeMask = 0x1F;
inline constexpr std::uint8_t kDirectAccessDevice = 0x00;
using InquiryAnswer = std::array<std::uint8_t, kInquiryAnswerSize>;

// sysfs: the unit's model and revision, as the kernel shows them.
bool IdentifiersMatchKind(const std::string& model, const std::string& revision);
// The unit's answer: a disk whose 36 bytes, zero bytes read as "$" and folded to lower
// case, hold the model and revision texts.
bool InquiryMatchesKind(std::span<const std::uint8_t> answer);

} // namespace host
