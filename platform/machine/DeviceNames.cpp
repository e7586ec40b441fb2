#include "platform/machine/DeviceNames.h"

#include "platform/machine/Registry.h"

#include <algorithm>

namespace machine::names {

namespace {

constexpr std::uint32_t kFnvOffsetBasis = 0x811C9DC5u;
constexpr std::uint32_t kFnvPrime = 0x01000193u;

// The compact identifiers (the NT hardware identifier, the Me hardware key) keep this many
// places of the product field.
constexpr std::size_t kCompactProductWidth = 15;

constexpr char kIdFiller = '_';
constexpr char kTextFiller = ' ';
constexpr unsigned char kFirstPrintable = 0x21; // "!"; the blank is handled as padding
constexpr unsigned char kLastPrintable = 0x7E;  // "~"

bool IsPadding(char c) {
    return c == ' ' || c == '\0';
}

bool IsPrintable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= kFirstPrintable && byte <= kLastPrintable;
}

// The field without the blanks and zero bytes that pad it at the end.
std::string Trimmed(const std::string& field) {
    auto end = std::find_if_not(field.rbegin(), field.rend(), IsPadding).base();
    return std::string(field.begin(), end);
}

// Filled with `filler` up to `width` places, or cut to it.
std::string Fitted(std::string text, std::size_t width, char filler) {
    text.resize(width, filler);
    return text;
}

// An identifier part: every blank or unprintable byte becomes "_", and a comma too, since
// it separates identifiers in lists.
std::string IdText(const std::string& text) {
    std::string out = ToUpperAscii(text);
    for (char& c : out) {
        if (!IsPrintable(c) || c == ',') {
            c = kIdFiller;
        }
    }
    return out;
}

// A display part: every unprintable byte becomes a blank.
std::string DisplayText(const std::string& text) {
    std::string out = ToUpperAscii(text);
    for (char& c : out) {
        if (!IsPrintable(c)) {
            c = kTextFiller;
        }
    }
    return out;
}

std::string PaddedId(const std::string& field, std::size_t width) {
    return IdText(Fitted(Trimmed(field), width, kIdFiller));
}

std::string CompactFields(const InquiryIdentity& id) {
    return PaddedId(id.vendor, controller::kInquiryVendorSize) +
           PaddedId(id.product, kCompactProductWidth) +
           PaddedId(id.revision, controller::kInquiryRevisionSize);
}

} // namespace

std::string UsbstorDeviceId(const InquiryIdentity& id) {
    return "USBSTOR\\DISK&VEN_" + IdText(Trimmed(id.vendor)) + "&PROD_" +
           IdText(Trimmed(id.product)) + "&REV_" + IdText(Trimmed(id.revision));
}

std::string UsbstorHardwareId(const InquiryIdentity& id) {
    return "USBSTOR\\Disk" + CompactFields(id);
}

std::string FriendlyName(const InquiryIdentity& id) {
    std::string name;
    for (const std::string* field : {&id.vendor, &id.product}) {
        std::string part = DisplayText(Trimmed(*field));
        if (!part.empty()) {
            name += part + " ";
        }
    }
    return name + "USB Device";
}

std::string InterfacePath(const std::string& instanceId, const std::string& interfaceClass) {
    std::string body = instanceId;
    std::replace(body.begin(), body.end(), '\\', '#');
    return ToLowerAscii("\\\\?\\" + body + "#" + interfaceClass);
}

std::string HardwareKeyPrefix98(const InquiryIdentity& id) {
    return "SCSI\\" + PaddedId(id.vendor, controller::kInquiryVendorSize) +
           IdText(Trimmed(id.product)) + "\\";
}

std::string HardwareKeyPrefixMe(const InquiryIdentity& id) {
    return "SCSI\\" + CompactFields(id) + "\\";
}

std::string DeviceDesc9x(const InquiryIdentity& id) {
    return DisplayText(Fitted(Trimmed(id.vendor), controller::kInquiryVendorSize, kTextFiller)) +
           " " +
           DisplayText(Fitted(Trimmed(id.product), controller::kInquiryProductSize, kTextFiller));
}

std::string Manufacturer9x(const InquiryIdentity& id) {
    return DisplayText(Trimmed(id.vendor));
}

std::string RevisionLevel9x(const InquiryIdentity& id) {
    return DisplayText(Trimmed(id.revision));
}

std::uint32_t StableHash(std::string_view text) {
    std::uint32_t hash = kFnvOffsetBasis;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    }
    return hash;
}

} // namespace machine::names
