// Everything the program sees of Windows, in one include.
#pragma once

#include "platform/win32/cfgmgr32.h"
#include "platform/win32/crt.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/ntddscsi.h"
#include "platform/win32/setupapi.h"
#include "platform/win32/shlobj.h"
#include "platform/win32/windef.h"
#include "platform/win32/winreg.h"
#include "platform/win32/wnaspi32.h"
