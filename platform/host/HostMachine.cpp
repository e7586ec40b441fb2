/*
 * Keeps the machine's set of disks equal to the USB disks the host has now. Rescan does the work:
 * it reads disks and mounts, unplugs what is gone, hands new disks to Arrive and announces units
 * whose mount changed. It runs once in the constructor and then from PollDeviceEvents, prompted by
 * the udev monitor, a signalled descriptor or a timer. m_tracked pairs each machine disk with its
 * backend and keeps the pair after unplugging, so that a returning disk can get its old entry
 * back.
 */
#include "platform/host/HostMachine.h"

#include "platform/host/LinuxKernel.h"
#include "platform/machine/DeviceNames.h"
#include "platform/machine/NamedMutexes.h"
#include "platform/machine/RegistryFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

namespace host {

namespace {

// Without udev the host's disks are looked at this often; with it, never unasked.
constexpr std::uint64_t kSysfsScanMs = 2000;
// The udev daemon's control socket: there while it runs (libudev looks at the same).
constexpr const char* kUdevControl = "/run/udev/control";
// Used only inside this class; DeviceEventPollMs turns it into 0 for callers.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr char kFirstLetter = 'D';
// Describe caps the unit count at this, matching the two drive letters it hands out.
constexpr std::size_t kMaxUnits = 2;
// The lookups name a disk by 8 letters or digits.
constexpr std::size_t kSerialLength = 8;

bool IsLookupSerial(const std::string& text) {
    // The cast matters: isalnum is undefined for negative values, which bytes above 0x7F are where
    // char is signed.
    return text.size() == kSerialLength && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

// A disk whose USB device has no serial: the start of its identifiers from its place.
std::string SerialFromPlace(const std::string& usbDevice) {
    // Takes the letters and digits of the last path component, pads with zeros on the left and
    // keeps the last eight: ".../1-4.2" gives "142", then "00000142". A longer result loses its
    // front, so "123456789" becomes "23456789".
    std::string made;
    for (char c : usbDevice.substr(usbDevice.rfind('/') + 1)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            made += c;
        }
    }
    made.insert(0, kSerialLength - std::min(kSerialLength, made.size()), '0');
    return made.substr(made.size() - kSerialLength);
}

} // namespace

// Reusable compares disks by this result, so it must depend only on what stays the same between
// plugs. Changing how it is made would also change the name a disk is known by.
std::string HostDiskSerial(const HostDiskInfo& info) {
    if (IsLookupSerial(info.serial)) {
        return info.serial;
    }
    if (info.serial.empty()) {
        return SerialFromPlace(info.usbDevice);
    }
    // Any other serial (shorter, longer, blanks, separators, bytes above 0x7F): every byte
    // of it counts, and the same disk gets the same name on every plug.
    char hex[kSerialLength + 1];
    // Zero padding keeps small hashes at eight digits: 0x1a2b becomes "00001a2b". The buffer has
    // one more byte for the terminator.
    std::snprintf(hex, sizeof hex, "%08x", machine::names::StableHash(info.serial));
    return hex;
}

machine::Language LanguageFromLocale(const char* locale) {
    if (locale == nullptr) {
        return machine::Language::En;
    }
    const std::string text = locale;
    // rfind with position 0 tests only the start of the text, so "zh_TW.UTF-8" matches whatever
    // encoding follows.
    if (text.rfind("zh_TW", 0) == 0) {
        return machine::Language::ZhTw;
    }
    if (text.rfind("zh_CN", 0) == 0) {
        return machine::Language::ZhCn;
    }
    return machine::Language::En;
}

// The first variable that is set and not empty decides, even if it leads to English: LC_ALL=C with
// LANG=zh_TW.UTF-8 gives En. An empty one is passed over as if unset.
machine::Language LanguageOfEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return LanguageFromLocale(value);
        }
    }
    return machine::Language::En;
}

HostOptions DesktopHostOptions() {
    HostOptions options;
    options.language = LanguageOfEnvironment();
    options.machine.clock = machine::Clock::Mode::Real;
    options.machine.userHiveFile = machine::DefaultUserHivePath(kHostSettingsProfile);
    options.machine.hostLockFolder = machine::DefaultHostLockFolder(kHostSettingsProfile);
    return options;
}

std::unique_ptr<machine::Machine> MakeHostMachine(const HostOptions& options) {
    return std::make_unique<HostMachine>(options);
}

namespace {

// The operating system and language are overwritten in a copy, so whatever options.machine says
// about these two has no effect.
machine::MachineOptions NtOptions(const HostOptions& options) {
    machine::MachineOptions machineOptions = options.machine;
    machineOptions.os = machine::OsVersion::Win2000;
    machineOptions.language = options.language;
    return machineOptions;
}

} // namespace

HostMachine::HostMachine(const HostOptions& options)
    : machine::Machine(NtOptions(options)),
      m_kernel(options.kernel != nullptr ? options.kernel : std::make_shared<LinuxKernel>()) {
    // The monitor is opened before the first scan, so that watching has begun by the time the
    // disks are read. Whether the udev control socket exists is looked up through the kernel
    // object, hence below a fake host's root too.
    if (options.bWatchDevices) {
        std::error_code ec;
        m_monitor = UdevMonitor::Open(std::filesystem::exists(m_kernel->Under(kUdevControl), ec));
    }
    Rescan();
}

HostMachine::~HostMachine() = default;

// Matches by address: m_tracked holds the address of the disk AddDisk returned, so a copy of a
// FlashDisk would not be found. Unplugged disks are found as well.
HostDisk* HostMachine::BackendOf(const machine::FlashDisk& disk) const {
    for (const Tracked& t : m_tracked) {
        if (t.pDisk == &disk) {
            return t.backend.get();
        }
    }
    return nullptr;
}

void HostMachine::Rescan() {
    // Taken before the reads, so the next timed look is counted from the start of this one.
    m_lastScanMs = NowMs();
    const std::vector<HostDiskInfo> disks = ReadUsbDisks(*m_kernel);
    const MountTable mounts = ReadMounts(*m_kernel);
    auto present = [&](const Tracked& t) {
        return std::find_if(disks.begin(), disks.end(),
                            [&](const HostDiskInfo& d) { return d.key == t.backend->Info().key; });
    };
    // Removals come before arrivals: a disk that reappeared under another key is unplugged here
    // first, and only then can Reusable match its entry below.
    for (Tracked& t : m_tracked) {
        if (t.pDisk->IsPlugged() && present(t) == disks.end()) {
            // The backend drops its kept nodes before the machine is told of the removal.
            t.backend->Pulled();
            Record("host removed " + t.pDisk->Name());
            Unplug(t.pDisk->Name());
        }
    }
    for (const HostDiskInfo& info : disks) {
        // Only plugged entries count. An unplugged one with the same key has to go through Arrive,
        // which probes the disk again.
        auto known = std::find_if(m_tracked.begin(), m_tracked.end(), [&](const Tracked& t) {
            return t.pDisk->IsPlugged() && t.backend->Info().key == info.key;
        });
        if (known == m_tracked.end()) {
            Arrive(info, mounts);
            continue;
        }
        // UpdateMounts returns just the units whose folder changed, so an unchanged disk causes no
        // broadcast.
        for (int unit : known->backend->UpdateMounts(info, mounts)) {
            ChangeMedia(*known, unit);
        }
    }
}

// Probes the disk with a fresh backend first, because Reusable needs its INQUIRY answer and unit
// count. A disk without units is dropped without an entry, which also means it is probed again on
// each later scan.
void HostMachine::Arrive(const HostDiskInfo& info, const MountTable& mounts) {
    auto backend =
        std::make_shared<HostDisk>(m_kernel, [this](const std::string& text) { Notice(text); });
    backend->Attach(info, mounts);
    if (backend->UnitCount() == 0) {
        return;
    }
    Tracked* tracked = Reusable(*backend);
    // The new state is moved into the existing HostDisk object instead of replacing the pointer,
    // since the machine's disk description was given that same object.
    if (tracked != nullptr) {
        // The same disk again: its entry (and the letters Windows remembers) come back.
        *tracked->backend = std::move(*backend);
    } else {
        const std::string name = NewDiskName(info);
        machine::FlashDisk& disk = AddDisk(Describe(name, backend));
        m_tracked.push_back({&disk, backend});
        tracked = &m_tracked.back();
    }
    const HostDisk& b = *tracked->backend;
    std::string kind;
    for (int unit = 0; unit < b.UnitCount(); ++unit) {
        kind += b.UnitIsOfTheKind(unit) ? " kind" : " other";
    }
    Record("host arrived " + tracked->pDisk->Name() + " units" + kind);
    // Plugged last, when the backend already holds the new state and the entry is in m_tracked,
    // where BackendOf can find it.
    Plug(tracked->pDisk->Name());
}

// An unplugged entry of a disk with the same identification and units.
HostMachine::Tracked* HostMachine::Reusable(const HostDisk& probed) {
    for (Tracked& t : m_tracked) {
        const HostDisk& old = *t.backend;
        if (!t.pDisk->IsPlugged() && HostDiskSerial(old.Info()) == HostDiskSerial(probed.Info()) &&
            old.UnitCount() == probed.UnitCount() && old.Inquiry() == probed.Inquiry() &&
            old.Info().units.front().model == probed.Info().units.front().model) {
            return &t;
        }
    }
    return nullptr;
}

std::string HostMachine::NewDiskName(const HostDiskInfo& info) {
    // The first unit's block name, with a number from 2 up if taken: "sdb", then "sdb-2", then
    // "sdb-3". The kernel can give a block name to a different disk later.
    const std::string base = info.units.front().blockName;
    std::string name = base;
    for (int n = 2; FindDisk(name) != nullptr; ++n) {
        name = base + "-" + std::to_string(n);
    }
    return name;
}

machine::DiskDescription HostMachine::Describe(const std::string& name,
                                               const std::shared_ptr<HostDisk>& backend) {
    const HostDiskInfo& info = backend->Info();
    machine::DiskDescription description;
    description.name = name;
    auto& settings = description.settings;
    settings.serial = HostDiskSerial(info);
    settings.unitCount = static_cast<int>(std::min(kMaxUnits, info.units.size()));
    // Windows names a disk by what it answers; sysfs holds the same when it did not.
    if (const auto& answer = backend->Inquiry()) {
        const machine::InquiryIdentity identity = machine::ReadInquiryIdentity(*answer);
        settings.vendor = identity.vendor;
        settings.product = identity.product;
        settings.revision = identity.revision;
    } else {
        settings.vendor = info.units.front().vendor;
        settings.product = info.units.front().model;
        settings.revision = info.units.front().revision;
    }
    // The first free letters from D: on; the disk keeps them while it stays plugged.
    auto& drives = GetDrives();
    const char first = drives.FirstFreeLetter(kFirstLetter);
    // The search for the second letter starts after the first, as nothing has claimed that one
    // yet: if D is taken and E and F are free, the pair is E and F. Zero stands for no letter,
    // when none was found or the first is already Z.
    const char second = first != 0 && first < 'Z' ? drives.FirstFreeLetter(first + 1) : 0;
    description.letters = {first, settings.unitCount > 1 ? second : '\0'};
    description.backend = backend;
    return description;
}

// Call after UpdateMounts, since the recorded mount point is read from the backend's new state; an
// empty one is recorded as "gone".
void HostMachine::ChangeMedia(Tracked& tracked, int unit) {
    const std::string mountPoint = tracked.backend->MountPoint(unit);
    Record("host media " + tracked.pDisk->Name() + " unit " + std::to_string(unit) +
           (mountPoint.empty() ? " gone" : " at " + mountPoint));
    AnnounceMediaChange(*tracked.pDisk, unit);
}

std::vector<machine::Machine::WaitDescriptor> HostMachine::DeviceEventDescriptors() const {
    return m_monitor != nullptr ? m_monitor->Descriptors() : std::vector<WaitDescriptor>{};
}

void HostMachine::PollDeviceEvents(bool bSignalled) {
    // TakeChanges is called on every poll, before the other conditions are looked at, so its
    // pending changes are taken even when bSignalled alone would cause the scan.
    const bool changed = m_monitor != nullptr ? m_monitor->TakeChanges() : false;
    if (changed || bSignalled || MsUntilSysfsScan() == 0) {
        Rescan();
    }
}

std::uint64_t HostMachine::MsUntilSysfsScan() const {
    if (m_monitor != nullptr && m_monitor->WatchesDevices()) {
        return kNever;
    }
    const std::uint64_t since = NowMs() - m_lastScanMs;
    // 500 ms after the last scan this gives 1500; from 2000 ms on it gives 0, which also keeps the
    // unsigned subtraction from wrapping.
    return since >= kSysfsScanMs ? 0 : kSysfsScanMs - since;
}

std::uint64_t HostMachine::DeviceEventPollMs() const {
    // With udev the front ends wait on its descriptor and need not look by themselves.
    const std::uint64_t ms = MsUntilSysfsScan();
    // 0 tells the caller that no timed poll is needed, so a scan that is due at once is reported
    // as 1 ms instead.
    return ms == kNever ? 0 : std::max<std::uint64_t>(ms, 1);
}

bool HostMachine::OpenFolderOnHost(char letter, const std::filesystem::path& hostFolder) {
    int unit = 0;
    const machine::FlashDisk* disk = GetDrives().VolumeDisk(letter, &unit);
    // Only the host's own disks are shown on the host's desktop.
    if (disk == nullptr || BackendOf(*disk) == nullptr) {
        return false;
    }
    // The host's own mount point goes into the record and the notice, while the opener gets
    // hostFolder, the path in this process's file system.
    const std::string mountPoint = BackendOf(*disk)->MountPoint(unit);
    Record("host show " + mountPoint);
    // A fake host has no desktop to show it on.
    if (!m_kernel->IsRealHost()) {
        return false;
    }
    if (!m_kernel->OpenWithDesktop(hostFolder)) {
        Notice("ombi: cannot start xdg-open to show " + mountPoint);
    }
    // Also reached when the opener did not start; the notice has then told the user.
    return true;
}

} // namespace host
