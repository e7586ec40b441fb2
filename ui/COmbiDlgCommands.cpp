// The main window's commands: the buttons, the notification-area menu items, commands sent
// from outside, the PC-lock tool's messages and the close; and the companion update copy
// with its volume flushes.
#include "ui/COmbiDlg.h"

#include "disk/DrivePaths.h"
#include "disk/SelectedSerial.h"
#include "ui/CLoginDlg.h"
#include "ui/WebAddress.h"

#include <cstring>

namespace {

// The main window lets go of its units and waits this long before a tool or dialog takes
// them.
constexpr DWORD kHandOverPauseMs = 500;
// Each flushed volume is given this long to settle.
constexpr DWORD kFlushPauseMs = 300;

constexpr const char kOpenVerb[] = "open";
constexpr const char kPcLockTool[] = "Kestrun.exe";
constexpr const char kFormatTool[] = "Dravmor.exe";

// The companion executable, in the working directory and on the disk's root.
constexpr const char kCompanionName[] = "Stilvane.exe";
constexpr const char kCompanionSourceTemplate[] = "c:\\Stilvane.exe";
constexpr int kSourceLetterAt = 0;

// The working directory, or "" when it does not fit MAX_PATH.
void ReadWorkingDirectory(char (&directory)[MAX_PATH]) {
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH) {
        directory[0] = 0;
    }
}

} // namespace

void COmbiDlg::OnLaunchPcLock() {
    // The tool finds the volumes free only once the units are closed.
    m_discovery.ReleaseDisk();
    ::Sleep(kHandOverPauseMs);
    LaunchTool(kPcLockTool);
}

void COmbiDlg::OnLaunchFormat() {
    m_discovery.ReleaseDisk();
    ::Sleep(kHandOverPauseMs);
    UpdateCompanionFromDisk();
    LaunchTool(kFormatTool);
}

void COmbiDlg::LaunchTool(LPCSTR lpszTool) {
    // Looked up in the working directory, not the program's own folder. A tool that is not
    // there starts nothing and shows nothing.
    char directory[MAX_PATH] = {};
    ReadWorkingDirectory(directory);
    ::ShellExecuteA(nullptr, kOpenVerb, lpszTool, "", directory, SW_SHOWNORMAL);
}

void COmbiDlg::OnLogin() {
    CLoginDlg login(nullptr);
    login.m_bUnit1LetterFirst = m_discovery.IsUnit1LetterFirst() ? TRUE : FALSE;
    UpdateCompanionFromDisk();
    // The dialog finds and opens the same disk by itself.
    m_discovery.ReleaseDisk();
    ::Sleep(kHandOverPauseMs);
    // The volume notifications a login causes lead to the rebuild, not the dialog's result.
    login.DoModal();
}

void COmbiDlg::OnVisitWebSite() {
    // Only a web address goes to the shell: the setting must not start a program or open a
    // document. No address set, no page.
    const CString address = ReadWebAddress();
    if (!IsOpenableWebAddress(address)) {
        return;
    }
    ::ShellExecuteA(nullptr, kOpenVerb, address, "", "", SW_SHOWNORMAL);
}

void COmbiDlg::OnClose() {
    m_channel.ReleaseTransport();
    // A later run starts without a remembered disk. Only the close does this; Exit, Escape
    // and Enter leave the setting as it was.
    WriteSelectedSerial(CString());
    CDialog::OnClose();
}

char COmbiDlg::CompanionSourceLetter() const {
    switch (m_discovery.LetterCount()) {
    case 0:
        return 0;
    case 1:
        return m_discovery.Letter(0);
    default:
        // A locked disk offers the copy on unit 1's drive.
        if (m_channel.Status().isLocked) {
            return m_discovery.Letter(m_discovery.IsUnit1LetterFirst() ? 0 : 1);
        }
        return m_discovery.Letter(0);
    }
}

void COmbiDlg::UpdateCompanionFromDisk() {
    char directory[MAX_PATH] = {};
    ReadWorkingDirectory(directory);
    CString destination(directory);
    if (!destination.IsEmpty() && destination[destination.GetLength() - 1] != '\\') {
        destination += '\\';
    }
    destination += kCompanionName;

    bool copied = false;
    const char letter = CompanionSourceLetter();
    if (letter != 0 && directory[0] != 0) {
        char source[sizeof kCompanionSourceTemplate];
        std::memcpy(source, kCompanionSourceTemplate, sizeof source);
        source[kSourceLetterAt] = letter;
        CFileStatus sourceStatus;
        CFileStatus destinationStatus;
        // A missing source is never copied; a missing destination is brought over.
        if (CFile::GetStatus(source, sourceStatus)) {
            const bool hasDestination = CFile::GetStatus(destination, destinationStatus) != FALSE;
            if (!hasDestination || sourceStatus.m_mtime > destinationStatus.m_mtime) {
                copied = ::CopyFileA(source, destination, FALSE) != FALSE;
            }
        }
    }
    if (copied) {
        FlushVolume(directory[0]);
    }
    for (int i = 0; i < m_discovery.LetterCount() && i < 2; ++i) {
        FlushVolume(m_discovery.Letter(i));
    }
}

void COmbiDlg::FlushVolume(char chLetter) {
    if (chLetter == 0) {
        return;
    }
    HANDLE volume = OpenVolume(chLetter);
    if (volume == INVALID_HANDLE_VALUE) {
        return;
    }
    ::FlushFileBuffers(volume);
    ::Sleep(kFlushPauseMs);
    ::CloseHandle(volume);
}

void COmbiDlg::OnPcLockMessage(bool bClosed) {
    m_bPcLockClosed = bClosed ? 1 : 0;
    // Without the button the next rebuild shows the set chosen here.
    if (m_pBtnPcLock == nullptr || m_pBtnPcLock->GetSafeHwnd() == nullptr) {
        return;
    }
    ShowPcLockImages();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
