// The disk sequences of the password dialogs, without their windows: opening the selected
// disk, waiting for its unit, the login, the check of an old password, the set of a new
// one and the lock. The dialogs and the command line run the same steps and choose their
// own words for each outcome.
#pragma once

#include "disk/CDiskChannel.h"
#include "disk/CDiskDiscovery.h"
#include "platform/win32/windows.h"

// How a password operation ended.
enum class PasswordOutcome {
    Done,
    NotReady,         // the unit did not become ready, or the block could not be sent
    WrongPassword,    // the disk still reports itself locked
    StatusUnreadable, // the status after the block could not be read
};

class CPasswordOperations {
public:
    // Both must live as long as this object.
    CPasswordOperations(CDiskChannel& channel, CDiskDiscovery& discovery);

    // Prepares the transport, scans for the discovery's selected disk, checks that it
    // answers and reads its status and hint. 0 when that worked; otherwise the string id
    // of what went wrong (IDS_INIT_FAILED, IDS_NO_DISK or IDS_NOT_READY), with the units
    // left for the caller's end.
    UINT OpenDisk();
    // Locates the disk and sends TEST UNIT READY until the unit is ready; true with the
    // units open. False, with the units released and nothing else sent, when the unit does
    // not become ready within kUnitReadyTimeoutMs, or at once when on the NT family no unit
    // of the disk is present any more.
    bool WaitForUnitReady();

    // Sends the password with the login opcode and the post-login request, lets the shell
    // re-read the disk's drives and reads the status. Done when the disk is open.
    PasswordOutcome Login(LPCSTR password);
    // Logs in with the old password and reads the status. Done when the disk is open (or
    // has no password) afterwards.
    PasswordOutcome VerifyPassword(LPCSTR oldPassword);
    // Sends the new password and hint with the set opcode; TRUE when the disk took the
    // block.
    BOOL SetPassword(LPCSTR newPassword, LPCSTR hint);
    // Flushes the disk's units and logs in with the lock password; NotReady when the unit
    // did not become ready or the block could not be sent.
    PasswordOutcome LockDisk();

private:
    void NotifyShellOfDrives();

    CDiskChannel& m_channel;
    CDiskDiscovery& m_discovery;
};

// The message for a disk that refused a password: the re-plug message once the
// controller's count reached kAttemptsExhausted, "Incorrect password !" before.
UINT WrongPasswordMessage(const DiskStatus& status);
