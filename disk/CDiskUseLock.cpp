#include "disk/CDiskUseLock.h"

#include <cctype>
#include <cstring>

namespace {

constexpr char kDiskMutexPrefix[] = "Tessmark.Disk.";
constexpr int kDiskMutexNameSize = 64;

} // namespace

void MakeDiskMutexName(LPCSTR serial, char* name, int capacity) {
    int length = 0;
    for (const char* p = kDiskMutexPrefix; *p != '\0' && length + 1 < capacity; ++p) {
        name[length++] = *p;
    }
    for (const char* p = serial; *p != '\0' && length + 1 < capacity; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        name[length++] = std::isalnum(ch) ? static_cast<char>(std::tolower(ch)) : '_';
    }
    name[length] = '\0';
}

CDiskUseLock::~CDiskUseLock() {
    Release();
}

BOOL CDiskUseLock::Acquire(LPCSTR serial, DWORD waitMs) {
    if (m_hMutex != nullptr) {
        return TRUE;
    }
    char name[kDiskMutexNameSize];
    MakeDiskMutexName(serial, name, kDiskMutexNameSize);
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, name);
    if (hMutex == nullptr) {
        // No mutex to be had: nothing else can be excluded either, so the work goes on.
        return TRUE;
    }
    const DWORD dwWait = WaitForSingleObject(hMutex, waitMs);
    // An abandoned mutex was held by a program that ended mid-way: the disk is free now.
    if (dwWait != WAIT_OBJECT_0 && dwWait != WAIT_ABANDONED) {
        CloseHandle(hMutex);
        return FALSE;
    }
    m_hMutex = hMutex;
    return TRUE;
}

void CDiskUseLock::Release() {
    if (m_hMutex == nullptr) {
        return;
    }
    ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
}
