#include "ui/CPasswordOperations.h"

#include "disk/DiskAddress.h"
#include "disk/DrivePaths.h"
#include "disk/VendorCommands.h"
#include "res/resource.h"
#include "ui/PasswordDialogs.h"

namespace {

// Pauses that let the system catch up with the unlocked area before the shell looks at it.
constexpr DWORD kAfterLoginMs = 200;
constexpr DWORD kAfterDriveNotifiedMs = 200;
// Pauses around the status read after the old password's login block, and after each
// flushed unit before the disk is locked.
constexpr DWORD kAroundVerifyStatusMs = 500;
constexpr DWORD kAfterFlushMs = 2000;

// What the shell re-reads for each drive of the disk after a login.
constexpr LONG kDriveEvents[] = {SHCNE_DRIVEADD, SHCNE_UPDATEDIR, SHCNE_FREESPACE};

} // namespace

CPasswordOperations::CPasswordOperations(CDiskChannel& channel, CDiskDiscovery& discovery)
    : m_channel(channel), m_discovery(discovery) {
}

UINT CPasswordOperations::OpenDisk() {
    if (!m_channel.InitTransport()) {
        return IDS_INIT_FAILED;
    }
    m_discovery.ScanForDisks();
    // Addresses on the ASPI bus: nothing is known until the first walk.
    m_discovery.ForgetAspiAddresses();
    // A failed bus walk leaves no unit, as if no disk were there.
    m_discovery.LocateDisk();
    const DiskUnits& units = m_channel.Units();
    BYTE answer[kVendorBlockSize] = {};
    if (units.unitCount == 0 &&
        !m_channel.ReadVendorBlock(units.currentUnit, op::kReadStatus, answer)) {
        return IDS_NO_DISK;
    }
    m_channel.ReadVendorBlock(units.currentUnit, op::kReadGeometry, answer);
    m_discovery.ReleaseDisk();
    return m_discovery.ReadStatus(StatusForm::Full) ? 0 : IDS_NOT_READY;
}

bool CPasswordOperations::WaitForUnitReady() {
    const DWORD start = GetTickCount();
    for (int round = 1;; ++round) {
        m_discovery.LocateDisk();
        // On the NT family a disk that was pulled out has no interface left: waiting for
        // it would only freeze the caller. (The 9x family keeps the addresses it found.)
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

PasswordOutcome CPasswordOperations::Login(LPCSTR password) {
    if (!m_channel.Is9x() && !WaitForUnitReady()) {
        return PasswordOutcome::NotReady;
    }
    {
        const CBlockSecrets secrets;
        m_channel.SendPasswordBlock(password, secrets.Signature(), "", op::kLogin);
    }
    m_channel.SendPostLoginRequest(m_channel.Units().units[0]);
    Sleep(kAfterLoginMs);
    NotifyShellOfDrives();

    // A status that cannot be read leaves the last one, which said locked.
    m_discovery.ReadStatus(StatusForm::Full);
    m_discovery.ReleaseDisk();
    if (m_channel.Status().isLocked) {
        return PasswordOutcome::WrongPassword;
    }
    // Takes the hint and the count as they are now.
    m_discovery.ReadStatus(StatusForm::Full);
    return PasswordOutcome::Done;
}

void CPasswordOperations::NotifyShellOfDrives() {
    for (int i = 0; i < m_discovery.LetterCount() && i < 2; ++i) {
        char root[kDriveRootSize];
        MakeDriveRoot(m_discovery.Letter(i), root);
        for (LONG event : kDriveEvents) {
            SHChangeNotify(event, SHCNF_PATHA, root, nullptr);
        }
        HANDLE handle = OpenVolume(m_discovery.Letter(i));
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        Sleep(kAfterDriveNotifiedMs);
    }
}

PasswordOutcome CPasswordOperations::VerifyPassword(LPCSTR oldPassword) {
    if (!m_channel.Is9x() && !WaitForUnitReady()) {
        return PasswordOutcome::NotReady;
    }
    {
        const CBlockSecrets secrets;
        m_channel.SendPasswordBlock(oldPassword, secrets.Signature(), "", op::kLogin);
    }
    Sleep(kAroundVerifyStatusMs);
    const bool bRead = m_discovery.ReadStatus(StatusForm::Full);
    Sleep(kAroundVerifyStatusMs);
    m_discovery.ReleaseDisk();
    // A status that cannot be read leaves the last one: locked stays locked.
    if (m_channel.Status().isLocked) {
        return PasswordOutcome::WrongPassword;
    }
    if (!bRead) {
        return PasswordOutcome::StatusUnreadable;
    }
    m_discovery.ReadStatus(StatusForm::Full);
    return PasswordOutcome::Done;
}

BOOL CPasswordOperations::SetPassword(LPCSTR newPassword, LPCSTR hint) {
    if (!WaitForUnitReady()) {
        return FALSE;
    }
    int nSent = 0;
    {
        const CBlockSecrets secrets;
        nSent =
            m_channel.SendPasswordBlock(newPassword, secrets.Signature(), hint, op::kSetPassword);
    }
    if (nSent) {
        m_discovery.ReadStatus(StatusForm::Full);
    }
    m_discovery.ReleaseDisk();
    return nSent != 0 ? TRUE : FALSE;
}

PasswordOutcome CPasswordOperations::LockDisk() {
    if (!m_channel.Is9x()) {
        if (!WaitForUnitReady()) {
            return PasswordOutcome::NotReady;
        }
        // Whatever the system still holds for the open area goes to the disk first.
        const DiskUnits& units = m_channel.Units();
        for (int i = 0; i < units.unitCount && i < kMaxDiskUnits; ++i) {
            FlushFileBuffers(HandleFromAddress(units.units[i]));
            Sleep(kAfterFlushMs);
        }
        m_discovery.RefreshDrives(SHCNE_UPDATEDIR);
    }
    int nSent = 0;
    {
        const CBlockSecrets secrets;
        nSent = m_channel.SendPasswordBlock(secrets.LockPassword(), secrets.Signature(), "",
                                            op::kLogin);
    }
    if (nSent) {
        m_discovery.ReadStatus(StatusForm::Full);
        m_discovery.RefreshDrives(SHCNE_UPDATEDIR);
    }
    m_discovery.ReleaseDisk();
    return nSent != 0 ? PasswordOutcome::Done : PasswordOutcome::NotReady;
}

UINT WrongPasswordMessage(const DiskStatus& status) {
    return status.failedAttempts >= kAttemptsExhausted ? IDS_TOO_MANY_ATTEMPTS
                                                       : IDS_INCORRECT_PASSWORD;
}
