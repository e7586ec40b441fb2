// The machine's logical drives as the kernel reports them.
#include "platform/machine/Machine.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel.h"

#include <cstring>

DWORD GetLogicalDrives() {
    return machine::Current().GetDrives().LogicalDriveMask();
}

UINT GetDriveTypeA(LPCSTR rootPath) {
    auto& drives = machine::Current().GetDrives();
    // A null path takes the first three characters of the working directory, so "c:\dir" becomes
    // "c:\" and passes the root test below.
    std::string path = rootPath != nullptr ? rootPath : drives.WorkingDirectory().substr(0, 3);
    char letter = machine::Drives::DriveLetterOf(path);
    // Only a drive's root names a drive: "e:" or "e:\".
    if (letter == 0 || path.size() > 3 || (path.size() == 3 && path[2] != '\\')) {
        return DRIVE_NO_ROOT_DIR;
    }
    // The cast relies on the drive kinds having the same numbers as the DRIVE_ codes.
    return static_cast<UINT>(drives.KindOf(letter));
}

BOOL FlushFileBuffers(HANDLE file) {
    auto& m = machine::Current();
    auto handle = static_cast<machine::KernelObjects::Handle>(HandleToLong(file));
    if (auto* volume = m.Objects().GetAs<machine::VolumeObject>(handle)) {
        // The handle can still name a volume object after its drive has gone, so presence is
        // checked separately.
        if (!m.GetDrives().IsPresent(volume->m_chLetter)) {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        m.Record(std::string("flush volume ") + volume->m_chLetter + ":");
        return TRUE;
    }
    if (m.Objects().GetAs<machine::DeviceObject>(handle) != nullptr) {
        // The object is looked up by type first, so a handle whose device is no longer live
        // reports a missing device and not an invalid handle.
        auto* device = m.LiveDevice(handle);
        if (device == nullptr) {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        m.Record("flush " + device->m_pDisk->Name() + " unit " + std::to_string(device->m_nUnit));
        return TRUE;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    const std::string& cwd = machine::Current().GetDrives().WorkingDirectory();
    // With "c:\" a buffer of 3 is left untouched and 4 is returned; a buffer of 4 is filled and 3
    // is returned.
    if (buffer == nullptr || bufferLength < cwd.size() + 1) {
        return static_cast<DWORD>(cwd.size() + 1);
    }
    std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
    return static_cast<DWORD>(cwd.size());
}
