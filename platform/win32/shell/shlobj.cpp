/*
 * Turns a shell change notification into one transcript line. When the notification carries a path
 * with a drive letter, it then has the machine sync that volume.
 */
#include "platform/win32/shlobj.h"

#include "platform/machine/Machine.h"

#include <array>
#include <cstdio>

namespace {

struct EventName {
    LONG event;
    const char* name;
};

constexpr std::array<EventName, 7> kEventNames{{
    {SHCNE_MEDIAINSERTED, "mediainserted"},
    {SHCNE_MEDIAREMOVED, "mediaremoved"},
    {SHCNE_DRIVEREMOVED, "driveremoved"},
    {SHCNE_DRIVEADD, "driveadd"},
    {SHCNE_UPDATEDIR, "updatedir"},
    {SHCNE_FREESPACE, "freespace"},
    {SHCNE_ASSOCCHANGED, "assocchanged"},
}};

// A code missing from the table is written in hexadecimal, so 0x2 becomes "0x00000002": 10
// characters and a terminator in the 16-byte buffer.
std::string EventText(LONG event) {
    for (const auto& e : kEventNames) {
        if (e.event == event) {
            return e.name;
        }
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(event));
    return buf;
}

} // namespace

void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID) {
    auto& m = machine::Current();
    std::string line = "shell notify " + EventText(eventId);
    char letter = 0;
    // The low byte holds the item's type. Masking lets SHCNF_PATHA with SHCNF_FLUSH, 0x1001, still
    // count as a path; for other types item1 must not be read as text.
    if ((flags & 0xFF) == SHCNF_PATHA && item1 != nullptr) {
        line += " " + std::string(static_cast<const char*>(item1));
        letter = machine::Drives::DriveLetterOf(static_cast<const char*>(item1));
    }
    m.Record(std::move(line));
    // The shell reads the drive again: on a real disk, its partitions.
    if (letter != 0) {
        m.SyncVolume(letter);
    }
}
