/*
 * Keeps a slot for each letter A to Z, with a declared kind and the flash-disk unit mounted there,
 * and maps Windows paths onto host folders from those slots. A mounted unit hides the declared
 * kind, which shows again after Unmount. The file operations all begin at HostPath, which asks
 * HostDir for the drive's folder; HostDir turns to VolumeDir for a mounted unit and to HostRoot
 * for a declared drive. Folders are made on demand, so even a lookup can create directories, and
 * it throws when the root cannot be made.
 */
#include "platform/machine/Drives.h"

#include "platform/machine/FlashDisk.h"
#include "platform/machine/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace machine {

namespace {

// Keeps host folder names to plain characters whatever a scenario calls its disk.
std::string SafeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    }
    return out;
}

} // namespace

// m_bTemporaryRoot is read from m_root, as the parameter has been moved from by then; this relies
// on m_root being declared first. It is settled here because HostRoot fills m_root later, and an
// empty path then no longer marks a temporary root.
Drives::Drives(std::filesystem::path hostRoot)
    : m_root(std::move(hostRoot)), m_bTemporaryRoot(m_root.empty()) {
    m_slots[Index('C')].declared = DriveKind::Fixed;
}

Drives::~Drives() {
    // m_root is still empty when no folder was ever needed. The error_code keeps a failed removal
    // from throwing out of the destructor.
    if (m_bTemporaryRoot && !m_root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
}

bool Drives::IsLetter(char letter) {
    return letter >= 'A' && letter <= 'Z';
}

// Callers check the letter first, since a character outside 'A' to 'Z' would index outside the 26
// slots. 'C' gives 2.
std::size_t Drives::Index(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

void Drives::Declare(char letter, DriveKind kind) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (IsLetter(letter)) {
        m_slots[Index(letter)].declared = kind;
    }
}

bool Drives::IsDeclared(char letter) const {
    return IsLetter(letter) && m_slots[Index(letter)].declared != DriveKind::Unknown;
}

// Unlike in Declare, the letter is not folded to upper case, so a lower-case one is ignored. The
// slot keeps a bare pointer: the disk must outlive its mount.
void Drives::Mount(char letter, const FlashDisk& disk, int unit) {
    if (IsLetter(letter)) {
        m_slots[Index(letter)].disk = &disk;
        m_slots[Index(letter)].unit = unit;
    }
}

void Drives::Unmount(char letter) {
    if (IsLetter(letter)) {
        m_slots[Index(letter)].disk = nullptr;
    }
}

const FlashDisk* Drives::VolumeDisk(char letter, int* unit) const {
    if (!IsLetter(letter)) {
        return nullptr;
    }
    const Slot& slot = m_slots[Index(letter)];
    // For a valid letter the slot's unit number is written even when no disk is mounted, so it
    // means something only if the returned pointer is not null.
    if (unit != nullptr) {
        *unit = slot.unit;
    }
    return slot.disk;
}

bool Drives::IsPresent(char letter) const {
    return IsLetter(letter) && (m_slots[Index(letter)].disk != nullptr ||
                                m_slots[Index(letter)].declared != DriveKind::Unknown);
}

std::uint32_t Drives::LogicalDriveMask() const {
    std::uint32_t mask = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (IsPresent(letter)) {
            // With only C: and E: present the mask is (1 << 2) | (1 << 4) = 20.
            mask |= 1u << Index(letter);
        }
    }
    return mask;
}

DriveKind Drives::KindOf(char letter) const {
    if (!IsPresent(letter)) {
        return DriveKind::NoRootDir;
    }
    const Slot& slot = m_slots[Index(letter)];
    return slot.disk != nullptr ? DriveKind::Removable : slot.declared;
}

char Drives::FirstFreeLetter(char from) const {
    for (char letter = from; letter <= 'Z'; ++letter) {
        if (!IsPresent(letter)) {
            return letter;
        }
    }
    return 0;
}

std::filesystem::path Drives::HostRoot() {
    if (m_root.empty()) {
        std::error_code error;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string where = tmpdir != nullptr ? std::string(tmpdir) + " (TMPDIR)" : "/tmp";
        if (error) {
            throw std::runtime_error("the temporary folder " + where +
                                     " cannot be used: " + error.message());
        }
        // mkdtemp replaces the X characters in the buffer itself, so the pattern must be a
        // writable string and holds the real name afterwards. Storing it in m_root makes later
        // calls reuse the folder.
        std::string pattern = (temp / "ombi-pc-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a folder for the machine's drives in " + where +
                                     ": " + std::strerror(errno));
        }
        m_root = pattern;
    }
    std::filesystem::create_directories(m_root);
    return m_root;
}

std::filesystem::path Drives::VolumeDir(const FlashDisk& disk, int unit) {
    if (const DiskBackend* backend = disk.Backend()) {
        // A real disk's volume is where its file system is mounted; never made here.
        return backend->VolumeFolder(unit);
    }
    // Named after the disk and unit, not the letter, so the contents are found again when the disk
    // returns under another letter. Disk "My disk", unit 1, gives "disk-My_disk-1".
    std::filesystem::path dir =
        HostRoot() / ("disk-" + SafeName(disk.Name()) + "-" + std::to_string(unit));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path Drives::HostDir(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!IsPresent(letter)) {
        return {};
    }
    const Slot& slot = m_slots[Index(letter)];
    std::filesystem::path dir;
    if (slot.disk != nullptr) {
        dir = VolumeDir(*slot.disk, slot.unit);
        if (dir.empty()) {
            return dir; // a drive without a medium
        }
    } else {
        dir = HostRoot() / (std::string("drive-") + static_cast<char>(std::tolower(letter)));
        std::filesystem::create_directories(dir);
    }
    // Only the working directory's own drive gets its folders. Dropping three characters from
    // "C:\Ombi" leaves "Ombi"; the min keeps a shorter text such as "C:" from making substr throw.
    if (DriveLetterOf(m_cwd) == letter) {
        MakeFolders(dir, std::string_view(m_cwd).substr(std::min<std::size_t>(m_cwd.size(), 3)));
    }
    return dir;
}

void Drives::MakeFolders(std::filesystem::path dir, std::string_view windowsFolders) {
    // The working directory exists on a real PC; its folders are made the first time its
    // drive is looked at, matching folders that exist without regard to case.
    std::error_code ec;
    for (auto part : SplitKeyPath(windowsFolders)) {
        if (part == "." || part == ".." || part.find('/') != std::string_view::npos) {
            return;
        }
        std::filesystem::path next = dir / std::string(part);
        if (!std::filesystem::exists(next, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
                if (EqualsNoCase(entry.path().filename().string(), part)) {
                    next = entry.path();
                    break;
                }
            }
        }
        // A part that exists as a plain file, or cannot be created, ends the walk without an
        // error; folders made so far stay.
        if (!std::filesystem::is_directory(next, ec) &&
            !std::filesystem::create_directory(next, ec)) {
            return;
        }
        dir = next;
    }
}

std::optional<std::filesystem::path> Drives::HostPath(std::string_view windowsPath) {
    char letter = DriveLetterOf(windowsPath);
    if (letter == 0 || windowsPath.size() < 3 || windowsPath[2] != '\\') {
        return std::nullopt;
    }
    std::filesystem::path path = HostDir(letter);
    if (path.empty()) {
        return std::nullopt;
    }
    for (auto part : SplitKeyPath(windowsPath.substr(3))) {
        if (part == ".") {
            continue;
        }
        // Never leave the drive's folder: no "..", and no "/", which the host would take
        // as a separator (or, leading, as its own root).
        if (part == ".." || part.find('/') != std::string_view::npos) {
            return std::nullopt;
        }
        std::filesystem::path next = path / std::string(part);
        std::error_code ec;
        // An exact spelling wins and avoids the scan. A part without a match is kept as written,
        // and below a missing folder the rest is simply appended, so the result may name something
        // that does not exist, as CopyFile needs for a new target.
        if (!std::filesystem::exists(next, ec) && std::filesystem::is_directory(path, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
                if (EqualsNoCase(entry.path().filename().string(), part)) {
                    next = entry.path();
                    break;
                }
            }
        }
        path = next;
    }
    return path;
}

char Drives::VolumePathLetter(std::string_view path) {
    // Exactly six characters: the prefix at 0 to 3, the letter at 4, the colon at 5. "\\.\e:"
    // gives 'E'; with a trailing backslash it has seven characters and gives 0.
    if (path.size() != 6 || path.substr(0, 4) != "\\\\.\\" || path[5] != ':') {
        return 0;
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[4])));
    return IsLetter(letter) ? letter : 0;
}

// Looks at the first two characters alone, so "c:\Ombi", "C:" and "C:x" all give 'C'. HostPath
// itself checks for the backslash that makes a path absolute.
char Drives::DriveLetterOf(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') {
        return 0;
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    return IsLetter(letter) ? letter : 0;
}

} // namespace machine

namespace machine {

std::optional<std::string> Drives::ReadFileBytes(std::string_view windowsPath) {
    auto host = HostPath(windowsPath);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec)) {
        return std::nullopt;
    }
    std::ifstream in(*host, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::optional<std::int64_t> Drives::FileModifiedTime(std::string_view windowsPath) {
    auto host = HostPath(windowsPath);
    struct stat info {};
    // The host path is tested first because the stat call dereferences it. Folders are refused
    // here, while StatFile accepts them.
    if (!host || ::stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_mtime);
}

} // namespace machine

namespace machine {

std::optional<Drives::FileInfo> Drives::StatFile(std::string_view windowsPath) {
    auto host = HostPath(windowsPath);
    struct stat info {};
    if (!host || ::stat(host->c_str(), &info) != 0 ||
        (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        return std::nullopt;
    }
    FileInfo file;
    file.bDirectory = S_ISDIR(info.st_mode);
    file.size = file.bDirectory ? 0 : static_cast<std::uint64_t>(info.st_size);
    file.modified = static_cast<std::int64_t>(info.st_mtime);
    return file;
}

std::vector<Drives::FolderEntry> Drives::ListFolder(std::string_view windowsPath) {
    std::vector<FolderEntry> entries;
    const auto dir = HostPath(windowsPath);
    std::error_code error;
    if (!dir || !std::filesystem::is_directory(*dir, error)) {
        return entries;
    }
    for (const auto& item : std::filesystem::directory_iterator(*dir, error)) {
        FolderEntry entry;
        entry.name = item.path().filename().string();
        entry.bDirectory = item.is_directory(error);
        entry.size = entry.bDirectory ? 0 : item.file_size(error);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// Copies at most `limit` bytes from one descriptor to the other; false when reading or
// writing failed or the source held more.
bool CopyBytes(int from, int to, std::uint64_t limit) {
    std::vector<char> chunk(kCopyChunk);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(from, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        total += static_cast<std::uint64_t>(got);
        // Checked before writing, so the target never gets more than the limit, even if the source
        // grows after CopyFile looked at its size. With a limit of 16777216, 256 full chunks pass
        // and one byte more fails.
        if (total > limit) {
            return false;
        }
        // write may take fewer bytes than asked, so the loop resumes at the first one not yet
        // written.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(to, chunk.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            written += put;
        }
    }
}

} // namespace

Drives::CopyResult Drives::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto source = HostPath(from);
    if (!source) {
        return CopyResult::SourceMissing;
    }
    // What is checked is what is read: the opened file, not the name again.
    const int in = ::open(source->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer; the
    // S_ISREG test then refuses it. errno is read before another call can change it.
    if (in < 0) {
        return errno == ENOENT || errno == ENOTDIR ? CopyResult::SourceMissing : CopyResult::Failed;
    }
    struct stat sourceInfo {};
    const bool regular = ::fstat(in, &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode);
    const FlashDisk* sourceDisk = VolumeDisk(DriveLetterOf(from));
    // A disk with a backend caps the copy at 16 << 20 = 16777216 bytes. For other sources the
    // largest 64-bit value keeps both size tests from firing.
    const std::uint64_t limit = sourceDisk != nullptr && sourceDisk->Backend() != nullptr
                                    ? kMaxHostDiskCopyBytes
                                    : std::numeric_limits<std::uint64_t>::max();
    // Each return from here on goes through this lambda, so that the source descriptor is closed.
    const auto result = [&](CopyResult r) {
        ::close(in);
        return r;
    };
    if (!regular) {
        return result(CopyResult::Failed);
    }
    if (static_cast<std::uint64_t>(sourceInfo.st_size) > limit) {
        return result(CopyResult::TooLarge);
    }
    auto target = HostPath(to);
    if (!target || !target->has_filename() || !fs::is_directory(target->parent_path(), ec)) {
        return result(CopyResult::TargetFolderMissing);
    }
    if (fs::exists(*target, ec)) {
        if (failIfExists) {
            return result(CopyResult::TargetExists);
        }
        // A folder cannot be replaced by a file, nor a file by itself.
        if (!fs::is_regular_file(*target, ec) || fs::equivalent(*source, *target, ec)) {
            return result(CopyResult::Failed);
        }
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    // For "x.exe" the pattern is ".x.exe.copy-XXXXXX", which mkstemp completes in place.
    std::string temporary =
        (target->parent_path() / ("." + target->filename().string() + ".copy-XXXXXX")).string();
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        return result(CopyResult::Failed);
    }
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    // The times are set after the last write, which would otherwise leave the current time as the
    // modification time.
    bool done = CopyBytes(in, out, limit) && ::futimens(out, times) == 0;
    // close stands first so that it runs even when the copy failed. Its own failure counts too, as
    // some file systems report a lost write only then.
    done = ::close(out) == 0 && done;
    if (done) {
        fs::rename(temporary, *target, ec);
        done = !ec;
    }
    if (!done) {
        fs::remove(temporary, ec);
        return result(CopyResult::Failed);
    }
    return result(CopyResult::Done);
}

} // namespace machine
