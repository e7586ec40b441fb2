// The one boundary between the host machine and the kernel it runs on: sysfs and procfs
// reads, device nodes opened and closed, the SG_IO call, file-system sync and unmount,
// partition re-reads and the desktop's folder opener. The host machine is given one
// (HostOptions): the Linux kernel itself (LinuxKernel.h), or a fake host's (FakeHost.h).
// Every path is the host's own ("/sys/block"); where it is in this process's file system
// is the kernel's business.
#pragma once

#include <scsi/sg.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class NodeAccess { ReadOnly, ReadWrite };

class HostKernel {
public:
    virtual ~HostKernel() = default;

    // The host is the machine this process runs on, with a desktop to show folders on.
    virtual bool IsRealHost() const = 0;
    // Where a host path is in this process's file system.
    virtual std::filesystem::path Under(const std::string& hostPath) const = 0;

    // A sysfs attribute or procfs file, without its trailing line break; nullopt when it
    // is missing or unreadable.
    virtual std::optional<std::string> ReadText(const std::string& hostPath) const = 0;
    // The names in a folder, sorted; empty when it is missing.
    virtual std::vector<std::string> ListDir(const std::string& hostPath) const = 0;
    // The host path with every link resolved; nullopt when it does not exist or leads out
    // of the host's file system.
    virtual std::optional<std::string> RealPath(const std::string& hostPath) const = 0;

    // A device node, opened without becoming the controlling terminal and closed on exec;
    // the user's access is checked here. The descriptor, or -errno.
    virtual int OpenNode(const std::string& hostPath, NodeAccess access) const = 0;
    virtual void CloseNode(int fd) const = 0;
    // 0, or -errno; an interrupted call is made again.
    virtual int SgIo(int fd, sg_io_hdr_t& request) const = 0;

    // Writes what is cached for the file system mounted at `folder` (a path in this
    // process's file system, see Under) to its disk.
    virtual void SyncFileSystem(const std::filesystem::path& folder) const = 0;
    // Lets go of the file system mounted at `mountPoint` (a host path) before its medium
    // goes: unmounts it, or, where the user may not, asks the desktop's disk service to
    // (for `blockNode`, without prompting). 0, or -errno: -EBUSY while a program has
    // something open on it, -EPERM when the host does not allow it.
    virtual int Unmount(const std::string& mountPoint, const std::string& blockNode) const = 0;
    // Opens the disk's node so the kernel looks at its medium again and re-reads its
    // partitions. Read-only: nothing is written to the disk.
    virtual void RereadPartitions(const std::string& nodeHostPath) const = 0;
    // Shows a folder with the desktop's own handler, started without a shell; does not
    // wait for it. False when it could not be started.
    virtual bool OpenWithDesktop(const std::filesystem::path& folder) const = 0;
};

} // namespace host
