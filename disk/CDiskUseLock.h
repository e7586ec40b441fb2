// One disk, one user at a time. A program that works on a disk's protected area (the login
// and change-password dialogs, the disk commands) holds the disk's own named mutex, named
// by its serial, from the status it reads first to the last: another program, or another
// run of this one, waits a short while and then says that the disk is in use instead of
// mixing its vendor commands with these.
#pragma once

#include "platform/win32/windows.h"

// How long a second user waits for the disk before giving up.
constexpr DWORD kDiskInUseWaitMs = 5000;

class CDiskUseLock {
public:
    CDiskUseLock() = default;
    ~CDiskUseLock();
    CDiskUseLock(const CDiskUseLock&) = delete;
    CDiskUseLock& operator=(const CDiskUseLock&) = delete;

    // Waits at most `waitMs` for the disk of that serial; TRUE when this program holds it
    // (again, when it did already).
    BOOL Acquire(LPCSTR serial, DWORD waitMs = kDiskInUseWaitMs);
    void Release();
    BOOL IsHeld() const { return m_hMutex != nullptr; }

private:
    HANDLE m_hMutex = nullptr;
};

// The mutex name of a disk: serials are compared without case, and a name holds no
// backslash (the system reads one as a namespace).
void MakeDiskMutexName(LPCSTR serial, char* name, int capacity);
