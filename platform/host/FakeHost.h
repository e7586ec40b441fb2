// A host for tests: a temporary folder shaped like the parts of sysfs, /dev and the mount
// table that the host machine reads, with disks that come and go on request, and a kernel
// (Kernel(), for HostOptions) whose SG_IO calls reach the flash-disk controller model. A
// disk with the protected area closed has no medium on its protected unit; opening it
// gives that unit a partition, mounted as a desktop would mount it; it stays mounted until
// unmounted, and a medium that goes from under a mounted file system counts as a close
// under a mount (what a program writes there after it is lost). A test may leave data
// unwritten on a unit (a sync or an unmount writes it) and keep a unit's file system in use
// (an unmount fails, busy). Every command that reaches SG_IO is recorded, and every node
// opened and closed. The kernel's rules are kept: the nodes of a disk the user may not use
// do not open (EACCES); only INQUIRY, TEST UNIT READY and READ CAPACITY pass on a node
// opened read-only or on a block node; other commands need the generic node opened for
// writing.
#pragma once

#include "platform/host/HostKernel.h"
#include "platform/machine/FlashController.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

class FakeHost {
public:
    struct DiskPlan {
        std::string name;
        machine::FlashController::Settings settings;
        machine::FlashController::Secrets secrets;
        bool bUsb = true;     // false: a disk on another bus (SATA), which Ombi never sees
        bool bDenied = false; // its nodes do not open (the user lacks access)
    };
    // One SG_IO call as it arrived.
    struct SentCommand {
        std::string disk; // the plan's name
        int unit = 0;
        std::string node; // "/dev/sdb", "/dev/sg1"
        bool bWritable = false;
        std::vector<std::uint8_t> cdb;
        int nOpen = 0; // which open of a node, counted from 1 on this host, it came on
    };

    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    // The kernel of this host, to build a host machine over it. It outlives the fake
    // host, as a kernel whose disks are all gone.
    std::shared_ptr<const HostKernel> Kernel() const;

    // Throws std::invalid_argument for a name in use or a bad unit count.
    void AddDisk(DiskPlan plan);
    bool HasDisk(const std::string& name) const;
    // Plugs the disk into the host / pulls it out; nothing happens when it already is.
    void Attach(const std::string& name);
    void Detach(const std::string& name);
    machine::FlashController* Controller(const std::string& name);
    // The host folder where a unit's file system is mounted (made when first asked for).
    std::filesystem::path UnitFolder(const std::string& name, int unit);

    // A program keeps files open on the unit's file system: it cannot be unmounted.
    void SetInUse(const std::string& name, int unit, bool inUse);
    // Something was written to the unit's file system that is not on the disk yet.
    void LeaveUnwritten(const std::string& name, int unit);
    bool HasUnwritten(const std::string& name, int unit);
    bool IsMounted(const std::string& name, int unit);
    // How often the disk's protected area closed under a mounted file system, and how
    // often with data not yet written (lost).
    int ClosesUnderMount(const std::string& name);
    int LostWrites(const std::string& name);

    const std::vector<SentCommand>& Commands() const { return m_sent; }
    // How often a node ("/dev/sg1") was opened, how many nodes are open now, and how often
    // a descriptor was closed that this host had not opened or had closed already.
    int OpensOf(const std::string& node) const;
    int OpenNodeCount() const { return static_cast<int>(m_open.size()); }
    int StrayCloses() const { return m_nStrayCloses; }
    // The opcode of every command that reached the disk, in the order they came.
    std::vector<std::uint8_t> OpcodesSentTo(const std::string& name) const;
    // Told when the host's disks changed by themselves (a medium came or went), as udev
    // would tell.
    void SetChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

private:
    struct Disk;
    struct Unit {
        std::string blockName; // "sdb"
        std::string genericName;
        int minor = 0;
        std::string blockFolder; // host path in sysfs
        bool bMedium = false;
        bool bMounted = false;
        bool bInUse = false;
        bool bUnwritten = false;
    };
    struct Disk {
        DiskPlan plan;
        std::unique_ptr<machine::FlashController> controller;
        int port = 0;
        bool bAttached = false;
        std::string targetFolder;
        std::vector<Unit> units;
        int closesUnderMount = 0;
        int lostWrites = 0;
    };

    class FakeKernel;
    struct OpenNode {
        int fd;
        std::string node;
        int nOpen;
    };

    // What the kernel's calls do on this host.
    int Open(const std::string& node, NodeAccess access);
    void Close(int fd);
    // The open node behind a descriptor, or null.
    const OpenNode* OpenOf(int fd) const;
    void Sync(const std::filesystem::path& folder);
    int Unmount(const std::filesystem::path& folder);
    // The mounted unit whose folder that is, or null.
    Unit* MountedAt(const std::filesystem::path& folder);
    Unit& UnitOf(const std::string& name, int unit);
    int Handle(int fd, sg_io_hdr_t& request);
    Disk* Find(const std::string& name);
    void AddSystemDisk();
    void BuildUnit(Disk& disk, const std::string& scsiFolder);
    void SetMedium(Disk& disk, int unit, bool present);
    void WriteMountTable();
    void Write(const std::string& hostPath, const std::string& text);
    void Link(const std::string& hostPath, const std::string& targetHostPath);
    void RemoveTree(const std::string& hostPath);

    std::filesystem::path m_root;
    std::vector<std::unique_ptr<Disk>> m_disks;
    std::vector<SentCommand> m_sent;
    std::vector<std::string> m_opened;
    std::vector<OpenNode> m_open;
    std::shared_ptr<FakeKernel> m_pKernel;
    int m_nStrayCloses = 0;
    std::function<void()> m_changed;
    int m_nNextHost = 6;
    int m_nNextBlock = 0; // sda: the system disk
    int m_nNextGeneric = 0;
};

} // namespace host
