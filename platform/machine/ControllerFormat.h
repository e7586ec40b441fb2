// The wire format of the flash-disk controller as the platform side sees it: its vendor
// commands, the blocks they move, and the fields of its INQUIRY answer. The controller
// model writes and reads these bytes; the host machine, its fake host and the desktop read
// the same fields from a real disk's answers. (The program keeps its own copy under disk/.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace machine::controller {

// Vendor commands: ten-byte CDBs; each moves one block of kBlockSize bytes.
constexpr std::uint8_t kOpSetPassword = 0x71;
constexpr std::uint8_t kOpLogin = 0x74;
constexpr std::uint8_t kOpReadStatus = 0x75;
constexpr std::uint8_t kOpReadGeometry = 0x9A;
constexpr std::uint8_t kOpReadSerial = 0x9C;
constexpr std::uint8_t kOpPostLogin = 0xF8;
constexpr std::size_t kBlockSize = 512;

// READ SERIAL: a subcommand in the CDB; the answer holds the serial's characters at every
// second byte.
constexpr std::size_t kSerialSubcommandByte = 1;
constexpr std::uint8_t kSerialSubcommand = 0x09;
constexpr std::size_t kSerialTextOffset = 130;
constexpr std::size_t kSerialCharacters = 8;

// POST LOGIN: two fixed bytes in the CDB.
constexpr std::size_t kPostLoginByte1 = 1;
constexpr std::size_t kPostLoginByte2 = 2;
constexpr std::uint8_t kPostLoginValue1 = 0x51;
constexpr std::uint8_t kPostLoginValue2 = 0xFF;

// READ GEOMETRY: unit 0's sector count, least significant byte first.
constexpr std::size_t kGeometrySectorsOffset = 7;

// READ STATUS: the wrong-password count, the lock status byte, and the hint with its length.
constexpr std::size_t kStatusCountOffset = 0;
constexpr std::size_t kStatusByteOffset = 128;
constexpr std::size_t kStatusHintLengthOffset = 256;
constexpr std::size_t kStatusHintOffset = 257;
constexpr std::size_t kMaxHintLength = 255;
constexpr std::uint8_t kStatusNoPassword = 0xC0;
constexpr std::uint8_t kStatusLocked = 0xB0;
constexpr std::uint8_t kStatusUnlocked = 0xA0;

// The password block of LOGIN and SET PASSWORD: zeros, the mask seed, the masked password
// with its length, markers, the masked signature with its length, markers, the seed again,
// zeros, then the hint with its length and zeros to the end.
constexpr std::size_t kBlockSeedOffset = 128;
constexpr std::size_t kBlockPasswordLengthOffset = 129;
constexpr std::size_t kBlockPasswordOffset = 130;
constexpr std::size_t kBlockHintLengthOffset = 256;
constexpr std::size_t kBlockHintOffset = 257;
constexpr std::uint8_t kMarker1 = 0xAA;
constexpr std::uint8_t kMarker2 = 0x55;
constexpr std::size_t kMarkerSize = 2;
// The vendor signature every password block must carry, masked.
constexpr const char* kVendorSignature = "VLT-FD-807";
constexpr std::size_t kVendorSignatureLength = 10;
static_assert(std::char_traits<char>::length(kVendorSignature) == kVendorSignatureLength);
// The longest password a block carries beside the signature, in bytes: the second marker
// group and the seed copy end before the hint length byte.
constexpr std::size_t kMaxPasswordLength = 110;
static_assert(kMaxPasswordLength ==
              kBlockHintLengthOffset - (kBlockPasswordOffset + kMarkerSize + 1 +
                                        kVendorSignatureLength + kMarkerSize + 1));

// INQUIRY: the six-byte CDB and the 36-byte standard answer.
constexpr std::size_t kInquiryCdbSize = 6;
constexpr std::size_t kInquiryEvpdByte = 1;
constexpr std::uint8_t kInquiryEvpdBit = 0x01; // vital product data, which is not offered
constexpr std::size_t kInquiryPageByte = 2;
constexpr std::size_t kInquiryAllocationOffset = 3; // two bytes, most significant first
constexpr std::size_t kInquirySize = 36;
constexpr std::size_t kInquiryPeripheralByte = 0;
constexpr std::uint8_t kPeripheralTypeMask = 0x1F;
constexpr std::uint8_t kDirectAccessDevice = 0x00;
constexpr std::size_t kInquiryRemovableByte = 1;
constexpr std::uint8_t kInquiryRemovable = 0x80;
constexpr std::size_t kInquiryVersionByte = 2;
constexpr std::uint8_t kInquiryVersionScsi2 = 0x02;
constexpr std::size_t kInquiryFormatByte = 3;
constexpr std::uint8_t kInquiryResponseFormat = 0x02;
constexpr std::size_t kInquiryAdditionalLengthByte = 4;
constexpr std::size_t kInquiryVendorOffset = 8;
constexpr std::size_t kInquiryVendorSize = 8;
constexpr std::size_t kInquiryProductOffset = 16;
constexpr std::size_t kInquiryProductSize = 16;
constexpr std::size_t kInquiryRevisionOffset = 32;
constexpr std::size_t kInquiryRevisionSize = 4;
using InquiryAnswer = std::array<std::uint8_t, kInquirySize>;

} // namespace machine::controller
