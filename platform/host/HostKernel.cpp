/*
 * Carries out disk and file requests with plain Linux calls, looking up host paths below one root
 * folder, so that a folder tree can stand in for the host's own. Paths of files, folders and nodes
 * go through Under first, while SyncFileSystem and OpenWithDesktop take paths that are already
 * this process's. A descriptor from OpenNode is passed to SgIo and must be given back through
 * CloseNode. Two process-wide hooks can replace the open and SG_IO calls for every instance.
 */
#include "platform/host/HostKernel.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; the spawned opener gets the whole environment
// through it.
extern char** environ;

namespace host {

namespace {

// ioctl is variadic and does not fit SgIoFunction, so this wrapper gives it the fixed signature.
int KernelSgIo(int fd, sg_io_hdr_t* request) {
    return ::ioctl(fd, SG_IO, request);
}

// Null means the real system call. A replacement must set errno when it fails, since OpenNode and
// SgIo build their result from it.
SgIoFunction g_sgIo = nullptr;
OpenFunction g_open = nullptr;

constexpr const char* kDesktopOpener = "xdg-open";

} // namespace

HostKernel::HostKernel(std::filesystem::path root) : m_root(std::move(root)) {
}

std::filesystem::path HostKernel::Under(const std::string& hostPath) const {
    std::string relative = hostPath;
    // Appending an absolute path with / would discard m_root, so leading slashes go first:
    // "/sys/block" below "/tmp/h" becomes "/tmp/h/sys/block".
    relative.erase(0, relative.find_first_not_of('/'));
    return m_root / relative;
}

std::optional<std::string> HostKernel::ReadText(const std::string& hostPath) const {
    std::ifstream in(Under(hostPath), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    std::string value = text.str();
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

std::vector<std::string> HostKernel::ListDir(const std::string& hostPath) const {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec given, a missing folder yields an empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Under(hostPath), ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> HostKernel::RealPath(const std::string& hostPath) const {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(Under(hostPath), ec);
    const std::filesystem::path root = std::filesystem::canonical(m_root, ec);
    if (ec) {
        return std::nullopt;
    }
    const std::string text = real.string();
    const std::string base = root.string();
    // With the real root there is nothing to cut off, and cutting one character would lose the
    // leading slash.
    if (base == "/") {
        return text;
    }
    // The character after the prefix must be a slash: with base "/tmp/h", "/tmp/h/sys" gives
    // "/sys", but "/tmp/h2/sys" is outside and gives nullopt.
    if (text.compare(0, base.size(), base) != 0 ||
        (text.size() > base.size() && text[base.size()] != '/')) {
        return std::nullopt;
    }
    const std::string rest = text.substr(base.size());
    return rest.empty() ? "/" : rest;
}

int HostKernel::OpenNode(const std::string& hostPath, NodeAccess access) const {
    const int mode = access == NodeAccess::ReadWrite ? O_RDWR : O_RDONLY;
    // Non-blocking: a removable disk without a medium still opens.
    const int flags = mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string path = Under(hostPath).string();
    const int fd = g_open != nullptr ? g_open(path.c_str(), flags) : ::open(path.c_str(), flags);
    return fd >= 0 ? fd : -errno;
}

void HostKernel::CloseNode(int fd) const {
    if (fd >= 0) {
        ::close(fd);
    }
}

int HostKernel::SgIo(int fd, sg_io_hdr_t& request) const {
    const SgIoFunction function = g_sgIo != nullptr ? g_sgIo : KernelSgIo;
    int result = 0;
    do {
        result = function(fd, &request);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : 0;
}

void HostKernel::SetSgIoForTests(SgIoFunction function) {
    g_sgIo = function;
}

void HostKernel::SetOpenForTests(OpenFunction function) {
    g_open = function;
}

void HostKernel::SyncFileSystem(const std::filesystem::path& hostFolder) const {
    // syncfs works on the whole file system holding the folder, so any descriptor in it will do.
    const int fd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void HostKernel::RereadPartitions(const std::string& nodeHostPath) const {
    const int fd = OpenNode(nodeHostPath, NodeAccess::ReadOnly);
    if (fd >= 0) {
        // Opening checks for a new medium already; the explicit re-read needs rights
        // most users lack and fails harmlessly without them, or while a partition is
        // mounted.
        ::ioctl(fd, BLKRRPART);
        CloseNode(fd);
    }
}

bool HostKernel::OpenWithDesktop(const std::filesystem::path& folder) const {
    // Only an absolute path: nothing the opener could take for an option.
    if (!folder.is_absolute()) {
        return false;
    }
    const std::string path = folder.string();
    // The pointers refer to path's own buffer, which has to live until the spawn call returns.
    std::vector<char*> argv{const_cast<char*>(kDesktopOpener), const_cast<char*>(path.c_str()),
                            nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, kDesktopOpener, nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Reaped in the background: the opener returns once it handed the folder over.
    std::thread([pid] {
        // Without this wait the finished opener would remain a zombie; pid is captured by value
        // because the thread outlives this call.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace host
