// What the screen shows, described for a front end that paints it (driver.h). The built-in
// controls are asked for their state through their class procedure directly, so no
// subclassing procedure of the program runs while the screen is painted.
#include "platform/win32/user/Desktop.h"

#include "platform/machine/AsciiText.h"
#include "platform/win32/user/NonClient.h"

#include <algorithm>

namespace win32::driver {

namespace {

constexpr int kMaxItemBytes = 1024;

// Asks a built-in control by calling the procedure registered for its class, not the one the
// window may have been given since. A window of the program's own class gives 0, so callers read 0
// as nothing to show.
LRESULT QueryControl(Desktop& desk, const Window& w, UINT message, WPARAM wParam = 0,
                     LPARAM lParam = 0) {
    const WindowClass* cls = desk.Classes().Find(w.className);
    if (cls == nullptr || !cls->bSystem || cls->proc == nullptr) {
        return 0;
    }
    return cls->proc(w.hwnd, message, wParam, lParam);
}

bool ClassIs(const Window& w, const char* name) {
    return machine::EqualsNoCase(w.className, name);
}

std::vector<std::string> ComboItems(Desktop& desk, const Window& combo) {
    std::vector<std::string> items;
    const auto count = QueryControl(desk, combo, CB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        const auto length = QueryControl(desk, combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
        // A negative length is an error and a very long one isn't fetched. Both leave an empty
        // entry instead of being skipped, so that positions in the list still match the index from
        // CB_GETCURSEL.
        if (length < 0 || length >= kMaxItemBytes) {
            items.emplace_back();
            continue;
        }
        // CB_GETLBTEXT writes a terminating zero after the text, so the buffer needs one byte
        // more; the resize below takes it off again.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        QueryControl(desk, combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        items.push_back(std::move(text));
    }
    return items;
}

RECT ClientOnScreen(const Window& w) {
    const RECT r = ScreenRectOf(w);
    const RECT insets = NonClientInsets(w.style, w.exStyle);
    return RECT{r.left + insets.left, r.top + insets.top, r.right - insets.right,
                r.bottom - insets.bottom};
}

void DescribeControl(Desktop& desk, const Window& w, ScreenWindow& out) {
    if (ClassIs(w, "BUTTON")) {
        out.buttonState = static_cast<UINT>(QueryControl(desk, w, BM_GETSTATE));
    } else if (ClassIs(w, "EDIT")) {
        out.passwordChar = static_cast<char>(QueryControl(desk, w, EM_GETPASSWORDCHAR));
        // EM_GETSEL writes the two ends through the pointers passed in wParam and lParam, so its
        // return value isn't needed.
        QueryControl(desk, w, EM_GETSEL, reinterpret_cast<WPARAM>(&out.selStart),
                     reinterpret_cast<LPARAM>(&out.selEnd));
    } else if (ClassIs(w, "STATIC")) {
        // A static control is asked for both kinds of image, since the query names the kind it
        // wants.
        out.staticIcon = reinterpret_cast<HICON>(QueryControl(desk, w, STM_GETIMAGE, IMAGE_ICON));
        out.staticBitmap =
            reinterpret_cast<HBITMAP>(QueryControl(desk, w, STM_GETIMAGE, IMAGE_BITMAP));
    } else if (ClassIs(w, "COMBOBOX")) {
        out.items = ComboItems(desk, w);
        out.selection = static_cast<int>(QueryControl(desk, w, CB_GETCURSEL));
        out.bDropped = QueryControl(desk, w, CB_GETDROPPEDSTATE) != 0;
    } else if (auto list = DroppedListOf(w.hwnd)) {
        // The dropped list is a window apart from its combo box, and takes its items and selection
        // from there. If the combo box is gone the items stay empty, while the hot item and height
        // are still filled in.
        if (const Window* combo = desk.Windows().FindLive(list->combo)) {
            out.items = ComboItems(desk, *combo);
            out.selection = static_cast<int>(QueryControl(desk, *combo, CB_GETCURSEL));
        }
        out.hot = list->hot;
        out.itemHeight = list->itemHeight;
    }
}

// Copies a window and, by calling itself, its visible children into plain values, so the painter
// needs no access to the live window. Children keep their list order, and a hidden child drops out
// with everything below it.
ScreenWindow Describe(Desktop& desk, const Window& w) {
    ScreenWindow out;
    out.hwnd = w.hwnd;
    out.className = w.className;
    out.style = w.style;
    out.exStyle = w.exStyle;
    out.text = w.text;
    out.rect = ScreenRectOf(w);
    out.client = ClientOnScreen(w);
    out.bActive = desk.Input().Active() == w.hwnd;
    out.bFocus = desk.Input().Focus() == w.hwnd;
    // Caption parts are worked out for top-level windows; a child keeps the defaults even if its
    // style has a caption.
    if (w.parent == nullptr) {
        out.caption = CaptionPartsOf(w);
        out.captionIcon = CaptionIconOf(w);
        out.pressedPart = w.pressedPart;
    }
    out.background = w.background;
    // The colour is set just when the background handle names an existing brush. Otherwise
    // backgroundColor keeps its default, and the raw handle above is what the painter has to go
    // by.
    if (const GdiObject* brush = desk.Objects().Find(w.background);
        brush != nullptr && brush->kind == GdiObject::Kind::Brush) {
        out.backgroundColor = brush->color;
    }
    out.shownBitmap = w.shownBitmap;
    out.shownBitmapId = w.shownBitmapId;
    out.shownIcon = w.shownIcon;
    DescribeControl(desk, w, out);
    for (HWND hwnd : w.children) {
        const Window* c = desk.Windows().FindLive(hwnd);
        if (c != nullptr && (c->style & WS_VISIBLE) != 0) {
            out.children.push_back(Describe(desk, *c));
        }
    }
    return out;
}

} // namespace

std::vector<ScreenWindow> ScreenWindows() {
    auto& desk = Desktop::Current();
    std::vector<ScreenWindow> out;
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        // Minimised windows and those marked as shell chrome are left out along with hidden ones,
        // whose children go with them.
        if (w != nullptr && (w->style & WS_VISIBLE) != 0 && (w->style & WS_MINIMIZE) == 0 &&
            !w->bShellChrome) {
            out.push_back(Describe(desk, *w));
        }
    }
    return out;
}

std::vector<TaskInfo> TaskbarWindows() {
    auto& desk = Desktop::Current();
    std::vector<TaskInfo> tasks;
    for (HWND hwnd : desk.Windows().TopLevel()) {
        const Window* w = desk.Windows().FindLive(hwnd);
        // A window needs a full caption to get a button. Tool windows are left out, and so are
        // owned windows such as dialogs unless WS_EX_APPWINDOW asks for one. Minimised windows
        // stay in, unlike in ScreenWindows, so that they can still be reached.
        if (w == nullptr || (w->style & WS_VISIBLE) == 0 || w->bQuiet ||
            (w->style & WS_CAPTION) != WS_CAPTION || (w->exStyle & WS_EX_TOOLWINDOW) != 0 ||
            (w->owner != nullptr && (w->exStyle & WS_EX_APPWINDOW) == 0)) {
            continue;
        }
        tasks.push_back(TaskInfo{hwnd, w->text, CaptionIconOf(*w), desk.Input().Active() == hwnd});
    }
    // Handles grow as windows are made.
    std::sort(tasks.begin(), tasks.end(), [](const TaskInfo& a, const TaskInfo& b) {
        return HandleValue(a.hwnd) < HandleValue(b.hwnd);
    });
    return tasks;
}

HWND FocusWindow() {
    return Desktop::Current().Input().Focus();
}

// A handle with no live window gives an empty string.
std::string ClassNameOf(HWND hwnd) {
    const Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr ? w->className : std::string();
}

} // namespace win32::driver
