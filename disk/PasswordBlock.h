// The 512-byte block of a login or a password change: the password and the vendor
// signature, each masked with a seed that travels in the block, and the hint in plain
// text where the status answer returns it.
#pragma once

#include "platform/win32/windows.h"

#include <cstddef>

namespace pwblock {
constexpr std::size_t kSize = 512;
constexpr std::size_t kSeed = 128;
constexpr std::size_t kPasswordLength = 129;
constexpr std::size_t kPassword = 130;
// Relative to the end of a masked field: the two markers, then (after the signature only)
// the seed a second time.
constexpr std::size_t kMarkerA = 0;
constexpr std::size_t kMarkerB = 1;
constexpr std::size_t kSignatureLength = 2; // after the password's markers
constexpr std::size_t kSignature = 3;
constexpr std::size_t kSeedAgain = 2; // after the signature's markers
constexpr BYTE kMarkerAValue = 0xAA;
constexpr BYTE kMarkerBValue = 0x55;
// Everything up to the second seed must end before the hint area.
constexpr std::size_t kHintLength = 256;
constexpr std::size_t kHint = 257;
constexpr std::size_t kMaxHintLength = 255;
// kPassword + L1 + kSignature + L2 + kSeedAgain < kHintLength, so L1 + L2 <= 120.
constexpr std::size_t kMaxMaskedLength = kHintLength - 1 - kPassword - kSignature - kSeedAgain;
} // namespace pwblock
static_assert(pwblock::kMaxMaskedLength == 120);
static_assert(pwblock::kHint + pwblock::kMaxHintLength == pwblock::kSize);

// The block's bytes. They hold a password, so they are wiped when the block goes.
struct PasswordBlock {
    BYTE bytes[pwblock::kSize] = {};

    PasswordBlock() = default;
    PasswordBlock(const PasswordBlock&) = delete;
    PasswordBlock& operator=(const PasswordBlock&) = delete;
    ~PasswordBlock();
};

// The mask of byte i of a masked field: the seed's bit (i mod 8), in its own place.
inline BYTE BitMask(BYTE seed, std::size_t index) {
    return static_cast<BYTE>(seed & (1u << (index % 8)));
}

// A fresh seed: the C library's generator seeded with the time in seconds, one value
// drawn, its low eight bits. Blocks built within the same second share a seed.
BYTE DrawPasswordSeed();

// Bytes of the password field: its character count in the ANSI code page (a double-byte
// character counts once), with 1 raised to 2 so the terminating zero goes along.
std::size_t PasswordFieldLength(LPCSTR password);

// Fills `block` from the seed, password, signature and hint. False, with the block left
// cleared, when the password and signature or the hint do not fit the format.
bool BuildPasswordBlock(PasswordBlock& block, BYTE seed, LPCSTR password, LPCSTR signature,
                        LPCSTR hint);

// Overwrites memory that held a secret, in a way the compiler does not drop.
void WipeBytes(void* memory, std::size_t size);
