// The main window's events: device changes folded into one-shot timers, the timers
// themselves, and the notification-area icon with its menus, the hiding on minimise and the
// return from the notification area.
#include "ui/COmbiDlg.h"

#include "disk/VendorCommands.h"
#include "ui/CTrayOwnerWindow.h"
#include "ui/OmbiMessages.h"

namespace {

constexpr const char kReturnFromTrayText[] = "return from systemtray";

bool IsVolume(LPARAM lParam) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    return header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME;
}

} // namespace

void COmbiDlg::OnDeviceChangeEvent(WPARAM nEvent, LPARAM lParam) {
    if (!IsVolume(lParam)) {
        return;
    }
    // Restarting the timer on every event folds a burst of them into one rescan.
    switch (nEvent) {
    case DBT_DEVICEARRIVAL:
        KillTimer(TIMER_ARRIVAL);
        SetTimer(TIMER_ARRIVAL, kArrivalDelayMs);
        break;
    case DBT_DEVICEREMOVECOMPLETE:
    case DBT_DEVICEQUERYREMOVE:
        m_discovery.ForgetDriveLetters();
        m_discovery.ForgetOpenedUnits();
        KillTimer(TIMER_REMOVAL);
        SetTimer(TIMER_REMOVAL, kRemovalDelayMs);
        break;
    default:
        break;
    }
}

void COmbiDlg::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case TIMER_ARRIVAL:
        KillTimer(TIMER_ARRIVAL);
        m_discovery.ScanForDisks();
        // A volume of another kind, with no disk of ours ever selected: nothing to rebuild.
        if (m_discovery.LetterCount() > 0) {
            m_discovery.ForgetOpenedUnits();
            DestroyControls();
            RebuildWindow();
        }
        CenterWindow();
        break;
    case TIMER_REMOVAL:
        KillTimer(TIMER_REMOVAL);
        m_discovery.ScanForDisks();
        m_discovery.ForgetOpenedUnits();
        DestroyControls();
        RebuildWindow();
        CenterWindow();
        break;
    case TIMER_CENTER:
        KillTimer(TIMER_CENTER);
        CenterWindow();
        break;
    default:
        break;
    }
    CDialog::OnTimer(nIDEvent);
}

void COmbiDlg::OnReturnFromTray() {
    ::OutputDebugStringA(kReturnFromTrayText);
    m_discovery.ScanForDisks();
    DestroyControls();
    RebuildWindow();
    CenterWindow();
}

LRESULT COmbiDlg::OnTrayNotify(WPARAM, LPARAM lParam) {
    switch (lParam) {
    case WM_RBUTTONUP:
        ShowTrayMenu();
        break;
    case WM_LBUTTONDBLCLK:
        SetForegroundWindow();
        RestoreFromTray(this);
        SendMessage(WM_RETURN_FROM_TRAY, kReturnFromTrayTag, 0);
        break;
    default:
        break;
    }
    return 0;
}

void COmbiDlg::ShowTrayMenu() {
    // A disk that no longer answers leaves only "Exit" until the next rebuild.
    m_discovery.LocateDisk();
    BYTE answer[kVendorBlockSize] = {};
    if (!m_channel.Inquiry(m_channel.Units().currentUnit, answer)) {
        SetTrayMenuState(TrayMenuExitOnly);
    }
    m_discovery.ReleaseDisk();

    CMenu menu;
    if (!menu.LoadMenu(TrayMenuResource(m_nTrayMenu))) {
        return;
    }
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) {
        return;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    SetForegroundWindow();
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, this);
    menu.DestroyMenu();
}

void COmbiDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    if (nType == SIZE_MINIMIZED) {
        HideToTray(this);
    }
}
