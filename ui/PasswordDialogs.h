// What the login and change-password dialogs share: opening the selected disk when they
// start, waiting for its unit before a password block, noticing that the disk went away,
// the minimised icon, their message boxes, and care for the passwords a user types.
#pragma once

#include <initializer_list>

#include "disk/CDiskDiscovery.h"
#include "disk/VendorSecrets.h"
#include "platform/mfc/afxwin.h"

// What the edits take (their data-exchange limits), in bytes of the ANSI code page.
constexpr int kMaxPasswordChars = 8;
constexpr int kMaxHintChars = 20;
// The controller takes no password once its count of wrong ones reaches this.
constexpr int kAttemptsExhausted = 3;

// Waiting for a unit: a few rounds at once (the usual case is a unit that is busy for an
// instant after a password operation), then paced rounds until the time is up. A slow
// disk just plugged in needs a few seconds; one that takes longer is not answering.
constexpr int kImmediateReadyRounds = 20;
constexpr DWORD kReadyRoundPauseMs = 100;
constexpr DWORD kUnitReadyTimeoutMs = 10000;

// The ids in the interface name of a device of the supported controller.
constexpr char kControllerProductId[] = "4F27";
constexpr char kControllerVendorId[] = "0D5A";

// A text typed into a password edit, held in a fixed buffer that is wiped when it goes,
// so no copy of the password outlives its use.
class CSecretText {
public:
    CSecretText() = default;
    ~CSecretText();
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    // Takes the edit's text, at most kMaxPasswordChars bytes.
    void ReadFrom(const CWnd& edit);
    LPCSTR Text() const { return m_szText; }
    operator LPCSTR() const { return m_szText; }

private:
    char m_szText[kMaxPasswordChars + 1] = {};
};

// Overwrites a string that held a password and empties it.
void WipeString(CString& text);

// The vendor texts of a password block (signature and lock password), wiped when they go.
class CBlockSecrets {
public:
    CBlockSecrets();
    ~CBlockSecrets();
    CBlockSecrets(const CBlockSecrets&) = delete;
    CBlockSecrets& operator=(const CBlockSecrets&) = delete;

    LPCSTR Signature() const { return m_secrets.strSignature; }
    LPCSTR LockPassword() const { return m_secrets.strLockPassword; }

private:
    VendorSecrets m_secrets;
};

// Whether a password block carries the whole password. The block takes as many bytes as
// the text has characters, so double-byte characters would lose the password's tail and
// the disk would keep, or compare, a shorter password than the one typed.
bool CanCarryPassword(LPCSTR password);

// A control and the string resource it shows.
struct ControlText {
    CWnd& control;
    UINT textId;
};
// Gives each control its text in the thread's language.
void LoadControlTexts(std::initializer_list<ControlText> texts);

// Whether a window message says the dialog's disk went away: one of its drive letters was
// removed, or a device of the supported controller (any disk of the kind) was. A volume
// whose media changed (the protected area closing, which the dialogs' own password blocks
// cause) is not a removal: the drive stays.
bool IsRemovalOfDisk(UINT message, WPARAM wParam, LPARAM lParam, const CDiskDiscovery& discovery);
