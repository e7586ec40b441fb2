/*
 * Assembles the block that carries a password and signature to the disk, and wipes it on
 * destruction. BuildPasswordBlock measures the fields, checks that they fit, and then writes them
 * front to back, each position following from the lengths before it.
 */
#include "disk/PasswordBlock.h"

#include <cstring>

PasswordBlock::~PasswordBlock() {
    WipeBytes(bytes, sizeof bytes);
}

void WipeBytes(void* memory, std::size_t size) {
    // Writes through a volatile pointer must be carried out even if the memory is never read
    // again.
    volatile BYTE* p = static_cast<volatile BYTE*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        p[i] = 0;
    }
}

BYTE DrawPasswordSeed() {
    msvcrt::srand(static_cast<unsigned>(msvcrt::time(nullptr)));
    return static_cast<BYTE>(msvcrt::rand() & 0xFF);
}

std::size_t PasswordFieldLength(LPCSTR password) {
    if (password == nullptr) {
        return 0;
    }
    // An empty password gives 0, while "a" and "ab" both give 2.
    std::size_t length = msvcrt::_mbslen(reinterpret_cast<const unsigned char*>(password));
    return length == 1 ? 2 : length;
}

namespace {

LPCSTR OrEmpty(LPCSTR text) {
    return text != nullptr ? text : "";
}

// Writes `length` bytes of `text`, masked, at `at`. `text` holds at least length - 1 bytes
// and its terminating zero.
void PutMasked(BYTE* at, LPCSTR text, std::size_t length, BYTE seed) {
    for (std::size_t i = 0; i < length; ++i) {
        // With seed 0x05, byte 0 is XORed with 0x01, byte 2 with 0x04, and the other bytes up to 7
        // stay as they are. The index starts again at 0 for each field.
        at[i] = static_cast<BYTE>(static_cast<BYTE>(text[i]) ^ BitMask(seed, i));
    }
}

} // namespace

bool BuildPasswordBlock(PasswordBlock& block, BYTE seed, LPCSTR password, LPCSTR signature,
                        LPCSTR hint) {
    BYTE* p = block.bytes;
    // Clearing comes before the checks, so a refused call also erases what an earlier call put in
    // the block.
    std::memset(p, 0, sizeof block.bytes);
    password = OrEmpty(password);
    signature = OrEmpty(signature);
    hint = OrEmpty(hint);
    const std::size_t passwordLength = PasswordFieldLength(password);
    const std::size_t signatureLength = std::strlen(signature);
    const std::size_t hintLength = std::strlen(hint);
    if (passwordLength + signatureLength > pwblock::kMaxMaskedLength ||
        hintLength > pwblock::kMaxHintLength) {
        return false;
    }

    p[pwblock::kSeed] = seed;
    p[pwblock::kPasswordLength] = static_cast<BYTE>(passwordLength);
    PutMasked(p + pwblock::kPassword, password, passwordLength, seed);

    // With an 8-byte password and a 10-byte signature, the markers land at 138 and 139, the
    // signature length at 140, the signature at 141, the second markers at 151 and 152, and the
    // repeated seed at 153.
    BYTE* afterPassword = p + pwblock::kPassword + passwordLength;
    afterPassword[pwblock::kMarkerA] = pwblock::kMarkerAValue;
    afterPassword[pwblock::kMarkerB] = pwblock::kMarkerBValue;
    afterPassword[pwblock::kSignatureLength] = static_cast<BYTE>(signatureLength);
    PutMasked(afterPassword + pwblock::kSignature, signature, signatureLength, seed);

    BYTE* afterSignature = afterPassword + pwblock::kSignature + signatureLength;
    afterSignature[pwblock::kMarkerA] = pwblock::kMarkerAValue;
    afterSignature[pwblock::kMarkerB] = pwblock::kMarkerBValue;
    afterSignature[pwblock::kSeedAgain] = seed;

    p[pwblock::kHintLength] = static_cast<BYTE>(hintLength);
    std::memcpy(p + pwblock::kHint, hint, hintLength);
    return true;
}
