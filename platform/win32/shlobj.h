// The shell's change notifications.
#pragma once

#include "platform/win32/windef.h"

#define SHCNE_MEDIAINSERTED 0x00000020L
#define SHCNE_MEDIAREMOVED 0x00000040L
#define SHCNE_DRIVEREMOVED 0x00000080L
#define SHCNE_DRIVEADD 0x00000100L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_FREESPACE 0x00040000L
#define SHCNE_ASSOCCHANGED 0x08000000L

#define SHCNF_IDLIST 0x0000
#define SHCNF_PATHA 0x0001
#define SHCNF_DWORD 0x0003
#define SHCNF_FLUSH 0x1000

// Tells the shell that something changed; the machine writes it to the transcript.
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);
