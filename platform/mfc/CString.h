// The class library's string: bytes of the machine's ANSI code page.
#pragma once

#include "platform/win32/windef.h"

#include <string>
#include <string_view>

// Keeps its text in one std::string, so copies are independent and zero bytes inside the text
// count toward the length. The LPCSTR conversion and GetString point into that string; a change to
// the object or its end can make the pointer invalid.
class CString {
public:
    CString() = default;
    CString(LPCSTR text) : m_str(text != nullptr ? text : "") {}
    // Takes exactly length bytes without looking for a closing zero, so text must have that many
    // to read. A null text gives an empty string whatever the length.
    CString(LPCSTR text, int length)
        : m_str(text != nullptr ? std::string(text, static_cast<std::size_t>(length))
                                : std::string()) {}
    CString(char ch, int repeat = 1) : m_str(static_cast<std::size_t>(repeat), ch) {}
    explicit CString(std::string_view text) : m_str(text) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    const std::string& Std() const { return m_str; }

    // at() throws std::out_of_range for an index not below the length. A negative index turns into
    // a huge unsigned one and throws too.
    char GetAt(int index) const { return m_str.at(static_cast<std::size_t>(index)); }
    void SetAt(int index, char ch) { m_str.at(static_cast<std::size_t>(index)) = ch; }
    char operator[](int index) const { return GetAt(index); }

    // Room for at least minLength characters; ReleaseBuffer takes the text up to its zero.
    LPSTR GetBuffer(int minLength);
    // A negative newLength measures up to the first zero; another value becomes the length as it
    // is.
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(LPCSTR text);
    CString& operator+=(const CString& other);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.m_str == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

    // The sign follows strcmp. It stops at the first zero byte, while == between two CStrings
    // covers their full length.
    int Compare(LPCSTR other) const;
    int CompareNoCase(LPCSTR other) const;

    void Format(LPCSTR format, ...);
    // -1 when absent.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString& MakeLower();
    CString& MakeUpper();
    CString& TrimRight();
    CString& TrimLeft();

    // A string resource of the thread's language, falling back to English.
    BOOL LoadString(UINT id);

private:
    std::string m_str;
};
