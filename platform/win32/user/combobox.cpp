// The COMBOBOX class, as a drop-down list: items, the selection, and the notifications a
// person's pick sends to the parent. The window text is the selected item's. A drop-down
// list combo's own window is one field high; the height it was made with is its list's,
// and the list is a pop-up window of its own, there only while dropped, holding the mouse
// capture until it closes.
#include "platform/win32/user/Desktop.h"

#include "platform/machine/AsciiText.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace win32 {

namespace {

using M = ScreenMetrics;

// items and data run in parallel, so an insertion or removal must touch both at the same index.
// selection is an index or CB_ERR (-1). bDropped can be true while list is null, since
// PickComboItem and CB_SHOWDROPDOWN set the flag without making a list window; code that needs the
// window tests list as well.
struct ComboState : ControlState {
    std::vector<std::string> items;
    std::vector<LPARAM> data;
    int selection = CB_ERR;
    bool bDropped = false;
    HWND list = nullptr; // the drop-down list's window while dropped
};

// State of the pop-up list window. It refers to its combo by handle, so the combo's state is
// looked up afresh at each use and may turn out to be gone.
struct ListState : ControlState {
    DroppedList dropped;
};

bool IsList(const Window& w) {
    // CBS_DROPDOWNLIST is 3, both low bits together; testing a single bit would also match
    // CBS_SIMPLE (1) or CBS_DROPDOWN (2).
    return (w.style & 0x3) == CBS_DROPDOWNLIST;
}

// Puts an item in and returns its index. With CBS_SORT the position asked for is ignored and the
// item goes before the first greater one, case aside: "ALPHA" added to "Alpha", "beta" lands at 1,
// after its equal. Otherwise a negative or too large position means the end.
int Insert(Window& w, ComboState& st, int at, const std::string& text) {
    if ((w.style & CBS_SORT) != 0) {
        auto pos = std::find_if(st.items.begin(), st.items.end(), [&](const std::string& item) {
            return machine::ToLowerAscii(item) > machine::ToLowerAscii(text);
        });
        at = static_cast<int>(pos - st.items.begin());
    } else if (at < 0 || at > static_cast<int>(st.items.size())) {
        at = static_cast<int>(st.items.size());
    }
    st.items.insert(st.items.begin() + at, text);
    st.data.insert(st.data.begin() + at, 0);
    // Keeps the same item selected: with selection 2, an insertion at 1 makes it 3. CB_ERR is
    // below any position and stays.
    if (st.selection >= at) {
        ++st.selection;
    }
    return at;
}

const std::string* Selected(const ComboState& st) {
    if (st.selection < 0 || st.selection >= static_cast<int>(st.items.size())) {
        return nullptr;
    }
    return &st.items[static_cast<std::size_t>(st.selection)];
}

LRESULT CopyOut(const std::string& text, char* out, std::size_t room) {
    if (out == nullptr) {
        return CB_ERR;
    }
    // room counts the terminating zero, so "Hello" with room 4 gives "Hel" and returns 3. Room 0
    // means no limit and is what CB_GETLBTEXT passes, as that message carries no buffer size; the
    // caller's buffer must then hold the whole text and its zero.
    std::size_t n = room == 0 ? text.size() : std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

void NotifyAll(HWND combo, std::initializer_list<WORD> codes) {
    for (WORD code : codes) {
        // The parent may destroy the combo while handling any of these codes, so it is looked up
        // again before each one.
        if (Desktop::Current().Windows().FindLive(combo) == nullptr) {
            return;
        }
        NotifyParent(combo, code);
    }
}

bool InsideClient(HWND hwnd, POINT p) {
    RECT client{};
    GetClientRect(hwnd, &client);
    return p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom;
}

// The list's item under a point of its client area, or -1.
int ListItemAt(HWND list, POINT p) {
    auto dropped = DroppedListOf(list);
    // The height test also guards the division below.
    if (!dropped || !InsideClient(list, p) || dropped->itemHeight <= 0) {
        return -1;
    }
    auto* st = ControlOf<ComboState>(dropped->combo);
    // Rows are counted from the top with no scroll offset: at a height of 10, a y of 25 is row 2.
    // A row past the last item gives -1.
    const int item = p.y / dropped->itemHeight;
    return st != nullptr && item < static_cast<int>(st->items.size()) ? item : -1;
}

void DestroyList(ComboState& st) {
    HWND list = st.list;
    // The handle is cleared first because releasing the capture and destroying the window can send
    // messages that lead back into this code, which must then find no list.
    st.list = nullptr;
    if (list != nullptr) {
        if (GetCapture() == list) {
            ReleaseCapture();
        }
        DestroyWindow(list);
    }
}

// Closes the list: with `ok`, the highlighted item was taken.
void CloseUp(HWND combo, bool ok) {
    auto* st = ControlOf<ComboState>(combo);
    if (st == nullptr || !st->bDropped) {
        return;
    }
    // Cleared before the list goes, so that the list's WM_CAPTURECHANGED calling CloseUp again
    // returns at once. Otherwise a successful pick would also report CBN_SELENDCANCEL.
    st->bDropped = false;
    DestroyList(*st);
    InvalidateRect(combo, nullptr, TRUE);
    NotifyAll(combo, {ok ? static_cast<WORD>(CBN_SELENDOK) : static_cast<WORD>(CBN_SELENDCANCEL),
                      CBN_CLOSEUP});
}

void ChooseFromList(HWND combo, int index) {
    auto* st = ControlOf<ComboState>(combo);
    if (st == nullptr || index < 0 || index >= static_cast<int>(st->items.size())) {
        return;
    }
    // Set before any notification, so that a parent asking for CB_GETCURSEL during CBN_SELENDOK
    // already gets the new item.
    st->selection = index;
    CloseUp(combo, true);
    // Every pick tells the parent of the selection, as PickComboItem's does.
    NotifyAll(combo, {CBN_SELCHANGE});
}

// Drops the list down below the field, above every other window, holding the mouse.
void DropDown(HWND combo) {
    auto& desk = Desktop::Current();
    auto* st = ControlOf<ComboState>(combo);
    if (st == nullptr || st->bDropped) {
        return;
    }
    // Set before the parent is told, so that a nested DropDown call returns at once.
    st->bDropped = true;
    NotifyParent(combo, CBN_DROPDOWN);
    // The parent may fill, close or destroy the combo during CBN_DROPDOWN, so both pointers are
    // fetched again and the items are counted only afterwards.
    Window* w = desk.Windows().FindLive(combo);
    st = w != nullptr ? ControlOf<ComboState>(combo) : nullptr;
    if (st == nullptr || !st->bDropped) {
        return;
    }
    const RECT field = ScreenRectOf(*w);
    // An empty list still gets one row, and a long one stops at kComboMaxVisibleItems. Three
    // items, where the limit allows them, make three row heights plus the two borders.
    const int shown = std::clamp(static_cast<int>(st->items.size()), 1, M::kComboMaxVisibleItems);
    const int height = shown * M::kComboItemHeight + 2 * M::kBorder;
    // Created without WS_VISIBLE and shown only after its state is filled in, directly under the
    // field and as wide as it.
    HWND list =
        CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kComboListClass, "", WS_POPUP | WS_BORDER,
                        field.left, field.bottom, field.right - field.left, height,
                        desk.Windows().RootOf(combo), nullptr, nullptr, nullptr);
    auto* ls = ControlOf<ListState>(list);
    // The combo is looked up again after the creation; if it is gone, the new list is destroyed
    // here, since nothing else holds its handle.
    st = desk.Windows().FindLive(combo) != nullptr ? ControlOf<ComboState>(combo) : nullptr;
    if (ls == nullptr || st == nullptr) {
        if (list != nullptr) {
            DestroyWindow(list);
        }
        return;
    }
    // The highlight starts at the current selection, which is -1 when there is none.
    ls->dropped = DroppedList{combo, st->selection, M::kComboItemHeight};
    st->list = list;
    // Shown without activation, so the focus stays with the combo. Its WM_KEYDOWN drives the list
    // through ListKey, and its WM_KILLFOCUS would close the list.
    SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // With the capture, presses outside the list reach it too, which is how ComboListProc knows to
    // close.
    SetCapture(list);
    InvalidateRect(combo, nullptr, TRUE);
}

// Arrow keys, Enter and Escape while the list is down.
void ListKey(HWND combo, ComboState& st, UINT vk) {
    auto* ls = st.list != nullptr ? ControlOf<ListState>(st.list) : nullptr;
    const int count = static_cast<int>(st.items.size());
    if ((vk == VK_DOWN || vk == VK_UP) && ls != nullptr && count > 0) {
        // Only the highlight moves; the selection and the parent wait for Enter. From -1 either
        // arrow goes to item 0, and at the ends the highlight stays put.
        ls->dropped.hot = std::clamp(ls->dropped.hot + (vk == VK_DOWN ? 1 : -1), 0, count - 1);
        InvalidateRect(st.list, nullptr, FALSE);
    } else if (vk == VK_RETURN && ls != nullptr && ls->dropped.hot >= 0) {
        ChooseFromList(combo, ls->dropped.hot);
    } else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_F4) {
        // Enter with nothing highlighted closes the list as a cancel, like Escape and F4.
        CloseUp(combo, false);
    }
}

} // namespace

void PickComboItem(HWND combo, int index) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(combo);
    // A pick is ignored where a person could not make one: on a hidden or disabled combo, or under
    // a disabled top-level window, as while a modal dialog runs.
    if (w == nullptr || !IsShown(combo) || (w->style & WS_DISABLED) != 0 ||
        !IsWindowEnabled(desk.Windows().RootOf(combo))) {
        return;
    }
    auto* st = ControlOf<ComboState>(combo);
    if (st == nullptr || index < 0 || index >= static_cast<int>(st->items.size())) {
        return;
    }
    SetFocus(combo);
    // The focus change may have run code that destroyed the combo.
    st = desk.Windows().FindLive(combo) != nullptr ? ControlOf<ComboState>(combo) : nullptr;
    if (st != nullptr && st->list != nullptr) {
        ChooseFromList(combo, index); // the list a click dropped
        return;
    }
    // No list window is made here, but the parent gets CBN_DROPDOWN as if one had opened, so that
    // it can react as it does to a real drop.
    if (st != nullptr && !st->bDropped) {
        st->bDropped = true;
        NotifyParent(combo, CBN_DROPDOWN);
    }
    st = desk.Windows().FindLive(combo) != nullptr ? ControlOf<ComboState>(combo) : nullptr;
    if (st == nullptr) {
        return;
    }
    st->selection = index;
    st->bDropped = false;
    InvalidateRect(combo, nullptr, TRUE);
    // The same codes in the same order as a pick from the open list gives. The state is complete
    // by now, and st is not used again.
    NotifyAll(combo, {CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE});
}

// Returns a copy, so the result stays usable after the list closes. Any window that is not a live
// drop-down list gives nullopt.
std::optional<DroppedList> DroppedListOf(HWND list) {
    Window* w = Desktop::Current().Windows().FindLive(list);
    if (w == nullptr || !IsComboList(*w)) {
        return std::nullopt;
    }
    auto* st = dynamic_cast<ListState*>(w->control.get());
    return st != nullptr ? std::optional<DroppedList>(st->dropped) : std::nullopt;
}

bool IsComboList(const Window& w) {
    return w.className == kComboListClass;
}

LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* st = ControlOf<ListState>(hwnd);
    if (st == nullptr) {
        return 0;
    }
    // Copied out now, because choosing or closing destroys this window and its state while the
    // handler is still running.
    const HWND combo = st->dropped.combo;
    // The casts to short keep the sign: with the capture held, a point just left of the list
    // arrives as 0xFFFF and must become -1, not 65535.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: {
        const int item = ListItemAt(hwnd, p);
        // Over no item, the last highlight stays.
        if (item >= 0) {
            st->dropped.hot = item;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        // The item is taken on release, so pressing the field, dragging into the list and letting
        // go also picks. A release over no item does nothing, so the click that opened the list
        // does not close it again.
        if (message == WM_LBUTTONUP && item >= 0) {
            ChooseFromList(combo, item);
        } else if (message != WM_MOUSEMOVE && message != WM_LBUTTONUP && !InsideClient(hwnd, p)) {
            // A press anywhere else closes the list and goes no further.
            CloseUp(combo, false);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the list closes as a cancel. When the release comes
        // from DestroyList within CloseUp, the cleared bDropped makes this call do nothing.
        if (reinterpret_cast<HWND>(lParam) != hwnd && IsWindow(combo)) {
            CloseUp(combo, false);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    auto* st = ControlOf<ComboState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return 0;
    }
    const int count = static_cast<int>(st->items.size());
    // Going through LONG turns a wParam of -1 into the index -1, even where WPARAM is wider than
    // 32 bits.
    const int index = static_cast<int>(static_cast<LONG>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        return Insert(*w, *st, -1, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "");
    case CB_INSERTSTRING:
        return Insert(*w, *st, index, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "");
    case CB_DELETESTRING:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        st->items.erase(st->items.begin() + index);
        st->data.erase(st->data.begin() + index);
        // Deleting the selected item leaves none selected; deleting one before it moves the index
        // down, so selection 3 becomes 2 when item 1 goes.
        if (st->selection == index) {
            st->selection = CB_ERR;
        } else if (st->selection > index) {
            --st->selection;
        }
        return static_cast<LRESULT>(st->items.size());
    case CB_RESETCONTENT:
        st->items.clear();
        st->data.clear();
        st->selection = CB_ERR;
        InvalidateRect(hwnd, nullptr, TRUE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_SETCURSEL:
        InvalidateRect(hwnd, nullptr, TRUE);
        // An index of -1 is the way to clear the selection, and it returns CB_ERR just as an
        // invalid index does. The parent is not notified in either case.
        if (index < 0 || index >= count) {
            st->selection = CB_ERR;
            return CB_ERR;
        }
        st->selection = index;
        return index;
    case CB_GETCURSEL:
        return st->selection;
    case CB_GETLBTEXT:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        return CopyOut(st->items[static_cast<std::size_t>(index)], reinterpret_cast<char*>(lParam),
                       0);
    case CB_GETLBTEXTLEN:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        return static_cast<LRESULT>(st->items[static_cast<std::size_t>(index)].size());
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        const std::string wanted =
            machine::ToLowerAscii(lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "");
        for (int step = 1; step <= count; ++step) {
            // The search starts after the given index and wraps round to end on it: with 4 items
            // and index 2 it visits 3, 0, 1, 2. With -1 it starts at item 0. An empty list skips
            // the loop, so there is no division by zero.
            const int i = ((index < 0 ? -1 : index) + step) % count;
            const std::string item = machine::ToLowerAscii(st->items[static_cast<std::size_t>(i)]);
            // CB_FINDSTRINGEXACT needs the whole text and CB_SELECTSTRING only its beginning, both
            // without regard to ASCII case.
            const bool match =
                message == CB_FINDSTRINGEXACT ? item == wanted : item.rfind(wanted, 0) == 0;
            if (match) {
                if (message == CB_SELECTSTRING) {
                    st->selection = i;
                    InvalidateRect(hwnd, nullptr, TRUE);
                }
                return i;
            }
        }
        return CB_ERR;
    }
    case CB_SETITEMDATA:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        st->data[static_cast<std::size_t>(index)] = lParam;
        return CB_OKAY;
    case CB_GETITEMDATA:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        return st->data[static_cast<std::size_t>(index)];
    case CB_SHOWDROPDOWN:
        // Only the flag changes: no list window opens or closes and the parent hears nothing.
        st->bDropped = wParam != 0;
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return st->bDropped ? TRUE : FALSE;
    case WM_GETTEXT:
        if (IsList(*w)) {
            const std::string* text = Selected(*st);
            // wParam is the buffer size including the terminating zero. With nothing selected the
            // text is empty.
            return CopyOut(text != nullptr ? *text : std::string(), reinterpret_cast<char*>(lParam),
                           wParam);
        }
        break;
    case WM_GETTEXTLENGTH:
        if (IsList(*w)) {
            const std::string* text = Selected(*st);
            return text != nullptr ? static_cast<LRESULT>(text->size()) : 0;
        }
        break;
    case WM_GETDLGCODE:
        // While the list is down, Enter and Escape are its own.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | (st->bDropped ? DLGC_WANTALLKEYS : 0);
    case WM_CREATE:
        // Only a taller window is cut down to the field's height; one that is already shorter
        // keeps its size.
        if (IsList(*w) && w->rect.bottom - w->rect.top > M::kComboFieldHeight) {
            w->rect.bottom = w->rect.top + M::kComboFieldHeight;
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if ((w->style & WS_DISABLED) == 0) {
            SetFocus(hwnd);
            // The focus handlers may have moved the focus or destroyed the combo. Testing GetFocus
            // first means w is read only if the combo still has the focus.
            if (GetFocus() == hwnd && IsList(*w)) {
                DropDown(hwnd);
            }
        }
        return 0;
    case WM_DESTROY:
        // The list is a pop-up and not a child of the combo, so it is taken down explicitly, and
        // without notifications.
        DestroyList(*st);
        return 0;
    case WM_KEYDOWN: {
        // Both tests are needed: when only the flag is set there is no list to steer, and the
        // arrows change the selection directly.
        if (st->bDropped && st->list != nullptr) {
            ListKey(hwnd, *st, static_cast<UINT>(wParam));
            return 0;
        }
        if (wParam == VK_F4 && IsList(*w)) {
            DropDown(hwnd);
            return 0;
        }
        const int step = wParam == VK_DOWN ? 1 : wParam == VK_UP ? -1 : 0;
        const int next = std::clamp(st->selection + step, 0, count - 1);
        // The step test keeps other keys from selecting: with no selection (-1), the clamp alone
        // would turn any key into a pick of item 0. At either end next equals the selection, so
        // the parent is not told again.
        if (step != 0 && count > 0 && next != st->selection) {
            st->selection = next;
            InvalidateRect(hwnd, nullptr, TRUE);
            NotifyParent(hwnd, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // An open list closes as a cancel, with CBN_SELENDCANCEL and CBN_CLOSEUP; where only the
        // flag was set, CBN_CLOSEUP alone is sent.
        if (st->bDropped && st->list != nullptr) {
            CloseUp(hwnd, false);
        } else if (st->bDropped) {
            st->bDropped = false;
            NotifyParent(hwnd, CBN_CLOSEUP);
        }
        // The notifications above may have destroyed the combo, and then CBN_KILLFOCUS is not
        // sent.
        if (desk.Windows().FindLive(hwnd) == nullptr) {
            return 0;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace win32
