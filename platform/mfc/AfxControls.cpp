/*
 * Gives buttons, edits, statics and combo boxes their class interface by turning calls into window
 * messages. The system control behind m_hWnd holds the state and nothing is cached here, so Create
 * must have succeeded before the other calls mean anything. The messages are sent synchronously,
 * and their results are cast back to the type the caller expects. Owner drawing runs the other
 * way: a notification comes in through CButton::OnChildNotify and ends in DrawItem.
 */
#include "platform/mfc/AfxControls.h"

#include <vector>

namespace {

LPARAM Text(LPCSTR text) {
    return reinterpret_cast<LPARAM>(text);
}

} // namespace

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

UINT CButton::GetState() const {
    // The result combines the check state with the pushed and focus bits, so compare GetCheck, not
    // this, with a check value.
    return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0));
}

void CButton::SetState(BOOL bHighlight) {
    ::SendMessageA(m_hWnd, BM_SETSTATE, bHighlight, 0);
}

int CButton::GetCheck() const {
    return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int nCheck) {
    ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
}

UINT CButton::GetButtonStyle() const {
    // Button styles live in the low 16 bits and the general window styles above them: 0x50010003
    // gives 3, an automatic check box.
    return static_cast<UINT>(GetStyle() & 0xFFFF);
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    ::SendMessageA(m_hWnd, BM_SETSTYLE, nStyle, bRedraw);
}

// Draws nothing itself, yet OnChildNotify still reports the drawing as handled.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {
}

// Takes only WM_DRAWITEM, whose lParam points to the drawing details, and leaves the rest to CWnd.
// TRUE marks the message as handled; pResult may be null when no result is wanted.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) {
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult != nullptr) {
        *pResult = TRUE;
    }
    return TRUE;
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

// The limit binds what the user enters, not text the program sets; 0 selects the control's own
// maximum.
void CEdit::LimitText(int nChars) {
    ::SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

void CEdit::SetLimitText(UINT nMax) {
    ::SendMessageA(m_hWnd, EM_LIMITTEXT, nMax, 0);
}

UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0));
}

// 0 and -1 select all the text; a start of -1 removes the selection.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    // The positions come back through pointers because the message's return value has just 16 bits
    // for each, too few for position 70000. Equal positions mean that nothing is selected.
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

// The 0 for wParam makes the replacement one that the user cannot undo.
void CEdit::ReplaceSel(LPCSTR lpszNewText) {
    ::SendMessageA(m_hWnd, EM_REPLACESEL, 0, Text(lpszNewText));
}

// The cast through BYTE keeps a character above 127 from being sign-extended: 0x95 stays 0x95.
// Zero makes the control show the text as typed.
void CEdit::SetPasswordChar(char ch) {
    ::SendMessageA(m_hWnd, EM_SETPASSWORDCHAR, static_cast<BYTE>(ch), 0);
}

char CEdit::GetPasswordChar() const {
    return static_cast<char>(::SendMessageA(m_hWnd, EM_GETPASSWORDCHAR, 0, 0));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_SETREADONLY, bReadOnly, 0));
}

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

// Returns the bitmap shown before, or null. The control does not take ownership of the one passed
// in, so the caller must keep it alive while shown and delete it later.
HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(
        ::SendMessageA(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}

HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessageA(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

HICON CStatic::SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(
        ::SendMessageA(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
}

HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0));
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

// Returns the new item's index, which in a sorted list need not be the last, or a negative value
// on failure.
int CComboBox::AddString(LPCSTR lpszString) {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, Text(lpszString)));
}

// An index of -1 appends. The item goes where it is told, even in a sorted list.
int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
    return static_cast<int>(
        ::SendMessageA(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszString)));
}

int CComboBox::DeleteString(UINT nIndex) {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_DELETESTRING, nIndex, 0));
}

void CComboBox::ResetContent() {
    ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0);
}

int CComboBox::GetCount() const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0));
}

// Passing -1 clears the selection and also returns -1, so that result is no failure in this case.
int CComboBox::SetCurSel(int nSelect) {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0));
}

int CComboBox::GetCurSel() const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0));
}

// No buffer size is passed: the caller must provide GetLBTextLen plus one bytes.
int CComboBox::GetLBText(int nIndex, LPSTR lpszText) const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex),
                                           reinterpret_cast<LPARAM>(lpszText)));
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    const int length = GetLBTextLen(nIndex);
    // A bad index gives a negative length, which must be caught before it sizes the buffer.
    if (length < 0) {
        rString.Empty();
        return;
    }
    // The extra byte takes the terminating null: a 4-character item needs 5 bytes, an empty one 1.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    GetLBText(nIndex, buffer.data());
    rString = CString(buffer.data(), length);
}

int CComboBox::GetLBTextLen(int nIndex) const {
    return static_cast<int>(
        ::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0));
}

// Matches the whole string, ignoring case. The search begins after nIndexStart and wraps around;
// -1 covers the list from its top.
int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT,
                                           static_cast<WPARAM>(nIndexStart), Text(lpszFind)));
}

// Unlike FindStringExact, this matches a beginning: "COM1" also selects "COM10" if that comes
// first. Without a match the selection stays as it was.
int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString) {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_SELECTSTRING,
                                           static_cast<WPARAM>(nStartAfter), Text(lpszString)));
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(nIndex),
                                           static_cast<LPARAM>(dwItemData)));
}

// Failure comes back as all bits set, the same as a stored value of -1.
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(
        ::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
}

void CComboBox::ShowDropDown(BOOL bShowIt) {
    ::SendMessageA(m_hWnd, CB_SHOWDROPDOWN, bShowIt, 0);
}

BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
}
