#include "ui/CPasswordDialog.h"

#include "res/resource.h"
#include "ui/MinimizedIcon.h"
#include "ui/PasswordDialogs.h"

CPasswordDialog::CPasswordDialog(UINT nIDTemplate, CWnd* pParent, DiscoveryRole role,
                                 UINT nCaptionId)
    : CDialog(nIDTemplate, pParent), m_discovery(m_channel, role),
      m_operations(m_channel, m_discovery),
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
    // No disk selected: the dialog closes without a word.
    UINT nMessage = 0;
    if (!m_discovery.Serial().IsEmpty()) {
        nMessage =
            m_diskUse.Acquire(m_discovery.Serial()) ? m_operations.OpenDisk() : IDS_DISK_IN_USE;
    }
    if (!m_discovery.Serial().IsEmpty() && nMessage == 0) {
        return true;
    }
    if (nMessage != 0) {
        const bool bNotice = nMessage == IDS_NO_DISK || nMessage == IDS_DISK_IN_USE;
        Message(nMessage, bNotice ? MB_ICONEXCLAMATION : MB_ICONHAND);
    }
    PostMessage(WM_CLOSE);
    m_discovery.BeginClosing();
    return false;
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
    m_diskUse.Release();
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
