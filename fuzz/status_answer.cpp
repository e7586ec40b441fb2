// Decoding the controller's status answer, whatever its 512 bytes hold: a known status
// byte is decoded, any other leaves the status as the form says, and the hint never
// reaches past its length byte or the answer.
#include "disk/DiskStatus.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kEarlierCount = 7;
constexpr const char* kEarlierHint = "earlier";

// Both flags start true so that a cleared flag shows, and the count and hint hold known values so
// that a field left alone can be told from one written.
DiskStatus Earlier() {
    DiskStatus status;
    status.isLocked = true;
    status.hasPassword = true;
    status.failedAttempts = kEarlierCount;
    status.hint = kEarlierHint;
    return status;
}

void CheckForm(const BYTE* answer, StatusForm form) {
    DiskStatus status = Earlier();
    const bool decoded = DecodeStatusAnswer(answer, status, form);
    // No initial value: it is read only past the !decoded return below.
    LockState state;
    FUZZ_REQUIRE(decoded == DecodeLockState(answer[status_answer::kLockState], state));
    if (!decoded) {
        // For an unknown status byte the short form must turn both flags false, while the full
        // form must keep the true set by Earlier(); count 7 and the old hint survive in both.
        const bool cleared = form == StatusForm::Short;
        FUZZ_REQUIRE(status.isLocked == !cleared && status.hasPassword == !cleared);
        FUZZ_REQUIRE(status.failedAttempts == kEarlierCount && status.hint == kEarlierHint);
        return;
    }
    FUZZ_REQUIRE(status.isLocked == (state == LockState::Locked));
    FUZZ_REQUIRE(status.hasPassword == (state != LockState::NoPassword));
    FUZZ_REQUIRE(status.failedAttempts == answer[status_answer::kFailedAttempts]);
    // The short form still takes the attempt count from the answer but leaves the hint alone.
    if (form == StatusForm::Short) {
        FUZZ_REQUIRE(status.hint == kEarlierHint);
        return;
    }
    const int length = status.hint.GetLength();
    // An upper bound only, as the hint may be shorter than its length byte says.
    FUZZ_REQUIRE(length <= answer[status_answer::kHintLength]);
    // Must precede the memcmp, which would otherwise read past the answer.
    FUZZ_REQUIRE(status_answer::kHint + static_cast<std::size_t>(length) <= status_answer::kSize);
    FUZZ_REQUIRE(std::memcmp(static_cast<LPCSTR>(status.hint), answer + status_answer::kHint,
                             static_cast<std::size_t>(length)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Short input leaves the rest zero; longer input is cut to the answer's size.
    BYTE answer[status_answer::kSize] = {};
    std::memcpy(answer, data, std::min(size, sizeof answer));
    CheckForm(answer, StatusForm::Full);
    CheckForm(answer, StatusForm::Short);
    return 0;
}
