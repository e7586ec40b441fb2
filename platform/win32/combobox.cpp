// The COMBOBOX class, as a drop-down list: items, the selection, and the notifications a
// person's pick sends to the parent. The window text is the selected item's.
#include "platform/win32/Desktop.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace win32 {

namespace {

// Keeps the items and selection of a combo box in a state object tied to its window, which
// ComboBoxProc changes as messages arrive and PickComboItem changes as a person's pick would. The
// two vectors run in parallel, one data value per item, so each insertion or removal must touch
// both. The selection is an index into them, or CB_ERR for none, and has to shift when items
// before it come or go. Notifications are sent synchronously, so a parent's handler may change or
// destroy the combo before Notify returns.
struct ComboState : ControlState {
    std::vector<std::string> items;
    std::vector<LPARAM> data;
    int selection = CB_ERR;
    bool bDropped = false;
};

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes from 0x80 up become where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsList(const Window& w) {
    // The low two bits of the style hold the combo's kind, so they are compared as a number;
    // CBS_DROPDOWNLIST has both set.
    return (w.style & 0x3) == CBS_DROPDOWNLIST;
}

void Notify(HWND hwnd, WORD code) {
    Window* w = Desktop::Current().FindLive(hwnd);
    if (w == nullptr || w->parent == nullptr) {
        return;
    }
    // The control's id travels in the low word and the code in the high word, with the combo's
    // handle in lParam, as WM_COMMAND expects from a control.
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                 reinterpret_cast<LPARAM>(hwnd));
}

int Insert(Window& w, ComboState& st, int at, const std::string& text) {
    if ((w.style & CBS_SORT) != 0) {
        // The new item goes before the first one that compares greater without regard to case, so
        // equal texts keep the order they arrived in. Adding "beta" to "Alpha", "Gamma" gives
        // index 1.
        auto pos = std::find_if(st.items.begin(), st.items.end(),
                                [&](const std::string& item) { return Lower(item) > Lower(text); });
        at = static_cast<int>(pos - st.items.begin());
    } else if (at < 0 || at > static_cast<int>(st.items.size())) {
        at = static_cast<int>(st.items.size());
    }
    st.items.insert(st.items.begin() + at, text);
    st.data.insert(st.data.begin() + at, 0);
    // Keeps the same item selected: with selection 2, an insertion at 1 moves it to 3. CB_ERR is
    // negative and so stays as it is.
    if (st.selection >= at) {
        ++st.selection;
    }
    return at;
}

const std::string* Selected(const ComboState& st) {
    // Covers both no selection and an index that no longer fits the list; callers treat null as
    // empty text.
    if (st.selection < 0 || st.selection >= static_cast<int>(st.items.size())) {
        return nullptr;
    }
    return &st.items[static_cast<std::size_t>(st.selection)];
}

LRESULT CopyOut(const std::string& text, char* out, std::size_t room) {
    if (out == nullptr) {
        return CB_ERR;
    }
    // One byte is kept for the zero: with a room of 5, an 8-character text is cut to 4 characters.
    // The return value is the number copied, without the zero.
    std::size_t n = room == 0 ? text.size() : std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

} // namespace

void PickComboItem(HWND combo, int index) {
    auto& desk = Desktop::Current();
    Window* w = desk.FindLive(combo);
    // A pick does nothing where a person could not make one: on a hidden or disabled combo, or
    // when its top-level window is disabled, as behind a modal dialog.
    if (w == nullptr || !IsShown(combo) || (w->style & WS_DISABLED) != 0 ||
        !IsWindowEnabled(desk.RootOf(combo))) {
        return;
    }
    auto* st = ControlOf<ComboState>(combo);
    if (st == nullptr || index < 0 || index >= static_cast<int>(st->items.size())) {
        return;
    }
    SetFocus(combo);
    if (!st->bDropped) {
        st->bDropped = true;
        Notify(combo, CBN_DROPDOWN);
    }
    // The parent's CBN_DROPDOWN handler may have destroyed the combo, so the state is fetched
    // afresh before it is written.
    st = desk.FindLive(combo) != nullptr ? ControlOf<ComboState>(combo) : nullptr;
    if (st == nullptr) {
        return;
    }
    // Selection and closed state are set before the notifications go out, so a handler that asks
    // for the current item already gets the new one. Picking the item that was already selected
    // still sends CBN_SELCHANGE.
    st->selection = index;
    st->bDropped = false;
    InvalidateRect(combo, nullptr, TRUE);
    for (WORD code : {static_cast<WORD>(CBN_SELENDOK), static_cast<WORD>(CBN_CLOSEUP),
                      static_cast<WORD>(CBN_SELCHANGE)}) {
        // Checked before each code, because the handler of the previous one may have closed the
        // window.
        if (desk.FindLive(combo) == nullptr) {
            return;
        }
        Notify(combo, code);
    }
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Find(hwnd);
    auto* st = ControlOf<ComboState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return 0;
    }
    const int count = static_cast<int>(st->items.size());
    // Going through LONG keeps the sign, so an index of -1 passed as 0xFFFFFFFF in a 64-bit wParam
    // still reads as -1.
    const int index = static_cast<int>(static_cast<LONG>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        // The index -1 makes Insert append, unless the combo sorts its items.
        return Insert(*w, *st, -1, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "");
    case CB_INSERTSTRING:
        return Insert(*w, *st, index, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "");
    case CB_DELETESTRING:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        st->items.erase(st->items.begin() + index);
        st->data.erase(st->data.begin() + index);
        // Deleting the selected item leaves none selected; deleting an earlier one moves the index
        // down, so selection 3 becomes 2 after item 1 goes.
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
        // An index such as -1 is the way to clear the selection, and the return value is then
        // CB_ERR. No notification is sent, since the program made the change itself.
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
        // This message carries no buffer size, so 0 tells CopyOut to copy the whole text. The
        // caller's buffer must hold the CB_GETLBTEXTLEN result plus one byte for the zero.
        return CopyOut(st->items[static_cast<std::size_t>(index)], reinterpret_cast<char*>(lParam),
                       0);
    case CB_GETLBTEXTLEN:
        if (index < 0 || index >= count) {
            return CB_ERR;
        }
        return static_cast<LRESULT>(st->items[static_cast<std::size_t>(index)].size());
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        const std::string wanted = Lower(lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "");
        for (int step = 1; step <= count; ++step) {
            // The search starts after the given index and wraps round to end on it: with 4 items
            // and index 2 it tries 3, 0, 1, 2, and with -1 it tries 0 to 3. An empty list never
            // enters the loop, so there is no division by zero.
            const int i = ((index < 0 ? -1 : index) + step) % count;
            const std::string item = Lower(st->items[static_cast<std::size_t>(i)]);
            // Both messages ignore case, but CB_FINDSTRINGEXACT needs the whole text to match
            // while CB_SELECTSTRING accepts an item that begins with it.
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
        st->bDropped = wParam != 0;
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return st->bDropped ? TRUE : FALSE;
    case WM_GETTEXT:
        // For the other combo kinds the text is left to DefWindowProcA.
        if (IsList(*w)) {
            const std::string* text = Selected(*st);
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
        // Tells the dialog manager to leave characters and arrow keys to the combo; otherwise the
        // arrows would move the focus between controls and never reach WM_KEYDOWN here.
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        if ((w->style & WS_DISABLED) == 0) {
            SetFocus(hwnd);
        }
        return 0;
    case WM_KEYDOWN: {
        const int step = wParam == VK_DOWN ? 1 : wParam == VK_UP ? -1 : 0;
        const int next = std::clamp(st->selection + step, 0, count - 1);
        // The parent hears only of a real change: Down on the last item, or a key other than the
        // two arrows, sends nothing.
        if (step != 0 && count > 0 && next != st->selection) {
            st->selection = next;
            InvalidateRect(hwnd, nullptr, TRUE);
            Notify(hwnd, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // An open list closes when the focus leaves, and the parent gets CBN_CLOSEUP before
        // CBN_KILLFOCUS. The flag is cleared first, so a handler that asks finds the list closed.
        if (st->bDropped) {
            st->bDropped = false;
            Notify(hwnd, CBN_CLOSEUP);
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, CBN_KILLFOCUS);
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
