// File status: a file's times, size and attributes as the class library reports them.
// Times are whole seconds since 1970, UTC.
#pragma once

#include "platform/win32/windows.h"

#include <compare>
#include <cstdint>

class CTime {
public:
    CTime() = default;
    explicit CTime(std::int64_t time) : m_time(time) {}
    // From a FILETIME; parts of a second are dropped.
    explicit CTime(const FILETIME& fileTime);

    std::int64_t GetTime() const { return m_time; }
    auto operator<=>(const CTime&) const = default;

private:
    std::int64_t m_time = 0;
};

struct CFileStatus {
    CTime m_ctime; // creation
    CTime m_mtime; // last write
    CTime m_atime; // last access
    LONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CFile {
public:
    enum Attribute {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };

    // FALSE when there is no such file or folder; the status is then left alone.
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
};
