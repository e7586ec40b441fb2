// Basic Windows types, as a 32-bit Windows program sees them, on a 64-bit host.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::uint32_t UINT;
typedef int INT;
typedef int BOOL;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef unsigned short USHORT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LRESULT;

// Kernel object handles are small numbers handed out by the machine; they fit the 32-bit
// fields of request blocks through HandleToLong / LongToHandle.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE HMODULE;
typedef HANDLE HINSTANCE;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* PFILETIME;

// Calling conventions of the system's calls and of the callbacks it makes. On the 32-bit
// platform they are the standard (callee-clears) convention; a 64-bit host has one
// convention only, so they name nothing here, but the declarations carry them as the
// platform's do.
#define WINAPI
#define CALLBACK
#define APIENTRY WINAPI

// A procedure of unknown signature; callers cast it to the real one.
typedef INT_PTR(WINAPI* FARPROC)();

// The longest path the ANSI calls take, with its zero.
#define MAX_PATH 260

#define TRUE 1
#define FALSE 0
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

inline LONG HandleToLong(HANDLE h) {
    return static_cast<LONG>(reinterpret_cast<LONG_PTR>(h));
}
inline HANDLE LongToHandle(LONG value) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(value));
}

// A 32-bit name for a buffer, for the 4-byte address fields of request blocks. The machine
// hands out a token and resolves it while the request runs.
ULONG PtrToUlong(const void* p);

#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD>(l) >> 16) & 0xffff))
