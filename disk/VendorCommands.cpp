/*
 * Extracts the serial text from the controller's answer and compares serials, folding ASCII
 * letters by hand so the result does not depend on the locale.
 */
#include "disk/VendorCommands.h"

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void SerialTextFromAnswer(const BYTE* answer, char (&text)[serial_answer::kSerialLength + 1]) {
    for (std::size_t i = 0; i < serial_answer::kSerialLength; ++i) {
        text[i] = static_cast<char>(answer[serial_answer::kText + i * serial_answer::kCharSize]);
    }
    text[serial_answer::kSerialLength] = '\0';
}

bool SerialMatches(LPCSTR serial, LPCSTR text) {
    if (serial == nullptr || text == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < serial_answer::kSerialLength; ++i) {
        if (FoldAscii(serial[i]) != FoldAscii(text[i])) {
            return false;
        }
        // Both strings end here, since the characters just compared equal; stopping keeps the loop
        // from reading past the zeros.
        if (serial[i] == '\0') {
            return true;
        }
    }
    return true;
}
