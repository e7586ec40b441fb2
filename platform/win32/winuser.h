// The user-interface calls: windows and their classes, messages and message loops, timers,
// focus and activation, dialogs, controls, menus and message boxes.
#pragma once

#include "platform/win32/winhandles.h"

// Sets out the contract between the program and its window system: callback signatures, message
// and style numbers, the records that travel with messages, and the calls that act on them. A
// class registered with a WNDPROC is instantiated by CreateWindowExA; a loop then takes MSG
// records with GetMessageA and hands them to DispatchMessageA, which calls that procedure, and
// DefWindowProcA takes what the procedure leaves. Controls report to their parent through
// WM_COMMAND, and dialogs run a DLGPROC behind DefDlgProcA. The inline functions at the end
// forward suffix-free names to the A functions with their arguments unchanged.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Shaped like WNDPROC but with another meaning of the result: a dialog procedure returns nonzero
// when it handled the message, and for most messages leaves the actual message result in
// DWLP_MSGRESULT. It must not call DefWindowProcA or DefDlgProcA itself, since the dialog's own
// window procedure is what called it.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// A negative code must be passed straight to CallNextHookEx without looking at the other two
// arguments.
typedef LRESULT(CALLBACK* HOOKPROC)(int, WPARAM, LPARAM);

// ---- Window messages -------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ENDSESSION 0x0016
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// The Alt-key messages sit four above their plain counterparts: WM_KEYDOWN 0x0100 and
// WM_SYSKEYDOWN 0x0104, WM_CHAR 0x0102 and WM_SYSCHAR 0x0106.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Double-click messages go to windows whose class has CS_DBLCLKS; without that style the second
// press arrives as another WM_LBUTTONDOWN.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_DEVICECHANGE 0x0219
// Numbers from here up to 0x7FFF belong to the window class that defines them, so the same number
// can mean different things to two classes; DM_GETDEFID is itself WM_USER + 0. Messages of the
// application as a whole start at WM_APP to stay clear of them.
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---- Window styles -------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000
// Bit 31 is set, so the literal is unsigned. Keep styles in a DWORD when comparing: read through a
// signed 32-bit value, such as CREATESTRUCTA::style, a popup's style is negative.
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
#define WS_MAXIMIZE 0x01000000
// Two bits, WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A test for a caption must compare
// the masked value with WS_CAPTION itself, because a nonzero result may come from a plain border.
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_DLGFRAME 0x00400000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
// Shares its bit with WS_MINIMIZEBOX, as WS_TABSTOP does with WS_MAXIMIZEBOX. On a child control
// the bits mean group and tab stop; on a top-level window with a system menu they mean the caption
// buttons.
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes no bits, so an overlapped window is recognised
// by WS_POPUP and WS_CHILD both being clear.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define WS_EX_TOPMOST 0x00000008
#define WS_EX_TRANSPARENT 0x00000020
#define WS_EX_TOOLWINDOW 0x00000080
#define WS_EX_WINDOWEDGE 0x00000100
#define WS_EX_CLIENTEDGE 0x00000200
#define WS_EX_CONTROLPARENT 0x00010000
#define WS_EX_STATICEDGE 0x00020000
#define WS_EX_APPWINDOW 0x00040000
#define WS_EX_NOACTIVATE 0x08000000

#define DS_ABSALIGN 0x0001
#define DS_3DLOOK 0x0004
#define DS_SETFONT 0x0040
#define DS_MODALFRAME 0x0080
#define DS_SETFOREGROUND 0x0200
#define DS_CONTROL 0x0400
#define DS_CENTER 0x0800

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

// The lowest int, -2147483648, chosen as a marker that no real coordinate would use. The cast is
// needed because the literal alone is unsigned.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// ---- Classes and window longs ----------------------------------------------------------------
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Bytes of private storage per window, reached through the non-negative indexes of
    // SetWindowLongPtrA. The negative GWL and GWLP indexes name the built-in values, so the two
    // ranges cannot collide.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
typedef WNDCLASSA* LPWNDCLASSA;

// The arguments of CreateWindowExA in exactly reverse order, from param to exStyle. Height
// therefore comes before width and y before x, so fill it by field name and not by position. A
// window procedure receives a pointer to it in the lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTA {
    // The param argument of CreateWindowExA; the usual way to hand an object pointer to the window
    // procedure before any other state is attached to the window.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTA* LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCTA* LPCREATESTRUCT;

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The GWLP names have the same numbers as their GWL twins; what differs is the call they belong
// to. Procedures, handles and user pointers need the LongPtr functions, because a 32-bit LONG
// would cut a 64-bit pointer in half. Style and extended style are plain 32-bit flags and have
// only GWL names.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// Dialog window longs, at the offsets of a 64-bit host.
#define DWLP_MSGRESULT 0
// Each offset follows from the size of the slot before it. With 8-byte results and pointers,
// DWLP_MSGRESULT is 0, DWLP_DLGPROC is 8 and DWLP_USER is 16; hard-coded 32-bit offsets 4 and 8
// would land in the wrong slots.
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))

ATOM RegisterClassA(const WNDCLASSA* wndClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass);
int GetClassNameA(HWND hwnd, LPSTR className, int maxCount);

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Returns the previous value, so zero can mean either failure or a slot that held zero. When
// replacing GWLP_WNDPROC, keep the returned procedure and forward to it through CallWindowProcA.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

// ---- Tree, visibility, state ----------------------------------------------------------------
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
// Ownership is separate from parenthood: an owned popup is not a child and is not found by walking
// GW_CHILD and GW_HWNDNEXT.
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

HWND GetDesktopWindow();
// For a popup this gives the owner, not a parent; GetAncestor with GA_PARENT is the call that
// leaves owners out.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// The wParam values of WM_SIZE, which do not match the ShowWindow commands: maximized is 2 here
// but SW_SHOWMAXIMIZED is 3, and minimized is 1 here but SW_SHOWMINIMIZED is 2.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// maxCount includes the terminating null, while GetWindowTextLengthA does not count it. For a
// five-character title, allocate and pass 6; passing 5 would lose the last character.
int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount);
int GetWindowTextLengthA(HWND hwnd);

// ---- Placement --------------------------------------------------------------------------------
#define SWP_NOSIZE 0x0001
// Most of these flags switch something off. With flags of 0 SetWindowPos moves, resizes, reorders
// and activates at once, so a caller that wants one effect must suppress the others; to change
// only the size, pass SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

// These are markers cast to a handle, not windows, and must not be dereferenced. HWND_TOP and
// HWND_DESKTOP are both null, so the parameter decides the meaning: an insertAfter position in
// SetWindowPos, the screen in MapWindowPoints.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_DESKTOP (reinterpret_cast<HWND>(0))
#define HWND_BROADCAST (reinterpret_cast<HWND>(0xffff))

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// Gives screen coordinates, while GetClientRect gives the client area with left and top at 0.
// Placing a child from its own window rectangle takes a ScreenToClient conversion to the parent
// first.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Converts the points in place. A RECT has the layout of two POINTs, so one can be converted by
// casting its address and passing a count of 2. The return value packs the offset applied, so 0
// may simply mean that both windows share an origin.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Works from the client area outwards: the rectangle goes in as the wanted client area and comes
// back as the whole window. Its left and top can therefore turn negative, and the size is right -
// left by bottom - top.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
int GetSystemMetrics(int index);

#define SPI_GETWORKAREA 0x0030
// pvParam is untyped and its meaning follows the action: for SPI_GETWORKAREA it must point to a
// RECT to be filled.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// While a window holds the capture it also gets mouse messages from outside its client area, so
// coordinates can be negative. Unpack them with GET_X_LPARAM and GET_Y_LPARAM: a low word of
// 0xFFFB is then -5, where LOWORD alone would give 65531.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Focus and activation --------------------------------------------------------------------
#define WA_INACTIVE 0
// The low word of wParam in WM_ACTIVATE. The high word tells whether the window is minimized, so
// mask it off before comparing.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// ---- Messages ----------------------------------------------------------------------------------
struct MSG {
    // Null for a message posted to the thread and not to a window, WM_QUIT among them;
    // DispatchMessageA has no procedure to call for these.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Returns only after the window procedure has run, so lParam may point to the caller's locals.
// PostMessageA returns at once, and whatever a posted parameter points to must stay alive until
// the message is handled.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The result is 0 for WM_QUIT, which ends the loop, and by the Win32 convention -1 for an error,
// so a bare nonzero test also keeps looping on errors. PeekMessageA differs: its result only says
// whether a message was there, and the caller must look for WM_QUIT itself.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL WaitMessage();
// Turns key presses into posted WM_CHAR messages, so it has to come before DispatchMessageA in the
// loop. In a loop that serves a modeless dialog, IsDialogMessageA comes first, and a message it
// accepts must go to neither of the two.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD GetMessageTime();
// Screen position packed into two 16-bit halves; the signed unpacking of GET_X_LPARAM and
// GET_Y_LPARAM applies here as well.
DWORD GetMessagePos();

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F4 0x73
#define VK_F10 0x79
// Key state as of the message last retrieved: the high bit is set while the key is down.
short GetKeyState(int virtualKey);

// ---- Timers -----------------------------------------------------------------------------------
#define USER_TIMER_MINIMUM 0x0000000A
// With a null hwnd the id argument is ignored and a new id is returned, which is the one to give
// KillTimer. With a window, setting an id already in use replaces that timer. A null proc means
// the timer is delivered as WM_TIMER.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Painting ----------------------------------------------------------------------------------
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
// Many of these flags come in opposing pairs, such as RDW_INVALIDATE and RDW_VALIDATE or RDW_ERASE
// and RDW_NOERASE. RDW_ERASE has an effect only together with RDW_INVALIDATE.
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// Belongs in the handling of WM_PAINT and must be matched by EndPaint with the same structure. It
// also clears the update region; a handler that skips it, without validating otherwise, is sent
// WM_PAINT again and again.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Pairs with ReleaseDC, not with DeleteDC, and leaves the update region untouched.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);

#define COLOR_WINDOW 5
#define COLOR_BTNFACE 15
int FillRect(HDC dc, LPCRECT rect, HBRUSH brush);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// ---- Owner drawing
// -------------------------------------------------------------------------------
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020

// Travels in the lParam of WM_DRAWITEM. itemAction says why drawing is needed and itemState what
// the item looks like now; both are bit sets and need masking, as a focused default button has
// 0x0010 | 0x0020 = 0x0030.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    // A window for controls; when CtlType is ODT_MENU the field carries the menu handle cast to
    // this type.
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

// ---- Hit testing
// ---------------------------------------------------------------------------------
#define HTERROR (-2)
// Negative, so a hit-test result must stay signed; narrowed to an unsigned 16-bit word it reads
// 65535 and matches nothing here.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTBORDER 18
#define HTCLOSE 20

// ---- Hooks
// ---------------------------------------------------------------------------------------
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define HC_ACTION 0
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4

// The four arguments of SendMessageA in reverse order; fill or read it by field name.
struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

struct CBT_CREATEWNDA {
    // Points at the live creation data, so a WH_CBT hook can change position and size in
    // HCBT_CREATEWND before the window receives them.
    CREATESTRUCTA* lpcs;
    HWND hwndInsertAfter;
};

// A hook of every thread (threadId 0) needs the module that holds it: without one,
// ERROR_HOOK_NEEDS_HMOD.
#define ERROR_HOOK_NEEDS_HMOD 1428L
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Gives the next hook in the chain its turn. For HCBT_CREATEWND a nonzero hook result stops the
// window from being created, so return this call's result unless that is intended.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- Dialogs
// -------------------------------------------------------------------------------------
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS; the two names cannot be told apart in a WM_GETDLGCODE answer.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Goes in the high word of the DM_GETDEFID result, with the button's id in the low word. A default
// button IDOK gives 0x534B0001, while 0 means there is no default button.
#define DC_HASDEFID 0x534B

namespace win32::res {
// Declared but not defined here: the calls below only pass pointers to it, so this header does not
// need restable.h.
struct DialogTemplate;
}

// Dialogs are made from the compiled templates of the resource table (restable.h).
HWND CreateDialogIndirectParamA(HINSTANCE instance, const win32::res::DialogTemplate* dialog,
                                HWND owner, DLGPROC proc, LPARAM param);
// Modal: does not return until the dialog procedure calls EndDialog, whose result becomes the
// return value. The CreateDialog calls return at once and rely on the caller's message loop.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const win32::res::DialogTemplate* dialog,
                                HWND owner, DLGPROC proc, LPARAM param);
// By resource number, in the thread's language.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
// For modal dialogs only; a modeless one is closed with DestroyWindow.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Converts dialog units to pixels in place, using the dialog's own font. GetDialogBaseUnits refers
// to the system font, so its figures do not fit a dialog that sets another one.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
LONG GetDialogBaseUnits();
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- Buttons
// -------------------------------------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000
#define BS_DEFPUSHBUTTON 0x00000001
#define BS_CHECKBOX 0x00000002
#define BS_AUTOCHECKBOX 0x00000003
#define BS_RADIOBUTTON 0x00000004
#define BS_3STATE 0x00000005
#define BS_AUTO3STATE 0x00000006
#define BS_GROUPBOX 0x00000007
#define BS_AUTORADIOBUTTON 0x00000009
#define BS_OWNERDRAW 0x0000000B
// Button kinds are numbers in the low four bits, not separate flags, so mask before comparing.
// BS_AUTORADIOBUTTON is 9, which contains the bit of BS_DEFPUSHBUTTON; a plain & test would
// mistake one for the other.
#define BS_TYPEMASK 0x0000000F
#define BS_PUSHLIKE 0x00001000
#define BS_MULTILINE 0x00002000
#define BS_NOTIFY 0x00004000

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// Notification codes arrive in the high word of WM_COMMAND's wParam, with the control id in the
// low word and the control's handle in lParam. EN_CHANGE from control 100 gives 0x03000064.
// BN_CLICKED is 0, the same as a menu choice, which is told apart by its null lParam.
#define BN_CLICKED 0
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// ---- Edits
// ---------------------------------------------------------------------------------------
#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_MULTILINE 0x0004
#define ES_UPPERCASE 0x0008
#define ES_LOWERCASE 0x0010
#define ES_PASSWORD 0x0020
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_NOHIDESEL 0x0100
#define ES_OEMCONVERT 0x0400
#define ES_READONLY 0x0800
#define ES_WANTRETURN 0x1000
#define ES_NUMBER 0x2000

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_REPLACESEL 0x00C2
// Limits what the user can type or paste; text put in with WM_SETTEXT may be longer.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501

// ---- Statics
// ---------------------------------------------------------------------------------------
#define SS_LEFT 0x00000000
#define SS_CENTER 0x00000001
#define SS_RIGHT 0x00000002
#define SS_ICON 0x00000003
#define SS_BITMAP 0x0000000E
// Kinds are numbers here too, now in five bits: SS_ICON (3) equals SS_CENTER | SS_RIGHT, so mask
// before comparing.
#define SS_TYPEMASK 0x0000001F
#define SS_NOPREFIX 0x00000080
#define SS_NOTIFY 0x00000100
#define SS_CENTERIMAGE 0x00000200
#define SS_SUNKEN 0x00001000
#define SS_REALSIZEIMAGE 0x00000800

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

// ---- Combo boxes
// -----------------------------------------------------------------------------------
#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
// Equals CBS_SIMPLE | CBS_DROPDOWN, so the kind has to be compared as the whole two-bit value.
#define CBS_DROPDOWNLIST 0x0003
#define CBS_AUTOHSCROLL 0x0040
#define CBS_OEMCONVERT 0x0080
#define CBS_SORT 0x0100
#define CBS_HASSTRINGS 0x0200

#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// Carries no buffer size. Ask CB_GETLBTEXTLEN first and allocate one more than its answer for the
// terminating null.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SELECTSTRING 0x014D
// Selecting from code sends no CBN_SELCHANGE, so dependent controls must be updated by the caller.
// An index of -1 clears the selection.
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_OKAY 0
// Negative, so compare the message result as a signed value before using it as an index.
#define CB_ERR (-1)

#define CBN_SELCHANGE 1
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---- Menus
// -------------------------------------------------------------------------------------------
#define MF_INSERT 0x00000000
#define MF_CHANGE 0x00000080
#define MF_APPEND 0x00000100
#define MF_DELETE 0x00000200
#define MF_REMOVE 0x00001000
#define MF_BYCOMMAND 0x00000000
#define MF_BYPOSITION 0x00000400
#define MF_SEPARATOR 0x00000800
// MF_ENABLED, MF_UNCHECKED, MF_STRING and MF_BYCOMMAND are all 0: they document the default and
// cannot be tested with &. Test for the opposite bit instead, such as MF_GRAYED.
#define MF_ENABLED 0x00000000
#define MF_GRAYED 0x00000001
#define MF_DISABLED 0x00000002
#define MF_UNCHECKED 0x00000000
#define MF_CHECKED 0x00000008
#define MF_STRING 0x00000000
#define MF_POPUP 0x00000010
// Has the value of MF_REMOVE; which one is meant depends on the call it is used with.
#define MF_DEFAULT 0x00001000

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_BOTTOMALIGN 0x0020
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
// Mask the wParam of WM_SYSCOMMAND with 0xFFF0 before comparing it with these codes, since the low
// four bits are used internally: 0xF012 becomes SC_MOVE. Items added to a system menu need ids
// below 0xF000.
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

HMENU CreateMenu();
HMENU CreatePopupMenu();
HMENU LoadMenuA(HINSTANCE instance, LPCSTR menuName);
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU GetSubMenu(HMENU menu, int pos);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// idNewItem is pointer-sized because with MF_POPUP it holds the submenu's handle instead of a
// command id. The submenu then belongs to this menu and is destroyed along with it.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
// With TPM_RETURNCMD the BOOL result is really the chosen command id, and 0 means nothing was
// chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);

// ---- Message boxes
// ---------------------------------------------------------------------------------
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_SETFOREGROUND 0x00010000
#define MB_TOPMOST 0x00040000
// The three masks split the type into its button set, icon and default button, each a number in
// its own hex digit. MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 is 0x134, which they separate into
// 0x4, 0x30 and 0x100. MB_ICONEXCLAMATION covers the bits of both MB_ICONHAND and MB_ICONQUESTION,
// so compare after masking.
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);

// ---- Icons, cursors and bitmaps from resources
// ------------------------------------------------------
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
// The same number as IDI_APPLICATION; whether LoadCursorA or LoadIconA gets it decides which
// picture is meant. These are numbers in pointer form, so check IS_INTRESOURCE before reading such
// a name as text.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define ICON_SMALL 0
#define ICON_BIG 1

// A null instance names the system's icons and cursors; any other, the program's resources.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
BOOL DestroyIcon(HICON icon);

// ---- Names without the character-set suffix
// ---------------------------------------------------------
inline ATOM RegisterClass(const WNDCLASSA* wndClass) {
    // Plain functions are used for these names, not macros, so a class method called GetWindowText
    // or SendMessage keeps its name. Inside such a class the method hides the function, and the
    // call here must be written with a leading ::.
    return RegisterClassA(wndClass);
}
inline BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass) {
    return GetClassInfoA(instance, className, wndClass);
}
inline HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                           int y, int width, int height, HWND parent, HMENU menu,
                           HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu,
                           instance, param);
}
inline LONG GetWindowLong(HWND hwnd, int index) {
    return GetWindowLongA(hwnd, index);
}
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return SetWindowLongA(hwnd, index, value);
}
inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    return GetWindowLongPtrA(hwnd, index);
}
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLongPtrA(hwnd, index, value);
}
inline BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    return SetWindowTextA(hwnd, text);
}
inline int GetWindowText(HWND hwnd, LPSTR text, int maxCount) {
    return GetWindowTextA(hwnd, text, maxCount);
}
inline int GetWindowTextLength(HWND hwnd) {
    return GetWindowTextLengthA(hwnd);
}
inline LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(hwnd, message, wParam, lParam);
}
inline BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(hwnd, message, wParam, lParam);
}
inline BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    return GetMessageA(msg, hwnd, filterMin, filterMax);
}
inline BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    return PeekMessageA(msg, hwnd, filterMin, filterMax, removeMsg);
}
inline LRESULT DispatchMessage(const MSG* msg) {
    return DispatchMessageA(msg);
}
inline LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(proc, hwnd, message, wParam, lParam);
}
inline LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcA(hwnd, message, wParam, lParam);
}
inline BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    return IsDialogMessageA(dialog, msg);
}
inline BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    return SetDlgItemTextA(dialog, id, text);
}
inline UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount) {
    return GetDlgItemTextA(dialog, id, text, maxCount);
}
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}
inline HMENU LoadMenu(HINSTANCE instance, LPCSTR menuName) {
    return LoadMenuA(instance, menuName);
}
inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    return AppendMenuA(menu, flags, idNewItem, newItem);
}
inline int GetMenuString(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
    return GetMenuStringA(menu, item, text, maxCount, flags);
}
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}
inline HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    return LoadIconA(instance, name);
}
inline HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    return LoadCursorA(instance, name);
}
inline HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    return LoadBitmapA(instance, name);
}
inline BOOL SystemParametersInfo(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni) {
    return SystemParametersInfoA(action, uiParam, pvParam, winIni);
}
inline HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
    return SetWindowsHookExA(idHook, proc, module, threadId);
}
