// The windows that other programs on the PC show when the program starts them through the
// shell: a folder window on a drive or folder, the companion tools' own small windows, and
// a browser window for a web address. They belong to those other programs, not to the
// program's process: they never take the activation from it when they open, and what the
// program does with its own windows passes them by.
#pragma once

#include "platform/win32/winuser.h"

#include <string>

namespace win32 {

// Control IDs in the windows, for tests and drivers that press their buttons.
inline constexpr int kShellCloseButton = IDCANCEL;
inline constexpr int kPcLockLockButton = 1;
inline constexpr int kPcLockUnlockButton = 3;
inline constexpr int kPcLockStateText = 10;
inline constexpr int kFormatDiskText = 10;
inline constexpr int kBrowserAddressText = 10;
inline constexpr int kFolderStatusText = 99;

// A folder window on a drive root ("E:\") or a folder, listing what it holds; a window
// already open on the same folder comes to the top instead.
void OpenFolderWindow(const std::string& path);
// The PC-lock tool: it locks the PC as it starts and tells the program's main window so;
// its Lock and Unlock buttons tell it again.
void OpenPcLockWindow(const std::string& path);
// The format tool, naming the flash disk it would format.
void OpenFormatWindow(const std::string& path);
// A browser window showing the address; nothing is fetched.
void OpenBrowserWindow(const std::string& address);

// The caption a folder window on this path gets: "Removable Disk (E:)" for a flash disk's
// root, the folder's own name below a root.
std::string FolderCaption(const std::string& path);

// The main window of the program, as another program finds it: a top-level window of the
// program's own with its caption that is not a message box; null when there is none.
HWND FindProgramMainWindow();

// Whether a window (or the top-level window it sits in) belongs to another program.
bool IsOtherProcessWindow(HWND hwnd);

// Makes a top-level window of another program: placed at x, y with the given client size,
// shown on top without taking the activation.
HWND MakeOtherProcessWindow(const char* className, WNDPROC proc, HBRUSH background,
                            const std::string& caption, DWORD style, POINT at, SIZE client,
                            DWORD exStyle = 0);
// Registers a window class of the shell's own, once.
void RegisterShellClass(const char* className, WNDPROC proc, HBRUSH background);
// A child control of such a window.
HWND AddControl(HWND parent, const char* className, const std::string& text, DWORD style, RECT rect,
                int id);

} // namespace win32
