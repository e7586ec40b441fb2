// The main window's contents: built by RebuildWindow from the selected disk's state, torn
// down by DestroyControls, and changed by a pick in the disk list.
#include "ui/COmbiDlg.h"

#include "disk/DiscoveryText.h"
#include "disk/VendorCommands.h"
#include "res/resource.h"

#include <cstring>

namespace {

constexpr DWORD kPictureStyle = WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE;
// Client coordinates; SS_CENTERIMAGE keeps a bitmap of another size centred in this 332 by 210
// area.
constexpr RECT kPictureRect = {0, 0, 332, 210};
constexpr UINT kPictureId = 0xFFFF;

// Without CBS_SORT the items stay in the order they are added, so item 0 is the first letter of
// the first used slot.
constexpr DWORD kDiskListStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OEMCONVERT;
// For a combo box the height covers the dropped-down list as well: 151 - 73 = 78 pixels for the
// edit line and list together.
constexpr RECT kDiskListRect = {80, 73, 308, 151};

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
constexpr int kButtonTop = 108;

// One image set and place of a button. There is no width or height, because each button takes its
// size from its bitmaps.
struct ButtonLayout {
    UINT id;
    int left;
    UINT normal, selected, focus, disabled;
};
constexpr ButtonLayout kPcLockOpen = {IDC_BTN_PCLOCK,         22,
                                      IDB_PCLOCK_OPEN_NORMAL, IDB_PCLOCK_OPEN_SELECTED,
                                      IDB_PCLOCK_OPEN_FOCUS,  IDB_PCLOCK_OPEN_DISABLED};
// Shares id and left edge with kPcLockOpen, so swapping the images leaves the button's place and
// its command unchanged.
constexpr ButtonLayout kPcLockClosed = {IDC_BTN_PCLOCK,           22,
                                        IDB_PCLOCK_CLOSED_NORMAL, IDB_PCLOCK_CLOSED_SELECTED,
                                        IDB_PCLOCK_CLOSED_FOCUS,  IDB_PCLOCK_CLOSED_DISABLED};
constexpr ButtonLayout kFormat = {IDC_BTN_FORMAT,    112,
                                  IDB_FORMAT_NORMAL, IDB_FORMAT_SELECTED,
                                  IDB_FORMAT_FOCUS,  IDB_FORMAT_DISABLED};
constexpr ButtonLayout kLogin = {
    IDC_BTN_LOGIN, 219, IDB_LOGIN_NORMAL, IDB_LOGIN_SELECTED, IDB_LOGIN_FOCUS, IDB_LOGIN_DISABLED};

// The window is parked this far left until the next centring, at this margin around the
// login button's lower right corner.
constexpr int kParkedLeft = -5000;
constexpr int kParkedTop = 0;
constexpr int kRightMargin = 26;
constexpr int kBottomMargin = 36;

// On major version 5 a disk's name is cut before this text.
constexpr const char kNameCut[] = "USB Device";
constexpr DWORD kMajorVersionNt5 = 5;
// The text a letter is found by in a list item.
constexpr const char kLetterPattern[] = "(a:)";
// Index of the 'a' in the pattern, the one character SlotOfItem replaces.
constexpr int kPatternLetterAt = 1;

// Creates the button with an empty rectangle and lets SizeToContent grow it, which works only once
// the bitmaps are loaded. The caller owns the heap object; DestroyControls hands it to
// CHoverButton::Discard.
CHoverButton* MakeButton(CWnd* parent, const ButtonLayout& layout) {
    auto* button = new CHoverButton;
    const CRect place(layout.left, kButtonTop, layout.left, kButtonTop);
    button->Create(nullptr, kButtonStyle, place, parent, layout.id);
    button->LoadBitmaps(layout.normal, layout.selected, layout.focus, layout.disabled);
    button->SizeToContent();
    button->m_nNotifyId = static_cast<int>(layout.id);
    return button;
}

} // namespace

// Expects the old controls to be gone: the timer and tray handlers call DestroyControls first,
// otherwise the button pointers would be overwritten. A transport failure creates no controls and
// closes the window; a missing or silent disk still gets the picture and buttons, but disabled and
// with the exit-only menu.
void COmbiDlg::RebuildWindow() {
    if (!m_channel.InitTransport()) {
        CString text;
        text.LoadString(IDS_INIT_FAILED);
        MessageBox(text, m_strCaption, MB_OK | MB_ICONSTOP);
        PostMessage(WM_CLOSE);
        m_discovery.BeginClosing();
        return;
    }
    m_discovery.ForgetAspiAddresses();
    // A walk of the ASPI bus that ends in an error counts as no disk found.
    m_discovery.LocateDisk();
    const DiskUnits& units = m_channel.Units();
    const bool opened = units.unitCount > 0;
    const bool severalUnits = units.kindUnitCount > 1;

    if (m_wndPicture.Create(nullptr, kPictureStyle, kPictureRect, this, kPictureId)) {
        m_wndPicture.SetBitmap(
            ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_BACKGROUND)));
    }
    if (severalUnits && opened) {
        m_cbDisks.Create(kDiskListStyle, kDiskListRect, this, IDC_DISK_COMBO);
    }
    // Must precede ParkOffScreen, which measures the login button.
    CreateButtons();
    ParkOffScreen();

    if (!opened) {
        DisableAllButtons();
        SetTrayMenuState(TrayMenuExitOnly);
        return;
    }
    BYTE geometry[kVendorBlockSize] = {};
    m_channel.ReadVendorBlock(units.currentUnit, op::kReadGeometry, geometry);
    m_discovery.ReleaseDisk();
    if (!m_discovery.ReadStatus(StatusForm::Short)) {
        DisableAllButtons();
        SetTrayMenuState(TrayMenuExitOnly);
        return;
    }
    // The list has its window here, because the case without an opened unit has already returned.
    if (severalUnits) {
        FillDiskList();
    }
    // FillDiskList leaves the first item selected, so with two letters login is offered only if
    // unit 1's letter comes first. A single letter always qualifies.
    ApplyLoginRule(m_discovery.LetterCount() == 1 || m_discovery.IsUnit1LetterFirst());
}

void COmbiDlg::CreateButtons() {
    m_pBtnPcLock = MakeButton(this, m_bPcLockClosed ? kPcLockClosed : kPcLockOpen);
    m_pBtnFormat = MakeButton(this, kFormat);
    m_pBtnLogin = MakeButton(this, kLogin);
}

// Dereferences the button unchecked; OnPcLockMessage makes sure that it and its window exist.
void COmbiDlg::ShowPcLockImages() {
    const ButtonLayout& layout = m_bPcLockClosed ? kPcLockClosed : kPcLockOpen;
    m_pBtnPcLock->LoadBitmaps(layout.normal, layout.selected, layout.focus, layout.disabled);
    m_pBtnPcLock->SizeToContent();
    m_pBtnPcLock->m_nNotifyId = static_cast<int>(layout.id);
}

// Sizes the window from the login button, converted from screen to client coordinates. If its
// bitmap were 80 wide, its right edge would be 219 + 80 = 299 and the window 299 + 26 = 325 wide.
// The timer and tray handlers call CenterWindow after the rebuild to bring it into view.
void COmbiDlg::ParkOffScreen() {
    CRect login;
    m_pBtnLogin->GetWindowRect(&login);
    ScreenToClient(&login);
    SetWindowPos(&wndTop, kParkedLeft, kParkedTop, login.right + kRightMargin,
                 login.bottom + kBottomMargin, SWP_SHOWWINDOW);
}

void COmbiDlg::DisableAllButtons() {
    for (CHoverButton* button : {m_pBtnPcLock, m_pBtnFormat, m_pBtnLogin}) {
        if (button != nullptr) {
            button->EnableWindow(FALSE);
        }
    }
}

// Login needs a disk that is locked or has a password, and an allowed letter. An unlocked disk
// with a password passes; one with neither gets TrayMenuNoLogin whatever the letter.
void COmbiDlg::ApplyLoginRule(bool bLoginAllowed) {
    const DiskStatus& status = m_channel.Status();
    const bool noPassword = !status.isLocked && !status.hasPassword;
    const bool enable = !noPassword && bLoginAllowed;
    if (m_pBtnLogin != nullptr) {
        m_pBtnLogin->EnableWindow(enable ? TRUE : FALSE);
    }
    SetTrayMenuState(enable ? TrayMenuFull : TrayMenuNoLogin);
}

void COmbiDlg::FillDiskList() {
    const bool cutAtUsb = m_discovery.OsMajorVersion() == kMajorVersionNt5;
    for (const DiskSlot& slot : m_discovery.Table().slots) {
        if (!slot.IsUsed()) {
            continue;
        }
        CString name = slot.displayName;
        if (cutAtUsb) {
            const int at = name.Find(kNameCut);
            // The space before the cut text stays in the name, which is why the format below adds
            // none: "Foo USB Device" on e gives "Foo (E:)". A name without that text becomes
            // empty, leaving "(E:)".
            name = at >= 0 ? name.Left(at) : CString();
        }
        for (int j = 0; j < 2; ++j) {
            if (slot.driveLetters[j] == 0) {
                continue;
            }
            CString item;
            item.Format(cutAtUsb ? "%s(%c:)" : "%s (%c:)", name.GetString(),
                        UpperAscii(slot.driveLetters[j]));
            m_cbDisks.AddString(item);
        }
    }
    // Selecting from code sends no CBN_SELCHANGE, so OnSelchangeDiskCombo does not run;
    // RebuildWindow applies the login rule itself.
    m_cbDisks.SetCurSel(0);
}

void COmbiDlg::DestroyControls() {
    m_discovery.ReleaseDisk();
    m_wndPicture.DestroyWindow();
    // The list was created only if several units were present.
    if (m_cbDisks.GetSafeHwnd() != nullptr) {
        m_cbDisks.DestroyWindow();
    }
    CHoverButton::Discard(m_pBtnPcLock);
    CHoverButton::Discard(m_pBtnFormat);
    CHoverButton::Discard(m_pBtnLogin);
    m_discovery.ReleaseDisk();
    // Comes after the units are released; RebuildWindow starts with InitTransport again.
    m_channel.ReleaseTransport();
}

void COmbiDlg::OnSelchangeDiskCombo() {
    CString item;
    const int selected = m_cbDisks.GetCurSel();
    // CB_ERR is -1 when nothing is selected.
    if (selected < 0) {
        return;
    }
    m_cbDisks.GetLBText(selected, item);
    int position = 0;
    const int slot = SlotOfItem(item, &position);
    if (slot < 0) {
        return;
    }
    // The slot must be selected before ReadStatus, so that the status belongs to the picked disk.
    m_discovery.SelectSlot(slot);
    m_discovery.ForgetOpenedUnits();
    m_discovery.ForgetAspiAddresses();
    if (!m_discovery.ReadStatus(StatusForm::Short)) {
        CString text;
        text.LoadString(IDS_NOT_READY);
        MessageBox(text, m_strCaption, MB_OK | MB_ICONSTOP);
        // The box ran a message loop: the controls may have been rebuilt meanwhile.
        DisableAllButtons();
        SetTrayMenuState(TrayMenuExitOnly);
        return;
    }
    // An earlier pick that failed may have disabled these two. The login button is left to
    // ApplyLoginRule.
    for (CHoverButton* button : {m_pBtnPcLock, m_pBtnFormat}) {
        if (button != nullptr) {
            button->EnableWindow(TRUE);
        }
    }
    if (m_discovery.LetterCount() > 1) {
        // Only unit 1's letter leads to the login.
        ApplyLoginRule(position == (m_discovery.IsUnit1LetterFirst() ? 0 : 1));
    } else {
        ApplyLoginRule(true);
    }
}

// The first matching letter in table order wins. *pPosition is written only on a match.
int COmbiDlg::SlotOfItem(const CString& item, int* pPosition) const {
    const DiskTable& table = m_discovery.Table();
    for (int index = 0; index < kDiskTableSize; ++index) {
        for (int j = 0; j < 2; ++j) {
            const char letter = table[index].driveLetters[j];
            if (letter == 0) {
                continue;
            }
            char pattern[sizeof kLetterPattern];
            std::memcpy(pattern, kLetterPattern, sizeof pattern);
            // The search is case-sensitive, so the letter is upper-cased just as FillDiskList
            // does: 'e' gives "(E:)", found in "Foo (E:)".
            pattern[kPatternLetterAt] = UpperAscii(letter);
            if (item.Find(pattern) >= 0) {
                *pPosition = j;
                return index;
            }
        }
    }
    return -1;
}
