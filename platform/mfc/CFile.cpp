/*
 * Reads a file's data through one GetFileAttributesExA call and turns its three FILETIME stamps
 * into CTime values.
 */
#include "platform/mfc/CFile.h"

#include <cstring>

namespace {

// FILETIME counts 100-nanosecond steps from 1601.
constexpr std::int64_t kStepsPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

} // namespace

CTime::CTime(const FILETIME& fileTime) {
    // The two 32-bit halves form one count of steps; 116444736000000000 / 10000000 is 11644473600
    // seconds, which gives m_time 0.
    const std::uint64_t steps =
        (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    m_time = static_cast<std::int64_t>(steps / kStepsPerSecond) - kSecondsFrom1601To1970;
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (lpszFileName == nullptr ||
        !::GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data)) {
        return FALSE;
    }
    rStatus.m_ctime = CTime(data.ftCreationTime);
    rStatus.m_mtime = CTime(data.ftLastWriteTime);
    rStatus.m_atime = CTime(data.ftLastAccessTime);
    rStatus.m_size = static_cast<LONG>(data.nFileSizeLow);
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
    std::strncpy(rStatus.m_szFullName, lpszFileName, MAX_PATH - 1);
    // strncpy adds no zero when the name fills the whole count.
    rStatus.m_szFullName[MAX_PATH - 1] = 0;
    return TRUE;
}
