// Window classes, creating and destroying windows, the window tree, window longs, texts
// and the enabled state.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/kernel.h"

#include <algorithm>
#include <cstring>

using win32::Desktop;
using win32::HandleFrom;
using win32::HandleValue;
using win32::Window;

namespace {

// These match the system's own error numbers, since programs compare them with what GetLastError
// returns.
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorTopLevelWithChildStyle = 1406;
constexpr DWORD kErrorCannotFindClass = 1407;
constexpr DWORD kErrorClassExists = 1410;
constexpr DWORD kErrorInvalidIndex = 1413;
// RegisterClassA adds the class table's number to this base, so number 5 becomes atom 0xC005.
constexpr ATOM kFirstClassAtom = 0xC000;
// The window that stands for the whole screen; it has no record of its own.
const HWND kDesktopWindow = HandleFrom<HWND>(0x00010002);
constexpr int kDefaultOverlappedX = 40;
constexpr int kDefaultOverlappedY = 40;
constexpr int kDefaultOverlappedWidth = 640;
constexpr int kDefaultOverlappedHeight = 480;

// Looks a window up for the public calls that must report a bad handle: on failure it sets the
// last error, so callers just return their own failure value.
Window* Live(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    if (w == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
    }
    return w;
}

// A window and its descendants, parents before children.
void CollectSubtree(Desktop& desk, HWND hwnd, std::vector<HWND>& out) {
    Window* w = desk.Windows().Find(hwnd);
    if (w == nullptr) {
        return;
    }
    // Adding the window before descending gives the parents-first order. DestroyWindow depends on
    // it: it walks the list forward for WM_DESTROY and backward for WM_NCDESTROY.
    out.push_back(hwnd);
    const std::vector<HWND> children = w->children;
    for (HWND child : children) {
        CollectSubtree(desk, child, out);
    }
}

// Must run while the window still has its record, because the system menu is found through it.
// DestroyWindow therefore calls this just before Forget.
void ForgetWindowResources(Desktop& desk, HWND hwnd) {
    desk.Timers().KillWindowTimers(hwnd);
    desk.Queue().ForgetWindow(hwnd);
    if (Window* w = desk.Windows().Find(hwnd); w != nullptr && w->systemMenu != nullptr) {
        DestroyMenu(w->systemMenu);
        w->systemMenu = nullptr;
    }
    desk.Input().ForgetWindow(hwnd);
    desk.Menus().ForgetOwner(hwnd);
}

// The x value decides for both coordinates, and cx for both sizes. With x at CW_USEDEFAULT and y
// at 7, an overlapped window lands at 40,40 and a popup or child at 0,0; the 7 is dropped.
void DefaultPlacement(DWORD style, int& x, int& y, int& cx, int& cy) {
    const bool overlapped = (style & (WS_POPUP | WS_CHILD)) == 0;
    if (x == CW_USEDEFAULT) {
        x = overlapped ? kDefaultOverlappedX : 0;
        y = overlapped ? kDefaultOverlappedY : 0;
    }
    if (cx == CW_USEDEFAULT) {
        cx = overlapped ? kDefaultOverlappedWidth : 0;
        cy = overlapped ? kDefaultOverlappedHeight : 0;
    }
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    auto& desk = Desktop::Current();
    // Class names must be real strings here; a number or atom in the pointer's place is refused
    // before anything reads it as text.
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(wndClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only a class the program registered itself counts as a duplicate. A system class of the same
    // name does not stop the registration.
    if (const auto* existing = desk.Classes().Find(wndClass->lpszClassName);
        existing != nullptr && !existing->bSystem) {
        SetLastError(kErrorClassExists);
        return 0;
    }
    win32::WindowClass cls;
    cls.name = wndClass->lpszClassName;
    cls.style = wndClass->style;
    cls.proc = wndClass->lpfnWndProc;
    cls.cbWndExtra = wndClass->cbWndExtra;
    cls.instance = wndClass->hInstance;
    cls.icon = wndClass->hIcon;
    cls.cursor = wndClass->hCursor;
    cls.background = wndClass->hbrBackground;
    return static_cast<ATOM>(kFirstClassAtom + desk.Classes().Register(std::move(cls)));
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto& desk = Desktop::Current();
    if (className == nullptr || IS_INTRESOURCE(className)) {
        return FALSE;
    }
    const auto* cls = desk.Classes().Find(className);
    // System classes cannot be removed; the caller gets the same error as for an unknown name.
    if (cls == nullptr || cls->bSystem) {
        SetLastError(kErrorCannotFindClass);
        return FALSE;
    }
    desk.Classes().Unregister(cls);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wndClass) {
    if (className == nullptr || IS_INTRESOURCE(className) || wndClass == nullptr) {
        return FALSE;
    }
    const auto* cls = Desktop::Current().Classes().Find(className);
    if (cls == nullptr) {
        SetLastError(kErrorCannotFindClass);
        return FALSE;
    }
    wndClass->style = cls->style;
    wndClass->lpfnWndProc = cls->proc;
    // Class extra bytes and the menu name are not kept at registration, so they are reported as
    // zero and null whatever the program passed.
    wndClass->cbClsExtra = 0;
    wndClass->cbWndExtra = cls->cbWndExtra;
    wndClass->hInstance = cls->instance;
    wndClass->hIcon = cls->icon;
    wndClass->hCursor = cls->cursor;
    wndClass->hbrBackground = cls->background;
    wndClass->lpszMenuName = nullptr;
    // This points into the class record itself, so it holds only as long as the class stays
    // registered.
    wndClass->lpszClassName = cls->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR className, int maxCount) {
    Window* w = Live(hwnd);
    if (w == nullptr || className == nullptr || maxCount <= 0) {
        return 0;
    }
    // One place is held back for the zero: with maxCount 5, "Button" is copied as "Butt" and 4 is
    // returned.
    std::size_t n =
        std::min<std::size_t>(w->className.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(className, w->className.data(), n);
    className[n] = '\0';
    return static_cast<int>(n);
}

// The record is added first, then the hook, WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE run in
// that order, and the window is shown last. Program code runs at these steps and may destroy the
// window, so it is looked up again by handle and no Window pointer is carried across a send.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    auto& desk = Desktop::Current();
    const auto* cls = className != nullptr && !IS_INTRESOURCE(className)
                          ? desk.Classes().Find(className)
                          : nullptr;
    if (cls == nullptr) {
        SetLastError(kErrorCannotFindClass);
        return nullptr;
    }
    HWND owner = nullptr;
    if ((style & WS_CHILD) != 0) {
        if (desk.Windows().FindLive(parent) == nullptr) {
            SetLastError(kErrorTopLevelWithChildStyle);
            return nullptr;
        }
    } else if (parent != nullptr) {
        // For a window without WS_CHILD the parent argument names an owner. It is then cleared so
        // that the window is not placed in that window's tree.
        owner = desk.Windows().OwnerWindowOf(parent);
        parent = nullptr;
    }
    if ((style & (WS_POPUP | WS_CHILD)) == 0) {
        style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption
    }
    DefaultPlacement(style, x, y, width, height);

    auto window = std::make_unique<Window>();
    Window& w = *window;
    w.hwnd = HandleFrom<HWND>(Desktop::NewHandleValue());
    w.className = cls->name;
    w.proc = cls->proc;
    w.instance = instance;
    w.background = cls->background;
    w.classStyle = cls->style;
    w.style = style & ~WS_VISIBLE; // shown once created
    w.exStyle = exStyle;
    w.parent = (style & WS_CHILD) != 0 ? parent : nullptr;
    w.owner = owner;
    // The menu argument of a child carries its control id; other windows get id 0.
    w.id = (style & WS_CHILD) != 0 ? HandleValue(menu) : 0;
    // Negative sizes count as zero: x 10 with width -5 gives left 10 and right 10, never an
    // inverted rectangle.
    w.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w.normalRect = w.rect;
    if (w.parent == nullptr && desk.Shell().TakeNextWindowIsMessageBox()) {
        w.bQuiet = true;
    }
    w.bOtherProcess = w.parent == nullptr && desk.Shell().MakingOtherProcessWindows();
    // The handle is copied out because the pointer is about to be moved into the window table.
    const HWND hwnd = w.hwnd;
    // The window has to be in the table before the hook and the first messages, since their
    // handlers are given its handle and may call back with it.
    desk.Windows().Add(std::move(window));

    // CREATESTRUCTA lists height before width and y before x, so the order here is the reverse of
    // the parameters. Its style still holds WS_VISIBLE although the window's own does not yet.
    CREATESTRUCTA cs{param,     instance, menu, parent != nullptr ? parent : owner, height,
                     width,     y,        x,    static_cast<LONG>(style),           windowName,
                     className, exStyle};
    CBT_CREATEWNDA cbt{&cs, HWND_TOP};
    // A non-zero answer from the hook refuses the window. No creation message has been sent yet,
    // so the record is simply dropped, without WM_DESTROY or WM_NCDESTROY.
    if (win32::CallHookChain(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd),
                             reinterpret_cast<LPARAM>(&cbt)) != 0) {
        desk.Windows().Forget(hwnd);
        return nullptr;
    }
    // The two messages refuse in different ways: WM_NCCREATE with 0, WM_CREATE with -1. After a
    // refused WM_NCCREATE, WM_CREATE is not sent, and either way the full destruction runs.
    if (win32::SendToWindow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
        win32::SendToWindow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    Window* created = desk.Windows().FindLive(hwnd);
    if (created == nullptr) {
        return nullptr;
    }
    if (win32::IsReported(*created)) {
        desk.Record("window created " + win32::Quote(created->text));
    }
    RECT client;
    GetClientRect(hwnd, &client);
    win32::SendToWindow(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    if (Window* moved = desk.Windows().FindLive(hwnd)) {
        POINT origin = win32::ClientOriginOf(*moved);
        // WM_MOVE carries the client origin in the parent's client coordinates for a child, and in
        // screen coordinates for a top-level window.
        if (moved->parent != nullptr) {
            ScreenToClient(moved->parent, &origin);
        }
        win32::SendToWindow(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if ((style & WS_VISIBLE) != 0 && desk.Windows().FindLive(hwnd) != nullptr) {
        // The local style still has the WS_VISIBLE bit that was held back from the record. A child
        // is shown with SW_SHOWNA, which does not activate.
        ShowWindow(hwnd, (style & WS_CHILD) != 0 ? SW_SHOWNA : SW_SHOW);
    }
    // Showing sends messages too, so a window destroyed meanwhile is reported as a failed
    // creation.
    return desk.Windows().FindLive(hwnd) != nullptr ? hwnd : nullptr;
}

// Works in stages: hook, owned windows, hiding, focus and capture, WM_DESTROY, WM_NCDESTROY, and
// only then removal of the records. Handlers run between the stages, so later stages look windows
// up again by handle.
BOOL DestroyWindow(HWND hwnd) {
    auto& desk = Desktop::Current();
    Window* w = Live(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // The hook may veto the destruction; nothing has been changed at this point.
    if (win32::CallHookChain(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0) != 0) {
        return FALSE;
    }
    // Owned windows go first.
    const std::vector<HWND> top = desk.Windows().TopLevel();
    // The loop walks a copy, because each recursive call takes windows out of the real list. A
    // window already destroyed along with an earlier one is skipped by the lookup.
    for (HWND other : top) {
        if (Window* o = desk.Windows().FindLive(other); o != nullptr && o->owner == hwnd) {
            DestroyWindow(other);
        }
    }
    // A modal dialog destroyed before its end still gives its owner back, in time for the
    // owner to take the activation over.
    HWND givenBack = win32::GiveBackModalOwner(hwnd);
    // Handlers of the owned windows may have destroyed this one as well. The caller's wish is then
    // fulfilled, hence TRUE.
    w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    // These are copied now because the transcript line is written after the record is gone.
    const bool topLevel = w->parent == nullptr;
    const bool reported = win32::IsReported(*w);
    const std::string caption = w->text;
    w->bQuiet = true; // the transcript tells of the destruction alone, not of the hiding
    // Hiding a top-level window leaves out SWP_NOACTIVATE so that activation can pass on; a
    // child's hiding must not touch it. A window already hidden but still active hands activation
    // on in the other branch.
    if ((w->style & WS_VISIBLE) != 0) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                         (topLevel ? 0 : SWP_NOACTIVATE));
    } else if (desk.Input().Active() == hwnd) {
        win32::ActivateNextAfter(hwnd);
    }

    std::vector<HWND> subtree;
    CollectSubtree(desk, hwnd, subtree);
    // The whole subtree is marked before any of its windows hears of the destruction. The lookup
    // needs no check, as no message is sent between collecting and marking.
    for (HWND h : subtree) {
        desk.Windows().Find(h)->bDestroying = true;
    }
    // Focus and capture leave the subtree before WM_DESTROY, whether the window itself or a
    // descendant holds them.
    if (std::find(subtree.begin(), subtree.end(), desk.Input().Focus()) != subtree.end()) {
        HWND focus = desk.Input().TakeFocus();
        win32::SendToWindow(focus, WM_KILLFOCUS, 0, 0);
    }
    if (std::find(subtree.begin(), subtree.end(), desk.Input().Capture()) != subtree.end()) {
        ReleaseCapture();
    }
    // Parents hear WM_DESTROY first, children hear WM_NCDESTROY first. For a dialog D with a
    // button B the order is D, B, then B, D. Each window is looked up before its message, since an
    // earlier handler may have removed it.
    for (HWND h : subtree) {
        if (desk.Windows().Find(h) != nullptr) {
            win32::SendToWindow(h, WM_DESTROY, 0, 0);
        }
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        if (desk.Windows().Find(*it) != nullptr) {
            win32::SendToWindow(*it, WM_NCDESTROY, 0, 0);
        }
    }
    // Records go only after the last message, so handlers can still reach parents and children by
    // handle. Children are removed before their parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        ForgetWindowResources(desk, *it);
        desk.Windows().Forget(*it);
    }
    if (reported) {
        desk.Record("window destroyed " + win32::Quote(caption));
    }
    // This comes last, when the destroyed windows can no longer be found.
    win32::ActivateOwnerIfNoneActive(givenBack);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if (hwnd == kDesktopWindow) {
        return TRUE;
    }
    // Asking about a handle must work even when there is no desktop; the answer is then FALSE.
    Desktop* desk = Desktop::CurrentOrNull();
    return desk != nullptr && desk->Windows().Find(hwnd) != nullptr ? TRUE : FALSE;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = Desktop::Current().Windows().Find(hwnd);
    if (w == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // A child answers with its parent, a top-level window with its owner, or null if it has
        // none.
        return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
    case GWLP_ID:
        return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
        // The cast to LONG keeps the sign of the 32-bit value: a style with WS_POPUP, the top bit,
        // comes back negative.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    const auto* cls = Desktop::Current().Classes().Find(w->className);
    // The whole pointer-sized value must fit in the class's extra bytes. With 8-byte values and
    // cbWndExtra 8, index 0 passes and index 4 is refused, since 4 + 8 is more than 8. Negative
    // indexes not handled above fail too.
    if (index < 0 || cls == nullptr ||
        index + static_cast<int>(sizeof(LONG_PTR)) > cls->cbWndExtra) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    // Values are kept by index, not as raw bytes, and a slot that has not been written reads as 0.
    auto it = w->extraLongs.find(index);
    return it == w->extraLongs.end() ? 0 : it->second;
}

// The handle must belong to an existing window, as there is no check here; SetWindowLongPtrA has
// made it. Any style bits may change, but only a flip of WS_VISIBLE causes repainting and a
// transcript line.
static void ChangeStyle(HWND hwnd, DWORD newStyle) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    const DWORD old = w->style;
    w->style = newStyle;
    const bool wasVisible = (old & WS_VISIBLE) != 0;
    const bool visible = (newStyle & WS_VISIBLE) != 0;
    if (wasVisible == visible) {
        return;
    }
    // A style change alone: no messages, no activation, as on Windows.
    if (visible) {
        win32::InvalidateTree(hwnd, true, true);
    } else if (w->parent != nullptr) {
        // A hidden child uncovers part of its parent, so it is the parent that needs repainting.
        win32::InvalidateTree(w->parent, true, false);
    }
    if (win32::IsReported(*w)) {
        RECT r = win32::ScreenRectOf(*w);
        desk.Record(visible ? "window shown " + win32::Quote(w->text) + " at " +
                                  std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                                  std::to_string(r.right - r.left) + "x" +
                                  std::to_string(r.bottom - r.top)
                            : "window hidden " + win32::Quote(w->text));
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    if (w == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // The old value is read before the switch overwrites it. For a bad index this call and the
    // check below both set the error.
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Only the owner of a top-level window can be changed here; for a child the value is
        // ignored, and moving it in the tree is left to SetParent.
        if (w->parent == nullptr) {
            w->owner = reinterpret_cast<HWND>(value);
        }
        return old;
    case GWLP_ID:
        w->id = static_cast<UINT_PTR>(value);
        return old;
    case GWL_STYLE:
        // The style is not stored directly, because a change of visibility also needs repainting
        // and a transcript line.
        ChangeStyle(hwnd, static_cast<DWORD>(value));
        return old;
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWLP_USERDATA:
        w->userData = value;
        return old;
    default:
        break;
    }
    const auto* cls = desk.Classes().Find(w->className);
    if (index < 0 || cls == nullptr ||
        index + static_cast<int>(sizeof(LONG_PTR)) > cls->cbWndExtra) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    w->extraLongs[index] = value;
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    if (index == GWLP_WNDPROC) {
        SetLastError(kErrorInvalidIndex); // a procedure does not fit 32 bits on this host
        return 0;
    }
    // Only the low 32 bits come back, so a pointer stored with SetWindowLongPtrA must be read with
    // GetWindowLongPtrA.
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index == GWLP_WNDPROC) {
        SetLastError(kErrorInvalidIndex);
        return 0;
    }
    // The value is widened with its sign: -1 is stored as a pointer-sized -1.
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

HWND GetDesktopWindow() {
    return kDesktopWindow;
}

HWND GetParent(HWND hwnd) {
    Window* w = Live(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    return w->parent != nullptr ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    auto& desk = Desktop::Current();
    Window* w = Live(child);
    if (w == nullptr || (newParent != nullptr && desk.Windows().FindLive(newParent) == nullptr) ||
        newParent == child) {
        return nullptr;
    }
    // A top-level window reports the desktop as its old parent, so a null result means that the
    // call was refused.
    HWND old = w->parent != nullptr ? w->parent : kDesktopWindow;
    if (newParent == kDesktopWindow) {
        newParent = nullptr;
    }
    desk.Windows().Reparent(*w, newParent);
    // The window keeps its coordinates, now read in the new parent's client area.
    win32::InvalidateTree(child, true, true);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    auto& desk = Desktop::Current();
    Window* w = Live(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    switch (flags) {
    case GA_PARENT:
        return w->parent != nullptr ? w->parent : kDesktopWindow;
    case GA_ROOT:
        return desk.Windows().RootOf(hwnd);
    case GA_ROOTOWNER: {
        HWND root = desk.Windows().RootOf(hwnd);
        // GA_ROOT stops at the top of the parent chain, while this goes on through owners. For a
        // message box owned by a dialog that the main window owns, it ends at the main window.
        while (Window* r = desk.Windows().FindLive(root)) {
            if (r->owner == nullptr) {
                break;
            }
            root = r->owner;
        }
        return root;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    auto& desk = Desktop::Current();
    Window* w = Live(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    // The owner and the first child come from the window's own record; the other commands need its
    // place among its siblings.
    if (cmd == GW_OWNER) {
        return w->owner;
    }
    if (cmd == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    const auto& list = desk.Windows().SiblingsOf(*w);
    auto it = std::find(list.begin(), list.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    // With siblings A, B, C in list order, next from B is C and previous is A. Next from C and
    // previous from A are null.
    case GW_HWNDNEXT:
        return it + 1 < list.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it != list.begin() ? *(it - 1) : nullptr;
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    auto& desk = Desktop::Current();
    // Null and the desktop both mean the list of top-level windows, since the desktop has no
    // record with children to ask.
    if (hwnd == nullptr || hwnd == kDesktopWindow) {
        return desk.Windows().TopLevel().empty() ? nullptr : desk.Windows().TopLevel().front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    // The climb follows parents only, at any depth. A window is not its own child, and an owned
    // window is not a child of its owner.
    while (w != nullptr && w->parent != nullptr) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = desk.Windows().Find(w->parent);
    }
    return FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    return win32::IsShown(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr && (w->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr && (w->style & WS_MAXIMIZE) != 0 ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto& desk = Desktop::Current();
    Window* w = Live(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // The result tells whether the window was disabled before the call, not whether the call
    // worked; a bad handle gives FALSE as well.
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    // True when the window is already in the wanted state: enabling (true) one that was not
    // disabled (true) changes nothing and sends no WM_ENABLE.
    if ((enable != FALSE) == (wasDisabled == FALSE)) {
        return wasDisabled;
    }
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled window keeps neither the focus nor the mouse.
        if (desk.Input().Focus() == hwnd || IsChild(hwnd, desk.Input().Focus())) {
            // The disabled bit is set before the focus goes, so handlers called on the way already
            // see the window as disabled.
            SetFocus(nullptr);
        }
        // Unlike the focus, the capture is checked for this window alone, not for its descendants.
        if (desk.Input().Capture() == hwnd) {
            ReleaseCapture();
        }
    }
    win32::SendToWindow(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (Live(hwnd) == nullptr) {
        return FALSE;
    }
    // The text goes through the window procedure rather than straight into the record, so a
    // control can react; StaticProc repaints on it. Null is sent as an empty text.
    return static_cast<BOOL>(
        SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")));
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
    if (text == nullptr || maxCount <= 0) {
        return 0;
    }
    // The buffer is ended before the handle is checked, so the caller finds an empty string there
    // even when the call fails.
    text[0] = '\0';
    if (Live(hwnd) == nullptr) {
        return 0;
    }
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (Live(hwnd) == nullptr) {
        return 0;
    }
    // The length is asked of the window procedure, as the text is in GetWindowTextA, so a control
    // that answers for its own text is respected.
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
