// The shell calls: the notification-area icon and starting programs and documents.
#pragma once

#include "platform/win32/winuser.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010

// The ANSI record of shell version 5. Its size field names the layout the caller filled:
// 88 for the first shell's record and 488 for version 5, as a 32-bit program counts them.
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
typedef NOTIFYICONDATAA* PNOTIFYICONDATAA;
typedef NOTIFYICONDATAA NOTIFYICONDATA;
typedef NOTIFYICONDATAA* PNOTIFYICONDATA;
#define NOTIFYICONDATAA_V1_SIZE 88
#define NOTIFYICONDATAA_V2_SIZE 488

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data);

// The result is above 32 on success; the machine's transcript records every call.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT showCmd);

inline BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
    return Shell_NotifyIconA(message, data);
}
inline HINSTANCE ShellExecute(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                              LPCSTR directory, INT showCmd) {
    return ShellExecuteA(hwnd, operation, file, parameters, directory, showCmd);
}
