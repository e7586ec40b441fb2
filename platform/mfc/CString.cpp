/*
 * Implements the byte string on top of std::string. A null text pointer counts as empty when it is
 * assigned, appended or compared. Left and Right are built on Mid, which clamps positions and
 * counts to the text. MakeLower and MakeUpper share FoldLetters, and CompareNoCase relies on
 * MakeLower.
 */
#include "platform/mfc/CString.h"

#include "platform/win32/codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

LPSTR CString::GetBuffer(int minLength) {
    // Only grows the text. Until ReleaseBuffer sets the real length, GetLength also counts the
    // zero bytes added here.
    if (minLength > GetLength()) {
        m_str.resize(static_cast<std::size_t>(minLength));
    }
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // Cuts at the first zero byte: an empty string after GetBuffer(10) and a write of "abc"
        // goes from length 10 to 3.
        m_str.resize(std::strlen(m_str.c_str()));
    } else {
        m_str.resize(static_cast<std::size_t>(newLength));
    }
}

CString& CString::operator=(LPCSTR text) {
    m_str = text != nullptr ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other) {
    m_str += other.m_str;
    return *this;
}

CString& CString::operator+=(LPCSTR text) {
    m_str += text != nullptr ? text : "";
    return *this;
}

CString& CString::operator+=(char ch) {
    m_str += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

int CString::Compare(LPCSTR other) const {
    return std::strcmp(m_str.c_str(), other != nullptr ? other : "");
}

int CString::CompareNoCase(LPCSTR other) const {
    CString a(*this), b(other);
    a.MakeLower();
    b.MakeLower();
    return a.Compare(b);
}

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it runs on a copy and leaves args fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative size reports a formatting error; it counts as 0 and the result is an empty
    // string.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 0)) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    m_str.assign(buffer.data(), static_cast<std::size_t>(std::max(size, 0)));
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start > GetLength()) {
        return -1;
    }
    auto pos = m_str.find(ch, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCSTR sub, int start) const {
    // start may equal the length; an empty sub is then found at that position.
    if (sub == nullptr || start < 0 || start > GetLength()) {
        return -1;
    }
    auto pos = m_str.find(sub, static_cast<std::size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const {
    // first is clamped before count, because the room left depends on it: on "abcdef", Mid(4, 10)
    // becomes 4 and 2 and gives "ef".
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(std::string_view(m_str).substr(static_cast<std::size_t>(first),
                                                  static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const {
    return Mid(0, count);
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

// Only ASCII letters fold. On the double-byte code pages (950, 936) a lead byte and its
// trail byte stay as they are: a trail byte can be an ASCII letter.
template <class Fold> static void FoldLetters(std::string& text, Fold fold) {
    const UINT codePage = GetACP();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<BYTE>(text[i]);
        if (IsDBCSLeadByteEx(codePage, byte) && i + 1 < text.size()) {
            // Together with the loop's own step this passes the whole pair. A lead byte at the
            // very end has no partner and goes to fold, which leaves it as it is.
            ++i;
            continue;
        }
        text[i] = fold(text[i]);
    }
}

CString& CString::MakeLower() {
    FoldLetters(m_str,
                [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return *this;
}

CString& CString::MakeUpper() {
    FoldLetters(m_str,
                [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return *this;
}

static bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

CString& CString::TrimRight() {
    while (!m_str.empty() && IsBlank(m_str.back())) {
        m_str.pop_back();
    }
    return *this;
}

CString& CString::TrimLeft() {
    std::size_t n = 0;
    while (n < m_str.size() && IsBlank(m_str[n])) {
        ++n;
    }
    m_str.erase(0, n);
    return *this;
}
