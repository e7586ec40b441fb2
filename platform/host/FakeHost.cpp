/*
 * Builds a small Linux host in a temporary folder and answers a HostKernel's calls from it, so
 * that host code can run against modelled disks. Attach powers a disk's controller on, writes its
 * sysfs and /dev entries and gives each open unit a medium; from then on the controller's lock
 * changes drive SetMedium and the mount table. Calls arrive through FakeKernel, which reads files
 * itself and passes opens, closes, SG_IO, syncs and unmounts to the FakeHost. Nodes are ordinary
 * files, and Handle works back from a descriptor to its unit. A change to a unit's mount must be
 * followed by WriteMountTable, as the table is a file that does not follow the units' flags.
 */
#include "platform/host/FakeHost.h"

#include "platform/host/LinuxKernel.h"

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

constexpr const char* kUsbBus = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* kAtaBus = "/sys/devices/pci0000:00/0000:00:17.0";
constexpr const char* kUsbVendorId = "0d5a";
constexpr const char* kUsbProductId = "4f27";
constexpr int kDiskMajor = 8;
// The third disk, sdc, has index 2 and so minor 32; its first partition is 33, written "8:33" in
// sysfs and in the mount table.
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
// Names run from sda to sdz: index 25 is the last that BuildUnit accepts, and 26 is refused.
constexpr int kLastBlockIndex = 26;

// Brings a text to exactly the given width, by spaces or by cutting: "ATA" at width 8 gets five
// spaces, and a longer text loses its tail. The max keeps resize from shortening anything, so the
// cut is left to substr.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text.substr(0, width);
}

std::string DeviceNumber(int minor) {
    return std::to_string(kDiskMajor) + ":" + std::to_string(minor);
}

// Valid for 0 to 25 only, as the letter is counted on from 'a'; BuildUnit checks the range before
// it calls.
std::string BlockName(int index) {
    return std::string("sd") + static_cast<char>('a' + index);
}

// The name becomes part of a folder name and of a space-separated line of the mount table, so a
// slash or a space in it would break one or the other.
bool IsPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

} // namespace

// The kernel of a fake host: its sysfs and mount table are files under the fake's folder,
// its calls on nodes and file systems the fake's own. Once the fake is gone, no node
// opens and no call reaches a disk.
class FakeHost::FakeKernel : public HostKernel {
public:
    FakeKernel(FakeHost* host, const std::filesystem::path& root) : m_pHost(host), m_files(root) {}
    void Forget() { m_pHost = nullptr; }

    bool IsRealHost() const override { return false; }
    std::filesystem::path Under(const std::string& hostPath) const override {
        return m_files.Under(hostPath);
    }
    std::optional<std::string> ReadText(const std::string& hostPath) const override {
        return m_files.ReadText(hostPath);
    }
    std::vector<std::string> ListDir(const std::string& hostPath) const override {
        return m_files.ListDir(hostPath);
    }
    std::optional<std::string> RealPath(const std::string& hostPath) const override {
        return m_files.RealPath(hostPath);
    }
    int OpenNode(const std::string& hostPath, NodeAccess access) const override {
        return m_pHost != nullptr ? m_pHost->Open(hostPath, access) : -ENOENT;
    }
    // Once the fake is gone its list of open nodes is gone too, but a descriptor opened earlier
    // still belongs to the process and is closed directly.
    void CloseNode(int fd) const override {
        if (m_pHost != nullptr) {
            m_pHost->Close(fd);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    int SgIo(int fd, sg_io_hdr_t& request) const override {
        if (m_pHost == nullptr) {
            return -ENOTTY;
        }
        // Handle answers as ioctl does, with -1 and errno; the callers of a HostKernel get the
        // negative error code instead.
        return m_pHost->Handle(fd, request) < 0 ? -errno : 0;
    }
    void SyncFileSystem(const std::filesystem::path& folder) const override {
        if (m_pHost != nullptr) {
            m_pHost->Sync(folder);
        }
    }
    int Unmount(const std::string& mountPoint, const std::string&) const override {
        // The mount point is a host path, while the fake compares real folders, so it is first
        // mapped under the temporary root.
        return m_pHost != nullptr ? m_pHost->Unmount(Under(mountPoint)) : -EINVAL;
    }
    // A fake disk's partitions follow its medium by themselves.
    void RereadPartitions(const std::string&) const override {}
    bool OpenWithDesktop(const std::filesystem::path&) const override { return false; }

private:
    FakeHost* m_pHost;
    LinuxKernel m_files;
};

FakeHost::FakeHost() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ombi-fakehost-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string's own buffer is handed over and
    // afterwards holds the folder's real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("cannot make a fake host: ") + std::strerror(errno));
    }
    m_root = pattern;
    std::filesystem::create_directories(m_root / "sys/block");
    std::filesystem::create_directories(m_root / "dev");
    std::filesystem::create_directories(m_root / "media");
    // It has to be the first disk attached: the counters then give it sda, sg0 and minor 0, which
    // the fixed first line of the mount table (8:1, /dev/sda1) relies on.
    AddSystemDisk();
    WriteMountTable();
    m_pKernel = std::make_shared<FakeKernel>(this, m_root);
}

FakeHost::~FakeHost() {
    // The kernel is shared and may live longer than this object, so its pointer back is cleared
    // before anything else goes.
    m_pKernel->Forget();
    // What a machine still holds open stays open until it closes it.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::shared_ptr<const HostKernel> FakeHost::Kernel() const {
    return m_pKernel;
}

void FakeHost::Write(const std::string& hostPath, const std::string& text) {
    // Host paths are absolute. The leading slash is cut because joining an absolute path to m_root
    // would replace m_root: "/dev/sdb" must end up as dev/sdb under the temporary folder.
    const std::filesystem::path path = m_root / hostPath.substr(1);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void FakeHost::Link(const std::string& hostPath, const std::string& targetHostPath) {
    const std::filesystem::path path = m_root / hostPath.substr(1);
    std::filesystem::create_directories(path.parent_path());
    std::error_code ec;
    // An earlier link at this path is removed first, since creating a symlink over an existing
    // entry fails. That there was none is no error.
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
    // The raw pointer stays good when m_disks grows, because the vector moves the unique_ptrs and
    // not the disks. The sysfs entries and the mount table are brought up to date before m_changed
    // is called, so a listener that reads the host at once sees the new state.
    disk->controller->SetLockChangeListener([this, raw](bool nowOpen) {
        SetMedium(*raw, raw->controller->ProtectedUnit(), nowOpen);
        WriteMountTable();
        if (m_changed) {
            m_changed();
        }
    });
    // The system disk holds index 0, so the first disk added gets port 1, which Attach writes one
    // higher, as "1-2" on the USB bus.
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

// Gives null for an unknown name, unlike the calls that go through Find, which throw.
machine::FlashController* FakeHost::Controller(const std::string& name) {
    return HasDisk(name) ? Find(name)->controller.get() : nullptr;
}

std::filesystem::path FakeHost::UnitFolder(const std::string& name, int unit) {
    // Called only for its exception on an unknown name. The unit number is not checked, and the
    // disk need not be attached.
    Find(name);
    // The form "name-unit" under media is also spelled out in MountedAt and WriteMountTable; all
    // three must agree, or a mounted unit is no longer found by its folder.
    const std::filesystem::path folder = m_root / "media" / (name + "-" + std::to_string(unit));
    std::filesystem::create_directories(folder);
    return folder;
}

void FakeHost::Attach(const std::string& name) {
    Disk& disk = *Find(name);
    if (disk.bAttached) {
        return;
    }
    // Each attach takes a new number, so a disk that is plugged in again sits at a new SCSI
    // address. The system disk takes 6, the next attach 7.
    const int hostNumber = m_nNextHost++;
    const std::string port = std::to_string(disk.port + 1);
    std::string parent;
    if (disk.plan.bUsb) {
        const std::string usb = std::string(kUsbBus) + "/1-" + port;
        Write(usb + "/idVendor", std::string(kUsbVendorId) + "\n");
        Write(usb + "/idProduct", std::string(kUsbProductId) + "\n");
        // A device without a serial number has no such file in sysfs, so none is written rather
        // than an empty one.
        if (!disk.plan.settings.serial.empty()) {
            Write(usb + "/serial", disk.plan.settings.serial + "\n");
        }
        parent = usb + "/1-" + port + ":1.0";
    } else {
        parent = std::string(kAtaBus) + "/ata" + port;
    }
    const std::string h = std::to_string(hostNumber);
    // For the first added USB disk on host 7 this ends in "/1-2/1-2:1.0/host7/target7:0:0", and
    // its second unit is then "7:0:0:1" below that.
    disk.targetFolder = parent + "/host" + h + "/target" + h + ":0:0";
    disk.controller->PowerOn();
    disk.units.clear();
    for (int lun = 0; lun < disk.plan.settings.unitCount; ++lun) {
        BuildUnit(disk, disk.targetFolder + "/" + h + ":0:0:" + std::to_string(lun));
    }
    // Must be set before the loop below, as SetMedium does nothing for a disk that is not
    // attached. For the same reason a lock change reported during PowerOn above has no effect on
    // the units; the loop reads the lock afterwards and settles each of them.
    disk.bAttached = true;
    const int protectedUnit = disk.controller->ProtectedUnit();
    for (int unit = 0; unit < static_cast<int>(disk.units.size()); ++unit) {
        // Only the protected unit can start without a medium, and only while the controller is
        // locked.
        const bool closed =
            unit == protectedUnit && disk.controller->Lock() == machine::ControllerLock::Locked;
        SetMedium(disk, unit, !closed);
    }
    WriteMountTable();
}

void FakeHost::BuildUnit(Disk& disk, const std::string& scsiFolder) {
    Unit unit;
    // The counter is not turned back on detach, so every attach uses up one name per unit: after
    // the system disk, 25 units can be built in the life of one host.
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
    // The block folder's "device" link leads back to the SCSI folder, and /sys/block leads to the
    // block folder, so a reader can go from a disk's name to its vendor and model as on a real
    // system.
    Link(unit.blockFolder + "/device", scsiFolder);
    Link("/sys/block/" + unit.blockName, unit.blockFolder);
    Write("/dev/" + unit.blockName, "");
    Write("/dev/" + unit.genericName, "");
    disk.units.push_back(std::move(unit));
}

// Puts a medium in or takes it out, and sets the mount and the partition's files to match. A unit
// number outside the disk is ignored. The mount table is left to the caller, so that Attach can
// settle all units and write it once.
void FakeHost::SetMedium(Disk& disk, int unit, bool present) {
    if (!disk.bAttached || unit < 0 || unit >= static_cast<int>(disk.units.size())) {
        return;
    }
    Unit& u = disk.units[static_cast<std::size_t>(unit)];
    // Counted before the flags below are reset. A lock with the unit mounted and data left
    // unwritten adds one to both counters; after a sync it adds one to closesUnderMount alone, and
    // after an unmount to neither.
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
        // The partition follows its disk by one: 17 for sdb1, whose disk has minor 16.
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
    // With the names gone, a new open of these nodes fails with ENOENT.
    for (const Unit& unit : disk.units) {
        std::error_code ec;
        std::filesystem::remove(m_root / ("sys/block/" + unit.blockName), ec);
        std::filesystem::remove(m_root / ("dev/" + unit.blockName), ec);
        std::filesystem::remove(m_root / ("dev/" + unit.genericName), ec);
    }
    RemoveTree(disk.plan.bUsb ? disk.targetFolder.substr(0, disk.targetFolder.find(":1.0"))
                              : disk.targetFolder);
    // The units go and bAttached falls before PowerOff, so a lock change that the controller
    // reports while it goes down finds nothing to alter in SetMedium and is not counted as a close
    // under a mount.
    disk.units.clear();
    disk.bAttached = false;
    disk.controller->PowerOff();
    WriteMountTable();
}

// Writes the whole table anew in the format of mountinfo: id, parent, device number, root, mount
// point, options, then type and source after the dash. If "stick" is the first disk added and its
// unit 0 is mounted, its line begins "100 20 8:17 / /media/stick-0" and names /dev/sdb1. Ids are
// counted from 100 on every write, so a mount may change its id.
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

// A detached disk has no units, so the calls built on this throw for it as they do for a wrong
// number. The reference is good only until the disk is attached or detached.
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
            // The paths are compared as written, so the folder must be the one Under gives for the
            // mount point; a folder inside the mount does not match.
            if (u.bMounted && own == folder) {
                return &u;
            }
        }
    }
    return nullptr;
}

void FakeHost::Sync(const std::filesystem::path& folder) {
    if (Unit* unit = MountedAt(folder)) {
        unit->bUnwritten = false;
    }
}

int FakeHost::Unmount(const std::filesystem::path& folder) {
    Unit* unit = MountedAt(folder);
    if (unit == nullptr) {
        return -EINVAL;
    }
    // Checked before anything is altered: a busy unit stays mounted and keeps its unwritten mark.
    if (unit->bInUse) {
        return -EBUSY;
    }
    unit->bUnwritten = false;
    // The medium stays in. Since the unit no longer counts as mounted, closing the protected area
    // after this is not a close under a mount.
    unit->bMounted = false;
    WriteMountTable();
    return 0;
}

// The kernel checks the user's access to a node when it is opened: a disk the user may not
// use never gets as far as SG_IO.
int FakeHost::Open(const std::string& node, NodeAccess access) {
    // Refused here because the files behind the nodes belong to the test's own user and would open
    // without complaint.
    for (const auto& disk : m_disks) {
        for (const Unit& unit : disk->units) {
            const bool ours =
                node == "/dev/" + unit.blockName || node == "/dev/" + unit.genericName;
            if (ours && disk->bAttached && disk->plan.bDenied) {
                return -EACCES;
            }
        }
    }
    const int fd = ::open(m_pKernel->Under(node).c_str(), LinuxKernel::NodeFlags(access));
    if (fd < 0) {
        return -errno;
    }
    // This list only grows, so its size is the running number of the open, and OpensOf can count
    // nodes that were closed long ago. Failed opens are not entered.
    m_opened.push_back(node);
    m_open.push_back({fd, node, static_cast<int>(m_opened.size())});
    return fd;
}

const FakeHost::OpenNode* FakeHost::OpenOf(int fd) const {
    auto open =
        std::find_if(m_open.begin(), m_open.end(), [fd](const OpenNode& o) { return o.fd == fd; });
    return open != m_open.end() ? &*open : nullptr;
}

void FakeHost::Close(int fd) {
    // Never a descriptor this host did not open: it may be anything of the process's now.
    const OpenNode* open = OpenOf(fd);
    if (open == nullptr) {
        ++m_nStrayCloses;
        return;
    }
    // The entry goes before the descriptor is closed, because the system may give the same number
    // to the next file opened. The pointer from OpenOf is dead after the erase.
    m_open.erase(m_open.begin() + (open - m_open.data()));
    ::close(fd);
}

int FakeHost::OpensOf(const std::string& node) const {
    return static_cast<int>(std::count(m_opened.begin(), m_opened.end(), node));
}

// Plays the SG_IO call: finds the unit behind the descriptor, records the command, applies the
// kernel's access rule and lets the controller model run it. Returns -1 with errno when the call
// itself is refused; a command that ran and failed returns 0 with its status in the request.
int FakeHost::Handle(int fd, sg_io_hdr_t& request) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    const std::string real =
        length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
    const std::string root = m_root.string();
    // The link leads to the file in the temporary folder; with the root cut off, what is left is
    // the node's host path, such as "/dev/sg1".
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
    const OpenNode* open = OpenOf(fd);
    // Recorded before any check, so commands refused below appear in Commands and OpcodesSentTo as
    // well. A descriptor that Open did not hand out is recorded with open number 0.
    m_sent.push_back({found != nullptr ? found->plan.name : "", unitIndex, node, writable, cdb,
                      open != nullptr ? open->nOpen : 0});
    if (found == nullptr || cdb.empty()) {
        errno = ENODEV;
        return -1;
    }
    const bool readSafe = std::find(std::begin(kReadSafeOpcodes), std::end(kReadSafeOpcodes),
                                    cdb[0]) != std::end(kReadSafeOpcodes);
    // INQUIRY passes on /dev/sdb opened read-only, while another command fails with EPERM even on
    // /dev/sdb opened for writing: it needs the sg node and write access together.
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
    // The old form of the status, shifted right by one bit: CHECK CONDITION, 0x02, becomes 1.
    request.masked_status = static_cast<unsigned char>(result.status >> 1);
    request.resid = 0;
    request.sb_len_wr = 0;
    // Sense data exists only for a command that was answered and failed. It is limited to the size
    // the caller gave for its buffer, and the length written is reported back.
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
