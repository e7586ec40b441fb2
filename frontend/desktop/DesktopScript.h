// The desktop's pictures and script: --screenshot's picture, taken a moment after the
// program's window came up (or at --after); the script's input lines with `screenshot FILE`
// lines between them; and Print Screen's numbered pictures for tests that drive the desktop
// as a person does.
#pragma once

#include "frontend/desktop/Canvas.h"
#include "frontend/desktop/SdlDesktop.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

class DesktopScript {
public:
    // `draw` brings the canvas up to date before a picture is taken of it.
    DesktopScript(machine::Machine& m, const Program& program, const DesktopOptions& options,
                  Canvas& canvas, std::function<void()> draw);

    // Carries out the script's lines while the program is idle; ends the run (EndOfRun)
    // once the script is over.
    void RunScript();
    // Takes --screenshot's picture once it is due, and ends the run.
    void CheckScreenshotDue();
    std::uint64_t MsUntilScreenshotDue() const;
    // Print Screen, with OMBI_SCREENSHOT_DIR set: the next numbered picture. False when the
    // key is not the desktop's.
    bool OnPrintScreen(bool bDown);
    // A picture or a script line is still to come.
    bool Pending() const;
    bool Failed() const { return m_bFailed; }

private:
    void Screenshot(const std::string& path);
    // A captioned top-level window of the program wholly on the simulated screen.
    static bool ProgramWindowOnScreen();

    machine::Machine& m_machine;
    const DesktopOptions& m_options;
    Canvas& m_canvas;
    std::function<void()> m_draw;
    std::vector<machine::ScriptLine> m_script;
    std::size_t m_nextLine = 0;
    ScenarioRunner m_input; // carries out the script's input lines
    bool m_bFailed = false;
    std::optional<std::uint64_t> m_programShownMs; // when its window first was on the screen
    int m_nShots = 0;                              // pictures taken with Print Screen
};

} // namespace frontend
