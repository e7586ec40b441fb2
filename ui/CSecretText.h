// A text typed into a password edit, held in a fixed buffer that is wiped when it goes, so
// no copy of the password outlives its use.
#pragma once

#include "disk/PasswordLimits.h"
#include "platform/mfc/afxwin.h"

class CSecretText {
public:
    CSecretText() = default;
    ~CSecretText();
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    // Takes the edit's text, at most kMaxPasswordChars bytes.
    void ReadFrom(const CWnd& edit);
    LPCSTR Text() const { return m_szText; }
    operator LPCSTR() const { return m_szText; }

private:
    char m_szText[kMaxPasswordChars + 1] = {};
};
