/*
 * Matches a path's last part, ignoring case, against the two companions' names.
 */
#include "platform/machine/Companions.h"

#include "platform/machine/AsciiText.h"

namespace machine {

Companion CompanionByName(std::string_view path) {
    // A colon also ends the folder part, so "C:Dravmor.exe" still gives "Dravmor.exe".
    const std::size_t slash = path.find_last_of("\\/:");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (EqualsNoCase(name, "Kestrun.exe")) {
        return Companion::PcLock;
    }
    if (EqualsNoCase(name, "Dravmor.exe")) {
        return Companion::Format;
    }
    return Companion::None;
}

} // namespace machine
