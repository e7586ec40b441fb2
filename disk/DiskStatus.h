// The controller's answer to the read-status command and what we keep of it.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/windows.h"

#include <cstddef>

// The status byte of the answer.
enum class LockState : BYTE {
    NoPassword = 0xC0,
    Locked = 0xB0,
    Unlocked = 0xA0,
};

// The most recent status read of a channel; false, false, 0 and empty before the first.
struct DiskStatus {
    bool isLocked = false;
    bool hasPassword = false;
    int failedAttempts = 0; // the controller's count of wrong passwords, 0 to 255
    CString hint;           // at most 255 bytes
};

// The 512-byte status answer; bytes not named here are not read.
namespace status_answer {
constexpr std::size_t kSize = 512;
constexpr std::size_t kFailedAttempts = 0;
constexpr std::size_t kLockState = 128;
constexpr std::size_t kHintLength = 256;
constexpr std::size_t kHint = 257; // not terminated
} // namespace status_answer

// The password dialogs read the hint too and keep the previous status when a read fails;
// the main window skips the hint and clears the lock flags when a read fails.
enum class StatusForm { Full, Short };

// False when the byte is no lock state.
bool DecodeLockState(BYTE statusByte, LockState& state);

// Decodes a status answer of status_answer::kSize bytes into `status` as the form says.
// False when the status byte is no lock state (the short form then clears the flags).
bool DecodeStatusAnswer(const BYTE* answer, DiskStatus& status, StatusForm form);

// The status command itself failed: the short form clears the flags, the full form keeps
// everything.
void ApplyFailedStatusRead(DiskStatus& status, StatusForm form);
