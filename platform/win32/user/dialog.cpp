// The dialog manager: dialogs from templates, modal runs, the default dialog procedure and
// the dialog keyboard (Tab, Enter, Escape).
#include "platform/win32/user/Desktop.h"

#include "platform/machine/AsciiText.h"

#include "platform/win32/kernel.h"
#include "platform/win32/restable.h"
#include "platform/win32/winnls.h"

#include <algorithm>
#include <string>
#include <utility>

using win32::Desktop;
using win32::DialogState;
using win32::Window;

namespace {

// Pixels per 4 horizontal and 8 vertical dialog units of the dialog's font.
struct BaseUnits {
    int x;
    int y;
};
// With these units a control 50 dialog units wide and 14 high becomes 50 * 6 / 4 = 75 pixels by 14
// * 13 / 8 = 22.75, rounded to 23.
constexpr BaseUnits kMsSansSerif8{6, 13};
constexpr BaseUnits kSystemFont{8, 16};
constexpr int kDluPerBaseX = 4;
constexpr int kDluPerBaseY = 8;
constexpr int kMsSansSerifPoints = 8;
constexpr int kNoControlId = 0xFFFF;

// Without DS_SETFONT the template names no font of its own, so the system font's units apply
// whatever pointSize holds. The result must stay at 1 or more, or every control would collapse to
// nothing.
BaseUnits BaseUnitsFor(const win32::res::DialogTemplate& t) {
    if ((t.style & DS_SETFONT) == 0) {
        return kSystemFont;
    }
    if (machine::EqualsNoCase(t.fontName, "ms sans serif") && t.pointSize == kMsSansSerifPoints) {
        return kMsSansSerif8;
    }
    // Other faces: scale the 8-point units by the point size.
    const int points = std::max(t.pointSize, 1);
    // Adding half the divisor rounds to the nearest pixel. At 10 points this gives (60 + 4) / 8 =
    // 8 by (130 + 4) / 8 = 16.
    return BaseUnits{
        std::max(1, (kMsSansSerif8.x * points + kMsSansSerifPoints / 2) / kMsSansSerifPoints),
        std::max(1, (kMsSansSerif8.y * points + kMsSansSerifPoints / 2) / kMsSansSerifPoints)};
}

// Rounded like MulDiv.
int Scale(int value, int mul, int div) {
    // The 64-bit product keeps large coordinates from overflowing. Halves go away from zero on
    // both sides: Scale(3, 6, 4) is 4.5 and gives 5, Scale(-3, 6, 4) gives -5.
    const long long product = static_cast<long long>(value) * mul;
    return static_cast<int>(product >= 0 ? (product + div / 2) / div : (product - div / 2) / div);
}

// The state is made on first use, so any window passed here gets one, with the system font's units
// until CreateDialogFromTemplate puts in the template's. Code that must tell a dialog from another
// window tests w->dialog instead of calling this.
DialogState& StateOf(Window& w) {
    if (!w.dialog) {
        w.dialog = std::make_unique<DialogState>();
        w.dialog->baseUnitX = kSystemFont.x;
        w.dialog->baseUnitY = kSystemFont.y;
    }
    return *w.dialog;
}

// Looks at the control's own style bits only. That lets a control count as focusable while its
// dialog is still hidden, which the choice of the first control during creation depends on.
bool Focusable(Desktop& desk, HWND hwnd) {
    Window* w = desk.Windows().FindLive(hwnd);
    return w != nullptr && (w->style & WS_VISIBLE) != 0 && (w->style & WS_DISABLED) == 0;
}

// Asks the control what it is instead of comparing class names. EM_SETSEL from 0 to -1 selects the
// whole text, so the next typed character replaces it.
void SelectAllIfEdit(HWND control) {
    if ((SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        SendMessageA(control, EM_SETSEL, 0, -1);
    }
}

// The control that takes the focus when the dialog gets it: the one saved when it lost it,
// else the first tab stop, else the first control that can take it.
void RestoreFocus(HWND dialog) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(dialog);
    // A minimised dialog returns before the saved focus is touched, so it is still there when the
    // dialog is restored.
    if (w == nullptr || (w->style & WS_MINIMIZE) != 0) {
        return;
    }
    DialogState& state = StateOf(*w);
    HWND target = state.hwndSavedFocus;
    // The saved handle serves once; the next deactivation or hiding saves a new one.
    state.hwndSavedFocus = nullptr;
    // The saved control may have been destroyed, moved to another parent, hidden or disabled while
    // the dialog was inactive.
    if (target == nullptr || !IsChild(dialog, target) || !Focusable(desk, target)) {
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    }
    if (target == nullptr) {
        const std::vector<HWND> children = w->children;
        auto it = std::find_if(children.begin(), children.end(),
                               [&](HWND c) { return Focusable(desk, c); });
        target = it != children.end() ? *it : nullptr;
    }
    if (target != nullptr) {
        SetFocus(target);
    }
}

// When the focus is outside the dialog, the handle saved earlier is kept. A second save after the
// focus has already moved away therefore does no harm.
void SaveFocus(HWND dialog) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(dialog);
    if (w != nullptr && desk.Input().Focus() != nullptr && IsChild(dialog, desk.Input().Focus())) {
        StateOf(*w).hwndSavedFocus = desk.Input().Focus();
    }
}

// The first child that reports itself as default push button wins. 0 stands for no default button,
// and DM_GETDEFID passes it on as such.
WORD DefaultButtonId(HWND dialog) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(dialog);
    if (w == nullptr) {
        return 0;
    }
    for (HWND child : w->children) {
        if ((SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0) {
            return static_cast<WORD>(GetDlgCtrlID(child));
        }
    }
    return 0;
}

// Enter in a dialog: the focused push button, else the default button, else IDOK.
void PressEnter(HWND dialog) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(dialog, focus) &&
        (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) !=
            0) {
        // A disabled button that still has the focus swallows Enter: the default button is not
        // tried in its place.
        if (IsWindowEnabled(focus)) {
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
        }
        return;
    }
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // DM_GETDEFID goes through the dialog procedure first, so a program can name its own default.
    // Without the DC_HASDEFID mark in the high word the low word means nothing.
    const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    // Only a disabled button stops the command. A dialog with no such control still gets
    // WM_COMMAND, with a null lParam, so an IDOK handler runs even without an OK button.
    if (button == nullptr || IsWindowEnabled(button)) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }
}

// Builds the dialog in a fixed order: hidden window, state and procedure, controls, WM_INITDIALOG,
// and only then the showing. Program code can run at several of these steps and destroy the
// dialog, so the window is looked up again after them and null is returned if it has gone. The
// modal flag is only recorded; the caller runs the loop.
HWND CreateDialogFromTemplate(HINSTANCE instance, const win32::res::DialogTemplate& t, HWND owner,
                              DLGPROC proc, LPARAM param, bool modal) {
    auto& desk = Desktop::Current();
    const BaseUnits units = BaseUnitsFor(t);
    auto px = [&](int dlu) { return Scale(dlu, units.x, kDluPerBaseX); };
    auto py = [&](int dlu) { return Scale(dlu, units.y, kDluPerBaseY); };

    DWORD exStyle = t.exStyle;
    if ((t.style & DS_MODALFRAME) != 0) {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    // The template gives the size of the client area, so the frame and caption are added around
    // it. 200 by 100 units at 6 by 13 make a client area of 300 by 163 pixels.
    RECT frame{0, 0, px(t.cx), py(t.cy)};
    AdjustWindowRectEx(&frame, t.style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    POINT pos{px(t.x), py(t.y)};
    // The template's position counts from the owner's client area, while a top-level window is
    // created in screen coordinates. A child dialog keeps its position, as it is already relative
    // to the parent.
    if ((t.style & DS_ABSALIGN) == 0 && owner != nullptr && (t.style & WS_CHILD) == 0) {
        ClientToScreen(owner, &pos);
    }
    // Centring replaces the position worked out above, and uses the outer size, frame included.
    if ((t.style & DS_CENTER) != 0) {
        RECT area = win32::WorkArea();
        pos = POINT{area.left + (area.right - area.left - width) / 2,
                    area.top + (area.bottom - area.top - height) / 2};
    }
    // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
    // WM_INITDIALOG has run. The template's own flag is looked at again at the end.
    HWND hwnd =
        CreateWindowExA(exStyle, "#32770", t.caption.c_str(), t.style & ~WS_VISIBLE, pos.x, pos.y,
                        width, height, owner, nullptr, instance, reinterpret_cast<LPVOID>(param));
    if (hwnd == nullptr) {
        return nullptr;
    }
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    DialogState& state = StateOf(*w);
    state.baseUnitX = units.x;
    state.baseUnitY = units.y;
    state.bModal = modal;
    // DefDlgProcA reads the procedure from this slot. It must be filled before the controls and
    // WM_INITDIALOG, and the messages of the window's own creation have passed by then.
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    for (const auto& item : t.items) {
        // An id of -1 in the template marks a control nobody looks up, such as a static label, and
        // becomes 0xFFFF. Other ids keep their low 16 bits.
        const int id = item.id == -1 ? kNoControlId : (item.id & 0xFFFF);
        HWND control = CreateWindowExA(
            item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
            item.style | WS_CHILD, px(item.x), py(item.y), px(item.cx), py(item.cy), hwnd,
            win32::HandleFrom<HMENU>(static_cast<std::uintptr_t>(id)), instance, nullptr);
        // One control that cannot be created fails the whole dialog. Destroying the window takes
        // the controls made so far with it.
        if (control == nullptr) {
            DestroyWindow(hwnd);
            return nullptr;
        }
    }

    // Chosen before WM_INITDIALOG because the procedure receives it in wParam. A control that the
    // procedure enables or shows later is not considered here.
    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // Only a dialog with a procedure is told to initialise itself, as Windows does.
    const LRESULT setFocus =
        proc != nullptr
            ? win32::SendToWindow(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param)
            : TRUE;
    // The procedure may have destroyed the dialog during WM_INITDIALOG, which would leave the old
    // pointer dangling.
    w = desk.Windows().FindLive(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    // A procedure that returns FALSE has set the focus itself, and its choice must not be
    // overwritten. IsWindow covers a first control that the procedure destroyed.
    if (setFocus != 0 && first != nullptr && IsWindow(first)) {
        // The focus goes there once the dialog is active.
        SelectAllIfEdit(first);
        StateOf(*w).hwndSavedFocus = first;
    }
    // A dialog that called EndDialog during WM_INITDIALOG is never put on the screen. One whose
    // template lacks WS_VISIBLE stays hidden here, and RunModalLoop shows it if it is modal.
    if ((t.style & WS_VISIBLE) != 0 && !StateOf(*w).bEnded) {
        StateOf(*w).bShownOnce = true;
        ShowWindow(hwnd, SW_SHOWNORMAL);
        if ((t.style & DS_SETFOREGROUND) != 0) {
            SetForegroundWindow(hwnd);
        }
    }
    return desk.Windows().FindLive(hwnd) != nullptr ? hwnd : nullptr;
}

// Only integer resource ids are looked up. A name given as a string yields null, which the callers
// report as ERROR_INVALID_PARAMETER.
const win32::res::DialogTemplate* TemplateNamed(LPCSTR name) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    return win32::res::FindDialog(LOWORD(reinterpret_cast<ULONG_PTR>(name)), GetThreadUILanguage());
}

} // namespace

namespace win32 {

HWND GiveBackModalOwner(HWND dialog) {
    Window* w = Desktop::Current().Windows().Find(dialog);
    if (w == nullptr || !w->dialog || w->dialog->hwndDisabledOwner == nullptr) {
        return nullptr;
    }
    // Taking the handle out makes a second call do nothing, so EndDialog and the later destruction
    // cannot both enable the owner.
    HWND owner = std::exchange(w->dialog->hwndDisabledOwner, nullptr);
    EnableWindow(owner, TRUE);
    // The owner may have been destroyed while the dialog ran, so the caller gets null instead of a
    // dead handle.
    return IsWindow(owner) ? owner : nullptr;
}

// Never takes the activation from another window: it acts only when nothing is active and the
// owner is enabled, shown and not minimised.
void ActivateOwnerIfNoneActive(HWND owner) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(owner);
    if (w == nullptr || desk.Input().Active() != nullptr ||
        (w->style & (WS_DISABLED | WS_MINIMIZE)) != 0 || !IsShown(owner)) {
        return;
    }
    SetActiveWindow(owner);
}

// Returns when the dialog has ended, has been destroyed, or WM_QUIT arrives. Any dispatched
// message can cause the first two, so the window is looked up afresh on each pass. Destroying the
// dialog is left to the caller.
void RunModalLoop(HWND dialog) {
    auto& desk = Desktop::Current();
    desk.Menus().CancelTracking();
    for (;;) {
        Window* w = desk.Windows().FindLive(dialog);
        if (w == nullptr || !w->dialog || w->dialog->bEnded) {
            return;
        }
        MSG msg;
        // The null window filter takes messages for all of the thread's windows, so the others go
        // on painting and handling timers while the dialog is up.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A modal dialog is shown by the time its thread first waits.
            if (!w->dialog->bShownOnce) {
                w->dialog->bShownOnce = true;
                ShowWindow(dialog, SW_SHOWNORMAL);
                // Showing the dialog can bring new messages, so the queue is looked at again
                // before waiting.
                continue;
            }
            WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // PeekMessageA has already removed the WM_QUIT, and without posting it again the outer
            // loop would never learn that the program should end.
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop outside
            return;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

} // namespace win32

// Modeless: returns with the dialog still running. The program's own message loop has to pass
// messages through IsDialogMessageA to get the dialog keyboard.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const win32::res::DialogTemplate* dialog,
                                HWND owner, DLGPROC proc, LPARAM param) {
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND ownerWindow = Desktop::Current().Windows().OwnerWindowOf(owner);
    return CreateDialogFromTemplate(instance, *dialog, ownerWindow, proc, param, false);
}

// Returns the value given to EndDialog, or -1 if the dialog could not be created, which includes
// one destroyed during WM_INITDIALOG.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const win32::res::DialogTemplate* dialog,
                                HWND owner, DLGPROC proc, LPARAM param) {
    auto& desk = Desktop::Current();
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND ownerWindow = desk.Windows().OwnerWindowOf(owner);
    HWND hwnd = CreateDialogFromTemplate(instance, *dialog, ownerWindow, proc, param, true);
    if (hwnd == nullptr) {
        return -1;
    }
    Window* w = desk.Windows().FindLive(hwnd);
    // An owner that was already disabled is not recorded, so closing this dialog does not enable a
    // window that something else had disabled. A dialog that ended during WM_INITDIALOG leaves its
    // owner alone, and the loop below returns at once.
    if (w != nullptr && !w->dialog->bEnded && ownerWindow != nullptr &&
        IsWindowEnabled(ownerWindow)) {
        w->dialog->hwndDisabledOwner = ownerWindow;
        EnableWindow(ownerWindow, FALSE);
    }
    win32::RunModalLoop(hwnd);
    INT_PTR result = 0;
    if (Window* done = desk.Windows().Find(hwnd)) {
        // The result has to be read before DestroyWindow, as it lives in the window's state. It
        // stays 0 if the window is already gone.
        result = done->dialog ? done->dialog->result : 0;
        DestroyWindow(hwnd); // gives the owner back if the run ended without EndDialog
    }
    return result;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param) {
    return CreateDialogIndirectParamA(instance, TemplateNamed(templateName), owner, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                        LPARAM param) {
    return DialogBoxIndirectParamA(instance, TemplateNamed(templateName), owner, proc, param);
}

// Only marks and hides the dialog, so a procedure can go on using its handle after the call. No
// modal loop stands behind a modeless dialog, which therefore stays alive, hidden, until the
// program destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(dialog);
    if (w == nullptr) {
        return FALSE;
    }
    DialogState& state = StateOf(*w);
    state.result = result;
    state.bEnded = true;
    // The owner comes back at once and the dialog leaves the screen; the modal loop
    // destroys it when it sees the end.
    HWND owner = win32::GiveBackModalOwner(dialog);
    // The owner is enabled by now, which matters: Windows does not activate a disabled window, so
    // hiding first could hand the activation to some unrelated window.
    if (IsWindowVisible(dialog)) {
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (desk.Input().Active() == dialog) {
        // A dialog that is active but not visible has nothing to hide, so the activation is passed
        // on explicitly.
        win32::ActivateNextAfter(dialog);
    }
    win32::ActivateOwnerIfNoneActive(owner);
    return TRUE;
}

// Offers each message to the program's dialog procedure first and applies the defaults below only
// when that returns 0. The procedure's real answer to a handled message travels through
// DWLP_MSGRESULT.
LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    auto proc = reinterpret_cast<DLGPROC>(w->extraLongs[DWLP_DLGPROC]);
    if (proc != nullptr) {
        // Cleared so that the answer to an earlier message is not returned for this one. A message
        // sent to the same dialog from inside the procedure clears it too, so the procedure must
        // store its answer after such sends.
        w->extraLongs[DWLP_MSGRESULT] = 0;
        const INT_PTR handled = proc(hwnd, message, wParam, lParam);
        if (message == WM_INITDIALOG || message == WM_QUERYDRAGICON) {
            return handled; // the procedure's own answer
        }
        if (handled != 0) {
            // The procedure may have destroyed the dialog, so the slot is read through a fresh
            // lookup.
            Window* after = desk.Windows().Find(hwnd);
            return after != nullptr ? after->extraLongs[DWLP_MSGRESULT] : 0;
        }
        w = desk.Windows().Find(hwnd);
        if (w == nullptr) {
            return 0;
        }
    }
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE: {
        // Closing turns into a Cancel command and does not destroy the dialog itself. A disabled
        // Cancel button blocks it with a beep; a missing one does not, and the command then
        // carries a null lParam.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (cancel != nullptr && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            SaveFocus(hwnd);
        } else {
            RestoreFocus(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
        // Focus given to the dialog window itself is handed on to one of its controls.
        RestoreFocus(hwnd);
        return 0;
    case WM_SHOWWINDOW:
        if (wParam == FALSE) {
            SaveFocus(hwnd);
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case DM_GETDEFID: {
        WORD id = DefaultButtonId(hwnd);
        // For a default button with id 1 the low word is 1 and the high word DC_HASDEFID, the form
        // that PressEnter checks.
        return id != 0 ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
        return TRUE;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// TRUE means the message has been dealt with, dispatch included, so the caller must not dispatch
// it again. FALSE is returned for messages of windows outside the dialog.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    auto& desk = Desktop::Current();
    if (msg == nullptr || desk.Windows().FindLive(dialog) == nullptr ||
        (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN) {
        // The control is asked with the key and message at hand, so it can claim some keys and
        // leave others. A multi-line edit may keep Enter this way.
        const LRESULT code =
            SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if ((code & DLGC_WANTALLKEYS) == 0) {
            switch (msg->wParam) {
            case VK_TAB:
                if ((code & DLGC_WANTTAB) == 0) {
                    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    // With no other tab stop this returns the control it started from, so Tab
                    // leaves the focus where it is.
                    HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE);
                    if (next != nullptr) {
                        SetFocus(next);
                        SelectAllIfEdit(next);
                    }
                    return TRUE;
                }
                break;
            case VK_RETURN:
                PressEnter(dialog);
                return TRUE;
            case VK_ESCAPE:
                // The command goes out even if the dialog has no Cancel button; lParam is then
                // null.
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            default:
                break;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

// Searches direct children only, and the first match wins when ids repeat. Only the low 16 bits
// are compared, so -1 finds a control stored with 0xFFFF.
HWND GetDlgItem(HWND dialog, int id) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(dialog);
    if (w == nullptr) {
        return nullptr;
    }
    for (HWND child : w->children) {
        Window* c = desk.Windows().FindLive(child);
        if (c != nullptr && static_cast<int>(c->id & 0xFFFF) == (id & 0xFFFF)) {
            return child;
        }
    }
    return nullptr;
}

// Only child windows have an id; a top-level window gives 0.
int GetDlgCtrlID(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr && w->IsChildStyle() ? static_cast<int>(w->id) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // The buffer is emptied so that a caller who ignores the return value does not read old
        // contents.
        if (text != nullptr && maxCount > 0) {
            text[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, text, maxCount));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageA(item, message, wParam, lParam) : 0;
}

// Walks the direct children in their stored order, or backwards for previous, and wraps round at
// the end.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(dialog);
    if (w == nullptr) {
        return nullptr;
    }
    std::vector<HWND> order = w->children;
    if (previous) {
        std::reverse(order.begin(), order.end());
    }
    auto isStop = [&](HWND c) {
        Window* cw = desk.Windows().FindLive(c);
        return cw != nullptr && (cw->style & WS_TABSTOP) != 0 && Focusable(desk, c);
    };
    auto start = std::find(order.begin(), order.end(), control);
    // A null control, or one nested deeper than a direct child, has no place in the list. The
    // search then starts from its beginning, which is the last child when going backwards.
    if (start == order.end()) {
        auto it = std::find_if(order.begin(), order.end(), isStop);
        return it != order.end() ? *it : nullptr;
    }
    const std::size_t at = static_cast<std::size_t>(start - order.begin());
    // Visits every other child once. With four children and a start at index 2, the order is 3, 0,
    // 1.
    for (std::size_t step = 1; step < order.size(); ++step) {
        HWND candidate = order[(at + step) % order.size()];
        if (isStop(candidate)) {
            return candidate;
        }
    }
    return control;
}

// Each edge is rounded by itself, so widths can differ by a pixel from a scaled width. At 6 units,
// edges 1 and 2 become 2 and 3, a width of 1, while Scale turns a width of 1 into 2.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    Window* w = Desktop::Current().Windows().FindLive(dialog);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    const DialogState& state = StateOf(*w);
    rect->left = Scale(rect->left, state.baseUnitX, kDluPerBaseX);
    rect->right = Scale(rect->right, state.baseUnitX, kDluPerBaseX);
    rect->top = Scale(rect->top, state.baseUnitY, kDluPerBaseY);
    rect->bottom = Scale(rect->bottom, state.baseUnitY, kDluPerBaseY);
    return TRUE;
}

// These are the system font's units, 8 in the low word and 16 in the high word. A dialog with
// another font needs MapDialogRect.
LONG GetDialogBaseUnits() {
    return MAKELONG(kSystemFont.x, kSystemFont.y);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        return FALSE;
    }
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing control gives 0, the same as an unchecked button.
UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}
