/*
 * Draws the machine's disks as a column of cards and turns clicks on their buttons into plug,
 * unplug and re-plug calls. Paint works downwards: each card painter takes the top y, fills its
 * background, writes its rows and returns its bottom edge, where the next card follows after a
 * gap. Painting also rebuilds m_buttons, the list that ActionAt searches, so clicks act on the
 * layout last painted. A press only arms the panel; the release carries out the action.
 */
#include "frontend/desktop/DiskPanel.h"

#include "frontend/desktop/TextBox.h"
#include "platform/host/HostMachine.h"
#include "platform/machine/ControllerFormat.h"

#include <algorithm>

namespace frontend {

namespace {

constexpr int kMargin = 12;
constexpr int kCardPadding = 10;
constexpr int kCardGap = 10;
// Height of one text row. Card heights are reckoned from it before the rows are drawn, so both
// must use the same value.
constexpr int kLine = 16;
constexpr int kButtonHeight = 22;
constexpr int kButtonGap = 6;
constexpr int kBadgeDot = 8;

struct LockLook {
    const char* text;
    Color color;
};

LockLook LookOf(const machine::FlashController& c) {
    // Tested before the lock state, since a lockout is shown whatever Lock() says.
    if (c.IsLockedOut()) {
        return {"locked out until re-plugged", theme::kStateOut};
    }
    switch (c.Lock()) {
    case machine::ControllerLock::NoPassword:
        return {"no password", theme::kStateNone};
    case machine::ControllerLock::Unlocked:
        return {"unlocked", theme::kStateUnlocked};
    default:
        return {"locked", theme::kStateLocked};
    }
}

// Writes one row of text between x and right. Prefix handling is off because names and hints are
// data, not labels with shortcut marks.
void Text(Canvas& canvas, Fonts& fonts, const std::string& text, int x, int y, int right, Color c,
          Fonts::Face face = Fonts::Face::Normal) {
    TextStyle style;
    style.face = face;
    style.color = c;
    style.bPrefix = false;
    style.bEllipsis = true;
    DrawText(canvas, fonts, text, RECT{x, y, right, y + kLine}, style);
}

} // namespace

DiskPanel::DiskPanel(Canvas& canvas, Fonts& fonts, RECT area)
    : m_canvas(canvas), m_fonts(fonts), m_area(area) {
}

void DiskPanel::Paint(machine::Machine& m,
                      const std::function<std::string(const std::string&)>& utf8,
                      const std::string& status, POINT pointer, bool pressed) {
    // A clip left over from other drawing would cut off parts of the panel.
    m_canvas.ResetClip();
    m_canvas.Fill(m_area, theme::kPanelBack);
    // The buttons are laid out afresh each time, as plugging changes which are enabled and a hint
    // or a vanished disk shifts the cards below.
    m_buttons.clear();
    const int left = m_area.left + kMargin;
    const int right = m_area.right - kMargin;
    int y = m_area.top + kMargin;
    // The pointer form of dynamic_cast gives null for another kind of machine instead of throwing.
    const bool onHost = dynamic_cast<const host::HostMachine*>(&m) != nullptr;
    Text(m_canvas, m_fonts, onHost ? "This computer" : "Simulated PC", left, y, right,
         theme::kPanelText, Fonts::Face::Bold);
    y += kLine;
    Text(m_canvas, m_fonts, std::string(m.Os().productName) + ", language " + m.Lang().name, left,
         y, right, theme::kPanelDim);
    y += kLine + kCardGap;
    Text(m_canvas, m_fonts, "USB flash disks", left, y, right, theme::kPanelText,
         Fonts::Face::Bold);
    y += kLine + 4;
    // A real disk that was pulled out is gone from the host's point of view.
    auto shown = [](const machine::FlashDisk& disk) {
        // A disk without a backend is a simulated one and stays listed when unplugged, or there
        // would be no button to plug it in again.
        return disk.Backend() == nullptr || disk.IsPlugged();
    };
    // Also true for an empty list, so the note covers both no disks at all and none that are
    // shown.
    if (std::none_of(m.Disks().begin(), m.Disks().end(),
                     [&](const auto& disk) { return shown(*disk); })) {
        Text(m_canvas, m_fonts, onHost ? "none plugged in" : "none in this machine", left, y, right,
             theme::kPanelDim);
        y += kLine;
    }
    for (const auto& disk : m.Disks()) {
        if (!shown(*disk)) {
            continue;
        }
        y = (disk->Backend() != nullptr ? PaintHostDisk(m, *disk, y)
                                        : PaintDisk(m, *disk, utf8, y, pointer, pressed)) +
            kCardGap;
    }
    // The status takes the space left under the cards, wrapped and set against the bottom margin.
    TextStyle style;
    style.color = theme::kPanelDim;
    style.bPrefix = false;
    style.bWrap = true;
    style.valign = TextStyle::VAlign::Bottom;
    DrawText(m_canvas, m_fonts, status, RECT{left, y, right, m_area.bottom - kMargin}, style);
}

int DiskPanel::PaintDisk(machine::Machine& m, const machine::FlashDisk& disk,
                         const std::function<std::string(const std::string&)>& utf8, int top,
                         POINT pointer, bool pressed) {
    const int left = m_area.left + kMargin;
    const int right = m_area.right - kMargin;
    const int inLeft = left + kCardPadding;
    const int inRight = right - kCardPadding;
    const auto& c = disk.Controller();
    // Decides both the card's height and whether the hint row is drawn; the two must agree or the
    // buttons would leave the card.
    const bool hasHint = (c.Lock() != machine::ControllerLock::NoPassword) && !c.Hint().empty();
    const int lines = 4 + (hasHint ? 1 : 0);
    // Needed up front because the background is filled before the text. Four rows give 20 + 64 + 6
    // + 22 = 112 pixels, and a hint row makes it 128.
    const int height = 2 * kCardPadding + lines * kLine + 6 + kButtonHeight;
    m_canvas.Fill(RECT{left, top, right, top + height}, theme::kPanelCard);
    int y = top + kCardPadding;
    Text(m_canvas, m_fonts, disk.Name(), inLeft, y, inRight, theme::kPanelText, Fonts::Face::Bold);
    y += kLine;
    Text(m_canvas, m_fonts,
         "serial " + disk.Serial() + ", " + std::to_string(disk.UnitCount()) +
             (disk.UnitCount() == 1 ? " unit" : " units"),
         inLeft, y, inRight, theme::kPanelDim);
    y += kLine;
    std::string where = disk.IsPlugged() ? "plugged in" : "not plugged in";
    if (disk.IsPlugged()) {
        std::string letters;
        for (int unit = 0; unit < disk.UnitCount(); ++unit) {
            // A zero letter means the unit has no drive, and it is left out. Two units at E and F
            // give "plugged in, E: F:".
            if (const char letter = m.DriveLetterOf(disk, unit); letter != 0) {
                letters += std::string(letters.empty() ? "" : " ") + letter + ":";
            }
        }
        if (!letters.empty()) {
            where += ", " + letters;
        }
    }
    Text(m_canvas, m_fonts, where, inLeft, y, inRight, theme::kPanelText);
    y += kLine;
    const LockLook look = LookOf(c);
    // The dot is 8 pixels wide, so its centre lies 4 from the left edge and 7 below the top of the
    // 16-pixel row.
    m_canvas.FillCircle(inLeft + kBadgeDot / 2.0, y + kLine / 2.0 - 1, kBadgeDot / 2.0, look.color);
    std::string lock = look.text;
    if ((c.Lock() != machine::ControllerLock::NoPassword)) {
        lock += ", " + std::to_string(c.FailedAttempts()) + " wrong";
    }
    Text(m_canvas, m_fonts, lock, inLeft + kBadgeDot + 6, y, inRight, look.color);
    y += kLine;
    if (hasHint) {
        Text(m_canvas, m_fonts, "hint: " + utf8(c.Hint()), inLeft, y, inRight, theme::kPanelDim);
        y += kLine;
    }
    y += 6;
    // Three buttons share the row with two gaps. An inner width of 200 gives (200 - 12) / 3 = 62
    // each, and the 2 pixels lost to rounding stay free at the right.
    const int width = (inRight - inLeft - 2 * kButtonGap) / 3;
    // Plug is enabled exactly when the other two are not.
    const struct {
        const char* label;
        PanelAction::Kind kind;
        bool enabled;
    } buttons[] = {
        {"Plug", PanelAction::Kind::Plug, !disk.IsPlugged()},
        {"Unplug", PanelAction::Kind::Unplug, disk.IsPlugged()},
        {"Re-plug", PanelAction::Kind::Replug, disk.IsPlugged()},
    };
    int x = inLeft;
    for (const auto& b : buttons) {
        // The action carries the disk's name rather than a pointer, and the machine is asked for
        // the disk by that name when the button is released.
        Button button{MakeRect(x, y, width, kButtonHeight), PanelAction{b.kind, disk.Name()},
                      b.enabled};
        PaintButton(button, pointer, pressed);
        // Disabled buttons are stored as well; ActionAt passes over them.
        m_buttons.push_back(button);
        x += width + kButtonGap;
    }
    return top + height;
}

// A real disk: what its controller last said, and no plug buttons.
int DiskPanel::PaintHostDisk(machine::Machine& m, const machine::FlashDisk& disk, int top) {
    const int left = m_area.left + kMargin;
    const int right = m_area.right - kMargin;
    const int inLeft = left + kCardPadding;
    const int inRight = right - kCardPadding;
    const machine::DiskBackend& backend = *disk.Backend();
    // Read once, so that the height and the extra row at the end rest on the same answer.
    const std::string problem = backend.Problem();
    const int lines = 4 + (problem.empty() ? 0 : 1);
    // No room for buttons here: 20 + 64 = 84 pixels, or 100 with a problem row.
    const int height = 2 * kCardPadding + lines * kLine;
    m_canvas.Fill(RECT{left, top, right, top + height}, theme::kPanelCard);
    int y = top + kCardPadding;
    Text(m_canvas, m_fonts, "/dev/" + disk.Name(), inLeft, y, inRight, theme::kPanelText,
         Fonts::Face::Bold);
    y += kLine;
    Text(m_canvas, m_fonts,
         "serial " + disk.Serial() + ", " + std::to_string(disk.UnitCount()) +
             (disk.UnitCount() == 1 ? " unit" : " units"),
         inLeft, y, inRight, theme::kPanelDim);
    y += kLine;
    std::string letters;
    for (int unit = 0; unit < disk.UnitCount(); ++unit) {
        if (const char letter = m.DriveLetterOf(disk, unit); letter != 0) {
            letters += std::string(letters.empty() ? "" : " ") + letter + ":";
        }
    }
    Text(m_canvas, m_fonts, "plugged in" + (letters.empty() ? "" : ", " + letters), inLeft, y,
         inRight, theme::kPanelText);
    y += kLine;
    const auto reported = backend.LastReported();
    // Stays as it is until the backend has a report to show.
    LockLook look{"state not read yet", theme::kPanelDim};
    if (reported) {
        // The count of wrong passwords comes first, so a disk at the limit shows as locked out
        // whatever its status byte says.
        look = reported->failedAttempts >= machine::FlashController::kMaxWrongPasswords
                   ? LockLook{"locked out until re-plugged", theme::kStateOut}
               : reported->statusByte == machine::controller::kStatusUnlocked
                   ? LockLook{"unlocked", theme::kStateUnlocked}
               : reported->statusByte == machine::controller::kStatusLocked
                   ? LockLook{"locked", theme::kStateLocked}
                   : LockLook{"no password", theme::kStateNone};
    }
    m_canvas.FillCircle(inLeft + kBadgeDot / 2.0, y + kLine / 2.0 - 1, kBadgeDot / 2.0, look.color);
    std::string lock = look.text;
    // The report is tested before it is dereferenced, as it may be empty.
    if (reported && reported->statusByte != machine::controller::kStatusNoPassword) {
        lock += ", " + std::to_string(reported->failedAttempts) + " wrong";
    }
    Text(m_canvas, m_fonts, lock, inLeft + kBadgeDot + 6, y, inRight, look.color);
    y += kLine;
    if (!problem.empty()) {
        Text(m_canvas, m_fonts, problem, inLeft, y, inRight, theme::kStateOut);
    }
    return top + height;
}

void DiskPanel::PaintButton(const Button& button, POINT pointer, bool pressed) {
    const std::string label = button.action.kind == PanelAction::Kind::Plug     ? "Plug"
                              : button.action.kind == PanelAction::Kind::Unplug ? "Unplug"
                                                                                : "Re-plug";
    // A disabled button does not light up under the pointer.
    const bool hot = button.bEnabled && Contains(button.rect, pointer.x, pointer.y);
    Color back = theme::kPanelButton;
    // A disabled button takes the card's own colour, leaving just its outline to be seen.
    if (!button.bEnabled) {
        back = theme::kPanelCard;
    } else if (hot) {
        back = pressed ? theme::kPanelBack : theme::kPanelButtonHot;
    }
    m_canvas.Fill(button.rect, back);
    // An enabled button has two edge colours for a raised look; a disabled one has the same colour
    // all round and looks flat.
    m_canvas.Frame(button.rect, button.bEnabled ? theme::kPanelButtonHot : theme::kPanelButton,
                   button.bEnabled ? theme::kPanelBack : theme::kPanelButton);
    TextStyle style;
    style.color = button.bEnabled ? theme::kPanelButtonText : theme::kPanelDim;
    style.align = TextStyle::Align::Center;
    style.valign = TextStyle::VAlign::Middle;
    style.bPrefix = false;
    DrawText(m_canvas, m_fonts, label, button.rect, style);
}

std::optional<PanelAction> DiskPanel::ActionAt(POINT p) const {
    for (const Button& b : m_buttons) {
        if (b.bEnabled && Contains(b.rect, p.x, p.y)) {
            // Returned as a copy, so the action stays valid when the next Paint clears the list.
            return b.action;
        }
    }
    return std::nullopt;
}

void DiskPanel::OnButton(machine::Machine& m, POINT p, bool down) {
    if (down) {
        // Set for a press anywhere in the panel; which button is meant is settled by the point of
        // release.
        m_bPressed = true;
        return;
    }
    // A release whose press did not begin in the panel, or was dropped by ReleaseOutside, does
    // nothing.
    if (!m_bPressed) {
        return;
    }
    // Cleared before the search, so letting go over an empty spot or a disabled button ends the
    // press too.
    m_bPressed = false;
    const auto action = ActionAt(p);
    if (!action) {
        return;
    }
    switch (action->kind) {
    case PanelAction::Kind::Plug:
        m.Plug(action->disk);
        break;
    case PanelAction::Kind::Unplug:
        m.Unplug(action->disk);
        break;
    case PanelAction::Kind::Replug:
        m.Replug(action->disk);
        break;
    }
}

} // namespace frontend
