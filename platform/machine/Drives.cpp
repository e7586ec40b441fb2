#include "platform/machine/Drives.h"

#include "platform/machine/FlashDisk.h"
#include "platform/machine/Registry.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

Drives::Drives(std::filesystem::path hostRoot)
    : m_root(std::move(hostRoot)), m_bTemporaryRoot(m_root.empty()) {
    m_slots[Index('C')].declared = DriveKind::Fixed;
}

Drives::~Drives() {
    if (m_bTemporaryRoot && !m_root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
}

bool Drives::IsLetter(char letter) {
    return letter >= 'A' && letter <= 'Z';
}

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
        std::string pattern = (std::filesystem::temp_directory_path() / "ombi-pc-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder for the machine's drives");
        }
        m_root = pattern;
    }
    std::filesystem::create_directories(m_root);
    return m_root;
}

std::filesystem::path Drives::VolumeDir(const FlashDisk& disk, int unit) {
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
    if (slot.disk != nullptr) {
        return VolumeDir(*slot.disk, slot.unit);
    }
    std::filesystem::path dir =
        HostRoot() / (std::string("drive-") + static_cast<char>(std::tolower(letter)));
    std::filesystem::create_directories(dir);
    return dir;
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
    if (path.size() != 6 || path.substr(0, 4) != "\\\\.\\" || path[5] != ':') {
        return 0;
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[4])));
    return IsLetter(letter) ? letter : 0;
}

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
    if (!host || ::stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.st_mtime);
}

} // namespace machine
