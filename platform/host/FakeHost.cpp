#include "platform/host/FakeHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace host {

namespace {

FakeHost* g_current = nullptr;

constexpr const char* kUsbBus = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* kAtaBus = "/sys/devices/pci0000:00/0000:00:17.0";
constexpr const char* kUsbVendorId = "0d5a";
constexpr const char* kUsbProductId = "4f27";
constexpr int kDiskMajor = 8;
constexpr int kMinorsPerDisk = 16;
constexpr std::size_t kSysfsVendorWidth = 8;
constexpr std::size_t kSysfsModelWidth = 16;
constexpr std::size_t kSysfsRevisionWidth = 4;

// The kernel's SG_IO rule for a user without CAP_SYS_RAWIO: these pass on any node.
constexpr std::uint8_t kReadSafeOpcodes[] = {
    machine::scsi::kOpTestUnitReady, machine::scsi::kOpInquiry, machine::scsi::kOpReadCapacity};

// The host adapter's answer when the device is gone, and the driver's mark for sense data.
constexpr unsigned short kDidNoConnect = 0x01;
constexpr unsigned short kDriverSense = 0x08;
constexpr int kLastBlockIndex = 26;

std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text.substr(0, width);
}

std::string DeviceNumber(int minor) {
    return std::to_string(kDiskMajor) + ":" + std::to_string(minor);
}

std::string BlockName(int index) {
    return std::string("sd") + static_cast<char>('a' + index);
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

} // namespace

FakeHost::FakeHost() {
    if (g_current != nullptr) {
        throw std::logic_error("only one fake host at a time");
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ombi-fakehost-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("cannot make a fake host: ") + std::strerror(errno));
    }
    m_root = pattern;
    std::filesystem::create_directories(m_root / "sys/block");
    std::filesystem::create_directories(m_root / "dev");
    std::filesystem::create_directories(m_root / "media");
    AddSystemDisk();
    WriteMountTable();
    g_current = this;
    HostKernel::SetSgIoForTests(&FakeHost::EntryPoint);
    HostKernel::SetFileSystemForTests(&FakeHost::SyncEntryPoint, &FakeHost::UnmountEntryPoint);
    HostKernel::SetOpenForTests(&FakeHost::OpenEntryPoint);
}

FakeHost::~FakeHost() {
    HostKernel::SetSgIoForTests(nullptr);
    HostKernel::SetFileSystemForTests(nullptr, nullptr);
    HostKernel::SetOpenForTests(nullptr);
    g_current = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

void FakeHost::Write(const std::string& hostPath, const std::string& text) {
    const std::filesystem::path path = m_root / hostPath.substr(1);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void FakeHost::Link(const std::string& hostPath, const std::string& targetHostPath) {
    const std::filesystem::path path = m_root / hostPath.substr(1);
    std::filesystem::create_directories(path.parent_path());
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::create_directory_symlink(m_root / targetHostPath.substr(1), path);
}

void FakeHost::RemoveTree(const std::string& hostPath) {
    std::error_code ec;
    std::filesystem::remove_all(m_root / hostPath.substr(1), ec);
}

// The host's own SATA disk: there in sysfs and /dev, and never to be touched.
void FakeHost::AddSystemDisk() {
    auto disk = std::make_unique<Disk>();
    disk->plan.name = "sda";
    disk->plan.bUsb = false;
    disk->plan.settings.vendor = "ATA";
    disk->plan.settings.product = "ST380011A";
    disk->plan.settings.revision = "3.06";
    disk->plan.settings.unitCount = 1;
    disk->controller =
        std::make_unique<machine::FlashController>(disk->plan.settings, disk->plan.secrets);
    m_disks.push_back(std::move(disk));
    Attach("sda");
}

void FakeHost::AddDisk(DiskPlan plan) {
    if (!IsPlainName(plan.name)) {
        throw std::invalid_argument("a fake host disk's name is letters, digits, - and _");
    }
    if (HasDisk(plan.name)) {
        throw std::invalid_argument("a disk named " + plan.name + " exists already");
    }
    auto disk = std::make_unique<Disk>();
    disk->plan = std::move(plan);
    disk->controller =
        std::make_unique<machine::FlashController>(disk->plan.settings, disk->plan.secrets);
    Disk* raw = disk.get();
    disk->controller->SetLockChangeListener([this, raw](bool nowOpen) {
        SetMedium(*raw, raw->controller->ProtectedUnit(), nowOpen);
        WriteMountTable();
        if (m_changed) {
            m_changed();
        }
    });
    disk->port = static_cast<int>(m_disks.size());
    m_disks.push_back(std::move(disk));
}

bool FakeHost::HasDisk(const std::string& name) const {
    return std::any_of(m_disks.begin(), m_disks.end(),
                       [&](const auto& d) { return d->plan.name == name; });
}

FakeHost::Disk* FakeHost::Find(const std::string& name) {
    for (auto& d : m_disks) {
        if (d->plan.name == name) {
            return d.get();
        }
    }
    throw std::invalid_argument("the fake host has no disk named " + name);
}

machine::FlashController* FakeHost::Controller(const std::string& name) {
    return HasDisk(name) ? Find(name)->controller.get() : nullptr;
}

std::filesystem::path FakeHost::UnitFolder(const std::string& name, int unit) {
    Find(name);
    const std::filesystem::path folder = m_root / "media" / (name + "-" + std::to_string(unit));
    std::filesystem::create_directories(folder);
    return folder;
}

void FakeHost::Attach(const std::string& name) {
    Disk& disk = *Find(name);
    if (disk.bAttached) {
        return;
    }
    const int hostNumber = m_nNextHost++;
    const std::string port = std::to_string(disk.port + 1);
    std::string parent;
    if (disk.plan.bUsb) {
        const std::string usb = std::string(kUsbBus) + "/1-" + port;
        Write(usb + "/idVendor", std::string(kUsbVendorId) + "\n");
        Write(usb + "/idProduct", std::string(kUsbProductId) + "\n");
        if (!disk.plan.settings.serial.empty()) {
            Write(usb + "/serial", disk.plan.settings.serial + "\n");
        }
        parent = usb + "/1-" + port + ":1.0";
    } else {
        parent = std::string(kAtaBus) + "/ata" + port;
    }
    const std::string h = std::to_string(hostNumber);
    disk.targetFolder = parent + "/host" + h + "/target" + h + ":0:0";
    disk.controller->PowerOn();
    disk.units.clear();
    for (int lun = 0; lun < disk.plan.settings.unitCount; ++lun) {
        BuildUnit(disk, disk.targetFolder + "/" + h + ":0:0:" + std::to_string(lun));
    }
    disk.bAttached = true;
    const int protectedUnit = disk.controller->ProtectedUnit();
    for (int unit = 0; unit < static_cast<int>(disk.units.size()); ++unit) {
        const bool closed =
            unit == protectedUnit && disk.controller->Lock() == machine::ControllerLock::Locked;
        SetMedium(disk, unit, !closed);
    }
    WriteMountTable();
}

void FakeHost::BuildUnit(Disk& disk, const std::string& scsiFolder) {
    Unit unit;
    if (m_nNextBlock >= kLastBlockIndex) {
        throw std::invalid_argument("the fake host has no more disk names");
    }
    unit.blockName = BlockName(m_nNextBlock++);
    unit.genericName = "sg" + std::to_string(m_nNextGeneric++);
    unit.minor = (unit.blockName[2] - 'a') * kMinorsPerDisk;
    const auto& s = disk.plan.settings;
    Write(scsiFolder + "/vendor", Padded(s.vendor, kSysfsVendorWidth) + "\n");
    Write(scsiFolder + "/model", Padded(s.product, kSysfsModelWidth) + "\n");
    Write(scsiFolder + "/rev", Padded(s.revision, kSysfsRevisionWidth) + "\n");
    Write(scsiFolder + "/type", "0\n");
    std::filesystem::create_directories(
        m_root / (scsiFolder + "/scsi_generic/" + unit.genericName).substr(1));
    unit.blockFolder = scsiFolder + "/block/" + unit.blockName;
    Write(unit.blockFolder + "/dev", DeviceNumber(unit.minor) + "\n");
    Link(unit.blockFolder + "/device", scsiFolder);
    Link("/sys/block/" + unit.blockName, unit.blockFolder);
    Write("/dev/" + unit.blockName, "");
    Write("/dev/" + unit.genericName, "");
    disk.units.push_back(std::move(unit));
}

void FakeHost::SetMedium(Disk& disk, int unit, bool present) {
    if (!disk.bAttached || unit < 0 || unit >= static_cast<int>(disk.units.size())) {
        return;
    }
    Unit& u = disk.units[static_cast<std::size_t>(unit)];
    if (!present && u.bMounted) {
        ++disk.closesUnderMount;
        disk.lostWrites += u.bUnwritten ? 1 : 0;
    }
    u.bMedium = present;
    // A desktop mounts a medium when it comes; one that goes takes its mount along.
    u.bMounted = present && disk.plan.bUsb;
    u.bUnwritten = false;
    const std::string partition = u.blockFolder + "/" + u.blockName + "1";
    if (present) {
        Write(partition + "/partition", "1\n");
        Write(partition + "/dev", DeviceNumber(u.minor + 1) + "\n");
        if (disk.plan.bUsb) {
            UnitFolder(disk.plan.name, unit);
        }
    } else {
        RemoveTree(partition);
    }
}

void FakeHost::Detach(const std::string& name) {
    Disk& disk = *Find(name);
    if (!disk.bAttached) {
        return;
    }
    for (const Unit& unit : disk.units) {
        std::error_code ec;
        std::filesystem::remove(m_root / ("sys/block/" + unit.blockName), ec);
        std::filesystem::remove(m_root / ("dev/" + unit.blockName), ec);
        std::filesystem::remove(m_root / ("dev/" + unit.genericName), ec);
    }
    RemoveTree(disk.plan.bUsb ? disk.targetFolder.substr(0, disk.targetFolder.find(":1.0"))
                              : disk.targetFolder);
    disk.units.clear();
    disk.bAttached = false;
    disk.controller->PowerOff();
    WriteMountTable();
}

void FakeHost::WriteMountTable() {
    std::string table = "20 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
    int id = 100;
    for (const auto& disk : m_disks) {
        if (!disk->bAttached || !disk->plan.bUsb) {
            continue;
        }
        for (std::size_t unit = 0; unit < disk->units.size(); ++unit) {
            const Unit& u = disk->units[unit];
            if (u.bMounted) {
                table += std::to_string(id++) + " 20 " + DeviceNumber(u.minor + 1) + " / /media/" +
                         disk->plan.name + "-" + std::to_string(unit) +
                         " rw,nosuid,nodev - vfat /dev/" + u.blockName + "1 rw\n";
            }
        }
    }
    Write("/proc/self/mountinfo", table);
}

FakeHost::Unit& FakeHost::UnitOf(const std::string& name, int unit) {
    Disk& disk = *Find(name);
    if (unit < 0 || unit >= static_cast<int>(disk.units.size())) {
        throw std::invalid_argument("the disk " + name + " has no unit " + std::to_string(unit));
    }
    return disk.units[static_cast<std::size_t>(unit)];
}

void FakeHost::SetInUse(const std::string& name, int unit, bool inUse) {
    UnitOf(name, unit).bInUse = inUse;
}

void FakeHost::LeaveUnwritten(const std::string& name, int unit) {
    UnitOf(name, unit).bUnwritten = true;
}

bool FakeHost::HasUnwritten(const std::string& name, int unit) {
    return UnitOf(name, unit).bUnwritten;
}

bool FakeHost::IsMounted(const std::string& name, int unit) {
    return UnitOf(name, unit).bMounted;
}

int FakeHost::ClosesUnderMount(const std::string& name) {
    return Find(name)->closesUnderMount;
}

int FakeHost::LostWrites(const std::string& name) {
    return Find(name)->lostWrites;
}

FakeHost::Unit* FakeHost::MountedAt(const std::filesystem::path& folder) {
    for (auto& disk : m_disks) {
        for (std::size_t i = 0; disk->bAttached && i < disk->units.size(); ++i) {
            Unit& u = disk->units[i];
            const std::filesystem::path own =
                m_root / "media" / (disk->plan.name + "-" + std::to_string(i));
            if (u.bMounted && own == folder) {
                return &u;
            }
        }
    }
    return nullptr;
}

void FakeHost::SyncEntryPoint(const std::filesystem::path& folder) {
    if (g_current == nullptr) {
        return;
    }
    if (Unit* unit = g_current->MountedAt(folder)) {
        unit->bUnwritten = false;
    }
}

int FakeHost::UnmountEntryPoint(const std::filesystem::path& folder) {
    Unit* unit = g_current != nullptr ? g_current->MountedAt(folder) : nullptr;
    if (unit == nullptr) {
        return -EINVAL;
    }
    if (unit->bInUse) {
        return -EBUSY;
    }
    unit->bUnwritten = false;
    unit->bMounted = false;
    g_current->WriteMountTable();
    return 0;
}

// The kernel checks the user's access to a node when it is opened: a disk the user may not
// use never gets as far as SG_IO.
int FakeHost::OpenEntryPoint(const char* path, int flags) {
    if (g_current != nullptr) {
        const std::string root = g_current->m_root.string();
        for (const auto& disk : g_current->m_disks) {
            for (const Unit& unit : disk->units) {
                const bool ours = path == root + "/dev/" + unit.blockName ||
                                  path == root + "/dev/" + unit.genericName;
                if (ours && disk->bAttached && disk->plan.bDenied) {
                    errno = EACCES;
                    return -1;
                }
            }
        }
    }
    return ::open(path, flags);
}

int FakeHost::EntryPoint(int fd, sg_io_hdr_t* request) {
    if (g_current == nullptr || request == nullptr) {
        errno = ENOTTY;
        return -1;
    }
    return g_current->Handle(fd, *request);
}

int FakeHost::Handle(int fd, sg_io_hdr_t& request) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    const std::string real =
        length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
    const std::string root = m_root.string();
    const std::string node = real.rfind(root, 0) == 0 ? real.substr(root.size()) : real;
    Disk* found = nullptr;
    int unitIndex = 0;
    bool generic = false;
    for (auto& disk : m_disks) {
        for (std::size_t i = 0; disk->bAttached && i < disk->units.size(); ++i) {
            if (node == "/dev/" + disk->units[i].blockName ||
                node == "/dev/" + disk->units[i].genericName) {
                found = disk.get();
                unitIndex = static_cast<int>(i);
                generic = node == "/dev/" + disk->units[i].genericName;
            }
        }
    }
    const bool writable = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    std::vector<std::uint8_t> cdb(request.cmdp, request.cmdp + request.cmd_len);
    m_sent.push_back({found != nullptr ? found->plan.name : "", unitIndex, node, writable, cdb});
    if (found == nullptr || cdb.empty()) {
        errno = ENODEV;
        return -1;
    }
    const bool readSafe = std::find(std::begin(kReadSafeOpcodes), std::end(kReadSafeOpcodes),
                                    cdb[0]) != std::end(kReadSafeOpcodes);
    if (!readSafe && !(generic && writable)) {
        errno = EPERM;
        return -1;
    }
    const auto direction = request.dxfer_direction == SG_DXFER_TO_DEV ? machine::DataDirection::Out
                           : request.dxfer_direction == SG_DXFER_FROM_DEV
                               ? machine::DataDirection::In
                               : machine::DataDirection::None;
    std::span<std::uint8_t> data(static_cast<std::uint8_t*>(request.dxferp),
                                 request.dxferp != nullptr ? request.dxfer_len : 0);
    const machine::ScsiResult result = found->controller->Execute(unitIndex, cdb, direction, data);
    request.host_status = result.answered ? 0 : kDidNoConnect;
    request.status = result.status;
    request.masked_status = static_cast<unsigned char>(result.status >> 1);
    request.resid = 0;
    request.sb_len_wr = 0;
    if (result.answered && !result.Good() && request.sbp != nullptr) {
        const std::size_t written = machine::WriteFixedSense(
            std::span<std::uint8_t>(static_cast<std::uint8_t*>(request.sbp), request.mx_sb_len),
            result.sense);
        request.sb_len_wr = static_cast<unsigned char>(written);
        request.driver_status = kDriverSense;
    }
    return 0;
}

std::vector<std::uint8_t> FakeHost::OpcodesSentTo(const std::string& name) const {
    std::vector<std::uint8_t> opcodes;
    for (const SentCommand& sent : m_sent) {
        if (sent.disk == name && !sent.cdb.empty()) {
            opcodes.push_back(sent.cdb[0]);
        }
    }
    return opcodes;
}

} // namespace host
