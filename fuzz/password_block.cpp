// Arbitrary blocks against the controller's password-block check: a block is taken only
// when every rule of its format holds (checked here against the format written out
// independently), a refused block changes nothing on the controller, and nothing crashes.
#include "fuzz/FuzzCheck.h"
#include "platform/machine/FlashController.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using machine::ControllerLock;
using machine::DataDirection;
using machine::FlashController;
using Block = std::array<std::uint8_t, machine::controller::kBlockSize>;

// The block's layout.
constexpr std::size_t kZeroArea = 128;
constexpr std::size_t kSeed = 128;
constexpr std::size_t kPasswordLength = 129;
constexpr std::size_t kPassword = 130;
constexpr std::size_t kMaxPassword = 110;
constexpr std::size_t kSignatureLength = 10;
constexpr std::size_t kHintLength = 256;
constexpr std::size_t kHint = 257;
constexpr std::uint8_t kMarkerA = 0xAA;
constexpr std::uint8_t kMarkerB = 0x55;

constexpr const char* kDiskPassword = "abcd";
constexpr std::uint8_t kLogin = 0x74;
constexpr std::uint8_t kSetPassword = 0x71;
constexpr std::size_t kCdbLength = 10;

std::uint8_t Mask(std::uint8_t seed, std::size_t i) {
    return static_cast<std::uint8_t>(seed & (1u << (i % 8)));
}

bool ZeroFrom(const Block& b, std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t x) { return x == 0; });
}

// zeros, seed, L1, masked password, AA 55, L2 = 10, masked signature, AA 55, seed, zeros
// to byte 255, L3, hint, zeros to the end.
bool WellFormed(const Block& b) {
    const std::uint8_t seed = b[kSeed];
    const std::size_t l1 = b[kPasswordLength];
    if (!ZeroFrom(b, 0, kZeroArea) || l1 > kMaxPassword) {
        return false;
    }
    std::size_t at = kPassword + l1;
    if (b[at] != kMarkerA || b[at + 1] != kMarkerB || b[at + 2] != kSignatureLength) {
        return false;
    }
    at += 3;
    for (std::size_t i = 0; i < kSignatureLength; ++i) {
        if ((b[at + i] ^ Mask(seed, i)) != machine::controller::kVendorSignature[i]) {
            return false;
        }
    }
    at += kSignatureLength;
    if (b[at] != kMarkerA || b[at + 1] != kMarkerB || b[at + 2] != seed) {
        return false;
    }
    return ZeroFrom(b, at + 3, kHintLength) && ZeroFrom(b, kHint + b[kHintLength], b.size());
}

std::string Password(const Block& b) {
    std::string text;
    for (std::size_t i = 0; i < b[kPasswordLength]; ++i) {
        const char c = static_cast<char>(b[kPassword + i] ^ Mask(b[kSeed], i));
        if (c == '\0') {
            break;
        }
        text += c;
    }
    return text;
}

// A locked controller with a password, or an open one.
FlashController Controller(bool open) {
    FlashController controller({}, {kDiskPassword, "cat", 0, !open});
    controller.PowerOn();
    return controller;
}

void Send(const Block& block, std::uint8_t opcode, bool open, bool wellFormed) {
    FlashController controller = Controller(open);
    std::array<std::uint8_t, kCdbLength> cdb{opcode};
    Block data = block;
    const auto result = controller.Execute(0, cdb, DataDirection::Out, data);
    FUZZ_REQUIRE(data == block);
    if (!wellFormed) {
        FUZZ_REQUIRE(result.answered && result.status == machine::scsi::kStatusCheckCondition);
        FUZZ_REQUIRE(result.sense.key == machine::scsi::kSenseIllegalRequest);
        FUZZ_REQUIRE(controller.Lock() ==
                     (open ? ControllerLock::Unlocked : ControllerLock::Locked));
        FUZZ_REQUIRE(controller.FailedAttempts() == 0 && controller.Password() == kDiskPassword);
        return;
    }
    const std::string password = Password(block);
    if (opcode == kLogin) {
        const bool right = password == kDiskPassword;
        FUZZ_REQUIRE(result.Good());
        FUZZ_REQUIRE(controller.Lock() ==
                     (right ? ControllerLock::Unlocked : ControllerLock::Locked));
        FUZZ_REQUIRE(controller.FailedAttempts() == (right ? 0 : 1));
    } else if (open) {
        FUZZ_REQUIRE(result.Good() && controller.Password() == password);
    } else {
        FUZZ_REQUIRE(!result.Good() && controller.Password() == kDiskPassword);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Any size but one sector is refused outright.
    const bool sector = size == machine::controller::kBlockSize;
    FUZZ_REQUIRE(sector || !machine::ParsePasswordBlock({data, size}));

    // The input is the block from byte 128 on, where the fields are; what is left over
    // goes to the start, which must stay zero.
    Block block{};
    const std::size_t body = std::min(size, block.size() - kZeroArea);
    std::memcpy(block.data() + kZeroArea, data, body);
    std::memcpy(block.data(), data + body, std::min(size - body, kZeroArea));

    const auto fields = machine::ParsePasswordBlock(block);
    const bool wellFormed = WellFormed(block);
    FUZZ_REQUIRE(fields.has_value() == wellFormed);
    if (fields) {
        FUZZ_REQUIRE(fields->password == Password(block));
        FUZZ_REQUIRE(fields->signature == machine::controller::kVendorSignature);
        FUZZ_REQUIRE(
            fields->hint ==
            std::string(reinterpret_cast<const char*>(block.data() + kHint), block[kHintLength]));
    }
    for (std::uint8_t opcode : {kLogin, kSetPassword}) {
        for (bool open : {false, true}) {
            Send(block, opcode, open, wellFormed);
        }
    }
    return 0;
}
