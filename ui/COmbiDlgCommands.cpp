// The main window's commands: the buttons, the notification-area menu items, commands sent
// from outside, and the close.
//
// Not built yet: launching the PC-lock and format tools, opening the maker's web page, the
// companion update copy with its volume flushes, and the close's release of the transport
// and emptying of the selected-disk setting. Until they are, those commands do nothing
// visible and the close only ends the window.
#include "ui/COmbiDlg.h"

#include "ui/CLoginDlg.h"

namespace {

// The main window lets go of its units and waits this long before a dialog takes them.
constexpr DWORD kHandOverPauseMs = 500;

} // namespace

void COmbiDlg::OnLaunchPcLock() {
    // Not built yet: the PC-lock tool's launch.
}

void COmbiDlg::OnLaunchFormat() {
    // Not built yet: the format tool's launch.
}

void COmbiDlg::OnVisitWebSite() {
    // Not built yet: opening the maker's web page.
}

void COmbiDlg::OnClose() {
    // Not built yet: releasing the transport and emptying the selected-disk setting first.
    CDialog::OnClose();
}

void COmbiDlg::UpdateCompanionFromDisk() {
    // Not built yet: the companion executable is not brought over from the disk and no
    // volume is flushed.
}

void COmbiDlg::OnLogin() {
    CLoginDlg login(nullptr);
    login.m_bUnit1LetterFirst = m_discovery.m_bUnit1LetterFirst ? TRUE : FALSE;
    UpdateCompanionFromDisk();
    // The dialog finds and opens the same disk by itself.
    m_discovery.ReleaseDisk();
    ::Sleep(kHandOverPauseMs);
    // The volume notifications a login causes lead to the rebuild, not the dialog's result.
    login.DoModal();
}
