#include "frontend/cli/CommandLineMachine.h"

#include "frontend/cli/CommandTexts.h"
#include "platform/host/HostMachine.h"
#include "platform/machine/AsciiText.h"
#include "platform/machine/Drives.h"

#include <algorithm>
#include <cctype>

namespace frontend {

namespace {

// The length of the serial a scan takes from a unit identifier.
constexpr std::size_t kScannedSerialLength = 8;

struct HostEntry {
    const machine::FlashDisk* disk;
    const host::HostDisk* backend;
    bool bOfTheKind;
};

// The plugged host disks, in the machine's order.
std::vector<HostEntry> PluggedDisks(machine::Machine& machine) {
    std::vector<HostEntry> entries;
    auto* pHost = dynamic_cast<host::HostMachine*>(&machine);
    if (pHost == nullptr) {
        return entries;
    }
    for (const auto& disk : machine.Disks()) {
        const host::HostDisk* pBackend = pHost->BackendOf(*disk);
        if (pBackend == nullptr || !disk->IsPlugged()) {
            continue;
        }
        bool bOfTheKind = false;
        for (int unit = 0; unit < pBackend->UnitCount(); ++unit) {
            bOfTheKind = bOfTheKind || pBackend->UnitIsOfTheKind(unit);
        }
        entries.push_back({disk.get(), pBackend, bOfTheKind});
    }
    return entries;
}

// Whether DEVICE names the host disk as a person may name it: a unit's node, its serial
// (any case), its USB serial (exactly), or a drive letter of one of its units.
bool NamesHostDisk(machine::Machine& machine, const HostEntry& entry, std::string_view device) {
    for (const host::HostUnit& unit : entry.backend->Info().units) {
        if (device == unit.node) {
            return true;
        }
    }
    if (machine::EqualsNoCase(device, entry.disk->Serial()) ||
        (!entry.backend->Info().serial.empty() && device == entry.backend->Info().serial)) {
        return true;
    }
    const bool bLetterForm =
        device.size() == 1 || (device.size() == 2 && device[1] == ':') ||
        (device.size() == 3 && device[1] == ':' && (device[2] == '\\' || device[2] == '/'));
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(device[0])));
    return bLetterForm && std::isalpha(static_cast<unsigned char>(letter)) &&
           machine.GetDrives().VolumeDisk(letter) == entry.disk;
}

// "/dev/sdb (serial 1a2b3c4d)", in the machine's language.
std::string Described(const HostEntry& entry, const CommandTexts& texts) {
    return entry.backend->Info().units.front().node + " (" + texts.serial + " " +
           entry.disk->Serial() + ")";
}

std::string Listed(const std::vector<HostEntry>& entries, const CommandTexts& texts) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        text += i == 0 ? "" : i + 1 == entries.size() ? texts.listAnd : texts.listComma;
        text += Described(entries[i], texts);
    }
    return text;
}

// The disks whose serials differ from the entry's only in case, the entry among them.
std::vector<HostEntry> SameSerialGroup(const std::vector<HostEntry>& all, const HostEntry& entry) {
    std::vector<HostEntry> group;
    std::copy_if(all.begin(), all.end(), std::back_inserter(group), [&](const HostEntry& other) {
        return machine::EqualsNoCase(other.disk->Serial(), entry.disk->Serial());
    });
    return group;
}

std::string SameSerialMessage(const std::vector<HostEntry>& group, const CommandTexts& texts) {
    return Filled(texts.sameSerials, "disks", Listed(group, texts));
}

// A disk of the kind that a scan would have found had its table had room.
bool WasScanned(const HostEntry& entry, const std::vector<std::string>& scanned) {
    if (!entry.bOfTheKind) {
        return true;
    }
    const std::string id = entry.disk->Names().unitIdBase.substr(0, kScannedSerialLength);
    return std::any_of(scanned.begin(), scanned.end(), [&](const std::string& serial) {
        return machine::EqualsNoCase(serial, id);
    });
}

std::string LeftOutMessage(const std::vector<HostEntry>& all, std::size_t scanned,
                           const std::vector<HostEntry>& leftOut, const CommandTexts& texts) {
    const auto plugged = std::count_if(all.begin(), all.end(),
                                       [](const HostEntry& entry) { return entry.bOfTheKind; });
    return Filled(Filled(Filled(leftOut.size() == 1 ? texts.leftOutOne : texts.leftOutMany,
                                "plugged", std::to_string(plugged)),
                         "scanned", std::to_string(scanned)),
                  "disks", Listed(leftOut, texts));
}

// What stands in the way of any disk: every group of look-alike serials, and the disks the
// scan left out.
std::string AllRefusals(const std::vector<HostEntry>& all, const std::vector<std::string>& scanned,
                        const CommandTexts& texts) {
    std::vector<std::string> messages;
    std::vector<const machine::FlashDisk*> told;
    std::vector<HostEntry> leftOut;
    for (const HostEntry& entry : all) {
        const auto group = SameSerialGroup(all, entry);
        if (group.size() > 1 &&
            std::find(told.begin(), told.end(), group.front().disk) == told.end()) {
            told.push_back(group.front().disk);
            messages.push_back(SameSerialMessage(group, texts));
        }
        if (group.size() == 1 && !WasScanned(entry, scanned)) {
            leftOut.push_back(entry);
        }
    }
    if (!leftOut.empty()) {
        messages.push_back(LeftOutMessage(all, scanned.size(), leftOut, texts));
    }
    std::string text;
    for (const std::string& message : messages) {
        text += (text.empty() ? "" : "; ") + message;
    }
    return text;
}

} // namespace

std::unique_ptr<machine::Machine> MakeCommandLineMachine() {
    host::HostOptions options = host::DesktopHostOptions();
    options.machine.userHiveFile.clear();
    // The lock folder stays the tray program's: a disk is one program's at a time, the
    // tray's or a command's. (It is made only when a command takes a disk.)
    options.bWatchDevices = false;
    return host::MakeHostMachine(options);
}

DiskPlace HostDiskPlace(machine::Machine& machine, const std::string& serial) {
    for (const HostEntry& entry : PluggedDisks(machine)) {
        // The scan names a disk by the start of its unit identifiers, which is the serial
        // unless the system had to make other names for it.
        const std::string id = entry.disk->Names().unitIdBase.substr(0, kScannedSerialLength);
        if (!machine::EqualsNoCase(id, serial)) {
            continue;
        }
        DiskPlace place;
        for (int unit = 0; unit < entry.backend->UnitCount(); ++unit) {
            const std::string& node =
                entry.backend->Info().units[static_cast<std::size_t>(unit)].node;
            (place.node.empty() ? place.node : place.otherNodes.emplace_back()) = node;
            if (std::string point = entry.backend->MountPoint(unit); !point.empty()) {
                place.mountPoints.push_back(point);
            }
        }
        if (entry.backend->Info().serial != entry.disk->Serial()) {
            place.usbSerial = entry.backend->Info().serial;
        }
        return place;
    }
    return {};
}

std::string HostDiskRefusal(machine::Machine& machine, std::string_view device,
                            const std::vector<std::string>& scanned) {
    const std::vector<HostEntry> all = PluggedDisks(machine);
    const CommandTexts& texts = CommandTextsFor(machine.Lang().language);
    if (device.empty()) {
        return AllRefusals(all, scanned, texts);
    }
    std::vector<HostEntry> named;
    std::copy_if(all.begin(), all.end(), std::back_inserter(named),
                 [&](const HostEntry& entry) { return NamesHostDisk(machine, entry, device); });
    if (named.empty()) {
        return "";
    }
    for (const HostEntry& entry : named) {
        if (const auto group = SameSerialGroup(all, entry); group.size() > 1) {
            return SameSerialMessage(group, texts);
        }
    }
    // Names are given at the plug: one made while a look-alike was there stays until the next.
    if (named.size() == 1 && !machine::EqualsNoCase(named.front().disk->Names().unitIdBase,
                                                    named.front().disk->Serial())) {
        return Filled(texts.plugAgain, "disks", Described(named.front(), texts));
    }
    if (named.size() > 1) {
        return Filled(texts.namesMany, "disks", Listed(named, texts));
    }
    if (!WasScanned(named.front(), scanned)) {
        return LeftOutMessage(all, scanned.size(), named, texts);
    }
    return "";
}

} // namespace frontend
