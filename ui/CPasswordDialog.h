// The base of the login and change-password dialogs: each finds the disk named by the
// "SerialKey" setting by itself and talks to it through a channel of its own, says what
// became of a password sequence, closes when the disk goes away, gives units and transport
// back on every ending, and shows the program icon when minimised.
#pragma once

#include "disk/CDiskChannel.h"
#include "disk/CDiskDiscovery.h"
#include "disk/CDiskUseLock.h"
#include "disk/CPasswordOperations.h"
#include "disk/PasswordLimits.h"
#include "disk/VendorSecrets.h"
#include "platform/mfc/afxwin.h"

#include <initializer_list>

class CPasswordDialog : public CDialog {
public:
    CString m_strCaption; // the dialog's title and the caption of its message boxes

    // The dialog's own device access and discovery state.
    CDiskChannel m_channel;
    CDiskDiscovery m_discovery;
    // The disk sequences, on the two above.
    CPasswordOperations m_operations;
    // The disk is this dialog's from its first status read until the window goes.
    CDiskUseLock m_diskUse;

    HICON m_hIcon;

protected:
    // Reads the selected disk's serial from the setting.
    CPasswordDialog(UINT nIDTemplate, CWnd* pParent, DiscoveryRole role, UINT nCaptionId);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The program icon in both sizes and the caption, as initialisation starts.
    void ShowIconAndCaption();
    // A control and the string resource it shows.
    struct ControlText {
        CWnd& control;
        UINT textId;
    };
    // Gives each control its text in the thread's language.
    static void LoadControlTexts(std::initializer_list<ControlText> texts);
    // Takes the disk from any other program using it, prepares the transport, finds the
    // selected disk, checks that it answers and reads its status and hint. When that fails
    // (or the disk stays in use) the dialog says why (nothing when no disk was
    // selected), posts WM_CLOSE to itself and keeps its units for its end; false then.
    bool OpenSelectedDisk();
    // A message box with the string `textId`, the caption, OK and one icon.
    int Message(UINT textId, UINT icon);
    // Tells the user why a login or the old password's check did not open the disk:
    // "not ready", "Incorrect password !" or the re-plug message of a disk that takes no
    // password any more. Nothing for Done, nor for a status that could not be read.
    void SayWhyNotOpen(PasswordOutcome outcome);
    // Overwrites every copy of a typed password the dialog holds; called as the window goes
    // (the destructors wipe again, for a window that never ran).
    virtual void WipeSecrets() {}

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnClose();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};
