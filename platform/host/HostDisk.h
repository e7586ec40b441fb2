// A USB disk of the host as the machine's backend for one FlashDisk entry: carries the
// commands of its units over SG_IO, gives their volume folders, syncs them. Only a unit
// that is of the supported kind (DiskKind.h) is opened for writing and sent anything but
// INQUIRY; every other command to another unit goes nowhere. While the program holds a
// handle on a unit, each node its commands need is opened once and kept open until the
// last such handle is closed, or the disk is pulled; a command without one opens and
// closes its node.
#pragma once

#include "platform/host/DiskKind.h"
#include "platform/host/HostKernel.h"
#include "platform/host/SysfsDisks.h"
#include "platform/machine/DiskBackend.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {

class HeldNodes;

class HostDisk : public machine::DiskBackend {
public:
    using NoticeFunction = std::function<void(const std::string&)>;

    HostDisk(std::shared_ptr<const HostKernel> kernel, NoticeFunction notice);

    // The disk as it is plugged now: its nodes, then a look at each unit (its INQUIRY,
    // read-only) to know whether it is of the kind. Forgets what an earlier plug knew.
    void Attach(const HostDiskInfo& info, const MountTable& mounts);
    // Takes the mount table again; the units whose volume folder changed.
    std::vector<int> UpdateMounts(const HostDiskInfo& info, const MountTable& mounts);
    // The disk was pulled: the nodes kept open for the program's handles are closed at
    // once, and never opened again for those handles.
    void Pulled();

    const HostDiskInfo& Info() const { return m_info; }
    int UnitCount() const { return static_cast<int>(m_units.size()); }
    bool UnitIsOfTheKind(int unit) const;
    // The INQUIRY answer of unit 0 when it gave one.
    const std::optional<InquiryAnswer>& Inquiry() const { return m_inquiry; }
    // The host path of the unit's mount point, "" when none.
    std::string MountPoint(int unit) const;

    std::unique_ptr<machine::UnitHold> HoldUnit(int unit) override;
    machine::ScsiResult Execute(int unit, std::span<const std::uint8_t> cdb,
                                machine::DataDirection direction, std::span<std::uint8_t> data,
                                std::uint32_t timeoutSeconds) override;
    std::filesystem::path VolumeFolder(int unit) const override;
    void SyncVolume(int unit) override;
    bool FlushUnit(int unit) override;
    std::optional<machine::ReportedLock> LastReported() const override { return m_reported; }
    std::string Problem() const override { return m_strProblem; }

private:
    struct UnitState {
        HostUnit unit;
        bool bOfTheKind = false;
        std::string mountPoint;
        std::string mountedDevice; // "major:minor" of what is mounted there
        // The nodes kept open while the program holds handles on the unit.
        std::weak_ptr<HeldNodes> held;
    };
    // A node opened for one command, or kept for a handle.
    struct NodeUse {
        int fd = -1;
        bool bKept = false;
    };

    const UnitState* Unit(int unit) const;
    UnitState* Unit(int unit);
    std::optional<InquiryAnswer> Inquire(UnitState& state);
    int OpenFor(NodeAccess access, const std::string& node);
    NodeUse UseNode(UnitState& state, NodeAccess access, const std::string& node);
    void EndUse(const NodeUse& use);
    void ReportDenied(const std::string& node, NodeAccess access, int error);
    void NoteStatusAnswer(std::span<const std::uint8_t> cdb, std::span<const std::uint8_t> data);

    std::shared_ptr<const HostKernel> m_kernel;
    NoticeFunction m_notice;
    HostDiskInfo m_info;
    std::vector<UnitState> m_units;
    std::optional<InquiryAnswer> m_inquiry;
    std::optional<machine::ReportedLock> m_reported;
    std::string m_strProblem;
    // A node of the disk could not be opened: nothing more is tried until it comes again.
    bool m_bDenied = false;
    // The protected area's file system was in use when the program flushed the unit before
    // closing it: the next command that sends data (the closing one) does not go.
    bool m_bHoldClose = false;
};

// The one line that names a node the user may not open and how to allow it.
std::string DeniedMessage(const std::string& node, NodeAccess access, int error);
// The line that says the protected area stays open because its file system is in use.
std::string InUseMessage(const std::string& mountPoint);

} // namespace host
