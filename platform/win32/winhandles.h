// Handles and geometry of the window system: windows, menus, icons, device contexts.
// Each handle is its own pointer type, so a menu cannot be passed where a window is meant.
#pragma once

#include "platform/win32/windef.h"

#include <cstdint>

typedef WORD ATOM;
typedef DWORD COLORREF;
typedef ULONG_PTR DWORD_PTR;

#define OMBI_DECLARE_HANDLE(name)                                                                  \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    typedef name##__* name

OMBI_DECLARE_HANDLE(HWND);
OMBI_DECLARE_HANDLE(HMENU);
OMBI_DECLARE_HANDLE(HICON);
OMBI_DECLARE_HANDLE(HDC);
OMBI_DECLARE_HANDLE(HBITMAP);
OMBI_DECLARE_HANDLE(HBRUSH);
OMBI_DECLARE_HANDLE(HFONT);
OMBI_DECLARE_HANDLE(HHOOK);
OMBI_DECLARE_HANDLE(HRGN);
typedef HICON HCURSOR;
typedef void* HGDIOBJ;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct SIZE {
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

// A resource named by number rather than by text.
inline LPSTR MAKEINTRESOURCEA(UINT id) {
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}
inline LPSTR MAKEINTRESOURCE(UINT id) {
    return MAKEINTRESOURCEA(id);
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

#define MAKEWORD(lo, hi)                                                                           \
    (static_cast<WORD>((static_cast<DWORD>(lo) & 0xff) | ((static_cast<DWORD>(hi) & 0xff) << 8)))
#define MAKELONG(lo, hi)                                                                           \
    (static_cast<LONG>((static_cast<DWORD>(lo) & 0xffff) |                                         \
                       ((static_cast<DWORD>(hi) & 0xffff) << 16)))
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(MAKELONG(lo, hi)))
#define MAKELRESULT(lo, hi) (static_cast<LRESULT>(MAKELONG(lo, hi)))
// Signed coordinates packed in a long parameter.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
