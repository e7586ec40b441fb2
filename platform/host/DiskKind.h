// Whether a host disk's unit is of the kind Ombi serves. Only such a unit is opened for
// writing and sent anything but INQUIRY; both what the kernel read from it (sysfs) and its
// own INQUIRY answer must say so.
#pragma once

#include "platform/machine/ControllerFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace host {

// The texts a unit of the kind shows: its product and its firmware revision.
inline constexpr const char* kKindModelText = "flash disk";
inline constexpr const char* kKindRevisionText = "8.07";

// The standard INQUIRY answer, whose layout is the controller's (ControllerFormat.h).
using InquiryAnswer = machine::controller::InquiryAnswer;

// sysfs: the unit's model and revision, as the kernel shows them.
bool IdentifiersMatchKind(const std::string& model, const std::string& revision);
// The unit's answer: a disk whose 36 bytes, zero bytes read as "$" and folded to lower
// case, hold the model and revision texts.
bool InquiryMatchesKind(std::span<const std::uint8_t> answer);

} // namespace host
