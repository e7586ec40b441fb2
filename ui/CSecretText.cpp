/*
 * Overwrites the whole buffer before each read, so a shorter text leaves no old tail.
 */
#include "ui/CSecretText.h"

#include "disk/PasswordBlock.h"

CSecretText::~CSecretText() {
    WipeBytes(m_szText, sizeof m_szText);
}

void CSecretText::ReadFrom(const CWnd& edit) {
    WipeBytes(m_szText, sizeof m_szText);
    edit.GetWindowText(m_szText, sizeof m_szText);
}
