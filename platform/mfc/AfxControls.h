// The control classes: buttons, edits, statics and combo boxes. Each is a CWnd bound to a
// control of the window layer (BUTTON, EDIT, STATIC, COMBOBOX).
#pragma once

#include "platform/mfc/CWnd.h"

// A derived class supplies the look of an owner-drawn button by overriding DrawItem, as
// CBitmapButton does.
class CButton : public CWnd {
public:
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    int GetCheck() const;
    void SetCheck(int nCheck);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    // Owner-drawn buttons draw themselves here (the parent's WM_DRAWITEM comes back to them).
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    // The return value tells whether the control dealt with the parent's message, and pResult
    // carries the answer to that message.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void LimitText(int nChars = 0);
    void SetLimitText(UINT nMax);
    UINT GetLimitText() const;
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCSTR lpszNewText);
    void SetPasswordChar(char ch);
    char GetPasswordChar() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
};

class CStatic : public CWnd {
public:
    // Statics that leave out nID all share 0xFFFF, so one that has to be looked up by identifier,
    // for example through DDX_Control, needs a number of its own.
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID = 0xFFFF);
    HBITMAP SetBitmap(HBITMAP hBitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON hIcon);
    HICON GetIcon() const;
};

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddString(LPCSTR lpszString);
    int InsertString(int nIndex, LPCSTR lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int SetCurSel(int nSelect);
    int GetCurSel() const;
    // No buffer size is passed, so the caller must provide room for the whole text and its
    // terminating zero. GetLBTextLen gives the length without that zero; the CString overload
    // below spares the caller this step.
    int GetLBText(int nIndex, LPSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCSTR lpszString);
    // DWORD_PTR is as wide as a pointer, so an item can carry either a number or the address of an
    // object.
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
};
