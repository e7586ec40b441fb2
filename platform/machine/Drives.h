// The machine's logical drives: declared drives (fixed C: by default, CD-ROM, network,
// removable) and the volumes of plugged flash disks, each backed by a host folder; and the
// program's working directory. Host folders live under one root: a temporary folder that
// goes with the machine, unless the machine is given a lasting one.
#pragma once

#include "platform/machine/KernelObjects.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

class FlashDisk;

enum class DriveKind : std::uint32_t {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
};

// An opened volume ("\\.\e:").
class VolumeObject : public KernelObject {
public:
    explicit VolumeObject(char letter) : m_chLetter(letter) {}
    const char* Kind() const override { return "volume"; }
    char m_chLetter; // upper case
};

class Drives {
public:
    // An empty root means a temporary folder, made when first needed and removed with
    // the machine.
    explicit Drives(std::filesystem::path hostRoot = {});
    ~Drives();
    Drives(const Drives&) = delete;
    Drives& operator=(const Drives&) = delete;

    // Another drive; Unknown removes the declaration.
    void Declare(char letter, DriveKind kind);
    bool IsDeclared(char letter) const;

    // Volumes of flash-disk units come and go with the plug.
    void Mount(char letter, const FlashDisk& disk, int unit);
    void Unmount(char letter);
    // The disk and unit whose volume has this letter, or null.
    const FlashDisk* VolumeDisk(char letter, int* unit = nullptr) const;

    bool IsPresent(char letter) const;
    std::uint32_t LogicalDriveMask() const; // bit 0 = A
    DriveKind KindOf(char letter) const;    // NoRootDir when absent
    // The first letter from `from` on that is neither present nor declared; 0 when none.
    char FirstFreeLetter(char from = 'D') const;

    // The host folder behind a drive, made when first asked for; empty when the drive is
    // not present.
    std::filesystem::path HostDir(char letter);
    // The host folder of a disk unit's volume, whether or not it is plugged now.
    std::filesystem::path VolumeDir(const FlashDisk& disk, int unit);
    // A Windows path ("C:\Ombi\x.exe") on the host, each part matched without regard to
    // case against what exists; nullopt when the path is not absolute or its drive is
    // absent.
    std::optional<std::filesystem::path> HostPath(std::string_view windowsPath);
    // A file's bytes and its modification time (seconds since 1970), for checks from
    // outside the program; nullopt when there is no such file.
    std::optional<std::string> ReadFileBytes(std::string_view windowsPath);
    std::optional<std::int64_t> FileModifiedTime(std::string_view windowsPath);

    // What the kernel tells of a file or folder; nullopt when there is none.
    struct FileInfo {
        bool bDirectory = false;
        std::uint64_t size = 0;
        std::int64_t modified = 0; // seconds since 1970
    };
    std::optional<FileInfo> StatFile(std::string_view windowsPath);

    // What a folder holds, in no particular order; empty when there is no such folder.
    struct FolderEntry {
        std::string name;
        bool bDirectory = false;
        std::uint64_t size = 0; // 0 for a folder
    };
    std::vector<FolderEntry> ListFolder(std::string_view windowsPath);

    enum class CopyResult {
        Done,
        SourceMissing,
        TargetExists,
        TargetFolderMissing,
        TooLarge,
        Failed
    };
    // The most a copy takes from a real disk of the host: the program copies only its
    // companion programs, which are small, and a disk may hold a file of any size.
    static constexpr std::uint64_t kMaxHostDiskCopyBytes = std::uint64_t{16} << 20;
    // Copies a file with its modification time. The target changes only when the whole
    // copy worked: the bytes go to a temporary file beside it, which then takes its place.
    // From a real disk of the host, a file over kMaxHostDiskCopyBytes is TooLarge.
    CopyResult CopyFile(std::string_view from, std::string_view to, bool failIfExists);

    const std::string& WorkingDirectory() const { return m_cwd; }
    void SetWorkingDirectory(std::string path) { m_cwd = std::move(path); }

    std::filesystem::path HostRoot();

    // Parses "\\.\X:" (any case); 0 when the text is not a volume path.
    static char VolumePathLetter(std::string_view path);
    // "X:", "X:\" and the like: the upper-case letter, or 0.
    static char DriveLetterOf(std::string_view path);

private:
    struct Slot {
        DriveKind declared = DriveKind::Unknown;
        const FlashDisk* disk = nullptr;
        int unit = 0;
    };
    static std::size_t Index(char letter);
    static void MakeFolders(std::filesystem::path dir, std::string_view windowsFolders);
    static bool IsLetter(char letter);

    std::array<Slot, 26> m_slots;
    std::filesystem::path m_root;
    bool m_bTemporaryRoot;
    std::string m_cwd = "C:\\Ombi";
};

} // namespace machine
