/*
 * Paints the program's windows, with their frames, captions and standard controls, from snapshots
 * of their state. PaintWindows goes from the back of the list to the front; a top-level window
 * gets its frame, caption and background before its children, which are painted recursively by a
 * routine chosen from the class name. Rectangles are used directly as canvas coordinates. Text
 * passes through Utf8 and bitmaps through the image cache. The canvas clip is shared state, so it
 * is reset before a window or child is painted, and the caret flag must be stored before any edit
 * field is reached.
 */
#include "frontend/desktop/WindowPainter.h"

#include "frontend/common/TextCodec.h"
#include "frontend/desktop/SystemIcons.h"
#include "frontend/desktop/TextBox.h"
#include "platform/machine/AsciiText.h"
#include "platform/win32/driver.h"

#include <algorithm>

namespace frontend {

namespace {

namespace driver = win32::driver;

// Window class names do not depend on case, so "Button" and "BUTTON" are the same control.
bool ClassIs(const driver::ScreenWindow& w, const char* name) {
    return machine::EqualsNoCase(w.className, name);
}

// Built-in static styles the program's headers do not name.
constexpr UINT kSsBlackRect = 0x4;
constexpr UINT kSsGrayRect = 0x5;
constexpr UINT kSsWhiteRect = 0x6;
constexpr UINT kSsBlackFrame = 0x7;
constexpr UINT kSsGrayFrame = 0x8;
constexpr UINT kSsWhiteFrame = 0x9;
constexpr UINT kSsSimple = 0xB;
constexpr UINT kSsLeftNoWordWrap = 0xC;
constexpr UINT kSsEtchedHorz = 0x10;
constexpr UINT kSsEtchedVert = 0x11;
constexpr UINT kSsEtchedFrame = 0x12;
// A flag beside the type bits, not a type: PaintStatic tests it separately, after the switch.
constexpr DWORD kSsSunken = 0x1000;
constexpr UINT kBs3State = 0x5;
constexpr UINT kBsAuto3State = 0x6;

constexpr int kSysColorCount = 31;
constexpr int kCheckBoxSize = 13;
constexpr int kCheckBoxGap = 4;
constexpr int kFocusInset = 4;
constexpr int kEditMargin = 2;
constexpr int kCaptionTextGap = 3;
constexpr int kGroupTextIndent = 8;
constexpr Color kBlack = 0xFF000000;

// A COLORREF keeps red in its lowest byte, a Color in bits 16 to 23, so red and blue change
// places: 0x000000FF becomes 0xFFFF0000. The alpha is set to opaque.
Color FromColorRef(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Characters of UTF-8 text.
std::size_t CountChars(const std::string& utf8) {
    // Counts the bytes that are not continuation bytes, so a three-byte character counts once.
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool IsDisabled(const driver::ScreenWindow& w) {
    return (w.style & WS_DISABLED) != 0;
}

// Two strokes, one falling and one rising; in row 3 both start at x + 3, which is the crossing.
void CloseGlyph(Canvas& canvas, int x, int y, Color c) {
    for (int i = 0; i < 7; ++i) {
        canvas.HLine(x + i, x + i + 2, y + i, c);
        canvas.HLine(x + 6 - i, x + 8 - i, y + i, c);
    }
}

void MinimizeGlyph(Canvas& canvas, int x, int y, Color c) {
    canvas.Fill(MakeRect(x, y + 6, 6, 2), c);
}

void MaximizeGlyph(Canvas& canvas, int x, int y, Color c) {
    canvas.Frame(MakeRect(x, y, 9, 8), c, c);
    canvas.HLine(x, x + 9, y + 1, c);
}

// Two overlapping windows: the box of a maximised window, which restores it.
void RestoreGlyph(Canvas& canvas, int x, int y, Color c) {
    canvas.Frame(MakeRect(x + 2, y, 6, 5), c, c);
    canvas.HLine(x + 2, x + 8, y + 1, c);
    // Blanks out the part of the rear window that the front one covers; otherwise its outline
    // would show through.
    canvas.Fill(MakeRect(x, y + 3, 6, 5), theme::kFace);
    canvas.Frame(MakeRect(x, y + 3, 6, 5), c, c);
    canvas.HLine(x, x + 6, y + 4, c);
}

void CheckMark(Canvas& canvas, int x, int y, Color c) {
    // The classic 7 × 7 tick.
    for (int i = 0; i < 3; ++i) {
        // Three columns step down and the next four step up. Their tops are at y + 2, 3, 4 and
        // then 3, 2, 1, 0, so the stroke keeps its thickness through the turn.
        canvas.VLine(x + i, y + 2 + i, y + 5 + i, c);
    }
    for (int i = 0; i < 4; ++i) {
        canvas.VLine(x + 3 + i, y + 3 - i, y + 6 - i, c);
    }
}

} // namespace

void RaisedEdge(Canvas& canvas, RECT r) {
    canvas.Frame(r, theme::kLight3d, theme::kDarkShadow3d);
    canvas.Frame(Inset(r, 1), theme::kHighlight3d, theme::kShadow3d);
}

// Passes the dark colours first and the light ones second, the reverse of RaisedEdge, which turns
// the relief inwards.
void SunkenEdge(Canvas& canvas, RECT r) {
    canvas.Frame(r, theme::kShadow3d, theme::kHighlight3d);
    canvas.Frame(Inset(r, 1), theme::kDarkShadow3d, theme::kLight3d);
}

// Serves the caption buttons and also the closed drop-down button of a combo box. It fills the
// whole face, so the glyph has to be drawn afterwards.
void CaptionButtonFace(Canvas& canvas, RECT r, bool pressed) {
    canvas.Fill(r, theme::kFace);
    if (pressed) {
        canvas.Frame(r, theme::kDarkShadow3d, theme::kHighlight3d);
        canvas.Frame(Inset(r, 1), theme::kShadow3d, theme::kLight3d);
    } else {
        canvas.Frame(r, theme::kHighlight3d, theme::kDarkShadow3d);
        canvas.Frame(Inset(r, 1), theme::kLight3d, theme::kShadow3d);
    }
}

void DrawArrowDown(Canvas& canvas, RECT r, Color c) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2 - 2;
    for (int i = 0; i < 4; ++i) {
        // Each row loses one pixel at both ends, so four rows run down to a point.
        canvas.HLine(cx - 3 + i, cx + 4 - i, cy + i, c);
    }
}

WindowPainter::WindowPainter(Canvas& canvas, Fonts& fonts, ImageCache& images,
                             std::uint32_t codePage)
    : m_canvas(canvas), m_fonts(fonts), m_images(images), m_codePage(codePage) {
}

// Converts text from the program's code page and remembers the result, as the same labels come
// back with each repaint. The key is the text alone, so the entries hold for one code page only.
std::string WindowPainter::Utf8(const std::string& programText) {
    bool ascii = std::all_of(programText.begin(), programText.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ASCII bytes mean the same in UTF-8, so such text skips both the conversion and the cache.
    if (ascii) {
        return programText;
    }
    auto it = m_utf8.find(programText);
    if (it == m_utf8.end()) {
        // Text that keeps changing would otherwise let the cache grow without limit. Emptying it
        // costs no more than converting again, since results are returned by value.
        if (m_utf8.size() > 1024) {
            m_utf8.clear();
        }
        it = m_utf8.emplace(programText, ToUtf8(programText, m_codePage)).first;
    }
    return it->second;
}

void WindowPainter::PaintWindows(const std::vector<driver::ScreenWindow>& windows, bool caretOn) {
    // PaintControl hands this on to the edit fields, which are reached through calls that do not
    // carry the flag.
    m_bCaretOn = caretOn;
    // Walking from the end paints the first entry last, so it ends up on top.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        PaintTopLevel(*it);
    }
}

void WindowPainter::PaintTopLevel(const driver::ScreenWindow& w) {
    m_canvas.ResetClip();
    // The list of a combo box is a top-level window of its own, without caption or children, so it
    // takes a separate route.
    if (ClassIs(w, driver::kComboListClassName)) {
        PaintComboList(w);
        return;
    }
    m_canvas.Fill(w.rect, theme::kFace);
    PaintFrame(w);
    PaintCaption(w);
    // Comes after the frame and caption, so the client area has its own colour whatever was
    // painted beneath it.
    m_canvas.Fill(w.client, BackgroundOf(w));
    PaintChildren(w, w.client);
    // Removes the clip that the last child left behind.
    m_canvas.ResetClip();
}

void WindowPainter::PaintComboList(const driver::ScreenWindow& w) {
    m_canvas.Fill(w.rect, theme::kWindow);
    m_canvas.Frame(w.rect, kBlack, kBlack);
    for (std::size_t i = 0; i < w.items.size(); ++i) {
        const RECT r = MakeRect(w.client.left, w.client.top + static_cast<int>(i) * w.itemHeight,
                                w.client.right - w.client.left, w.itemHeight);
        // An item that would not fit completely is left out, together with those after it.
        if (r.bottom > w.client.bottom) {
            break;
        }
        // A `hot` value that matches no index, such as -1, highlights nothing.
        const bool hot = static_cast<int>(i) == w.hot;
        if (hot) {
            m_canvas.Fill(r, theme::kSelection);
        }
        TextStyle style;
        // Items are data and not labels, so an '&' in them is shown as it is.
        style.bPrefix = false;
        style.valign = TextStyle::VAlign::Middle;
        style.color = hot ? theme::kSelectionText : theme::kText;
        DrawText(m_canvas, m_fonts, Utf8(w.items[i]), RECT{r.left + 2, r.top, r.right, r.bottom},
                 style);
    }
}

void WindowPainter::PaintFrame(const driver::ScreenWindow& w) {
    const RECT r = w.rect;
    const RECT insets{w.client.left - r.left, w.client.top - r.top, r.right - w.client.right,
                      r.bottom - w.client.bottom};
    // The frame's thickness is not given, so it is derived from the gap between the window's left
    // side and its client area. Taking off the client edge leaves the outer border: a gap of 5
    // with a client edge of 2 would leave 3.
    int frame = insets.left;
    if ((w.exStyle & WS_EX_CLIENTEDGE) != 0) {
        frame -= win32::ScreenMetrics::kClientEdge;
        SunkenEdge(m_canvas, Inset(r, frame));
    }
    // At least a dialog frame is drawn raised, exactly a thin border as a black line, and any
    // other thickness gets no outer edge.
    if (frame >= win32::ScreenMetrics::kDialogFrame) {
        RaisedEdge(m_canvas, r);
    } else if (frame == win32::ScreenMetrics::kBorder) {
        m_canvas.Frame(r, kBlack, kBlack);
    }
}

void WindowPainter::PaintCaption(const driver::ScreenWindow& w) {
    const bool active = w.bActive;
    const driver::CaptionParts& layout = w.caption;
    // An empty bar means that the window has no caption.
    if (IsEmptyRect(layout.bar)) {
        return;
    }
    m_canvas.Gradient(layout.bar, active ? theme::kActiveCaptionLeft : theme::kInactiveCaptionLeft,
                      active ? theme::kActiveCaptionRight : theme::kInactiveCaptionRight);
    int textLeft = layout.bar.left + kCaptionTextGap;
    if (!IsEmptyRect(layout.icon)) {
        DrawIcon(w.captionIcon, layout.icon.left, layout.icon.top, theme::kSmallIcon);
        textLeft = layout.icon.right + kCaptionTextGap;
    }
    int textRight = layout.bar.right - kCaptionTextGap;
    if ((w.style & WS_SYSMENU) != 0) {
        // The text ends before the leftmost button, which is the minimize box when there is one
        // and the close box otherwise. Without WS_SYSMENU no buttons are drawn and the text may
        // use the whole bar.
        textRight = (layout.bMinMax ? layout.minimize.left : layout.close.left) - kCaptionTextGap;
    }
    TextStyle style;
    style.face = Fonts::Face::Bold;
    style.color = active ? theme::kCaptionText : theme::kInactiveCaptionText;
    style.valign = TextStyle::VAlign::Middle;
    style.bPrefix = false;
    style.bEllipsis = true;
    DrawText(m_canvas, m_fonts, Utf8(w.text),
             RECT{textLeft, layout.bar.top, textRight, layout.bar.bottom}, style);
    if ((w.style & WS_SYSMENU) == 0) {
        return;
    }
    // Draws one caption button. A pressed one moves its glyph by a pixel to follow the sunken
    // face; a disabled one gets a light copy first and the gray glyph over it, so that it looks
    // engraved.
    auto button = [&](const RECT& b, UINT part, bool enabled,
                      void (*glyph)(Canvas&, int, int, Color), int gx, int gy) {
        const bool down = w.pressedPart == part;
        CaptionButtonFace(m_canvas, b, down);
        const int x = b.left + gx + (down ? 1 : 0);
        const int y = b.top + gy + (down ? 1 : 0);
        if (enabled) {
            glyph(m_canvas, x, y, kBlack);
        } else {
            glyph(m_canvas, x + 1, y + 1, theme::kHighlight3d);
            glyph(m_canvas, x, y, theme::kShadow3d);
        }
    };
    button(layout.close, HTCLOSE, true, CloseGlyph, 4, 3);
    if (layout.bMinMax) {
        // Minimize and maximize come as a pair: if the window has just one of the two styles, the
        // other button is still drawn, but grayed.
        button(layout.minimize, HTMINBUTTON, (w.style & WS_MINIMIZEBOX) != 0, MinimizeGlyph, 4, 2);
        const bool maximized = (w.style & WS_MAXIMIZE) != 0;
        button(layout.maximize, HTMAXBUTTON, (w.style & WS_MAXIMIZEBOX) != 0,
               maximized ? RestoreGlyph : MaximizeGlyph, 3, 2);
    }
}

Color WindowPainter::BackgroundOf(const driver::ScreenWindow& w) {
    // "#32770" is the system's class for dialogs; they get the face colour whatever brush is
    // recorded for them.
    if (ClassIs(w, "#32770")) {
        return theme::kFace;
    }
    // In Win32 a class background is either a brush handle or a system colour index plus one, so
    // small numbers must be told apart from handles.
    const auto value = reinterpret_cast<std::uintptr_t>(w.background);
    if (value == COLOR_WINDOW + 1) {
        return theme::kWindow;
    }
    // COLOR_WINDOW is 5, so the value 6 was answered above with the window colour. The other
    // indices, values 1 to 31, are all shown in the face colour.
    if (value != 0 && value <= kSysColorCount) {
        return theme::kFace;
    }
    // A real brush counts only if its colour is known; otherwise the face colour below is used.
    if (w.backgroundColor) {
        return FromColorRef(*w.backgroundColor);
    }
    return theme::kFace;
}

void WindowPainter::PaintChildren(const driver::ScreenWindow& parent, RECT clip) {
    // Bottom of the z-order first. Siblings overlap without clipping each other, so what
    // shows is what was painted last; statics take no input and paint as backdrops, so
    // they go first (a picture under the buttons of the main window).
    std::vector<const driver::ScreenWindow*> children;
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
        children.push_back(&*it);
    }
    // The partition must be stable, because within the statics and within the rest the z-order
    // still decides what lies on top.
    std::stable_partition(children.begin(), children.end(),
                          [](const driver::ScreenWindow* c) { return ClassIs(*c, "STATIC"); });
    for (const driver::ScreenWindow* c : children) {
        const RECT visible = Intersect(clip, c->rect);
        // Skipping a child skips its descendants too; they are clipped to it and could not show.
        if (IsEmptyRect(visible)) {
            continue;
        }
        // Drops the clip of the previous sibling, or of its children, before setting this one's.
        m_canvas.ResetClip();
        m_canvas.SetClip(visible);
        // The control gets its full rectangle and not the visible part, so its layout does not
        // change when it is partly hidden; the clip does the cutting.
        PaintControl(*c, c->rect);
        // Descendants are limited to the visible part of this child's client area, so they cannot
        // paint over its border.
        PaintChildren(*c, Intersect(visible, c->client));
    }
}

void WindowPainter::PaintControl(const driver::ScreenWindow& w, RECT r) {
    if (ClassIs(w, "BUTTON")) {
        PaintButton(w, r);
    } else if (ClassIs(w, "EDIT")) {
        PaintEdit(w, r, m_bCaretOn);
    } else if (ClassIs(w, "STATIC")) {
        PaintStatic(w, r);
    } else if (ClassIs(w, "COMBOBOX")) {
        PaintCombo(w, r, w.bDropped);
    } else {
        // Classes not known here get their background and, if there is one, the bitmap recorded
        // for the window on top.
        m_canvas.Fill(r, BackgroundOf(w));
        if (w.shownBitmap != nullptr) {
            PaintBitmap(w.shownBitmap, r, false);
        }
    }
}

void WindowPainter::PaintButton(const driver::ScreenWindow& w, RECT r) {
    // Button types are numbers in the low bits and not flags, so they are masked out and compared
    // as a whole.
    const UINT type = w.style & BS_TYPEMASK;
    const UINT state = w.buttonState;
    switch (type) {
    case BS_OWNERDRAW:
        // An owner-drawn button is just its bitmap, with no text, edge or focus mark added.
        // Without a bitmap, what lies behind it stays visible.
        if (w.shownBitmap != nullptr) {
            PaintBitmap(w.shownBitmap, r, false);
        }
        return;
    case BS_GROUPBOX:
        PaintGroupBox(w, r);
        return;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case kBs3State:
    case kBsAuto3State:
        // With BS_PUSHLIKE a check box or radio button looks like a push button that stays down
        // while checked.
        if ((w.style & BS_PUSHLIKE) != 0) {
            PaintPushButton(w, r, state, false);
        } else {
            PaintCheckBox(w, r, state);
        }
        return;
    // Plain push buttons come here, as do types not listed above.
    default:
        PaintPushButton(w, r, state, type == BS_DEFPUSHBUTTON);
        return;
    }
}

void WindowPainter::PaintPushButton(const driver::ScreenWindow& w, RECT r, UINT state,
                                    bool isDefault) {
    const bool pushed = (state & BST_PUSHED) != 0;
    const bool checked = (state & BST_CHECKED) != 0;
    RECT b = r;
    m_canvas.Fill(r, theme::kFace);
    // The black outline of the default button takes the outermost pixel, so the edges drawn next
    // move in by one.
    if (isDefault) {
        m_canvas.Frame(b, kBlack, kBlack);
        b = Inset(b, 1);
    }
    // Being held down comes before being checked: a checked button under the mouse shows the flat
    // gray frame and not the pattern.
    if (pushed) {
        m_canvas.Frame(b, theme::kShadow3d, theme::kShadow3d);
    } else if (checked) {
        for (int y = b.top + 2; y < b.bottom - 2; ++y) {
            // Odd rows start one pixel further right, which gives a checkerboard of highlight and
            // face colour, the lighter look of a button that stays down.
            for (int x = b.left + 2 + (y % 2); x < b.right - 2; x += 2) {
                m_canvas.Point(x, y, theme::kHighlight3d);
            }
        }
        m_canvas.Frame(b, theme::kDarkShadow3d, theme::kHighlight3d);
        m_canvas.Frame(Inset(b, 1), theme::kShadow3d, theme::kLight3d);
    } else {
        m_canvas.Frame(b, theme::kHighlight3d, theme::kDarkShadow3d);
        m_canvas.Frame(Inset(b, 1), theme::kLight3d, theme::kShadow3d);
    }
    const int shift = pushed || checked ? 1 : 0;
    TextStyle style;
    style.align = TextStyle::Align::Center;
    style.valign = TextStyle::VAlign::Middle;
    style.bWrap = (w.style & BS_MULTILINE) != 0;
    style.bEmbossed = IsDisabled(w);
    // Measured from r and not from b, so the label does not move when the button becomes the
    // default one. Pushed or checked, it shifts one pixel down and right.
    const RECT textBox{r.left + 3 + shift, r.top + 2 + shift, r.right - 3 + shift,
                       r.bottom - 2 + shift};
    DrawText(m_canvas, m_fonts, Utf8(w.text), textBox, style);
    if (w.bFocus && !IsDisabled(w)) {
        m_canvas.DottedFrame(Inset(r, kFocusInset), kBlack);
    }
}

void WindowPainter::PaintCheckBox(const driver::ScreenWindow& w, RECT r, UINT state) {
    const bool radio =
        (w.style & BS_TYPEMASK) == BS_RADIOBUTTON || (w.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
    // Centres the box in the height: a control 20 high leaves 7 pixels over, so the box starts 3
    // below the top.
    const int top = r.top + (r.bottom - r.top - kCheckBoxSize) / 2;
    const RECT box = MakeRect(r.left, top, kCheckBoxSize, kCheckBoxSize);
    // The field turns gray while the mouse holds the button down, as it does when disabled.
    const Color field = IsDisabled(w) || (state & BST_PUSHED) != 0 ? theme::kFace : theme::kWindow;
    const Color mark = IsDisabled(w) ? theme::kGrayText : kBlack;
    if (radio) {
        const double c = kCheckBoxSize / 2.0;
        // Three discs make the round edge: a gray one of radius 6.5, a light one of radius 6 moved
        // half a pixel down and right, and the field of radius 5. What remains visible is a dark
        // rim at the upper left and a light one at the lower right, so the order matters.
        m_canvas.FillCircle(box.left + c, box.top + c, c, theme::kShadow3d);
        m_canvas.FillCircle(box.left + c + 0.5, box.top + c + 0.5, c - 0.5, theme::kHighlight3d);
        m_canvas.FillCircle(box.left + c, box.top + c, c - 1.5, field);
        if ((state & BST_CHECKED) != 0) {
            m_canvas.FillCircle(box.left + c, box.top + c, 2.2, mark);
        }
    } else {
        m_canvas.Fill(box, field);
        SunkenEdge(m_canvas, box);
        if ((state & BST_CHECKED) != 0) {
            // The tick is 7 pixels wide in a box of 13, which leaves 3 on either side.
            CheckMark(m_canvas, box.left + 3, box.top + 3, mark);
        }
    }
    TextStyle style;
    style.valign = TextStyle::VAlign::Middle;
    style.bEmbossed = IsDisabled(w);
    const RECT textBox{box.right + kCheckBoxGap, r.top, r.right, r.bottom};
    DrawText(m_canvas, m_fonts, Utf8(w.text), textBox, style);
    if (w.bFocus) {
        std::size_t underline = 0;
        // Measured without the mnemonic marks, since they are not drawn. The offset in `underline`
        // is not needed here, but StripMnemonic writes to it, so it must point somewhere.
        const int width =
            m_fonts.Width(Fonts::Face::Normal, StripMnemonic(Utf8(w.text), &underline));
        const int height = m_fonts.Height(Fonts::Face::Normal);
        const int ty = r.top + (r.bottom - r.top - height) / 2;
        // The focus mark surrounds the text and not the whole control; it ends at the control's
        // right side if the text is longer.
        m_canvas.DottedFrame(RECT{textBox.left - 1, ty - 1,
                                  std::min<LONG>(textBox.left + width + 1, r.right),
                                  ty + height + 1},
                             kBlack);
    }
}

void WindowPainter::PaintGroupBox(const driver::ScreenWindow& w, RECT r) {
    const int half = m_fonts.Height(Fonts::Face::Normal) / 2;
    // The frame starts half a text line down, so that its top edge runs through the middle of the
    // label. The inside is not filled, which leaves what was painted there before visible.
    const RECT frame{r.left, r.top + half, r.right, r.bottom};
    m_canvas.Frame(frame, theme::kShadow3d, theme::kHighlight3d);
    // One pixel further in with the colours exchanged, which makes the two frames look like a
    // groove.
    m_canvas.Frame(RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1},
                   theme::kHighlight3d, theme::kShadow3d);
    const std::string text = Utf8(w.text);
    if (text.empty()) {
        return;
    }
    std::size_t underline = 0;
    const int width = m_fonts.Width(Fonts::Face::Normal, StripMnemonic(text, &underline));
    const RECT label =
        MakeRect(r.left + kGroupTextIndent, r.top, width + 4, m_fonts.Height(Fonts::Face::Normal));
    // Interrupts the top edge behind the label, with 2 spare pixels on both sides of the text. It
    // must come after the frames and before the text.
    m_canvas.Fill(label, theme::kFace);
    TextStyle style;
    style.bEmbossed = IsDisabled(w);
    DrawText(m_canvas, m_fonts, text, RECT{label.left + 2, label.top, label.right, label.bottom},
             style);
}

void WindowPainter::PaintEdit(const driver::ScreenWindow& w, RECT r, bool caretOn) {
    const bool disabled = IsDisabled(w);
    const bool readOnly = (w.style & ES_READONLY) != 0;
    m_canvas.Fill(r, disabled || readOnly ? theme::kFace : theme::kWindow);
    RECT inner = r;
    // A plain border and a client edge are both shown as the same sunken edge, two pixels thick.
    if ((w.exStyle & WS_EX_CLIENTEDGE) != 0 || (w.style & WS_BORDER) != 0) {
        SunkenEdge(m_canvas, r);
        inner = Inset(r, 2);
    }
    const RECT textBox{inner.left + kEditMargin - 1, inner.top + 1, inner.right - kEditMargin,
                       inner.bottom};
    const char passwordChar = w.passwordChar;
    // Converts first and masks after, so a password shows one mark per character, even where a
    // character takes two bytes in the program's code page.
    auto shown = [&](const std::string& programText) {
        const std::string utf8 = Utf8(programText);
        return passwordChar != 0 ? std::string(CountChars(utf8), passwordChar) : utf8;
    };
    const std::string text = shown(w.text);
    // Selection offsets count bytes of the program's text, not of the UTF-8 text. They are held
    // within its length because substr throws on a start beyond the end.
    DWORD selStart = std::min<DWORD>(w.selStart, static_cast<DWORD>(w.text.size()));
    DWORD selEnd = std::min<DWORD>(w.selEnd, static_cast<DWORD>(w.text.size()));
    const bool focused = w.bFocus;
    const Color ink = disabled ? theme::kGrayText : theme::kText;
    const int lineHeight = m_fonts.Height(Fonts::Face::Normal);
    ClipScope clip(m_canvas, textBox);
    if ((w.style & ES_MULTILINE) != 0) {
        TextStyle style;
        style.bPrefix = false;
        style.bWrap = true;
        style.color = ink;
        DrawText(m_canvas, m_fonts, text, textBox, style);
        if (focused && caretOn && selStart == selEnd) {
            // Wrapped again with the face and width that DrawText used, so that the last line here
            // is the last one drawn. WrapLines returns at least one line even for empty text, so
            // back() is valid.
            const auto lines =
                WrapLines(m_fonts, Fonts::Face::Normal, text, textBox.right - textBox.left);
            const int row = static_cast<int>(lines.size()) - 1;
            const int x = textBox.left + m_fonts.Width(Fonts::Face::Normal, lines.back());
            m_canvas.VLine(x, textBox.top + row * lineHeight, textBox.top + (row + 1) * lineHeight,
                           kBlack);
        }
        return;
    }
    // The text is cut in the program's own bytes and converted afterwards, since the offsets would
    // not fit the converted or masked string. selStart is taken to be no greater than selEnd.
    const std::string before = shown(w.text.substr(0, selStart));
    const std::string selected = shown(w.text.substr(selStart, selEnd - selStart));
    const int xSelStart = m_fonts.Width(Fonts::Face::Normal, before);
    const int xSelEnd = xSelStart + m_fonts.Width(Fonts::Face::Normal, selected);
    // Scrolled so the caret (the selection's end) stays in view.
    const int room = textBox.right - textBox.left - 1;
    // With room for 100 pixels and the selection ending at 130, the text moves 30 to the left and
    // the caret stands at the right end. One pixel was taken off the room for the caret itself.
    const int scroll = std::max(0, xSelEnd - room);
    const int x0 = textBox.left - scroll;
    m_fonts.Draw(m_canvas, Fonts::Face::Normal, text, x0, textBox.top, ink);
    if (focused && selEnd > selStart) {
        const RECT highlight{x0 + xSelStart, textBox.top, x0 + xSelEnd, textBox.top + lineHeight};
        m_canvas.Fill(highlight, theme::kSelection);
        // The whole text is drawn once more in the selection colour and clipped to the highlight.
        // The letters thus keep their places, which drawing the selected part alone might not
        // ensure.
        ClipScope selectionClip(m_canvas, highlight);
        m_fonts.Draw(m_canvas, Fonts::Face::Normal, text, x0, textBox.top, theme::kSelectionText);
    }
    // A read-only field can show a selection but no caret.
    if (focused && caretOn && !readOnly) {
        m_canvas.VLine(x0 + xSelEnd, textBox.top, textBox.top + lineHeight, kBlack);
    }
}

void WindowPainter::PaintStatic(const driver::ScreenWindow& w, RECT r) {
    // Like button types, static types are numbers under a mask; flags such as SS_CENTERIMAGE are
    // tested on the full style.
    const UINT type = w.style & SS_TYPEMASK;
    switch (type) {
    case SS_ICON: {
        HICON icon = w.staticIcon;
        // The icon set on the control itself comes first, and shownIcon is the fallback. Bitmaps
        // below follow the same order.
        if (icon == nullptr) {
            icon = w.shownIcon;
        }
        if (icon != nullptr) {
            DrawIcon(icon, r.left, r.top, win32::ScreenMetrics::kIcon);
        }
        return;
    }
    case SS_BITMAP: {
        HBITMAP bitmap = w.staticBitmap;
        if (bitmap == nullptr) {
            bitmap = w.shownBitmap;
        }
        if (bitmap != nullptr) {
            PaintBitmap(bitmap, r, (w.style & SS_CENTERIMAGE) != 0);
        }
        return;
    }
    case kSsBlackRect:
        m_canvas.Fill(r, kBlack);
        return;
    case kSsGrayRect:
        m_canvas.Fill(r, theme::kShadow3d);
        return;
    case kSsWhiteRect:
        m_canvas.Fill(r, theme::kHighlight3d);
        return;
    case kSsBlackFrame:
        m_canvas.Frame(r, kBlack, kBlack);
        return;
    case kSsGrayFrame:
        m_canvas.Frame(r, theme::kShadow3d, theme::kShadow3d);
        return;
    case kSsWhiteFrame:
        m_canvas.Frame(r, theme::kHighlight3d, theme::kHighlight3d);
        return;
    case kSsEtchedHorz:
        // A dark line with a light one directly below it looks like a groove. The vertical type
        // does the same with two columns.
        m_canvas.HLine(r.left, r.right, r.top, theme::kShadow3d);
        m_canvas.HLine(r.left, r.right, r.top + 1, theme::kHighlight3d);
        return;
    case kSsEtchedVert:
        m_canvas.VLine(r.left, r.top, r.bottom, theme::kShadow3d);
        m_canvas.VLine(r.left + 1, r.top, r.bottom, theme::kHighlight3d);
        return;
    case kSsEtchedFrame:
        m_canvas.Frame(r, theme::kShadow3d, theme::kHighlight3d);
        m_canvas.Frame(Inset(r, 1), theme::kHighlight3d, theme::kShadow3d);
        return;
    // All remaining types are text and are laid out below.
    default:
        break;
    }
    RECT box = r;
    if ((w.style & kSsSunken) != 0) {
        m_canvas.Frame(r, theme::kShadow3d, theme::kHighlight3d);
        box = Inset(r, 1);
    }
    TextStyle style;
    style.bPrefix = (w.style & SS_NOPREFIX) == 0;
    // A label one line high keeps its one line: our fonts run a little wider than the
    // ones the dialog units were made for, and a wrapped word would vanish below.
    const bool twoLines = box.bottom - box.top >= 2 * m_fonts.Height(Fonts::Face::Normal);
    // At a font height of 13 a label needs 26 pixels before it may wrap. The two types that never
    // wrap stay on one line at any height.
    style.bWrap = type != kSsSimple && type != kSsLeftNoWordWrap && twoLines;
    style.align = type == SS_CENTER  ? TextStyle::Align::Center
                  : type == SS_RIGHT ? TextStyle::Align::Right
                                     : TextStyle::Align::Left;
    // For text this style means one line, centred vertically, so it overrides the wrapping chosen
    // above.
    if ((w.style & SS_CENTERIMAGE) != 0) {
        style.valign = TextStyle::VAlign::Middle;
        style.bWrap = false;
    }
    style.bEmbossed = IsDisabled(w);
    DrawText(m_canvas, m_fonts, Utf8(w.text), box, style);
}

void WindowPainter::PaintCombo(const driver::ScreenWindow& w, RECT r, bool dropped) {
    const bool disabled = IsDisabled(w);
    // The control's rectangle may be taller than the field, so only the top part is painted; the
    // open list is painted by PaintComboList.
    const RECT field{r.left, r.top, r.right,
                     std::min<LONG>(r.bottom, r.top + theme::kComboFieldHeight)};
    m_canvas.Fill(field, disabled ? theme::kFace : theme::kWindow);
    SunkenEdge(m_canvas, field);
    const RECT button{field.right - 2 - theme::kComboButtonWidth, field.top + 2, field.right - 2,
                      field.bottom - 2};
    if (dropped) {
        // While the list is open the button is flat, and its arrow moves one pixel down and right
        // to look pressed.
        m_canvas.Fill(button, theme::kFace);
        m_canvas.Frame(button, theme::kShadow3d, theme::kShadow3d);
        DrawArrowDown(m_canvas,
                      RECT{button.left + 1, button.top + 1, button.right + 1, button.bottom + 1},
                      kBlack);
    } else {
        CaptionButtonFace(m_canvas, button, false);
        DrawArrowDown(m_canvas, button, disabled ? theme::kGrayText : kBlack);
    }
    const int selection = w.selection;
    const auto& items = w.items;
    // A selection outside the list, such as -1 for none, leaves the field empty.
    const std::string text = selection >= 0 && selection < static_cast<int>(items.size())
                                 ? Utf8(items[static_cast<std::size_t>(selection)])
                                 : std::string();
    const RECT textArea{field.left + 3, field.top + 3, button.left - 1, field.bottom - 3};
    TextStyle style;
    style.bPrefix = false;
    style.valign = TextStyle::VAlign::Middle;
    style.bEmbossed = disabled;
    // The field is highlighted only while the list is closed; once it is open, the highlight
    // belongs to the hot item there.
    if (w.bFocus && !dropped && !disabled) {
        m_canvas.Fill(textArea, theme::kSelection);
        style.color = theme::kSelectionText;
        m_canvas.DottedFrame(textArea, theme::kSelectionText);
    }
    DrawText(m_canvas, m_fonts, text,
             RECT{textArea.left + 2, textArea.top, textArea.right, textArea.bottom}, style);
}

void WindowPainter::PaintBitmap(HBITMAP bitmap, RECT r, bool centered) {
    const Image* image = m_images.Bitmap(driver::BitmapBytes(bitmap));
    // With no image for these bytes nothing is drawn, and the background painted before remains.
    if (image == nullptr) {
        return;
    }
    int x = r.left;
    int y = r.top;
    if (centered) {
        // An image larger than r gives a negative offset, so it sticks out by about the same on
        // both sides and the clip trims it.
        x = r.left + (r.right - r.left - image->width) / 2;
        y = r.top + (r.bottom - r.top - image->height) / 2;
    }
    m_canvas.Draw(*image, x, y);
}

void WindowPainter::DrawIcon(HICON icon, int x, int y, int size) {
    const auto bytes = driver::IconBytes(icon);
    // An icon without image data of its own is one of the system's and is drawn from its number.
    if (bytes.empty()) {
        DrawSystemIcon(m_canvas, m_fonts, driver::IconResourceId(icon), x, y, size);
        return;
    }
    const Image* image = m_images.Icon(bytes, size);
    if (image == nullptr) {
        return;
    }
    // An image that already has the wanted width is drawn as it is; only the width is compared.
    if (image->width == size) {
        m_canvas.Draw(*image, x, y);
        return;
    }
    Image scaled;
    scaled.width = size;
    scaled.height = size;
    scaled.pixels.resize(static_cast<std::size_t>(size) * size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Takes the nearest source pixel, rounding down: from 32 to 16 pixels, column 5 reads
            // source column 10. Since px stays below size, the index stays inside the image.
            scaled.pixels[static_cast<std::size_t>(py) * size + px] =
                image->At(px * image->width / size, py * image->height / size);
        }
    }
    m_canvas.Draw(scaled, x, y);
}

} // namespace frontend
