/*
 * Plays the screenshot script and takes pictures of the canvas from within the program's wait.
 * RunScript and CheckScreenshotDue do what is due and return, keeping their place in m_nextLine
 * and m_programShownMs for the next call. Both end the run by throwing EndOfRun. A picture that
 * cannot be written only sets m_bFailed, which turns the final exit code from 0 to 1.
 */
#include "frontend/desktop/DesktopScript.h"

#include "frontend/common/InputFile.h"
#include "frontend/desktop/DesktopRun.h"
#include "frontend/desktop/Png.h"
#include "platform/win32/driver.h"

#include <cstdlib>
#include <iostream>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

// Set in the environment, for tests that drive the desktop as a person does: the Print
// Screen key writes the simulated screen to shot-1.png, shot-2.png... in this folder.
constexpr const char* kScreenshotFolderVariable = "OMBI_SCREENSHOT_DIR";

} // namespace

// The options and the canvas are held by reference and must outlive this object; the script's
// lines are copied.
DesktopScript::DesktopScript(machine::Machine& m, const Program& program,
                             const DesktopOptions& options, Canvas& canvas,
                             std::function<void()> draw)
    : m_machine(m), m_options(options), m_canvas(canvas), m_draw(std::move(draw)),
      m_script(options.script), m_input(program, std::cerr) {
}

bool DesktopScript::Pending() const {
    return !m_options.screenshotFile.empty() || m_nextLine < m_script.size();
}

void DesktopScript::RunScript() {
    // Idleness is tested before each line: input that gives the program work stops the loop, and a
    // later call goes on with the following line.
    while (m_nextLine < m_script.size() && driver::IsIdle()) {
        const machine::ScriptLine& line = m_script[m_nextLine++];
        if (line.IsEmpty()) {
            continue;
        }
        if (line.Command() == "screenshot") {
            if (line.words.size() < 2) {
                std::cerr << "ombi: screenshot script line " << line.number
                          << ": screenshot needs a file\n";
                throw EndOfRun{kExitUsage};
            }
            m_draw();
            Screenshot(line.words[1].text);
            continue;
        }
        try {
            m_input.Input(line);
        } catch (const machine::ScriptError& e) {
            // A line the script cannot carry out is a fault of the file.
            std::cerr << "ombi: screenshot script line " << line.number << ": " << e.Reason()
                      << "\n";
            throw EndOfRun{kExitUsage};
        }
    }
    // Without the test for an empty script, a run with no script would end here at once. The
    // second idle test lets the last line's work finish first.
    if (!m_script.empty() && m_nextLine >= m_script.size() && driver::IsIdle()) {
        throw EndOfRun{m_bFailed ? 1 : 0};
    }
}

void DesktopScript::CheckScreenshotDue() {
    if (m_options.screenshotFile.empty()) {
        return;
    }
    // Noted once, and only without --after, which shows as a negative screenshotAfterMs.
    if (m_options.screenshotAfterMs < 0 && !m_programShownMs && ProgramWindowOnScreen()) {
        m_programShownMs = m_machine.NowMs();
    }
    if (MsUntilScreenshotDue() > 0) {
        return;
    }
    m_draw();
    Screenshot(m_options.screenshotFile);
    throw EndOfRun{m_bFailed ? 1 : 0};
}

std::uint64_t DesktopScript::MsUntilScreenshotDue() const {
    if (m_options.screenshotFile.empty()) {
        return kNoDeadlineMs;
    }
    // Without --after: once the program's window has been on the screen a moment, however
    // long a slow host took to get it there.
    std::uint64_t after = static_cast<std::uint64_t>(m_options.screenshotAfterMs);
    // The negative value became a huge number in the cast above and is replaced here. Until a
    // program window is seen, the fixed latest time applies, so a picture is taken even if none
    // appears.
    if (m_options.screenshotAfterMs < 0) {
        after = m_programShownMs ? *m_programShownMs + kScreenshotSettleMs
                                 : static_cast<std::uint64_t>(kLatestDefaultScreenshotMs);
    }
    const std::uint64_t now = m_machine.NowMs();
    // The values are unsigned, so a time already past must give 0 rather than wrap: due at 5000
    // and now 4200 leaves 800, now 5100 leaves 0.
    return after > now ? after - now : 0;
}

bool DesktopScript::OnPrintScreen(bool bDown) {
    const char* folder = std::getenv(kScreenshotFolderVariable);
    if (folder == nullptr || *folder == '\0') {
        return false;
    }
    // Only the press takes a picture, but the release is claimed as well, so the window layer sees
    // neither.
    if (bDown) {
        m_draw();
        Screenshot(std::string(folder) + "/shot-" + std::to_string(++m_nShots) + ".png");
    }
    return true;
}

void DesktopScript::Screenshot(const std::string& path) {
    std::string error;
    if (!WritePng(path, m_canvas.Pixels(), m_canvas.Width(), m_canvas.Height(), &error)) {
        std::cerr << "ombi: cannot write " << path << ": " << error << "\n";
        m_bFailed = true;
    }
}

bool DesktopScript::ProgramWindowOnScreen() {
    const RECT screen{0, 0, ScreenMetrics::kWidth, ScreenMetrics::kHeight};
    for (const auto& w : driver::ScreenWindows()) {
        const bool topLevel = (w.style & WS_CHILD) == 0;
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME; the whole mask is compared
        // because a window with just a border would pass a test for non-zero.
        const bool captioned = (w.style & WS_CAPTION) == WS_CAPTION;
        if (topLevel && captioned && (w.style & WS_VISIBLE) != 0 && w.rect.left >= screen.left &&
            w.rect.top >= screen.top && w.rect.right <= screen.right &&
            w.rect.bottom <= screen.bottom) {
            return true;
        }
    }
    return false;
}

} // namespace frontend
