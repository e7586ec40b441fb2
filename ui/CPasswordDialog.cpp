#include "ui/CPasswordDialog.h"

#include "disk/VendorCommands.h"
#include "res/resource.h"
#include "ui/MinimizedIcon.h"
#include "ui/PasswordDialogs.h"

CPasswordDialog::CPasswordDialog(UINT nIDTemplate, CWnd* pParent, DiscoveryRole role,
                                 UINT nCaptionId)
    : CDialog(nIDTemplate, pParent), m_discovery(m_channel, role),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {
    m_strCaption.LoadString(nCaptionId);
    m_discovery.ReadSelectedDisk();
}

BEGIN_MESSAGE_MAP(CPasswordDialog, CDialog)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CPasswordDialog::ShowIconAndCaption() {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowText(m_strCaption);
}

// ---- the disk ----

bool CPasswordDialog::OpenSelectedDisk() {
    UINT nMessage = 0;
    UINT nIcon = 0;
    if (m_discovery.Serial().IsEmpty()) {
        // No disk selected: the dialog closes without a word.
    } else if (!m_channel.InitTransport()) {
        nMessage = IDS_INIT_FAILED;
        nIcon = MB_ICONHAND;
    } else {
        m_discovery.ScanForDisks();
        // Addresses on the ASPI bus: nothing is known until the first walk.
        m_discovery.ForgetAspiAddresses();
        // A failed bus walk leaves no unit, as if no disk were there.
        m_discovery.LocateDisk();
        const DiskUnits& units = m_channel.Units();
        BYTE answer[kVendorBlockSize] = {};
        if (units.unitCount == 0 &&
            !m_channel.ReadVendorBlock(units.currentUnit, op::kReadStatus, answer)) {
            nMessage = IDS_NO_DISK;
            nIcon = MB_ICONEXCLAMATION;
        } else {
            m_channel.ReadVendorBlock(units.currentUnit, op::kReadGeometry, answer);
            m_discovery.ReleaseDisk();
            if (m_discovery.ReadStatus(StatusForm::Full)) {
                return true;
            }
            nMessage = IDS_NOT_READY;
            nIcon = MB_ICONHAND;
        }
    }
    if (nMessage != 0) {
        Message(nMessage, nIcon);
    }
    PostMessage(WM_CLOSE);
    m_discovery.BeginClosing();
    return false;
}

bool CPasswordDialog::WaitForUnitReady() {
    const DWORD start = GetTickCount();
    for (int round = 1;; ++round) {
        m_discovery.LocateDisk();
        // On the NT family a disk that was pulled out has no interface left: waiting for
        // it would only freeze the dialog. (The 9x family keeps the addresses it found.)
        if (!m_channel.Is9x() && m_channel.Units().unitCount == 0) {
            return false;
        }
        if (m_channel.TestUnitReady(m_channel.Units().currentUnit)) {
            return true;
        }
        m_discovery.ReleaseDisk();
        if (GetTickCount() - start >= kUnitReadyTimeoutMs) {
            return false;
        }
        if (round >= kImmediateReadyRounds) {
            Sleep(kReadyRoundPauseMs);
        }
    }
}

int CPasswordDialog::Message(UINT textId, UINT icon) {
    CString text;
    text.LoadString(textId);
    return MessageBox(text, m_strCaption, MB_OK | icon);
}

// ---- window messages ----

LRESULT CPasswordDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemovalOfDisk(message, wParam, lParam, m_discovery)) {
        PostMessage(WM_CLOSE);
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}

void CPasswordDialog::OnClose() {
    m_channel.ReleaseTransport();
    CDialog::OnClose();
}

void CPasswordDialog::OnDestroy() {
    // Every ending, not only a close, gives the units and the transport back.
    m_discovery.ReleaseAll();
    m_channel.ReleaseTransport();
    WipeSecrets();
    CDialog::OnDestroy();
}

void CPasswordDialog::OnPaint() {
    if (!PaintMinimizedIcon(*this, m_hIcon)) {
        CDialog::OnPaint();
    }
}

HCURSOR CPasswordDialog::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(m_hIcon);
}
