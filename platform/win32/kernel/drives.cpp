// The machine's logical drives and files as the kernel reports them.
#include "platform/machine/Machine.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/user/Desktop.h"

#include <cstring>

DWORD GetLogicalDrives() {
    return machine::Current().GetDrives().LogicalDriveMask();
}

UINT GetDriveTypeA(LPCSTR rootPath) {
    auto& drives = machine::Current().GetDrives();
    // Null asks about the current drive: a working directory of "e:\work" is cut to "e:\".
    std::string path = rootPath != nullptr ? rootPath : drives.WorkingDirectory().substr(0, 3);
    char letter = machine::Drives::DriveLetterOf(path);
    // Only a drive's root names a drive: "e:" or "e:\".
    if (letter == 0 || path.size() > 3 || (path.size() == 3 && path[2] != '\\')) {
        return DRIVE_NO_ROOT_DIR;
    }
    return static_cast<UINT>(drives.KindOf(letter));
}

BOOL FlushFileBuffers(HANDLE file) {
    auto& m = machine::Current();
    auto handle = static_cast<machine::KernelObjects::Handle>(HandleToLong(file));
    // A handle may name a volume or a disk unit, and the object's type decides which flush is
    // done. A handle of any other kind falls through to ERROR_INVALID_HANDLE.
    if (auto* volume = m.Objects().GetAs<machine::VolumeObject>(handle)) {
        if (!m.GetDrives().IsPresent(volume->m_chLetter)) {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        m.Record(std::string("flush volume ") + volume->m_chLetter + ":");
        m.SyncVolume(volume->m_chLetter);
        return TRUE;
    }
    if (m.Objects().GetAs<machine::DeviceObject>(handle) != nullptr) {
        auto* device = m.LiveDevice(handle);
        if (device == nullptr) {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        m.Record("flush " + device->Disk().Name() + " unit " + std::to_string(device->Unit()));
        if (!m.FlushUnit(device->Disk(), device->Unit())) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// The result has two meanings. For "e:\work", 7 characters, a null or short buffer yields 8, the
// size needed with the terminator, and nothing is written; a successful copy yields 7, without it.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    const std::string& cwd = machine::Current().GetDrives().WorkingDirectory();
    if (buffer == nullptr || bufferLength < cwd.size() + 1) {
        return static_cast<DWORD>(cwd.size() + 1);
    }
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return static_cast<DWORD>(cwd.size());
}

namespace {

// FILETIME counts 100-nanosecond steps from 1601; the machine counts seconds from 1970.
constexpr std::uint64_t kFileTimeStepsPerSecond = 10000000;
constexpr std::uint64_t kFileTimeAt1970 = 116444736000000000;

// Times at or before 1601, -11644473600 seconds, are clamped to 0 because the result is unsigned.
// Later times before 1970 rely on unsigned wraparound: -1 gives 116444735990000000, one second
// short of the 1970 value.
FILETIME FileTimeFromUnix(std::int64_t seconds) {
    const std::uint64_t steps =
        seconds <= -static_cast<std::int64_t>(kFileTimeAt1970 / kFileTimeStepsPerSecond)
            ? 0
            : kFileTimeAt1970 + static_cast<std::uint64_t>(seconds) * kFileTimeStepsPerSecond;
    return FILETIME{static_cast<DWORD>(steps & 0xFFFFFFFFu), static_cast<DWORD>(steps >> 32)};
}

std::string Quoted(LPCSTR text) {
    return win32::Quote(text != nullptr ? text : "");
}

} // namespace

BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (fileName == nullptr || information == nullptr || level != GetFileExInfoStandard) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto info = machine::Current().GetDrives().StatFile(fileName);
    if (!info) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    auto* data = static_cast<LPWIN32_FILE_ATTRIBUTE_DATA>(information);
    data->dwFileAttributes = info->bDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    data->ftLastWriteTime = FileTimeFromUnix(info->modified);
    // One modification time is all that is used here, so creation and last access repeat it.
    data->ftCreationTime = data->ftLastWriteTime;
    data->ftLastAccessTime = data->ftLastWriteTime;
    // The 64-bit size is split in two halves: 5 GB, 0x140000000, gives a high part of 1 and a low
    // part of 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(info->size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info->size & 0xFFFFFFFFu);
    return TRUE;
}

namespace {

constexpr std::uint64_t kBytesPerMb = std::uint64_t{1} << 20;

// Why a file from a host disk was not copied; the name is the program's own.
std::string TooLargeNotice(LPCSTR source) {
    // The size is looked up again for the message; if the file can no longer be found, it is given
    // as 0.
    const auto info = machine::Current().GetDrives().StatFile(source);
    const std::uint64_t size = info ? info->size : 0;
    // The file's size is rounded up, so 1048577 bytes read as 2 MB and a file slightly over a
    // whole-megabyte limit does not appear to equal it.
    return "ombi: " + std::string(source) + " is not copied from the disk: it holds " +
           std::to_string((size + kBytesPerMb - 1) / kBytesPerMb) +
           " MB, and a program copied from a disk of this computer holds at most " +
           std::to_string(machine::Drives::kMaxHostDiskCopyBytes / kBytesPerMb) + " MB";
}

} // namespace

// Once the arguments pass, each attempt leaves one line in the machine's record, with " failed"
// added when the copy was not made. The switch turns the drive layer's result into the error code
// the program reads through GetLastError.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || newFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& m = machine::Current();
    using Result = machine::Drives::CopyResult;
    const Result result =
        m.GetDrives().CopyFile(existingFileName, newFileName, failIfExists != FALSE);
    std::string line = "copy " + Quoted(existingFileName) + " " + Quoted(newFileName);
    switch (result) {
    case Result::Done:
        m.Record(line);
        return TRUE;
    case Result::SourceMissing:
        SetLastError(ERROR_FILE_NOT_FOUND);
        break;
    case Result::TargetFolderMissing:
        SetLastError(ERROR_PATH_NOT_FOUND);
        break;
    case Result::TargetExists:
        SetLastError(ERROR_FILE_EXISTS);
        break;
    case Result::TooLarge:
        SetLastError(ERROR_FILE_TOO_LARGE);
        // This is the one failure that also raises a notice, since the error code alone does not
        // tell the size limit.
        m.Notice(TooLargeNotice(existingFileName));
        break;
    case Result::Failed:
        SetLastError(ERROR_ACCESS_DENIED);
        break;
    }
    m.Record(line + " failed");
    return FALSE;
}
