// The windows of one desktop and their stacking: every window by handle, the top-level
// windows and each window's children in z-order, and the window classes.
#pragma once

#include "platform/win32/winuser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

// Per-window state of a built-in control class.
struct ControlState {
    virtual ~ControlState() = default;
};

struct DialogState {
    bool bEnded = false;
    INT_PTR result = 0;
    bool bModal = false;
    bool bShownOnce = false;
    HWND hwndDisabledOwner = nullptr; // the owner that the modal run disabled
    HWND hwndSavedFocus = nullptr;
    int baseUnitX = 0;
    int baseUnitY = 0;
};

struct Window {
    HWND hwnd = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    UINT classStyle = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = nullptr; // tree parent; null for a top-level window
    HWND owner = nullptr;
    UINT_PTR id = 0;
    RECT rect{};       // in the parent's client coordinates; on the screen for top-level ones
    RECT normalRect{}; // where a minimised window returns to
    std::vector<HWND> children; // z-order, topmost first
    LONG_PTR userData = 0;
    std::map<int, LONG_PTR> extraLongs; // the class's extra bytes (dialog longs)
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HMENU systemMenu = nullptr;
    bool bNeedsPaint = false;
    bool bNeedsErase = false;
    bool bDestroying = false;
    // Message boxes appear in the transcript as such, not as windows.
    bool bQuiet = false;
    // A top-level window of another program on the PC (the shell's folder windows, the
    // companion tools): the program's own logic and the scenario checks pass it by.
    bool bOtherProcess = false;
    // The shell's own furniture of the desktop (the taskbar): front ends draw it from its own
    // description (driver::Taskbar), and the driver's lists of windows leave it out.
    bool bShellChrome = false;
    std::unique_ptr<ControlState> control;
    std::unique_ptr<DialogState> dialog;
    // What the window's surface shows: the bitmap last blitted into it, or an icon drawn.
    HBITMAP shownBitmap = nullptr;
    UINT shownBitmapId = 0; // its resource number, kept should the bitmap be deleted
    HICON shownIcon = nullptr;
    // The caption button a person holds down (HTCLOSE, HTMINBUTTON...), 0 for none.
    UINT pressedPart = 0;

    bool IsChildStyle() const { return (style & WS_CHILD) != 0; }
};

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool bSystem = false;
};

class WindowTable {
public:
    Window* Find(HWND hwnd);
    Window* FindLive(HWND hwnd); // also null while the window is being destroyed
    // Takes a new window in and stacks it: a child comes last among its siblings (new
    // children come last in the tab order), a top-level window on top of the others.
    Window& Add(std::unique_ptr<Window> window);
    // Takes a window out of the table and of its siblings' z-order.
    void Forget(HWND hwnd);
    // Every window goes (the program's process ended).
    void Clear();

    // Top-level windows, topmost first; windows with WS_EX_TOPMOST stay above the others.
    const std::vector<HWND>& TopLevel() const { return m_topLevel; }
    // Whether a top-level window is above every other window of its band (topmost or not).
    bool IsTopOfItsBand(HWND hwnd);
    // The list a window sits in: its parent's children or the top-level windows.
    const std::vector<HWND>& SiblingsOf(const Window& window);
    HWND RootOf(HWND hwnd);
    // The window that owns a pop-up created with hwnd as its parent: hwnd itself or its
    // nearest ancestor that is not a child window (the main window also while it hides
    // under its notification-area owner).
    HWND OwnerWindowOf(HWND hwnd);
    // Whether owner is hwnd's owner, or its owner's, and so on.
    bool IsOwnedBy(HWND hwnd, HWND owner);

    // The moves of the z-order. A top-level window that moves takes the windows it owns
    // along just above it.
    // Restacks a window among its siblings after insertAfter, or at the top or bottom
    // for the HWND_ values (SetWindowPos's z-order).
    void PlaceAfter(Window& window, HWND insertAfter);
    // Puts a top-level window on top of the others.
    void BringToTop(HWND hwnd);
    // Moves a window under a new parent (null: the desktop), on top of its new siblings.
    void Reparent(Window& window, HWND newParent);

private:
    // Windows stay above their owner: after the owner moved in the z-order, the windows it
    // owns (and theirs) come just above it, in the order they had.
    void KeepOwnedAbove(HWND owner);
    // Topmost windows come first, each band in the order it had.
    void KeepTopmostFirst();
    bool IsTopmost(HWND hwnd);
    std::vector<HWND>& SiblingList(const Window& window);
    void Unlink(const Window& window);

    std::map<HWND, std::unique_ptr<Window>> m_windows;
    std::vector<HWND> m_topLevel; // z-order, topmost first
};

// The registered window classes, the system's own and the program's.
class WindowClasses {
public:
    const WindowClass* Find(const std::string& name) const;
    // The newest registration of a name is found first. Returns how many classes there are.
    std::size_t Register(WindowClass cls);
    void Unregister(const WindowClass* cls);
    // The program's classes go with its process; the system's stay.
    void ForgetProgramClasses();

private:
    std::vector<WindowClass> m_classes;
};

} // namespace win32
