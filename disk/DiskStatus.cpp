/*
 * Turns the controller's raw status answer into lock flags, a count of wrong passwords and a hint.
 * The state byte is decoded before anything is stored, so an answer with an unknown state never
 * leaves a half-updated status.
 */
#include "disk/DiskStatus.h"

bool DecodeLockState(BYTE statusByte, LockState& state) {
    switch (static_cast<LockState>(statusByte)) {
    case LockState::NoPassword:
    case LockState::Locked:
    case LockState::Unlocked:
        state = static_cast<LockState>(statusByte);
        return true;
    }
    return false;
}

namespace {

CString DecodeHint(const BYTE* answer) {
    const int length = answer[status_answer::kHintLength];
    const char* text = reinterpret_cast<const char*>(answer + status_answer::kHint);
    int used = 0;
    // Stops at the length byte or the first zero, whichever comes first. At most 255 bytes from
    // offset 257 end exactly at the answer's 512 bytes.
    while (used < length && text[used] != '\0') {
        ++used;
    }
    return CString(text, used);
}

} // namespace

bool DecodeStatusAnswer(const BYTE* answer, DiskStatus& status, StatusForm form) {
    LockState state;
    if (!DecodeLockState(answer[status_answer::kLockState], state)) {
        ApplyFailedStatusRead(status, form);
        return false;
    }
    status.isLocked = state == LockState::Locked;
    // Locked and Unlocked both mean that a password is set.
    status.hasPassword = state != LockState::NoPassword;
    status.failedAttempts = answer[status_answer::kFailedAttempts];
    if (form == StatusForm::Full) {
        status.hint = DecodeHint(answer);
    }
    return true;
}

void ApplyFailedStatusRead(DiskStatus& status, StatusForm form) {
    if (form == StatusForm::Short) {
        status.isLocked = false;
        status.hasPassword = false;
    }
}
