// The password sequences on one disk, without any window: opening the selected disk,
// waiting for its unit, the login, the lock and the change of password. The dialogs and
// the disk commands run the same steps and choose their own words for each outcome.
#pragma once

#include "disk/CDiskChannel.h"
#include "disk/CDiskDiscovery.h"
#include "platform/win32/windows.h"

#include <functional>

// Waiting for a unit: a few rounds at once (the usual case is a unit that is busy for an
// instant after a password operation), then paced rounds until the time is up. A slow
// disk just plugged in needs a few seconds; one that takes longer is not answering.
constexpr int kImmediateReadyRounds = 20;
constexpr DWORD kReadyRoundPauseMs = 100;
constexpr DWORD kUnitReadyTimeoutMs = 10000;

// How opening the selected disk ended.
enum class OpenOutcome {
    Open,
    NoTransport, // the transport could not be prepared
    NoDisk,      // the disk is not there (any more)
    NotReady,    // the disk did not give its status
};

// How a login, a lock or the check of an old password ended.
enum class PasswordOutcome {
    Done,
    NotReady,         // the unit did not become ready, or the block could not be sent
    WrongPassword,    // the disk still reports itself locked
    LockedOut,        // the same, and its count of wrong passwords reached kAttemptsExhausted
    StatusUnreadable, // the status after the block could not be read
};

// Whether a disk that was locked before a change of password is locked again.
enum class Relock {
    NotNeeded, // it was not locked, or the check did not open it
    Locked,    // the lock block went through
    Failed,    // the lock block did not
};

// How a change of password ended.
struct ChangeOutcome {
    PasswordOutcome check = PasswordOutcome::Done; // the old password's check
    bool bStopped = false;                         // the caller stopped the change after the check
    bool bChanged = false;                         // the disk took the new password and hint
    bool bWasLocked = false;                       // the disk was locked when the change began
    Relock relock = Relock::NotNeeded;
};

class CPasswordOperations {
public:
    // Both must live as long as this object.
    CPasswordOperations(CDiskChannel& channel, CDiskDiscovery& discovery);

    // Prepares the transport, scans for the discovery's selected disk, checks that it
    // answers and reads its status and hint. On failure the units are left for the
    // caller's end.
    OpenOutcome OpenDisk();
    // Locates the disk and sends TEST UNIT READY until the unit is ready; true with the
    // units open. False, with the units released and nothing else sent, when the unit does
    // not become ready within kUnitReadyTimeoutMs, or at once when on the NT family no unit
    // of the disk is present any more.
    bool WaitForUnitReady();

    // Sends the password with the login opcode and the post-login request, lets the shell
    // re-read the disk's drives and reads the status. Done when the disk is open.
    PasswordOutcome Login(LPCSTR password);
    // Flushes the disk's units and logs in with the lock password; NotReady when the unit
    // did not become ready or the block could not be sent.
    PasswordOutcome LockDisk();

    // Checks the old password with a login, sets the new password and hint, and locks the
    // disk again when it was locked: a disk that was locked is not left open, whether the
    // change went through or not. `stop`, when given, is asked once after the check; true
    // stops the change there (the disk keeps what it had, and is locked again if the check
    // may have opened it).
    ChangeOutcome ChangePassword(LPCSTR oldPassword, LPCSTR newPassword, LPCSTR hint,
                                 const std::function<bool()>& stop = nullptr);

private:
    void NotifyShellOfDrives();
    // Done when the disk is open (or has no password) after a login with the old password.
    PasswordOutcome VerifyPassword(LPCSTR oldPassword);
    // True when the disk took the block with the new password and hint.
    bool SetPassword(LPCSTR newPassword, LPCSTR hint);
    Relock LockAgain();
    // WrongPassword, or LockedOut once the count reached kAttemptsExhausted.
    PasswordOutcome Refused() const;

    CDiskChannel& m_channel;
    CDiskDiscovery& m_discovery;
};
