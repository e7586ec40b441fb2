/*
 * Runs the simulated computer: disks are added, plugged and pulled, and a change of plug is
 * recorded and then told to the listeners in the order they registered. A SCSI command goes
 * through ExecuteScsi, where a fault rule may answer in place of the disk's target, and its
 * outcome ends as one transcript line. Work put off with Defer waits until RunNextDeferred moves
 * the clock to its due time and runs it. One file-wide pointer names the current machine;
 * ScopedCurrent sets it and later puts the former one back.
 */
#include "platform/machine/Machine.h"

#include "platform/machine/AsciiText.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace machine {

namespace {

Machine* g_current = nullptr;

const char* DirectionText(DataDirection direction) {
    switch (direction) {
    case DataDirection::In:
        return "in";
    case DataDirection::Out:
        return "out";
    case DataDirection::None:
        break;
    }
    return "none";
}

} // namespace

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Room for a space, two digits and the terminator; the bytes 0x12, 0x0A come out as "12 0A".
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += buf;
    }
    return text;
}

// The registry and the drives are handed to the views, so they must stay declared before m_views
// in the class: members are built in declaration order, whatever this list says.
Machine::Machine(MachineOptions options)
    : m_options(options), m_clock(options.clock), m_drives(options.hostRoot),
      m_views(std::make_unique<DeviceViews>(Os(), m_registry, m_drives)) {
    if (!m_options.userHiveFile.empty()) {
        m_registry.AttachUserHiveFile(m_options.userHiveFile,
                                      [this](const std::string& text) { Notice(text); });
    }
    // The views follow every plug first, so later listeners see the disk in place.
    AddPlugListener([this](FlashDisk& disk, bool plugged) {
        if (plugged) {
            m_views->OnPlug(disk);
        } else {
            m_views->OnUnplug(disk);
        }
    });
}

Machine::~Machine() {
    // Settings changed since the last flush are kept, as Windows does at log-off.
    m_registry.FlushUserHive();
    // Cleared only when it points here, so that destroying one machine leaves another one current.
    if (g_current == this) {
        g_current = nullptr;
    }
}

void Machine::Notice(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    Record("notice " + text);
}

FlashDisk& Machine::AddDisk(DiskDescription description) {
    if (FindDisk(description.name) != nullptr) {
        throw std::invalid_argument("a disk named " + description.name + " exists already");
    }
    m_disks.push_back(std::make_unique<FlashDisk>(std::move(description)));
    // The disk lives behind its own pointer, so this address, the listener's capture of it and the
    // returned reference stay good when m_disks grows.
    FlashDisk* disk = m_disks.back().get();
    disk->Controller().SetLockChangeListener([this, disk](bool nowOpen) {
        const int unit = disk->Controller().ProtectedUnit();
        Record("media change " + disk->Name() + " unit " + std::to_string(unit) +
               (nowOpen ? " opened" : " closed"));
        AnnounceMediaChange(*disk, unit);
    });
    return *disk;
}

void Machine::AnnounceMediaChange(FlashDisk& disk, int unit) {
    for (auto& listener : m_mediaListeners) {
        listener(disk, unit);
    }
}

void Machine::SyncVolume(char letter) {
    int unit = 0;
    const FlashDisk* disk = m_drives.VolumeDisk(letter, &unit);
    if (disk != nullptr && disk->IsPlugged()) {
        disk->Target().SyncVolume(unit);
    }
}

bool Machine::FlushUnit(FlashDisk& disk, int unit) {
    return disk.Target().FlushUnit(unit);
}

bool Machine::OpenFolderOnHost(char, const std::filesystem::path&) {
    return false;
}

FlashDisk* Machine::FindDisk(std::string_view name) {
    for (auto& disk : m_disks) {
        if (disk->Name() == name) {
            return disk.get();
        }
    }
    return nullptr;
}

void Machine::Plug(std::string_view name) {
    FlashDisk* disk = FindDisk(name);
    if (disk == nullptr) {
        throw std::invalid_argument("no disk named " + std::string(name));
    }
    if (disk->IsPlugged()) {
        return;
    }
    // The disk's state, the bus and the transcript change before the listeners run, so a listener
    // finds the disk plugged already. The early return above keeps a second plug from being
    // announced.
    disk->Plug();
    m_aspi.Attach(*disk);
    Record("plug " + disk->Name());
    for (auto& listener : m_plugListeners) {
        listener(*disk, true);
    }
}

void Machine::Unplug(std::string_view name) {
    FlashDisk* disk = FindDisk(name);
    if (disk == nullptr) {
        throw std::invalid_argument("no disk named " + std::string(name));
    }
    if (!disk->IsPlugged()) {
        return;
    }
    disk->Unplug();
    m_aspi.Detach(*disk);
    Record("unplug " + disk->Name());
    for (auto& listener : m_plugListeners) {
        listener(*disk, false);
    }
}

// Unplug returns early for a disk that is out, so such a disk is simply plugged in.
void Machine::Replug(std::string_view name) {
    Unplug(name);
    Plug(name);
}

bool Machine::HasModule(std::string_view name) const {
    if (EqualsNoCase(name, "WNASPI32.DLL") || EqualsNoCase(name, "WNASPI32")) {
        return Os().HasAspiLibrary() && m_options.aspiLibraryInstalled;
    }
    if (EqualsNoCase(name, "Setupapi.dll") || EqualsNoCase(name, "Setupapi")) {
        return Os().HasSetupApi();
    }
    return false;
}

std::optional<KernelObjects::Handle> Machine::OpenUnit(std::string_view interfacePath) {
    for (auto& disk : m_disks) {
        if (!disk->IsPlugged()) {
            continue;
        }
        for (int unit = 0; unit < disk->UnitCount(); ++unit) {
            if (EqualsNoCase(disk->InterfacePath(unit), interfacePath)) {
                return m_objects.Add(
                    std::make_unique<DeviceObject>(*disk, unit, disk->Target().HoldUnit(unit)));
            }
        }
    }
    return std::nullopt;
}

// A look-up of a closed handle also counts in ClosedHandleUses, through Get.
DeviceObject* Machine::LiveDevice(KernelObjects::Handle handle) {
    auto* device = m_objects.GetAs<DeviceObject>(handle);
    return device != nullptr && device->IsLive() ? device : nullptr;
}

std::optional<ScsiResult> Machine::InjectFault(FlashDisk& disk, std::span<const std::uint8_t> cdb,
                                               DataDirection direction,
                                               std::span<std::uint8_t> data) {
    // Returns before Take, so a command to a pulled disk leaves the rules untouched; cdb[0] below
    // needs at least one byte.
    if (!disk.IsPlugged() || cdb.empty()) {
        return std::nullopt;
    }
    const std::optional<FaultKind> fault = m_faults.Take(disk.Name(), cdb[0]);
    if (!fault) {
        return std::nullopt;
    }
    Record("fault " + disk.Name() + " " + FaultKindName(*fault) + " opcode=0x" +
           HexBytes(cdb.first(1)));
    if (*fault == FaultKind::Unplug) {
        // Pulled as the command arrives: the command meets a disk that is gone.
        Unplug(disk.Name());
        return ScsiResult::NoAnswer();
    }
    return m_faults.Answer(*fault, direction, data);
}

ScsiResult Machine::ExecuteScsi(FlashDisk& disk, int unit, std::span<const std::uint8_t> cdb,
                                DataDirection direction, std::span<std::uint8_t> data,
                                std::uint32_t timeoutSeconds) {
    // Comes before the plug test because an unplug fault pulls the disk during this call. It still
    // yields a value, NoAnswer, so the target is not asked.
    std::optional<ScsiResult> injected = InjectFault(disk, cdb, direction, data);
    ScsiResult result = ScsiResult::NoAnswer();
    if (injected) {
        result = *injected;
    } else if (disk.IsPlugged()) {
        result = disk.Target().Execute(unit, cdb, direction, data, timeoutSeconds);
    }
    // Holds at most the first ten command bytes, so a 16-byte command is cut short here, and gives
    // only the size of the data.
    std::string line = "scsi " + disk.Name() + " unit " + std::to_string(unit) + " cdb " +
                       HexBytes(cdb.first(std::min<std::size_t>(cdb.size(), 10))) + " " +
                       DirectionText(direction) + " " + std::to_string(data.size()) + " ";
    line += !result.sent       ? "notsent"
            : !result.answered ? "noanswer"
            : result.Good()    ? "good"
                               : "failed";
    Record(std::move(line));
    return result;
}

void Machine::Defer(std::uint64_t delayMs, std::function<void()> work) {
    m_deferred.push_back({m_clock.NowMs() + delayMs, m_deferredOrder++, std::move(work)});
}

bool Machine::RunNextDeferred(std::uint64_t deadlineMs) {
    // Work due at the same time runs in the order it was deferred, by the running number that
    // Defer gives out.
    auto next = std::min_element(
        m_deferred.begin(), m_deferred.end(), [](const Deferred& a, const Deferred& b) {
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
        });
    if (next == m_deferred.end() || next->dueMs > deadlineMs) {
        return false;
    }
    std::uint64_t due = next->dueMs;
    // Taken out of the list before it runs: the work may call Defer itself, and a growing vector
    // would invalidate next.
    auto work = std::move(next->work);
    m_deferred.erase(next);
    // The clock only goes forward. Work due at 100 when the clock shows 150 runs at 150; the
    // unsigned difference would otherwise wrap to a huge step.
    if (due > m_clock.NowMs()) {
        m_clock.Advance(due - m_clock.NowMs());
    }
    work();
    return true;
}

std::optional<std::uint64_t> Machine::NextDeferredDueMs() const {
    std::optional<std::uint64_t> next;
    for (const Deferred& d : m_deferred) {
        next = next ? std::min(*next, d.dueMs) : d.dueMs;
    }
    return next;
}

void Machine::ExitProcess(int code) {
    Record("process exit " + std::to_string(code));
    // Thrown, not returned, so that the program's own calls unwind up to whoever catches
    // ProcessExit, while the host process goes on.
    throw ProcessExit{code};
}

Machine& Current() {
    if (g_current == nullptr) {
        throw std::logic_error("no current machine");
    }
    return *g_current;
}

bool HasCurrent() {
    return g_current != nullptr;
}

void SetCurrent(Machine* machine) {
    g_current = machine;
}

// Scopes may nest: each remembers the machine it found, which may be null, so they have to end in
// the reverse order of their start.
ScopedCurrent::ScopedCurrent(Machine& machine) : m_previous(g_current) {
    g_current = &machine;
}

ScopedCurrent::~ScopedCurrent() {
    g_current = m_previous;
}

} // namespace machine
