/*
 * Drives one flash disk of the host through its device nodes, by way of a HostKernel. Attach comes
 * first: it asks each unit for its identity and marks those of the right kind, and Execute then
 * sends other units nothing but INQUIRY. Nodes are opened for each command, or kept open while a
 * handle from HoldUnit lives. The first refused access sets m_bDenied, which stops further opens
 * until the next Attach. Before the disk is locked, FlushUnit must be called for the protected
 * unit: it unmounts the file system, or sets m_bHoldClose so that Execute holds back the next
 * outgoing command.
 */
#include "platform/host/HostDisk.h"

#include "platform/host/SgIoCommand.h"
#include "platform/machine/Scsi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr std::uint32_t kInquiryTimeoutSeconds = 2;
using machine::controller::kInquiryAllocationOffset;
using machine::controller::kInquiryCdbSize;
using machine::controller::kInquirySize;
using machine::controller::kOpReadStatus;
using machine::controller::kStatusByteOffset;
using machine::controller::kStatusCountOffset;

constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kDelete = 0x7F;

// A host path as one line of a message: control characters as "\xNN".
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Made unsigned first, because a plain char may be signed and the bytes of UTF-8 text
        // would then compare as less than a space. They pass through unchanged.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < kFirstPrintable || byte == kDelete) {
            // Room for the backslash, the x, two digits and the terminator: a newline becomes
            // "\x0a".
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// The unit that holds the protected area: the second of two, else the only one, as the
// controller has it.
int ProtectedUnitOf(int unitCount) {
    return unitCount > 1 ? 1 : 0;
}

constexpr const char* kRuleFile = "docs/60-ombi-flash-disk.rules";
constexpr const char* kProcedure = "docs/host-disks.md";

} // namespace

// The nodes of one unit kept open for the program's handles on it; closed with the last
// of them, or when the disk is pulled.
class HeldNodes {
public:
    explicit HeldNodes(std::shared_ptr<const HostKernel> kernel) : m_kernel(std::move(kernel)) {}
    ~HeldNodes() { CloseAll(); }
    HeldNodes(const HeldNodes&) = delete;
    HeldNodes& operator=(const HeldNodes&) = delete;

    // The descriptor kept for the node opened with that access, -1 when none is.
    int Find(const std::string& node, NodeAccess access) const {
        // The access must match too, since a descriptor opened read-only cannot serve a command
        // that needs writing. One node may thus be kept twice.
        for (const Kept& kept : m_kept) {
            if (kept.node == node && kept.access == access) {
                return kept.fd;
            }
        }
        return -1;
    }
    // The descriptor belongs to this object from here on; the caller must not close it.
    void Keep(const std::string& node, NodeAccess access, int fd) {
        m_kept.push_back({node, access, fd});
    }
    void CloseAll() {
        for (const Kept& kept : m_kept) {
            m_kernel->CloseNode(kept.fd);
        }
        // Emptied so that the destructor, or a second call, does not close the same numbers again
        // when they may already stand for other files.
        m_kept.clear();
    }

private:
    struct Kept {
        std::string node;
        NodeAccess access;
        int fd;
    };
    std::shared_ptr<const HostKernel> m_kernel;
    std::vector<Kept> m_kept;
};

namespace {

// A handle's share of its unit's kept nodes.
class NodeHold : public machine::UnitHold {
public:
    // Does nothing but keep the shared nodes alive. The unit itself has only a weak reference to
    // them, so they close when the last handle is destroyed.
    explicit NodeHold(std::shared_ptr<HeldNodes> nodes) : m_pNodes(std::move(nodes)) {}

private:
    std::shared_ptr<HeldNodes> m_pNodes;
};

} // namespace

// The error is a positive errno value, as strerror expects; OpenFor turns the kernel's negative
// code round before it gets here.
std::string DeniedMessage(const std::string& node, NodeAccess access, int error) {
    return "ombi: no access to " + node +
           (access == NodeAccess::ReadWrite ? " for reading and writing" : " for reading") + " (" +
           std::strerror(error) + "); install the udev rule " + kRuleFile +
           " in /etc/udev/rules.d/ and plug the disk in again (see " + kProcedure + ")";
}

std::string InUseMessage(const std::string& mountPoint) {
    return "ombi: " + Printable(mountPoint) +
           " is in use (a program has a file or folder open there), so the disk is not locked "
           "and nothing written there is lost; close what is open there and lock it again";
}

HostDisk::HostDisk(std::shared_ptr<const HostKernel> kernel, NoticeFunction notice)
    : m_kernel(std::move(kernel)), m_notice(std::move(notice)) {
}

const HostDisk::UnitState* HostDisk::Unit(int unit) const {
    return unit >= 0 && unit < UnitCount() ? &m_units[static_cast<std::size_t>(unit)] : nullptr;
}

HostDisk::UnitState* HostDisk::Unit(int unit) {
    return unit >= 0 && unit < UnitCount() ? &m_units[static_cast<std::size_t>(unit)] : nullptr;
}

bool HostDisk::UnitIsOfTheKind(int unit) const {
    const UnitState* state = Unit(unit);
    return state != nullptr && state->bOfTheKind;
}

// An unknown unit and one that is not mounted both give the empty string.
std::string HostDisk::MountPoint(int unit) const {
    const UnitState* state = Unit(unit);
    return state != nullptr ? state->mountPoint : "";
}

void HostDisk::Attach(const HostDiskInfo& info, const MountTable& mounts) {
    // Comes first, because the nodes kept for the old units can only be reached through m_units,
    // which is cleared below.
    Pulled();
    m_info = info;
    m_units.clear();
    m_inquiry.reset();
    m_reported.reset();
    m_strProblem.clear();
    // This and m_info have to be set before the inquiries: OpenFor refuses everything while
    // m_bDenied stands, and ReportDenied looks at m_info's units to decide whether to give a
    // notice.
    m_bDenied = false;
    m_bHoldClose = false;
    for (const HostUnit& unit : info.units) {
        UnitState state;
        state.unit = unit;
        state.mountPoint = MountPointOf(unit, mounts);
        state.mountedDevice = MountedDeviceOf(unit, mounts);
        m_units.push_back(std::move(state));
    }
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        UnitState& state = m_units[i];
        auto answer = Inquire(state);
        // Both the disk's own answer and the names the host lists for it must fit. A unit that
        // does not answer, or whose node may not be opened, is not of the kind.
        state.bOfTheKind = answer && InquiryMatchesKind(*answer) &&
                           IdentifiersMatchKind(state.unit.model, state.unit.revision);
        if (i == 0) {
            m_inquiry = answer;
        }
    }
}

// Takes over the host's new mounts without sending a command, and returns the indexes of the units
// whose mount point changed. A new device at the same mount point is stored but not reported.
std::vector<int> HostDisk::UpdateMounts(const HostDiskInfo& info, const MountTable& mounts) {
    std::vector<int> changed;
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        UnitState& state = m_units[i];
        // Partitions come and go with the medium.
        for (const HostUnit& unit : info.units) {
            // Units are matched by their LUN and not by position. One that is missing from the new
            // list keeps its old device numbers.
            if (unit.lun == state.unit.lun) {
                state.unit.deviceNumbers = unit.deviceNumbers;
            }
        }
        std::string mountPoint = MountPointOf(state.unit, mounts);
        state.mountedDevice = MountedDeviceOf(state.unit, mounts);
        if (mountPoint != state.mountPoint) {
            state.mountPoint = std::move(mountPoint);
            changed.push_back(static_cast<int>(i));
        }
    }
    return changed;
}

void HostDisk::Pulled() {
    for (UnitState& state : m_units) {
        // The handles may outlive the disk, so the nodes are closed here and not left to them; a
        // handle then holds an empty set, and destroying it closes nothing more.
        if (const std::shared_ptr<HeldNodes> held = state.held.lock()) {
            held->CloseAll();
        }
        // The handles of the pulled disk go nowhere; a command without one opens a node.
        state.held.reset();
    }
}

std::unique_ptr<machine::UnitHold> HostDisk::HoldUnit(int unit) {
    UnitState* state = Unit(unit);
    if (state == nullptr) {
        return nullptr;
    }
    // All handles on a unit share one set of nodes. Nothing is opened here: the first command that
    // needs a node opens it in UseNode and leaves it in the set.
    std::shared_ptr<HeldNodes> held = state->held.lock();
    if (held == nullptr) {
        held = std::make_shared<HeldNodes>(m_kernel);
        state->held = held;
    }
    return std::make_unique<NodeHold>(std::move(held));
}

std::optional<InquiryAnswer> HostDisk::Inquire(UnitState& state) {
    // The block node, read-only: INQUIRY is the one command any disk may be sent.
    const int fd = OpenFor(NodeAccess::ReadOnly, state.unit.node);
    if (fd < 0) {
        return std::nullopt;
    }
    std::uint8_t cdb[kInquiryCdbSize] = {machine::scsi::kOpInquiry};
    // The allocation length's low byte: the whole answer.
    cdb[kInquiryAllocationOffset + 1] = static_cast<std::uint8_t>(kInquirySize);
    InquiryAnswer answer{};
    const machine::ScsiResult result =
        SendScsi(*m_kernel, fd, cdb, machine::DataDirection::In, answer, kInquiryTimeoutSeconds);
    // The node is closed on every path and never put among the kept ones, as the unit is not yet
    // known to be of the kind.
    m_kernel->CloseNode(fd);
    if (!result.sent) {
        ReportDenied(state.unit.node, NodeAccess::ReadOnly, EPERM);
    }
    if (!result.Good()) {
        return std::nullopt;
    }
    return answer;
}

// Returns a descriptor or a negative error code. Only errors that mean refused access set
// m_bDenied; after another one, such as ENOENT, the next command tries again.
int HostDisk::OpenFor(NodeAccess access, const std::string& node) {
    if (m_bDenied) {
        return -EACCES;
    }
    const int fd = m_kernel->OpenNode(node, access);
    if (fd == -EACCES || fd == -EPERM || fd == -EROFS) {
        ReportDenied(node, access, -fd);
    }
    return fd;
}

HostDisk::NodeUse HostDisk::UseNode(UnitState& state, NodeAccess access, const std::string& node) {
    const std::shared_ptr<HeldNodes> held = state.held.lock();
    // After a refusal even a node that is already kept is left unused: OpenFor then answers
    // -EACCES, and the command is not sent.
    if (held == nullptr || m_bDenied) {
        return {OpenFor(access, node), false};
    }
    if (const int kept = held->Find(node, access); kept >= 0) {
        return {kept, true};
    }
    const int fd = OpenFor(access, node);
    if (fd >= 0) {
        held->Keep(node, access, fd);
    }
    // The flag tells EndUse who closes the descriptor: a kept one stays open for the next command,
    // any other is closed right after its own.
    return {fd, fd >= 0};
}

void HostDisk::EndUse(const NodeUse& use) {
    if (!use.bKept && use.fd >= 0) {
        m_kernel->CloseNode(use.fd);
    }
}

void HostDisk::ReportDenied(const std::string& node, NodeAccess access, int error) {
    if (m_bDenied) {
        return;
    }
    // Set before the check of the names, so that a disk of another kind is not tried again either,
    // though nothing is said about it. The early return above limits the notice to one for each
    // Attach.
    m_bDenied = true;
    // A user may open no disk by default, and the rule opens only disks of the kind: the
    // fix is offered for those alone.
    const bool bNamedLikeTheKind =
        std::any_of(m_info.units.begin(), m_info.units.end(), [](const HostUnit& unit) {
            return IdentifiersMatchKind(unit.model, unit.revision);
        });
    if (!bNamedLikeTheKind) {
        return;
    }
    m_strProblem = DeniedMessage(node, access, error);
    if (m_notice) {
        m_notice(m_strProblem);
    }
}

machine::ScsiResult HostDisk::Execute(int unit, std::span<const std::uint8_t> cdb,
                                      machine::DataDirection direction,
                                      std::span<std::uint8_t> data, std::uint32_t timeoutSeconds) {
    UnitState* state = Unit(unit);
    // A unit that does not exist looks like a disk that gives no answer, while a command this
    // class holds back is marked as not sent.
    if (state == nullptr || cdb.empty()) {
        return machine::ScsiResult::NoAnswer();
    }
    const bool inquiry = cdb[0] == machine::scsi::kOpInquiry;
    if (!state->bOfTheKind && !inquiry) {
        return machine::ScsiResult::NotSent();
    }
    // The hold is used up by one command. If FlushUnit found the protected unit busy, the next
    // command that carries data to the disk is dropped, whichever unit it is for, and the one
    // after it goes through.
    if (m_bHoldClose && direction == machine::DataDirection::Out) {
        m_bHoldClose = false;
        return machine::ScsiResult::NotSent();
    }
    // Vendor commands need the generic node opened for writing; INQUIRY never does.
    NodeAccess access = NodeAccess::ReadOnly;
    std::string node = state->unit.node;
    if (state->bOfTheKind && !inquiry) {
        access = NodeAccess::ReadWrite;
        // Without a generic node the command goes to the block node, still opened for writing.
        if (!state->unit.genericNode.empty()) {
            node = state->unit.genericNode;
        }
    }
    const NodeUse use = UseNode(*state, access, node);
    if (use.fd < 0) {
        return m_bDenied ? machine::ScsiResult::NotSent() : machine::ScsiResult::NoAnswer();
    }
    const machine::ScsiResult result =
        SendScsi(*m_kernel, use.fd, cdb, direction, data, timeoutSeconds);
    EndUse(use);
    if (!result.sent) {
        // Treated like a refused open, so later commands stop in OpenFor and do not reach the
        // kernel.
        ReportDenied(node, access, EPERM);
    } else if (result.Good()) {
        NoteStatusAnswer(cdb, data);
    }
    return result;
}

// Keeps the lock state from status answers that pass through Execute, so no command has to be sent
// for it. The command must not be empty, which Execute has checked.
void HostDisk::NoteStatusAnswer(std::span<const std::uint8_t> cdb,
                                std::span<const std::uint8_t> data) {
    if (cdb[0] == kOpReadStatus && data.size() > kStatusByteOffset) {
        m_reported = machine::ReportedLock{data[kStatusByteOffset], data[kStatusCountOffset]};
    }
}

// An empty path means that the unit is not mounted or does not exist.
std::filesystem::path HostDisk::VolumeFolder(int unit) const {
    const std::string mountPoint = MountPoint(unit);
    return mountPoint.empty() ? std::filesystem::path() : m_kernel->Under(mountPoint);
}

void HostDisk::SyncVolume(int unit) {
    const UnitState* state = Unit(unit);
    if (state == nullptr) {
        return;
    }
    if (!state->mountPoint.empty()) {
        m_kernel->SyncFileSystem(m_kernel->Under(state->mountPoint));
    }
    if (!m_bDenied) {
        // Done for an unmounted unit too, after the sync of a mounted one, so that the host looks
        // at the medium's partitions afresh.
        m_kernel->RereadPartitions(state->unit.node);
    }
}

bool HostDisk::FlushUnit(int unit) {
    UnitState* state = Unit(unit);
    // Only the protected area's medium goes away with the lock; the units may come in
    // either order, so only its own flush decides about the hold.
    const bool bProtected = state != nullptr && unit == ProtectedUnitOf(UnitCount());
    if (bProtected) {
        // Each flush of the protected unit starts anew: once the open files are closed, flushing
        // again succeeds and the lock command is let through.
        m_bHoldClose = false;
    }
    if (state == nullptr || state->mountPoint.empty()) {
        return true;
    }
    // Synced before the unmount is tried, so the data is on its way to the disk even when the
    // unmount is refused. For the other units this is all that happens.
    m_kernel->SyncFileSystem(m_kernel->Under(state->mountPoint));
    if (!bProtected || !state->bOfTheKind) {
        return true;
    }
    const int result = m_kernel->Unmount(state->mountPoint, "/dev/block/" + state->mountedDevice);
    if (result == -EBUSY) {
        // With a program still at work there, the unit stays mounted, the lock command is to be
        // stopped and the caller gets false. This is the only case that returns false.
        m_bHoldClose = true;
        if (m_notice) {
            m_notice(InUseMessage(state->mountPoint));
        }
        return false;
    }
    // Unmounted; or the host lets this user only sync it, which was done.
    if (result == 0) {
        // Forgotten at once, without waiting for UpdateMounts, so a second flush finds nothing
        // mounted and returns early. After any other error the unit still counts as mounted.
        state->mountPoint.clear();
        state->mountedDevice.clear();
    }
    return true;
}

} // namespace host
