/*
 * Serves the host machine's requests with file reads, device opens and system calls. Reading,
 * listing, resolving and opening nodes take a host path through Under, which puts it below m_root,
 * while SyncFileSystem and OpenWithDesktop take a real folder as given. OpenNode, SgIo and Unmount
 * report failure as a negative errno, so a caller needs only the sign and the value. Unmount first
 * asks the kernel itself and turns to the disk service when it lacks the right.
 */
#include "platform/host/LinuxKernel.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h> // umount2, BLKRRPART
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace host {

namespace {

constexpr const char* kDesktopOpener = "xdg-open";
constexpr const char* kDiskService = "udisksctl";
// What the disk service says when files on the file system are open.
constexpr const char* kBusyWord = "busy";
constexpr std::size_t kReadChunk = 512;
// Checked before each append, so the text may pass it by less than one chunk: 4095 bytes held plus
// 512 read gives 4607 at most.
constexpr std::size_t kMaxServiceOutput = 4096;

// The desktop's disk service unmounts what it mounted for the user. 0, -EBUSY, or -EPERM
// when it is not there or would not.
int UnmountWithService(const std::string& blockNode) {
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copies that dup2 makes there lose
    // the flag, so its standard output and error still reach the pipe.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return -EPERM;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(kDiskService),
                            const_cast<char*>("unmount"),
                            const_cast<char*>("--no-user-interaction"),
                            const_cast<char*>("--block-device"),
                            const_cast<char*>(blockNode.c_str()),
                            nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. A missing program may show up here
    // or as a failing exit status of the child; both end as -EPERM.
    const int spawned = ::posix_spawnp(&pid, kDiskService, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[kReadChunk];
    // Runs to end of file, which comes only because our own write end was closed above. Output
    // past the limit is still read and dropped: a child facing a full pipe would block, and the
    // wait below would never end.
    for (ssize_t got = 0; spawned == 0 && (got = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        if (output.size() < kMaxServiceOutput) {
            output.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        return -EPERM;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    // The exit status does not tell an open file from a refusal, so the service's own words
    // decide.
    return output.find(kBusyWord) != std::string::npos ? -EBUSY : -EPERM;
}

} // namespace

LinuxKernel::LinuxKernel(std::filesystem::path root) : m_root(std::move(root)) {
}

std::filesystem::path LinuxKernel::Under(const std::string& hostPath) const {
    std::string relative = hostPath;
    // Joining an absolute path would replace m_root, so the leading slashes go first. With root
    // "/tmp/h", "/sys/block" becomes "/tmp/h/sys/block"; a path of slashes alone becomes the root.
    relative.erase(0, relative.find_first_not_of('/'));
    return m_root / relative;
}

std::optional<std::string> LinuxKernel::ReadText(const std::string& hostPath) const {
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
    // Sysfs ends its values with a newline. Blanks before it stay, and an empty file gives an
    // empty string rather than nullopt.
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

std::vector<std::string> LinuxKernel::ListDir(const std::string& hostPath) const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(Under(hostPath), ec)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; ReadUsbDisks gets its stable disk order from this sort.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> LinuxKernel::RealPath(const std::string& hostPath) const {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(Under(hostPath), ec);
    // The root may itself be reached through a link, so it is resolved too before the two are
    // compared as text.
    const std::filesystem::path root = std::filesystem::canonical(m_root, ec);
    if (ec) {
        return std::nullopt;
    }
    const std::string text = real.string();
    const std::string base = root.string();
    if (base == "/") {
        return text;
    }
    // The prefix has to end at a path boundary. With base "/tmp/h", "/tmp/h/sys" passes and
    // becomes "/sys", but "/tmp/host" has an 'o' where the slash belongs and is refused.
    if (text.compare(0, base.size(), base) != 0 ||
        (text.size() > base.size() && text[base.size()] != '/')) {
        return std::nullopt;
    }
    const std::string rest = text.substr(base.size());
    return rest.empty() ? "/" : rest;
}

int LinuxKernel::NodeFlags(NodeAccess access) {
    const int mode = access == NodeAccess::ReadWrite ? O_RDWR : O_RDONLY;
    // Non-blocking: a removable disk without a medium still opens.
    return mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
}

// The caller owns the descriptor and gives it back through CloseNode, which ignores negative
// values, so a failed result may be passed there too.
int LinuxKernel::OpenNode(const std::string& hostPath, NodeAccess access) const {
    const int fd = ::open(Under(hostPath).c_str(), NodeFlags(access));
    return fd >= 0 ? fd : -errno;
}

void LinuxKernel::CloseNode(int fd) const {
    if (fd >= 0) {
        ::close(fd);
    }
}

// Zero means only that the ioctl went through. How the disk answered stands in the status fields
// of the request, which MapSgIoResult reads.
int LinuxKernel::SgIo(int fd, sg_io_hdr_t& request) const {
    int result = 0;
    do {
        result = ::ioctl(fd, SG_IO, &request);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : 0;
}

int LinuxKernel::Unmount(const std::string& mountPoint, const std::string& blockNode) const {
    if (!IsRealHost()) {
        return -EPERM;
    }
    if (::umount2(mountPoint.c_str(), UMOUNT_NOFOLLOW) == 0) {
        return 0;
    }
    const int error = errno;
    // Only a lack of rights is worth a second try. A busy file system already gives -EBUSY here
    // without the service.
    return error == EPERM ? UnmountWithService(blockNode) : -error;
}

// Flushes the whole file system that holds the folder, not just the folder. One that cannot be
// opened is passed over silently.
void LinuxKernel::SyncFileSystem(const std::filesystem::path& folder) const {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

void LinuxKernel::RereadPartitions(const std::string& nodeHostPath) const {
    const int fd = OpenNode(nodeHostPath, NodeAccess::ReadOnly);
    if (fd >= 0) {
        // Opening checks for a new medium already; the explicit re-read needs rights
        // most users lack and fails harmlessly without them, or while a partition is
        // mounted.
        ::ioctl(fd, BLKRRPART);
        CloseNode(fd);
    }
}

bool LinuxKernel::OpenWithDesktop(const std::filesystem::path& folder) const {
    // Only an absolute path: nothing the opener could take for an option.
    if (!folder.is_absolute()) {
        return false;
    }
    const std::string path = folder.string();
    std::vector<char*> argv{const_cast<char*>(kDesktopOpener), const_cast<char*>(path.c_str()),
                            nullptr};
    pid_t pid = 0;
    // Success means the opener was started, not that a window appeared.
    if (::posix_spawnp(&pid, kDesktopOpener, nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Reaped in the background: the opener returns once it handed the folder over.
    std::thread([pid] {
        // The thread holds its own copy of pid and nothing else, so it may outlive this call and
        // the object.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace host
