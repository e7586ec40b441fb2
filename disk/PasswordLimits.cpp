/*
 * Accepts a password, which must not be null, only if it has at most eight bytes and
 * PasswordFieldLength covers them all.
 */
#include "disk/PasswordLimits.h"

#include "disk/PasswordBlock.h"

#include <cstring>

bool CanCarryPassword(LPCSTR password) {
    const std::size_t bytes = std::strlen(password);
    return bytes <= static_cast<std::size_t>(kMaxPasswordChars) &&
           PasswordFieldLength(password) >= bytes;
}
