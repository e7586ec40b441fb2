// The EDIT class: typed characters with a limit, the selection, password and multi-line
// styles. The text is the window text, in bytes of the ANSI code page; the limit counts
// bytes, so a double-byte character needs room for two.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/codepage.h"

#include <algorithm>

namespace win32 {

namespace {

// Applies until EM_LIMITTEXT sets another value.
constexpr int kDefaultLimit = 30000;
// What EM_LIMITTEXT stores for a request of 0, and the ceiling for larger requests. It still fits
// in an int, so the arithmetic on room stays in signed range.
constexpr int kNoLimit = 0x7FFFFFFE;
constexpr BYTE kBackspace = 0x08;
constexpr BYTE kFirstPrintable = 0x20;
constexpr char kPasswordChar = '*';

// State of one control between messages. The anchor and caret are byte offsets into the window
// text and may stand in either order, so code that needs a range takes it through SelStart and
// SelEnd.
struct EditState : ControlState {
    int limit = kDefaultLimit;
    int anchor = 0; // the selection runs from the anchor to the caret
    int caret = 0;
    // Zero until ES_PASSWORD at creation or EM_SETPASSWORDCHAR sets it.
    char passwordChar = 0;
    bool bModified = false;
    // Zero when no character is half typed. The next WM_CHAR completes the pair, and losing the
    // focus drops it.
    BYTE pendingLead = 0; // first byte of a double-byte character being typed
};

int Length(const Window& w) {
    return static_cast<int>(w.text.size());
}

int SelStart(const EditState& st) {
    return std::min(st.anchor, st.caret);
}

int SelEnd(const EditState& st) {
    return std::max(st.anchor, st.caret);
}

// Start of the character before `pos`, stepping over whole double-byte characters.
int PreviousChar(const std::string& text, int pos) {
    int at = 0;
    int previous = 0;
    while (at < pos) {
        previous = at;
        at += IsDBCSLeadByte(static_cast<BYTE>(text[static_cast<std::size_t>(at)])) &&
                      at + 1 < static_cast<int>(text.size())
                  ? 2
                  : 1;
    }
    return previous;
}

// At the end of the text it returns pos unchanged. A lead byte that is the last byte counts as
// one, so the result never passes the end.
int NextChar(const std::string& text, int pos) {
    if (pos >= static_cast<int>(text.size())) {
        return pos;
    }
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[static_cast<std::size_t>(pos)])) &&
                      pos + 1 < static_cast<int>(text.size());
    return pos + (lead ? 2 : 1);
}

// Replaces the selection. Typing is all or nothing; a program's EM_REPLACESEL is cut to fit.
bool ReplaceSelection(HWND hwnd, std::string text, bool truncate) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    auto* st = ControlOf<EditState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return false;
    }
    const int start = SelStart(*st);
    const int end = SelEnd(*st);
    // The selected bytes are about to go, so they count as free. With a limit of 10, 9 bytes of
    // text and 3 of them selected, room is 10 - (9 - 3) = 4.
    const int room = st->limit - (Length(*w) - (end - start));
    if (static_cast<int>(text.size()) > room) {
        if (!truncate) {
            MessageBeep(0);
            NotifyParent(hwnd, EN_MAXTEXT);
            return false;
        }
        // Room is negative when the text is already longer than a limit set later, so it is raised
        // to 0 before it becomes a size.
        text.resize(static_cast<std::size_t>(std::max(room, 0)));
    }
    w->text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
    // The selection collapses behind the new text before the parent hears of the change, so a
    // handler that asks for the selection gets offsets that fit the new text.
    st->anchor = st->caret = start + static_cast<int>(text.size());
    st->bModified = true;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyParent(hwnd, EN_CHANGE);
    return true;
}

// Takes one byte per WM_CHAR, so a double-byte character arrives in two calls. The order of the
// tests matters: a trail byte must be taken before it can be read as a control character, a digit
// or a letter.
void TypeChar(HWND hwnd, BYTE ch) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    auto* st = ControlOf<EditState>(hwnd);
    if (w == nullptr || st == nullptr || (w->style & ES_READONLY) != 0) {
        return;
    }
    if (st->pendingLead != 0) {
        std::string pair{static_cast<char>(st->pendingLead), static_cast<char>(ch)};
        // Cleared before the insertion, which notifies the parent, so that the state is settled by
        // then. Both bytes go in as one text, and the limit takes the pair or neither.
        st->pendingLead = 0;
        ReplaceSelection(hwnd, pair, false);
        return;
    }
    if (IsDBCSLeadByte(ch)) {
        st->pendingLead = ch;
        return;
    }
    const bool multiline = (w->style & ES_MULTILINE) != 0;
    if (ch == kBackspace) {
        if (SelStart(*st) == SelEnd(*st)) {
            if (st->caret == 0) {
                return;
            }
            // With nothing selected, the character before the caret becomes the selection, and the
            // call below deletes it like any other selection.
            st->anchor = PreviousChar(w->text, st->caret);
        }
        ReplaceSelection(hwnd, "", false);
        return;
    }
    if (ch == '\r') {
        // A line break is stored as two bytes and needs room for both. A single-line edit drops
        // Enter.
        if (multiline) {
            ReplaceSelection(hwnd, "\r\n", false);
        }
        return;
    }
    // Control characters are dropped, apart from a tab in a multi-line edit. Backspace and Enter
    // have been handled above.
    if (ch < kFirstPrintable && !(ch == '\t' && multiline)) {
        return;
    }
    if ((w->style & ES_NUMBER) != 0 && (ch < '0' || ch > '9')) {
        MessageBeep(0);
        return;
    }
    char c = static_cast<char>(ch);
    // Only the ASCII letters change case; other bytes go in as typed. With both styles set, a
    // lowercase letter is raised and an uppercase one is lowered.
    if ((w->style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    } else if ((w->style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
    }
    ReplaceSelection(hwnd, std::string(1, c), false);
}

// Moves only the caret and then lets the anchor follow, unless Shift is down. Offsets go through
// PreviousChar and NextChar, so the arrows do not stop inside a double-byte character.
void MoveCaret(HWND hwnd, WPARAM key) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    auto* st = ControlOf<EditState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return;
    }
    // The high bit of GetKeyState tells that the key is down; the low bit is only its toggle
    // state.
    const bool extend = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    switch (key) {
    case VK_HOME:
        st->caret = 0;
        break;
    case VK_END:
        st->caret = Length(*w);
        break;
    case VK_LEFT:
        st->caret = PreviousChar(w->text, st->caret);
        break;
    case VK_RIGHT:
        st->caret = NextChar(w->text, st->caret);
        break;
    case VK_DELETE:
        if ((w->style & ES_READONLY) != 0) {
            return;
        }
        if (SelStart(*st) == SelEnd(*st)) {
            // The mirror of Backspace: the character after the caret becomes the selection. At the
            // end of the text NextChar returns the caret itself and the selection stays empty.
            st->anchor = NextChar(w->text, st->caret);
        }
        ReplaceSelection(hwnd, "", false);
        return;
    default:
        // Returns instead of breaking, so a key that does not move the caret, such as Shift
        // itself, leaves the selection standing.
        return;
    }
    if (!extend) {
        st->anchor = st->caret;
    }
}

// Tells a dialog which keys the edit wants. A multi-line edit asks for all keys, then gives some
// back when the query carries a key press; msg may be null when the dialog asks in general.
LRESULT DialogCode(const Window& w, WPARAM key, LPARAM msg) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if ((w.style & ES_MULTILINE) == 0) {
        return code;
    }
    code |= DLGC_WANTALLKEYS;
    const auto* m = reinterpret_cast<const MSG*>(msg);
    if (m != nullptr && m->message == WM_KEYDOWN) {
        // Enter presses the default button unless the edit wants returns; Escape and Tab
        // keep their dialog meaning.
        if ((key == VK_RETURN && (w.style & ES_WANTRETURN) == 0) || key == VK_ESCAPE ||
            key == VK_TAB) {
            code &= ~DLGC_WANTALLKEYS;
        }
    }
    return code;
}

} // namespace

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().Find(hwnd);
    auto* st = ControlOf<EditState>(hwnd);
    if (w == nullptr || st == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        if ((w->style & ES_PASSWORD) != 0) {
            st->passwordChar = kPasswordChar;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
        return DialogCode(*w, wParam, lParam);
    case WM_CHAR:
        // The cast keeps the low byte, as the text is built from ANSI bytes.
        TypeChar(hwnd, static_cast<BYTE>(wParam));
        return 0;
    case WM_KEYDOWN:
        MoveCaret(hwnd, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        if ((w->style & WS_DISABLED) == 0) {
            SetFocus(hwnd);
            // The state is looked up again because SetFocus sends messages, and a handler may have
            // destroyed the control. The click position is not used: the caret goes to the end of
            // the text.
            if (auto* after = ControlOf<EditState>(hwnd)) {
                after->anchor = after->caret = Length(*desk.Windows().Find(hwnd));
            }
        }
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // A lead byte left over here would otherwise join the first byte typed after the focus
        // comes back.
        st->pendingLead = 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
        // The old offsets may lie beyond the end of the new text, so both go back to 0.
        st->anchor = st->caret = 0;
        st->bModified = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        // Only a single-line edit reports EN_CHANGE for text set by the program.
        if ((w->style & ES_MULTILINE) == 0) {
            NotifyParent(hwnd, EN_CHANGE);
        }
        return result;
    }
    case EM_SETSEL: {
        const int length = Length(*w);
        const int start = static_cast<int>(static_cast<LONG>(wParam));
        const int end = static_cast<int>(static_cast<LONG>(lParam));
        if (start == -1) {
            st->anchor = st->caret; // no selection
            return 0;
        }
        // With 10 bytes of text, (0, -1) selects 0 to 10, (3, 50) selects 3 to 10, and (8, 2)
        // keeps the anchor at 8 with the caret at 2.
        st->anchor = std::clamp(start, 0, length);
        st->caret = end < 0 || end > length ? length : end;
        return 0;
    }
    case EM_GETSEL:
        if (wParam != 0) {
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelStart(*st));
        }
        if (lParam != 0) {
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelEnd(*st));
        }
        // The return value has 16 bits for each end, so an offset of 70000 comes back as 4464. The
        // two pointers receive the full values.
        return MAKELONG(SelStart(*st), SelEnd(*st));
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "", true);
        return 0;
    case EM_LIMITTEXT:
        // The minimum is taken in WPARAM, before the cast, so a huge value cannot turn negative.
        // Text already in the control is not cut.
        st->limit = wParam == 0 ? kNoLimit : static_cast<int>(std::min<WPARAM>(wParam, kNoLimit));
        return 0;
    case EM_GETLIMITTEXT:
        return st->limit;
    case EM_GETMODIFY:
        return st->bModified ? TRUE : FALSE;
    case EM_SETMODIFY:
        st->bModified = wParam != 0;
        return 0;
    case EM_SETPASSWORDCHAR:
        st->passwordChar = static_cast<char>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<BYTE>(st->passwordChar);
    case EM_SETREADONLY:
        // TypeChar and the Delete key read this style bit. EM_REPLACESEL does not, so the program
        // can still change the text.
        w->style = wParam != 0 ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
        return TRUE;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace win32
