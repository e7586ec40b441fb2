// The one boundary between the host machine and the Linux kernel it runs on: sysfs and
// procfs reads, device nodes opened and closed, the SG_IO call, file-system sync,
// partition re-reads and the desktop's folder opener. Every path is the host's own
// ("/sys/block"), looked up under a root: "/" on a real host, a temporary folder shaped
// like one in tests. The SG_IO call and the opening of device nodes go through function
// pointers that only tests replace (with the controller model and the access rules of a
// fake host).
#pragma once

#include <scsi/sg.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class NodeAccess { ReadOnly, ReadWrite };

// The SG_IO entry point: 0 or -1 with errno set, as ioctl(2) answers.
using SgIoFunction = int (*)(int fd, sg_io_hdr_t* request);
// The file-system calls on a mounted folder (a path in this process's file system); the
// unmount answers 0 or -errno.
using SyncFunction = void (*)(const std::filesystem::path& folder);
using UnmountFunction = int (*)(const std::filesystem::path& folder);
// The device node opener: a descriptor or -1 with errno set, as open(2) answers.
using OpenFunction = int (*)(const char* path, int flags);

class HostKernel {
public:
    explicit HostKernel(std::filesystem::path root = "/");

    const std::filesystem::path& Root() const { return m_root; }
    bool IsRealHost() const { return m_root == "/"; }
    // Where a host path is in this process's file system.
    std::filesystem::path Under(const std::string& hostPath) const;

    // A sysfs attribute or procfs file, without its trailing line break; nullopt when it
    // is missing or unreadable.
    std::optional<std::string> ReadText(const std::string& hostPath) const;
    // The names in a folder, sorted; empty when it is missing.
    std::vector<std::string> ListDir(const std::string& hostPath) const;
    // The host path with every link resolved; nullopt when it does not exist or leads out
    // of the root.
    std::optional<std::string> RealPath(const std::string& hostPath) const;

    // A device node, opened without becoming the controlling terminal and closed on exec;
    // the descriptor, or -errno.
    int OpenNode(const std::string& hostPath, NodeAccess access) const;
    void CloseNode(int fd) const;
    // 0, or -errno.
    int SgIo(int fd, sg_io_hdr_t& request) const;

    // Writes what is cached for the file system mounted at `hostFolder` to its disk.
    void SyncFileSystem(const std::filesystem::path& hostFolder) const;
    // Lets go of the file system mounted at `mountPoint` (a host path) before its medium
    // goes: unmounts it, or, where the user may not, asks the desktop's disk service to
    // (udisksctl, for `blockNode`, without prompting). 0, or -errno: -EBUSY while a program
    // has something open on it, -EPERM when the host does not allow it.
    int Unmount(const std::string& mountPoint, const std::string& blockNode) const;
    // Opens the disk's node so the kernel looks at its medium again and re-reads its
    // partitions. Read-only: nothing is written to the disk.
    void RereadPartitions(const std::string& nodeHostPath) const;
    // Shows a folder with the desktop's own handler (xdg-open), started directly with an
    // argument vector, never through a shell; does not wait for it. False when it could
    // not be started.
    bool OpenWithDesktop(const std::filesystem::path& folder) const;

    // For tests only: the SG_IO entry point (null: the kernel's ioctl), and the opener of
    // device nodes (null: the kernel's open), which checks the user's access.
    static void SetSgIoForTests(SgIoFunction function);
    // For tests only: the file-system calls (null: the kernel's).
    static void SetFileSystemForTests(SyncFunction sync, UnmountFunction unmount);
    static void SetOpenForTests(OpenFunction function);

private:
    std::filesystem::path m_root;
};

} // namespace host
