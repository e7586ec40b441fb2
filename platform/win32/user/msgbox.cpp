// Message boxes: a modal dialog built for the text, with an icon and its buttons. A driver
// sees the open ones (driver.h) and presses their buttons like any other.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/restable.h"
#include "platform/win32/winnls.h"

#include <algorithm>
#include <string>
#include <vector>

using win32::Desktop;

namespace {

// Layout in dialog units.
constexpr short kMargin = 7;
constexpr short kIconSize = 20;
// The icon ends at 7 + 20 = 27 units, which leaves a gap of 9 before the text.
constexpr short kTextLeftWithIcon = 36;
// A dialog unit is a quarter of the font's average character width across and an eighth of its
// height down, hence 4 units for a character and 8 for a line.
constexpr short kDluPerChar = 4;
constexpr short kLineHeight = 8;
constexpr short kMinTextWidth = 40;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kButtonGap = 4;
constexpr short kCaptionExtra = 30;
constexpr int kTextId = 0xFFFF;
// BuildTemplate gives this id to the icon control, and MessageBoxProc uses it to put the picture
// in.
constexpr int kIconId = 0x14;

// The id serves as the control's id in the dialog, as the command it sends and as the value
// MessageBoxA returns.
struct Button {
    int id;
    const char* en;
    const char* zhTw;
    const char* zhCn;
};

// "OK", "Cancel", "Yes", "No" in the code pages of the three languages.
constexpr Button kOk{IDOK, "OK", "\xBD\x54\xA9\x77", "\xC8\xB7\xB6\xA8"};
constexpr Button kCancel{IDCANCEL, "Cancel", "\xA8\xFA\xAE\xF8", "\xC8\xA1\xCF\xFB"};
constexpr Button kYes{IDYES, "&Yes", "\xAC\x4F(&Y)", "\xCA\xC7(&Y)"};
constexpr Button kNo{IDNO, "&No", "\xA7\x5F(&N)", "\xB7\xF1(&N)"};

// The order is the order on screen from left to right, and the first button becomes the default
// one. The list is never empty, which the width calculation in BuildTemplate relies on. Type
// values without a case get a single OK.
std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {kOk, kCancel};
    case MB_YESNOCANCEL:
        return {kYes, kNo, kCancel};
    case MB_YESNO:
        return {kYes, kNo};
    default:
        return {kOk};
    }
}

std::string LabelOf(const Button& button) {
    switch (GetThreadUILanguage()) {
    case win32::res::kLangTraditionalChinese:
        return button.zhTw;
    case win32::res::kLangSimplifiedChinese:
        return button.zhCn;
    default:
        return button.en;
    }
}

// This name is only for the recorded line. Keep the cases in step with SystemIconOf, or the record
// and the box will disagree.
const char* IconName(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return "hand";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONEXCLAMATION:
        return "exclamation";
    case MB_ICONASTERISK:
        return "asterisk";
    default:
        return nullptr;
    }
}

// A null result also tells BuildTemplate to leave out the icon control and start the text at the
// margin.
LPCSTR SystemIconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

// This lives on the stack of MessageBoxA, which does not return before the dialog has ended, so
// the dialog procedure may keep a pointer to it. The record is the index that OpenBox got from the
// shell.
struct BoxContext {
    UINT type;
    std::size_t record;
};

INT_PTR MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& desk = Desktop::Current();
    switch (message) {
    case WM_INITDIALOG: {
        auto* context = reinterpret_cast<BoxContext*>(lParam);
        // The pointer comes only with WM_INITDIALOG, so it is kept in the dialog for the
        // WM_COMMAND case to find.
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        desk.Shell().SetMessageBoxWindow(context->record, hwnd);
        if (LPCSTR icon = SystemIconOf(context->type)) {
            SendDlgItemMessageA(hwnd, kIconId, STM_SETICON,
                                reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon)), 0);
        }
        return TRUE;
    }
    case WM_COMMAND: {
        auto* context = reinterpret_cast<BoxContext*>(GetWindowLongPtrA(hwnd, DWLP_USER));
        const int id = LOWORD(wParam);
        const auto buttons = ButtonsOf(context->type);
        // Only ids that the box offers can close it. Escape sends IDCANCEL: a Yes/No box ignores
        // it and stays open, while a box with OK alone returns IDOK.
        const bool offered = std::any_of(buttons.begin(), buttons.end(),
                                         [id](const Button& b) { return b.id == id; });
        if (offered) {
            EndDialog(hwnd, id);
        } else if (id == IDCANCEL && buttons.size() == 1) {
            EndDialog(hwnd, buttons.front().id); // Escape closes a box with one button
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

win32::res::DialogTemplate BuildTemplate(const std::string& caption, const std::string& text,
                                         UINT type) {
    std::size_t longest = 0;
    std::size_t lines = 1;
    std::size_t current = 0;
    // Lines end only at '\n': "ab\ncde" gives 2 lines and a longest of 3. Bytes are counted, so a
    // double-byte character counts as two, which also suits its greater width.
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    const bool icon = SystemIconOf(type) != nullptr;
    const short textLeft = icon ? kTextLeftWithIcon : kMargin;
    // One character is added as slack: 20 characters give 20 * 4 + 4 = 84 units, while 2
    // characters give 12 and are raised to the minimum of 40.
    const short textWidth =
        std::max<short>(kMinTextWidth, static_cast<short>(longest * kDluPerChar + kDluPerChar));
    const short textHeight = static_cast<short>(lines * kLineHeight);
    const auto buttons = ButtonsOf(type);
    const short row =
        static_cast<short>(buttons.size() * kButtonWidth + (buttons.size() - 1) * kButtonGap);
    const short bodyHeight = std::max<short>(textHeight, icon ? kIconSize : 0);
    // The widest of text, button row and caption decides. With an icon, 20 characters of text, Yes
    // and No, and the caption "Save", these are 36 + 84 + 7 = 127, 104 + 14 = 118 and 16 + 30 =
    // 46, so cx is 127. The body is as high as the icon, 20, which puts the buttons at 34 and
    // makes cy 34 + 14 + 7 = 55.
    const short cx = std::max({static_cast<short>(textLeft + textWidth + kMargin),
                               static_cast<short>(row + 2 * kMargin),
                               static_cast<short>(caption.size() * kDluPerChar + kCaptionExtra)});
    const short buttonTop = static_cast<short>(kMargin + bodyHeight + kMargin);
    const short cy = static_cast<short>(buttonTop + kButtonHeight + kMargin);

    win32::res::DialogTemplate t{};
    // DS_CENTER is why no position is set, and DS_SETFONT goes with the font name and size below.
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
              DS_CENTER | DS_3DLOOK;
    t.cx = cx;
    t.cy = cy;
    t.caption = caption;
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    if (icon) {
        t.items.push_back({"STATIC", "", kIconId, WS_CHILD | WS_VISIBLE | SS_ICON, 0, kMargin,
                           kMargin, kIconSize, kIconSize});
    }
    // SS_NOPREFIX shows an ampersand in the text as it is; in the button labels it marks the
    // shortcut key.
    t.items.push_back({"STATIC", text, kTextId, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                       textLeft, kMargin, textWidth, textHeight});
    // The row is centred: with cx 127 and a row of 104 the first button starts at 11 and the
    // second at 11 + 54 = 65.
    short x = static_cast<short>((cx - row) / 2);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const DWORD kind = i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        t.items.push_back({"BUTTON", LabelOf(buttons[i]), buttons[i].id,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 0, x, buttonTop, kButtonWidth,
                           kButtonHeight});
        x = static_cast<short>(x + kButtonWidth + kButtonGap);
    }
    return t;
}

// Keeps the list of open boxes right when a driver ends the run from inside one.
class OpenBox {
public:
    OpenBox(Desktop& desk, win32::MessageBoxRecord record)
        : m_desk(desk), m_index(desk.Shell().OpenMessageBox(std::move(record))) {}
    // The innermost box is closed, whatever the index, so these objects must end in the reverse
    // order of their creation. As locals of nested MessageBoxA calls they do. Copying is forbidden
    // because a copy would close a second box.
    ~OpenBox() { m_desk.Shell().CloseInnermostMessageBox(); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    std::size_t Index() const { return m_index; }

private:
    Desktop& m_desk;
    std::size_t m_index;
};

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    auto& desk = Desktop::Current();
    const std::string body = text != nullptr ? text : "";
    const std::string title = caption != nullptr ? caption : "Error";
    std::string line = "msgbox " + win32::Quote(title) + " " + win32::Quote(body);
    if (const char* icon = IconName(type)) {
        line += std::string(" icon=") + icon;
    }
    // Recorded before the dialog opens, so this line comes ahead of anything recorded while the
    // box is up.
    desk.Record(line);

    const auto dialog = BuildTemplate(title, body, type);
    // The record must exist before the dialog does, because WM_INITDIALOG fills in its window,
    // which is null until then.
    OpenBox open(desk, win32::MessageBoxRecord{nullptr, title, body, type});
    BoxContext context{type, open.Index()};
    // Raised just before the dialog is created and lowered once it has ended, so that it does not
    // stay set for a later, ordinary window.
    desk.Shell().SetNextWindowIsMessageBox(true);
    // This returns only when the dialog has ended, and the result is the button id that
    // MessageBoxProc gave to EndDialog.
    const INT_PTR result =
        DialogBoxIndirectParamA(reinterpret_cast<HINSTANCE>(0), &dialog, owner, MessageBoxProc,
                                reinterpret_cast<LPARAM>(&context));
    desk.Shell().SetNextWindowIsMessageBox(false);
    desk.Record("msgbox closed " + win32::Quote(title));
    return static_cast<int>(result);
}

// No sound is made, but the caller is told that it worked.
BOOL MessageBeep(UINT) {
    return TRUE;
}
