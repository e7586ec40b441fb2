// The main window: a modal dialog that runs for the whole life of the program. It shows the
// background picture, the three picture buttons (PC-lock tool, format tool, login) and, when
// more than one unit of a supported disk is present, a list of the disks' drive letters. It
// keeps the selected disk, decides which buttons and which notification-area menu are
// enabled, rebuilds its contents after a disk arrives or leaves, and owns the
// notification-area icon.
#pragma once

#include "disk/CDiskChannel.h"
#include "disk/CDiskDiscovery.h"
#include "platform/mfc/afxwin.h"
#include "platform/win32/windows.h"
#include "ui/CHoverButton.h"

// Which pop-up menu the notification-area icon offers.
enum TrayMenuState {
    TrayMenuFull = 0,     // menu 1018: the selected disk can be logged in to here
    TrayMenuNoLogin = 1,  // menu 147: disk reachable, login not offered
    TrayMenuExitOnly = 2, // menu 143: no disk, or the disk does not answer
};

class COmbiDlg : public CDialog {
public:
    explicit COmbiDlg(CWnd* pParent = nullptr);
    ~COmbiDlg() override;

    // 0 and 1 are kept; any other value means TrayMenuExitOnly.
    void SetTrayMenuState(int nState);
    // The menu resource of a state.
    static UINT TrayMenuResource(int nState);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Device changes and the return from the notification area.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnButtonHover(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSelchangeDiskCombo();
    afx_msg void OnLaunchPcLock();
    afx_msg void OnLaunchFormat();
    afx_msg void OnLogin();
    afx_msg void OnVisitWebSite();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Building and tearing down the window's contents (COmbiDlgBuild.cpp).
    void RebuildWindow();
    void DestroyControls();
    void CreateButtons();
    void FillDiskList();
    void DisableAllButtons();
    void ParkOffScreen();
    // The rule of the login button and menu after a good status read; bLoginAllowed says
    // whether the letter in use is one the login may take.
    void ApplyLoginRule(bool bLoginAllowed);
    // The table slot whose drive letter the disk-list item names, and the letter's
    // position in the slot; -1 when none does.
    int SlotOfItem(const CString& item, int* pPosition) const;

    // Device changes, timers, the notification area (COmbiDlgEvents.cpp).
    void OnDeviceChangeEvent(WPARAM nEvent, LPARAM lParam);
    void OnReturnFromTray();
    void ShowTrayMenu();
    void AddTrayIcon();
    // A scan met a disk that is not ready: tell the user and close.
    void OnDiskNotReady();

    // Commands (COmbiDlgCommands.cpp).
    // Brings the disk's companion executable into the working directory when it is newer
    // there, then flushes the volumes it touched.
    void UpdateCompanionFromDisk();
    // The drive the companion is copied from, or 0 when the selected disk has none.
    char CompanionSourceLetter() const;
    // Flushes one volume; a volume that does not open is skipped.
    void FlushVolume(char chLetter);
    // Starts a companion tool from the working directory, after closing the units.
    void LaunchTool(LPCSTR lpszTool);
    // A message of the PC-lock tool: closed or open padlock.
    void OnPcLockMessage(bool bClosed);
    // Loads the image set m_bPcLockClosed names into the PC-lock button (COmbiDlgBuild.cpp).
    void ShowPcLockImages();

    CHoverButton* m_pBtnPcLock = nullptr; // null while the controls are torn down
    CHoverButton* m_pBtnFormat = nullptr;
    CHoverButton* m_pBtnLogin = nullptr;
    CStatic m_wndPicture;
    CComboBox m_cbDisks; // has a window only while more than one unit is present
    CString m_strCaption;
    // The window's own command channel and discovery state: the selected disk (serial,
    // letters, unit order), the disk table with its names, the OS version record, the
    // match strings and the closing flag.
    CDiskChannel m_channel;
    CDiskDiscovery m_discovery;
    int m_nTrayMenu = TrayMenuFull;
    int m_bPcLockClosed = 0; // image set of button 1000: 0 open padlock, 1 closed
    HICON m_hIcon = nullptr;
    NOTIFYICONDATA m_nid{};
    // A scan before the window existed asked it to close; done once it is initialised.
    bool m_bCloseWhenCreated = false;
};
