// The maker's web address: a setting (REG_SZ "WebSite" under HKEY_CURRENT_USER
// "Software\Velta\Ombi"), empty unless someone sets it. Only a web address is ever handed to
// the shell: a setting that names a program, a document or a script must not run it.
#pragma once

#include "platform/mfc/CString.h"

constexpr const char kWebSiteValueName[] = "WebSite";
// Longest address read; a longer value reads as "".
constexpr int kWebAddressBufferSize = 2084;

// The stored text, or "" when the key or value is missing, is not REG_SZ, or is too long.
CString ReadWebAddress();
// True for an address with the http or https scheme and something after "//".
bool IsOpenableWebAddress(const CString& address);
