// Everything the program sees of Windows, on real Windows: the SDK's headers, then what no
// SDK header declares and the program takes from our platform (the ASPI manager's records,
// the named offsets of the pass-through record, the configuration manager's pointer types),
// and the C run-time calls under the names the program uses.
#pragma once

#include <windows.h>

#include <cfgmgr32.h>
#include <dbt.h>
#include <setupapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winioctl.h>

#include <ntddscsi.h>

#include "platform/win32/cfgmgrfn.h"
#include "platform/win32/crt.h"
#include "platform/win32/sptd.h"
#include "platform/win32/wnaspi32.h"
