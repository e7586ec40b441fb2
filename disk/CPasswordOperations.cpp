#include "disk/CPasswordOperations.h"

#include "disk/DiskAddress.h"
#include "disk/DrivePaths.h"
#include "disk/PasswordLimits.h"
#include "disk/VendorCommands.h"
#include "disk/VendorSecrets.h"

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

OpenOutcome CPasswordOperations::OpenDisk() {
    if (!m_channel.InitTransport()) {
        return OpenOutcome::NoTransport;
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
        return OpenOutcome::NoDisk;
    }
    m_channel.ReadVendorBlock(units.currentUnit, op::kReadGeometry, answer);
    m_discovery.ReleaseDisk();
    return m_discovery.ReadStatus(StatusForm::Full) ? OpenOutcome::Open : OpenOutcome::NotReady;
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
        return Refused();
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
        return Refused();
    }
    if (!bRead) {
        return PasswordOutcome::StatusUnreadable;
    }
    m_discovery.ReadStatus(StatusForm::Full);
    return PasswordOutcome::Done;
}

bool CPasswordOperations::SetPassword(LPCSTR newPassword, LPCSTR hint) {
    if (!WaitForUnitReady()) {
        return false;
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
    return nSent != 0;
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

PasswordOutcome CPasswordOperations::Refused() const {
    return m_channel.Status().failedAttempts >= kAttemptsExhausted ? PasswordOutcome::LockedOut
                                                                   : PasswordOutcome::WrongPassword;
}

ChangeOutcome CPasswordOperations::ChangePassword(LPCSTR oldPassword, LPCSTR newPassword,
                                                  LPCSTR hint, const std::function<bool()>& stop) {
    ChangeOutcome outcome;
    // The lock state at the start decides whether the disk is locked again afterwards.
    outcome.bWasLocked = m_channel.Status().isLocked;
    outcome.check = VerifyPassword(oldPassword);
    outcome.bStopped = stop && stop();
    if (outcome.check == PasswordOutcome::WrongPassword ||
        outcome.check == PasswordOutcome::LockedOut) {
        // The disk refused the old password: it stays as it was.
        return outcome;
    }
    if (outcome.check != PasswordOutcome::Done || outcome.bStopped) {
        // Nothing is changed. A check that did not answer may still have opened the disk:
        // a change stopped there locks it again.
        if (outcome.bStopped && outcome.bWasLocked) {
            outcome.relock = LockAgain();
        }
        return outcome;
    }
    outcome.bChanged = SetPassword(newPassword, hint);
    // Even when the change failed, a disk that was locked is not left open.
    if (outcome.bWasLocked) {
        outcome.relock = LockAgain();
    }
    return outcome;
}

Relock CPasswordOperations::LockAgain() {
    return LockDisk() == PasswordOutcome::Done ? Relock::Locked : Relock::Failed;
}
