#include "frontend/desktop/SdlDesktop.h"

#include "frontend/desktop/DesktopInput.h"
#include "frontend/desktop/DesktopRun.h"
#include "frontend/desktop/DesktopScript.h"
#include "frontend/desktop/DiskPanel.h"
#include "frontend/desktop/EventWait.h"
#include "frontend/desktop/HostTrayLink.h"
#include "frontend/desktop/HostWindows.h"
#include "frontend/desktop/SdlScreen.h"
#include "frontend/desktop/ShellPainter.h"
#include "platform/machine/AsciiText.h"
#include "platform/win32/driver.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

// The screen is drawn again only when something on it may have changed: after input, when
// the machine's transcript grows (windows made, moved, shown...), after the program handled
// a timer or finished deferred work, and when the caret blinks. Nothing else wakes an idle
// desktop: a tray utility that waits must not cost the host anything.
constexpr std::uint64_t kCaretBlinkMs = 530;
// Set in the environment, for tests that drive the desktop as a person does: every line of
// the machine's transcript is appended to this file as it happens.
constexpr const char* kTranscriptVariable = "OMBI_TRANSCRIPT_FILE";

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool HasDisplay() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

// The desktop's run: the program on the machine's real clock, the screen drawn when it may
// have changed, the person's input and the host's events taken while the program waits.
class DesktopWindow {
public:
    DesktopWindow(machine::Machine& m, Fonts& fonts, Program program,
                  const DesktopOptions& options);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int Run();

private:
    // The program's run itself, once the desktop shows; its exit status.
    int RunProgram(bool* ended);
    // The thread would wait for a message: take the person's input, draw, sleep a little.
    void OnIdle();
    // The program sleeps or waits on the real clock: keep the window alive meanwhile.
    void OnWait(std::uint64_t ms);
    bool CaretPhase() const;
    bool EditHasFocus() const;
    bool DrawDue() const;
    std::uint64_t MsUntilDrawDue() const;
    // How long the idle program may sleep: until a timer, deferred work, a caret blink or the
    // screenshot is due; kNoDeadlineMs when only input can change anything.
    std::uint64_t MsUntilWake() const;
    void EnsureWindow();
    // Takes SDL events, waiting up to `timeoutMs` for the first; true when any came.
    bool Pump(std::uint64_t timeoutMs);
    // False when the person closed the window.
    bool Handle(const SDL_Event& event);
    void Draw();
    // The whole simulated screen into the canvas, for the window or a picture of it.
    void PaintCanvas();
    std::string StatusLine() const;

    machine::Machine& m_machine;
    Program m_program;
    DesktopOptions m_options;

    Canvas m_canvas{kCanvasWidth, kCanvasHeight};
    ImageCache m_images;
    WindowPainter m_windows;
    ShellPainter m_shell;
    DiskPanel m_panel;
    // On the host (--host) each window of the program is a window of the host's; else the
    // simulated screen shows whole in one window.
    const bool m_bHostWindows;
    SdlScreen m_screen;
    HostWindows m_hostWindows;
    HostView& m_view;
    DesktopScript m_script;
    DesktopInput m_input;
    EventWait m_wait;
    HostTrayLink m_host;

    bool m_bDirty = true;
    bool m_bProgramRunning = false;
    bool m_bProgramWaited = false; // the program got as far as waiting for input
    bool m_bCaretOn = true;        // blink phase of the edit caret, as last drawn
    std::ofstream m_transcript;
};

DesktopWindow::DesktopWindow(machine::Machine& m, Fonts& fonts, Program program,
                             const DesktopOptions& options)
    : m_machine(m), m_program(std::move(program)), m_options(options),
      m_windows(m_canvas, fonts, m_images, m.Lang().codePage), m_shell(m_canvas, fonts, m_windows),
      m_panel(m_canvas, fonts, RECT{ScreenMetrics::kWidth, 0, kCanvasWidth, kCanvasHeight}),
      m_bHostWindows(options.host), m_screen(m_canvas, m_images),
      m_hostWindows(fonts, m_images, m.Lang().codePage),
      m_view(m_bHostWindows ? static_cast<HostView&>(m_hostWindows) : m_screen),
      m_script(m, m_program, m_options, m_canvas, [this] { PaintCanvas(); }),
      m_input(m, m_view, m_bHostWindows ? nullptr : &m_panel,
              [this](bool bDown) { return m_script.OnPrintScreen(bDown); }),
      m_host(m, m_view, m_images, m_wait) {
}

DesktopWindow::~DesktopWindow() {
    m_machine.Log().SetSink(nullptr);
}

int DesktopWindow::Run() {
    driver::ScopedIdleHandler idle([this] { OnIdle(); });
    // Every event the machine records may change the screen. Nobody reads the record here,
    // so it is not kept either.
    m_machine.Log().Clear();
    if (const char* file = std::getenv(kTranscriptVariable); file != nullptr && *file != '\0') {
        m_transcript.open(file, std::ios::app);
    }
    m_machine.Log().SetSink([this](const machine::Transcript::Entry& entry) {
        m_bDirty = true;
        if (m_transcript.is_open()) {
            m_transcript << entry.timeMs << " " << entry.text << std::endl;
        }
    });
    m_machine.GetClock().SetRealWaitHook([this](std::uint64_t ms) { OnWait(ms); });
    // The desktop shows before the program starts, as a PC's does, with its taskbar; the
    // host has its own.
    try {
        EnsureWindow();
        if (!m_bHostWindows) {
            driver::ShowTaskbar();
        }
        Draw();
    } catch (const EndOfRun& end) {
        return end.code;
    }
    m_host.Start(m_options.host);
    bool ended = false;
    const int code = RunProgram(&ended);
    m_host.Stop();
    driver::EndProcess();
    m_machine.GetClock().SetRealWaitHook(nullptr);
    m_machine.Log().SetSink(nullptr);
    if (!ended && m_script.Pending()) {
        std::cerr << "ombi: the program ended before the screenshot was taken\n";
        return 1;
    }
    if (!ended && !m_bProgramWaited) {
        // Ombi leaves without a word when another copy runs; say so at the terminal, and
        // let a script or session manager see that this one did not start.
        std::cerr << "ombi: the program ended at once (exit code " << code
                  << "); is Ombi already running?\n";
        return code != 0 ? code : 1;
    }
    return code;
}

int DesktopWindow::RunProgram(bool* ended) {
    m_bProgramRunning = true;
    int code = 0;
    try {
        if (m_program.run) {
            code = m_program.run();
        } else {
            for (;;) {
                OnIdle(); // nothing to run: the bare desktop until the window closes
            }
        }
    } catch (const machine::ProcessExit& exit) {
        code = exit.code;
    } catch (const EndOfRun& end) {
        code = end.code;
        *ended = true;
    } catch (const std::exception& e) {
        std::cerr << "ombi: the program failed: " << e.what() << "\n";
        code = 1;
        *ended = true;
    }
    m_bProgramRunning = false;
    return code;
}

void DesktopWindow::EnsureWindow() {
    if (m_view.IsOpen()) {
        return;
    }
    m_host.StartHidden(m_options.hidden);
    if (!m_view.Open(m_options.hidden)) {
        throw EndOfRun{1};
    }
}

void DesktopWindow::OnIdle() {
    EnsureWindow();
    m_bProgramWaited = true;
    if (DrawDue()) {
        Draw();
    }
    m_script.RunScript();
    m_script.CheckScreenshotDue();
    if (driver::IsIdle()) {
        Pump(MsUntilWake());
    }
    // Whatever the program does next (input, a timer, deferred work) may change the screen:
    // draw once it waits again.
    const auto deferred = m_machine.NextDeferredDueMs();
    if (!driver::IsIdle() || (deferred && *deferred <= m_machine.NowMs())) {
        m_bDirty = true;
    }
}

void DesktopWindow::OnWait(std::uint64_t ms) {
    EnsureWindow();
    m_bProgramWaited = true;
    const std::uint64_t end = m_machine.NowMs() + ms;
    for (std::uint64_t now = m_machine.NowMs(); now < end; now = m_machine.NowMs()) {
        Pump(std::min({end - now, MsUntilDrawDue(), m_script.MsUntilScreenshotDue()}));
        if (DrawDue()) {
            Draw();
        }
        m_script.CheckScreenshotDue();
    }
}

bool DesktopWindow::CaretPhase() const {
    return (m_machine.NowMs() / kCaretBlinkMs) % 2 == 0;
}

bool DesktopWindow::EditHasFocus() const {
    return machine::EqualsNoCase(driver::ClassNameOf(driver::FocusWindow()), "EDIT");
}

bool DesktopWindow::DrawDue() const {
    return m_bDirty || m_input.HasPendingMove() || (EditHasFocus() && CaretPhase() != m_bCaretOn);
}

std::uint64_t DesktopWindow::MsUntilDrawDue() const {
    if (DrawDue()) {
        return 0;
    }
    if (EditHasFocus()) {
        return kCaretBlinkMs - m_machine.NowMs() % kCaretBlinkMs;
    }
    return kNoDeadlineMs;
}

std::uint64_t DesktopWindow::MsUntilWake() const {
    const std::uint64_t now = m_machine.NowMs();
    auto until = [now](std::optional<std::uint64_t> due) {
        return !due ? kNoDeadlineMs : *due > now ? *due - now : 0;
    };
    return std::min({MsUntilDrawDue(), m_script.MsUntilScreenshotDue(),
                     until(driver::NextTimerDueMs()), until(m_machine.NextDeferredDueMs())});
}

bool DesktopWindow::Pump(std::uint64_t timeoutMs) {
    SDL_Event event;
    bool any = false;
    const bool idle = driver::IsIdle();
    if (m_host.TakeEvents()) {
        m_bDirty = true; // the view shows or hides
    }
    // What came from the host (a disk, a click in the panel) is for the program at once.
    if (idle && !driver::IsIdle()) {
        timeoutMs = 0;
    }
    if (DrawDue()) {
        timeoutMs = 0;
    }
    if (const std::uint64_t pollMs = m_machine.DeviceEventPollMs(); pollMs != 0) {
        timeoutMs = std::min(timeoutMs, pollMs);
    }
    if (const auto due = m_host.MsUntilDue()) {
        timeoutMs = std::min(timeoutMs, *due);
    }
    if (m_wait.Next(event, static_cast<int>(std::min(timeoutMs, kNoDeadlineMs)))) {
        any = true;
        bool open = Handle(event);
        while (open && SDL_PollEvent(&event) != 0) {
            open = Handle(event);
        }
        if (!open) {
            throw EndOfRun{0};
        }
        if (m_bHostWindows) {
            m_hostWindows.AfterEvents();
        }
    }
    m_input.FlushPendingMove();
    m_bDirty = m_input.TakeChanged() || m_bDirty;
    return any;
}

bool DesktopWindow::Handle(const SDL_Event& event) {
    if (m_host.HandleEvent(event)) {
        return true; // the icon's own window, docked in a system tray
    }
    if (m_bHostWindows && event.type == SDL_WINDOWEVENT) {
        m_hostWindows.OnWindowEvent(event.window);
    }
    return m_input.Handle(event);
}

std::string DesktopWindow::StatusLine() const {
    std::string status = !m_program.run       ? "No program to run on this build."
                         : !m_bProgramRunning ? "Starting Ombi..."
                                              : "Ombi is running; its icon is in the "
                                                "notification area at the bottom right.";
    std::string settings = m_machine.Options().userHiveFile.string();
    if (const char* home = std::getenv("HOME");
        home != nullptr && *home != '\0' && settings.rfind(std::string(home) + "/", 0) == 0) {
        settings = "~" + settings.substr(std::string(home).size());
    }
    const std::string disks =
        m_options.host
            ? "Plug and pull this computer's USB disks; Ombi is told as Windows tells it."
            : "Plug and unplug disks with the buttons above; Ombi is told as Windows "
              "tells it.";
    return status + "\n\n" + disks + "\n\nSettings are kept in " + settings;
}

void DesktopWindow::Draw() {
    m_bCaretOn = CaretPhase();
    if (m_bHostWindows) {
        m_hostWindows.Present(m_bCaretOn, !m_host.PanelReadsMenu());
    } else {
        PaintCanvas();
        m_screen.Present(m_machine.NowMs());
    }
    m_bDirty = false;
    m_machine.Log().Clear();
}

void DesktopWindow::PaintCanvas() {
    m_shell.PaintDesktop();
    m_windows.PaintWindows(driver::ScreenWindows(), m_bCaretOn);
    if (!m_bHostWindows) {
        m_shell.PaintTaskbar(driver::Taskbar());
    }
    if (const auto menu = driver::OpenMenu()) {
        m_shell.PaintMenu(*menu);
    }
    m_panel.Paint(
        m_machine, [this](const std::string& text) { return m_windows.Utf8(text); }, StatusLine(),
        m_input.Pointer(), m_panel.IsPressed());
}

} // namespace

bool DesktopCanOpen(std::ostream& err) {
    if (!HasDisplay()) {
        err << "ombi: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run a "
               "scenario headless with --script FILE, or start the desktop under "
               "xvfb-run\n";
        return false;
    }
    return true;
}

int RunDesktop(machine::Machine& m, const DesktopOptions& options, Program program) {
    // The screen is drawn in memory and copied to the window: no GL driver is needed for
    // that, and loading one would triple the memory and the start-up time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a real display will do: SDL would otherwise fall back to drawing off-screen.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, !IsSet("WAYLAND_DISPLAY") ? "x11"
                                          : !IsSet("DISPLAY")       ? "wayland"
                                                                    : "x11,wayland");
    }
    // A tray utility does not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // On the host the program's windows come and go; the last one closing (the program
    // gone into the notification area) is no reason to end.
    if (options.host) {
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "ombi: cannot open the display "
                  << (IsSet("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY"))
                  << " (" << SDL_GetError()
                  << "); run a scenario headless with --script FILE, or start the desktop under "
                     "xvfb-run\n";
        return 1;
    }
    int code = 1;
    {
        std::string error;
        auto fonts = Fonts::Open(m.Lang().codePage, &error);
        if (!fonts) {
            std::cerr << "ombi: " << error << "\n";
        } else {
            machine::ScopedCurrent current(m);
            DesktopWindow window(m, *fonts, std::move(program), options);
            code = window.Run();
        }
    }
    SDL_Quit();
    if (std::getenv(kReportVariable) != nullptr) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::cerr << "ombi: peak resident memory " << usage.ru_maxrss << " kB\n";
    }
    return code;
}

} // namespace frontend
