// The panel beside the simulated screen: the machine and its disks as the controller sees
// them (plugged or not, locked, unlocked or without password, wrong passwords), with
// buttons to plug, unplug and re-plug each disk; on the host machine, the host's own disks
// as their controllers last reported, without buttons. Drawn by the front end, not a window of
// the simulated PC.
#pragma once

#include "frontend/desktop/Fonts.h"
#include "platform/machine/Machine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

struct PanelAction {
    enum class Kind { Plug, Unplug, Replug };
    Kind kind;
    std::string disk;
};

class DiskPanel {
public:
    DiskPanel(Canvas& canvas, Fonts& fonts, RECT area);

    // `utf8` turns texts of the machine's code page (hints) into UTF-8; `status` is a line
    // about the program.
    void Paint(machine::Machine& m, const std::function<std::string(const std::string&)>& utf8,
               const std::string& status, POINT pointer, bool pressed);
    // The enabled button under a point, as laid out by the last Paint.
    std::optional<PanelAction> ActionAt(POINT p) const;
    RECT Area() const { return m_area; }

    // The left button pressed (down) or released in the panel: a button pressed and released
    // there plugs, unplugs or re-plugs its disk.
    void OnButton(machine::Machine& m, POINT p, bool down);
    // The left button pressed outside the panel: a press begun in it is let go of.
    void ReleaseOutside() { m_bPressed = false; }
    bool IsPressed() const { return m_bPressed; }

private:
    struct Button {
        RECT rect;
        PanelAction action;
        bool bEnabled;
    };

    int PaintDisk(machine::Machine& m, const machine::FlashDisk& disk,
                  const std::function<std::string(const std::string&)>& utf8, int top,
                  POINT pointer, bool pressed);
    int PaintHostDisk(machine::Machine& m, const machine::FlashDisk& disk, int top);
    void PaintButton(const Button& button, POINT pointer, bool pressed);

    Canvas& m_canvas;
    Fonts& m_fonts;
    RECT m_area;
    std::vector<Button> m_buttons;
    bool m_bPressed = false; // the left button went down in the panel and is held
};

} // namespace frontend
