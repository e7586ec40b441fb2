// The Linux kernel this process runs on, as the host machine's kernel. Host paths are
// looked up under a root: "/" on a real host; a folder shaped like one for the readers of
// sysfs and the mount table in tests, where nothing is unmounted or shown on a desktop.
#pragma once

#include "platform/host/HostKernel.h"

namespace host {

class LinuxKernel : public HostKernel {
public:
    explicit LinuxKernel(std::filesystem::path root = "/");

    bool IsRealHost() const override { return m_root == "/"; }
    std::filesystem::path Under(const std::string& hostPath) const override;

    std::optional<std::string> ReadText(const std::string& hostPath) const override;
    std::vector<std::string> ListDir(const std::string& hostPath) const override;
    std::optional<std::string> RealPath(const std::string& hostPath) const override;

    int OpenNode(const std::string& hostPath, NodeAccess access) const override;
    void CloseNode(int fd) const override;
    int SgIo(int fd, sg_io_hdr_t& request) const override;

    void SyncFileSystem(const std::filesystem::path& folder) const override;
    // Through udisksctl where the user may not unmount.
    int Unmount(const std::string& mountPoint, const std::string& blockNode) const override;
    void RereadPartitions(const std::string& nodeHostPath) const override;
    // With xdg-open, given the folder as an argument of its own.
    bool OpenWithDesktop(const std::filesystem::path& folder) const override;

    // The flags a device node is opened with.
    static int NodeFlags(NodeAccess access);

private:
    std::filesystem::path m_root;
};

} // namespace host
