// The names the operating system builds for a flash disk from its INQUIRY identification
// (vendor, product and revision fields), on both families. Identifiers turn blanks and
// unprintable bytes into "_"; display texts turn unprintable bytes into blanks. The fields
// show in upper case, as this system keeps them.
#pragma once

#include "platform/machine/FlashController.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace machine {

namespace names {

// NT: the disk device identifier, "USBSTOR\DISK&VEN_…&PROD_…&REV_…" (fields trimmed).
std::string UsbstorDeviceId(const InquiryIdentity& id);
// NT: the first hardware identifier, "USBSTOR\Disk" and the fields padded with "_".
std::string UsbstorHardwareId(const InquiryIdentity& id);
// NT: "VENDOR PRODUCT USB Device".
std::string FriendlyName(const InquiryIdentity& id);
// NT: the device interface path of an instance identifier, lower case as Windows gives it.
std::string InterfacePath(const std::string& instanceId, const std::string& interfaceClass);

// 9x: the start of a unit's hardware key, up to and with the "\" before the unit identifier.
std::string HardwareKeyPrefix98(const InquiryIdentity& id);
std::string HardwareKeyPrefixMe(const InquiryIdentity& id);
// 9x: the vendor and product fields padded with blanks, a blank between them.
std::string DeviceDesc9x(const InquiryIdentity& id);
// 9x: the vendor field, trimmed.
std::string Manufacturer9x(const InquiryIdentity& id);
// 9x: the revision field, trimmed.
std::string RevisionLevel9x(const InquiryIdentity& id);

// A 32-bit hash of a text (FNV-1a) that is the same in every run: made-up identifiers
// built from it stay the same from one plug of a disk to the next.
std::uint32_t StableHash(std::string_view text);

} // namespace names

} // namespace machine
