#include "frontend/desktop/SdlDesktop.h"

#include "frontend/common/InputFile.h"
#include "frontend/common/TextCodec.h"
#include "frontend/desktop/DiskPanel.h"
#include "frontend/desktop/KeyMap.h"
#include "frontend/desktop/Png.h"
#include "frontend/desktop/ShellPainter.h"
#include "frontend/desktop/ViewFit.h"
#include "frontend/tray/DescriptorWaiter.h"
#include "frontend/tray/HostTray.h"
#include "platform/host/HostMachine.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"

#include <SDL.h>
#include <poll.h>
#include <strings.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

constexpr int kCanvasWidth = ScreenMetrics::kWidth + theme::kPanelWidth;
constexpr int kCanvasHeight = ScreenMetrics::kHeight;
// The screen is drawn again only when something on it may have changed: after input, when
// the machine's transcript grows (windows made, moved, shown...), after the program handled
// a timer or finished deferred work, and when the caret blinks. Nothing else wakes an idle
// desktop: a tray utility that waits must not cost the host anything.
constexpr std::uint64_t kCaretBlinkMs = 530;
// The longest SDL can wait for an event at once: no deadline.
constexpr std::uint64_t kNoDeadlineMs = std::numeric_limits<int>::max();
// Around the canvas when the window's proportions differ from it.
constexpr Color kLetterbox = 0xFF000000;
constexpr const char* kWindowTitle = "Ombi - simulated PC";
// Set in the environment, the desktop reports when its first frame was shown, every frame
// it draws, and its peak memory (for bench/desktop_bench.sh).
constexpr const char* kReportVariable = "OMBI_REPORT_RESOURCES";
// Set in the environment, for tests that drive the desktop as a person does: every line of
// the machine's transcript is appended to this file as it happens, and the Print Screen key
// writes the simulated screen to shot-1.png, shot-2.png... in this folder.
constexpr const char* kTranscriptVariable = "OMBI_TRANSCRIPT_FILE";
constexpr const char* kScreenshotFolderVariable = "OMBI_SCREENSHOT_DIR";

// Thrown out of the program's wait to end the run: the window was closed, the screenshot
// was taken or the screenshot script is over.
struct EndOfRun {
    int code;
};

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool HasDisplay() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

class DesktopWindow {
public:
    DesktopWindow(machine::Machine& m, Fonts& fonts, Program program,
                  const DesktopOptions& options);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int Run();

private:
    // The thread would wait for a message: take the person's input, draw, sleep a little.
    void OnIdle();
    // The program sleeps or waits on the real clock: keep the window alive meanwhile.
    void OnWait(std::uint64_t ms);
    void RunScript();
    void CheckScreenshotDue();
    bool CaretPhase() const;
    bool EditHasFocus() const;
    bool DrawDue() const;
    std::uint64_t MsUntilDrawDue() const;
    std::uint64_t MsUntilScreenshotDue() const;
    // A captioned top-level window of the program wholly on the simulated screen.
    bool ProgramWindowOnScreen() const;
    // How long the idle program may sleep: until a timer, deferred work, a caret blink or the
    // screenshot is due; kNoDeadlineMs when only input can change anything.
    std::uint64_t MsUntilWake() const;
    void Screenshot(const std::string& path);

    void EnsureWindow();
    // --host: the icon in the host's notification area, and the wait on the host's
    // descriptors (its disks, the session bus) beside the window's events.
    void StartHostWaits();
    void TakeHostEvents();
    void UpdateHostTray();
    bool MinimiseMainWindow();
    void UpdateStartHidden();
    // Takes SDL events, waiting up to `timeoutMs` for the first; true when any came.
    bool Pump(std::uint64_t timeoutMs);
    void Handle(const SDL_Event& event);
    void OnMouseMove(POINT p);
    void OnButton(const SDL_MouseButtonEvent& e, bool down);
    void OnKey(const SDL_KeyboardEvent& e, bool down);
    void OnText(const char* utf8);
    bool OnTaskbarButton(POINT p, const SDL_MouseButtonEvent& e, bool down);
    // The Start button or a task button pressed: true when the press hit one.
    bool OnTaskOrStartButton(POINT p, std::size_t trayIcons);
    void OnPanelButton(POINT p, bool down);
    void FlushPendingMove();
    POINT ToCanvas(int x, int y) const;

    void Draw();
    void Present();
    // The canvas drawn smoothly to the size of the window, which does not match it.
    void ShowScaled(const ViewFit& fit, SDL_Surface* target);
    std::string StatusLine() const;

    machine::Machine& m_machine;
    Fonts& m_fonts;
    Program m_program;
    DesktopOptions m_options;
    std::vector<machine::ScriptLine> m_script;
    std::size_t m_nextLine = 0;
    ScenarioRunner m_input; // carries out the script's input lines
    bool m_bScriptFailed = false;
    std::optional<std::uint64_t> m_programShownMs; // when its window first was on the screen

    Canvas m_canvas{kCanvasWidth, kCanvasHeight};
    ImageCache m_images;
    WindowPainter m_windows;
    ShellPainter m_shell;
    DiskPanel m_panel;

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_frame = nullptr; // wraps the canvas pixels
    std::vector<Color> m_scaled;    // the window's picture when it is not the canvas's size
    bool m_bIconSet = false;
    bool m_bFirstFrameShown = false;
    const bool m_bReportFrames = std::getenv(kReportVariable) != nullptr;
    bool m_bDirty = true;
    bool m_bProgramRunning = false;
    bool m_bProgramWaited = false; // the program got as far as waiting for input

    bool m_bCaretOn = true; // blink phase of the edit caret, as last drawn
    POINT m_pointer{-1, -1};
    std::optional<POINT> m_pendingMove;
    bool m_bLeftQueued = false;  // the window layer got the left button's press
    bool m_bRightQueued = false; // ... and the right one's
    bool m_bPanelPressed = false;
    bool m_bTrayDoubleClick = false;
    int m_nShots = 0; // screenshots taken with Print Screen
    std::ofstream m_transcript;
    bool m_bStartMenuAsked = false; // the Start button was pressed; its menu may be open
    std::set<unsigned> m_keysDown;  // keys the window layer was told are held

    std::unique_ptr<HostTray> m_pTray;
    std::unique_ptr<DescriptorWaiter> m_pWaiter;
    bool m_bTrayIconSet = false;
    bool m_bNoTrayTold = false;
    bool m_bWindowHidden = false; // the program shows nothing and its icon is in the panel
    // --hidden: the main window goes into the notification area as soon as it shows; the
    // host's window stays hidden meanwhile, and until the minimised window has gone (or a
    // while has passed, so that nothing is lost for good).
    bool m_bStartHidden = false;
    std::optional<std::uint64_t> m_startHiddenSentMs;
};

DesktopWindow::DesktopWindow(machine::Machine& m, Fonts& fonts, Program program,
                             const DesktopOptions& options)
    : m_machine(m), m_fonts(fonts), m_program(std::move(program)), m_options(options),
      m_script(options.script), m_input(m_program, std::cerr),
      m_windows(m_canvas, fonts, m_images, m.Lang().codePage), m_shell(m_canvas, fonts, m_windows),
      m_panel(m_canvas, fonts, RECT{ScreenMetrics::kWidth, 0, kCanvasWidth, kCanvasHeight}) {
}

DesktopWindow::~DesktopWindow() {
    m_machine.Log().SetSink(nullptr);
    if (m_frame != nullptr) {
        SDL_FreeSurface(m_frame);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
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
    int code = 0;
    bool ended = false;
    // The desktop shows before the program starts, as a PC's does.
    try {
        EnsureWindow();
        Draw();
    } catch (const EndOfRun& end) {
        return end.code;
    }
    StartHostWaits();
    m_bProgramRunning = true;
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
        ended = true;
    } catch (const std::exception& e) {
        std::cerr << "ombi: the program failed: " << e.what() << "\n";
        code = 1;
        ended = true;
    }
    m_bProgramRunning = false;
    m_pWaiter.reset();
    driver::EndProcess();
    m_machine.GetClock().SetRealWaitHook(nullptr);
    m_machine.Log().SetSink(nullptr);
    const bool screenshotPending =
        !m_options.screenshotFile.empty() || m_nextLine < m_script.size();
    if (!ended && screenshotPending) {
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

void DesktopWindow::EnsureWindow() {
    if (m_window != nullptr) {
        return;
    }
    // Open no larger than the host's screen leaves room for (its panels and the frame).
    SDL_Rect usable{0, 0, kCanvasWidth, kCanvasHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const Size size = InitialWindowSize(kCanvasWidth, kCanvasHeight, usable.w, usable.h);
    m_window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                size.width, size.height,
                                SDL_WINDOW_RESIZABLE | (m_options.hidden ? SDL_WINDOW_HIDDEN : 0));
    m_bStartHidden = m_options.hidden;
    m_bWindowHidden = m_options.hidden;
    if (m_window == nullptr) {
        std::cerr << "ombi: cannot open a window: " << SDL_GetError() << "\n";
        throw EndOfRun{1};
    }
    m_frame = SDL_CreateRGBSurfaceWithFormatFrom(m_canvas.Pixels(), kCanvasWidth, kCanvasHeight, 32,
                                                 kCanvasWidth * 4, SDL_PIXELFORMAT_ARGB8888);
}

void DesktopWindow::OnIdle() {
    EnsureWindow();
    m_bProgramWaited = true;
    if (DrawDue()) {
        Draw();
    }
    RunScript();
    CheckScreenshotDue();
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
        Pump(std::min({end - now, MsUntilDrawDue(), MsUntilScreenshotDue()}));
        if (DrawDue()) {
            Draw();
        }
        CheckScreenshotDue();
    }
}

bool DesktopWindow::CaretPhase() const {
    return (m_machine.NowMs() / kCaretBlinkMs) % 2 == 0;
}

bool DesktopWindow::EditHasFocus() const {
    return strcasecmp(driver::ClassNameOf(driver::FocusWindow()).c_str(), "EDIT") == 0;
}

bool DesktopWindow::DrawDue() const {
    return m_bDirty || m_pendingMove || (EditHasFocus() && CaretPhase() != m_bCaretOn);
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

std::uint64_t DesktopWindow::MsUntilScreenshotDue() const {
    if (m_options.screenshotFile.empty()) {
        return kNoDeadlineMs;
    }
    // Without --after: once the program's window has been on the screen a moment, however
    // long a slow host took to get it there.
    std::uint64_t after = static_cast<std::uint64_t>(m_options.screenshotAfterMs);
    if (m_options.screenshotAfterMs < 0) {
        after = m_programShownMs ? *m_programShownMs + kScreenshotSettleMs
                                 : static_cast<std::uint64_t>(kLatestDefaultScreenshotMs);
    }
    const std::uint64_t now = m_machine.NowMs();
    return after > now ? after - now : 0;
}

bool DesktopWindow::ProgramWindowOnScreen() const {
    const RECT screen{0, 0, ScreenMetrics::kWidth, ScreenMetrics::kHeight};
    for (const auto& w : driver::ScreenWindows()) {
        const bool topLevel = (w.style & WS_CHILD) == 0;
        const bool captioned = (w.style & WS_CAPTION) == WS_CAPTION;
        if (topLevel && captioned && (w.style & WS_VISIBLE) != 0 && w.rect.left >= screen.left &&
            w.rect.top >= screen.top && w.rect.right <= screen.right &&
            w.rect.bottom <= screen.bottom) {
            return true;
        }
    }
    return false;
}

std::uint64_t DesktopWindow::MsUntilWake() const {
    const std::uint64_t now = m_machine.NowMs();
    auto until = [now](std::optional<std::uint64_t> due) {
        return !due ? kNoDeadlineMs : *due > now ? *due - now : 0;
    };
    return std::min({MsUntilDrawDue(), MsUntilScreenshotDue(), until(driver::NextTimerDueMs()),
                     until(m_machine.NextDeferredDueMs())});
}

void DesktopWindow::RunScript() {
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
            Draw();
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
    if (!m_script.empty() && m_nextLine >= m_script.size() && driver::IsIdle()) {
        throw EndOfRun{m_bScriptFailed ? 1 : 0};
    }
}

void DesktopWindow::CheckScreenshotDue() {
    if (m_options.screenshotFile.empty()) {
        return;
    }
    if (m_options.screenshotAfterMs < 0 && !m_programShownMs && ProgramWindowOnScreen()) {
        m_programShownMs = m_machine.NowMs();
    }
    if (MsUntilScreenshotDue() > 0) {
        return;
    }
    Draw();
    Screenshot(m_options.screenshotFile);
    throw EndOfRun{m_bScriptFailed ? 1 : 0};
}

void DesktopWindow::Screenshot(const std::string& path) {
    std::string error;
    if (!WritePng(path, m_canvas.Pixels(), m_canvas.Width(), m_canvas.Height(), &error)) {
        std::cerr << "ombi: cannot write " << path << ": " << error << "\n";
        m_bScriptFailed = true;
    }
}

POINT DesktopWindow::ToCanvas(int x, int y) const {
    int w = kCanvasWidth;
    int h = kCanvasHeight;
    if (m_window != nullptr) {
        SDL_GetWindowSize(m_window, &w, &h);
    }
    const CanvasPoint p = WindowToCanvas(FitCanvas(kCanvasWidth, kCanvasHeight, w, h), x, y);
    return POINT{p.x, p.y};
}

void DesktopWindow::StartHostWaits() {
    if (!m_options.host) {
        return;
    }
    std::string error;
    m_pTray = HostTray::Connect(HostTray::SessionBusAddress(), &error);
    if (!m_pTray && m_bWindowHidden) {
        // Started hidden, with no notification area to hide into: the window shows.
        m_bStartHidden = false;
        m_bWindowHidden = false;
        SDL_ShowWindow(m_window);
    }
    if (!m_pTray) {
        std::cerr << "ombi: no notification area on this desktop (" << error
                  << "); Ombi's icon stays in its window's taskbar\n";
        m_bNoTrayTold = true;
    }
    std::vector<DescriptorWaiter::Descriptor> descriptors;
    for (const auto& d : m_machine.DeviceEventDescriptors()) {
        descriptors.push_back({d.fd, d.events});
    }
    if (m_pTray) {
        descriptors.push_back({m_pTray->Descriptor(), POLLIN});
    }
    if (descriptors.empty()) {
        return;
    }
    // The waiter's thread only posts an event, which ends the window's wait.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    m_pWaiter = std::make_unique<DescriptorWaiter>([wakeEvent] {
        SDL_Event wake{};
        wake.type = wakeEvent;
        SDL_PushEvent(&wake);
    });
    m_pWaiter->Watch(std::move(descriptors));
}

void DesktopWindow::TakeHostEvents() {
    const bool signalled = m_pWaiter != nullptr && m_pWaiter->TakeSignal();
    // A machine over a real host hears of its disks between our own events.
    m_machine.PollDeviceEvents(signalled);
    UpdateHostTray();
    if (signalled) {
        m_pWaiter->Rearm();
    }
}

void DesktopWindow::UpdateStartHidden() {
    constexpr std::uint64_t kMinimiseGraceMs = 2000;
    if (!m_bStartHidden) {
        return;
    }
    const std::uint64_t now = SDL_GetTicks64();
    if (m_pTray->WasOffered() && !m_pTray->IsShown()) {
        m_bStartHidden = false; // no panel to hide into: the window shows
    } else if (!m_startHiddenSentMs) {
        if (m_pTray->IsShown() && MinimiseMainWindow()) {
            m_startHiddenSentMs = now;
        }
    } else if (driver::ScreenWindows().empty() || now - *m_startHiddenSentMs > kMinimiseGraceMs) {
        m_bStartHidden = false;
    }
}

// Minimises the program's main window (the one with a minimise box) as a person would;
// false while it has not shown yet.
bool DesktopWindow::MinimiseMainWindow() {
    for (const driver::ScreenWindow& window : driver::ScreenWindows()) {
        if ((window.style & WS_MINIMIZEBOX) != 0 && !driver::IsOtherProcessWindow(window.hwnd)) {
            driver::SendFromOutside(window.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return true;
        }
    }
    return false;
}

void DesktopWindow::UpdateHostTray() {
    if (!m_pTray) {
        return;
    }
    m_pTray->Update();
    if (!m_bTrayIconSet && m_pTray->WasOffered()) {
        const auto icons = driver::TrayIcons();
        if (!icons.empty()) {
            const auto bytes = driver::IconBytes(icons.front().icon);
            if (const Image* icon = m_images.Icon(bytes, ScreenMetrics::kIcon)) {
                m_pTray->SetIcon(TrayPicture{
                    icon->width, icon->height, {icon->pixels.begin(), icon->pixels.end()}});
            }
            m_bTrayIconSet = true;
        }
    }
    if (m_pTray->WasOffered() && !m_pTray->IsShown() && !m_bNoTrayTold) {
        std::cerr << "ombi: no notification area on this desktop (no StatusNotifierWatcher on "
                     "the session bus); Ombi's icon stays in its window's taskbar\n";
        m_bNoTrayTold = true;
    }
    UpdateStartHidden();
    // With its icon in the panel, the window shows only while the program shows a window:
    // minimised into the notification area, Ombi leaves nothing on the host's screen.
    const bool hide = m_bStartHidden || (m_pTray->IsShown() && driver::ScreenWindows().empty());
    if (m_window != nullptr && hide != m_bWindowHidden) {
        if (hide) {
            SDL_HideWindow(m_window);
        } else {
            SDL_ShowWindow(m_window);
            SDL_RaiseWindow(m_window);
        }
        m_bWindowHidden = hide;
    }
}

bool DesktopWindow::Pump(std::uint64_t timeoutMs) {
    SDL_Event event;
    bool any = false;
    const bool idle = driver::IsIdle();
    TakeHostEvents();
    // What came from the host (a disk, a click in the panel) is for the program at once.
    if (idle && !driver::IsIdle()) {
        timeoutMs = 0;
    }
    if (const std::uint64_t pollMs = m_machine.DeviceEventPollMs(); pollMs != 0) {
        timeoutMs = std::min(timeoutMs, pollMs);
    }
    if (m_pTray) {
        if (const auto due = m_pTray->MsUntilDue()) {
            timeoutMs = std::min(timeoutMs, *due);
        }
    }
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min(timeoutMs, kNoDeadlineMs))) != 0) {
        any = true;
        Handle(event);
        while (SDL_PollEvent(&event) != 0) {
            Handle(event);
        }
    }
    FlushPendingMove();
    return any;
}

void DesktopWindow::FlushPendingMove() {
    if (m_pendingMove) {
        driver::MoveMouse(*m_pendingMove);
        m_pendingMove.reset();
        m_bDirty = true;
    }
}

void DesktopWindow::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        throw EndOfRun{0};
    case SDL_WINDOWEVENT:
        m_bDirty = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go of in another window would otherwise stay down here.
            for (unsigned vk : m_keysDown) {
                driver::KeyUp(vk);
            }
            m_keysDown.clear();
        }
        break;
    case SDL_MOUSEMOTION:
        OnMouseMove(ToCanvas(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        OnButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        OnText(event.text.text);
        break;
    default:
        break;
    }
}

void DesktopWindow::OnMouseMove(POINT p) {
    m_pointer = p;
    m_bDirty = true;
    if (p.x >= 0 && p.x < ScreenMetrics::kWidth && p.y >= 0 && p.y < ScreenMetrics::kHeight) {
        m_pendingMove = p;
    }
}

void DesktopWindow::OnButton(const SDL_MouseButtonEvent& e, bool down) {
    if (e.button != SDL_BUTTON_LEFT && e.button != SDL_BUTTON_RIGHT) {
        return;
    }
    const POINT p = ToCanvas(e.x, e.y);
    const bool right = e.button == SDL_BUTTON_RIGHT;
    m_pointer = p;
    m_bDirty = true;
    const bool onScreen =
        p.x >= 0 && p.y >= 0 && p.x < ScreenMetrics::kWidth && p.y < ScreenMetrics::kHeight;
    bool& queued = right ? m_bRightQueued : m_bLeftQueued;
    if (!down && queued) {
        // The press went to the window layer, so the release does too, wherever it happens:
        // a window may hold the mouse capture, a caption may be dragged.
        const POINT inside{std::clamp<LONG>(p.x, 0, ScreenMetrics::kWidth - 1),
                           std::clamp<LONG>(p.y, 0, ScreenMetrics::kHeight - 1)};
        FlushPendingMove();
        driver::MouseButton(right ? WM_RBUTTONUP : WM_LBUTTONUP, inside);
        queued = false;
        return;
    }
    if (Contains(m_panel.Area(), p.x, p.y)) {
        if (!right) {
            OnPanelButton(p, down);
        }
        return;
    }
    if (!right) {
        m_bPanelPressed = false;
    }
    // An open menu hears of a press anywhere on the screen, the taskbar's too: it closes.
    if (!onScreen || (!driver::OpenMenu() && OnTaskbarButton(p, e, down)) || !down) {
        return;
    }
    FlushPendingMove();
    driver::MoveMouse(p);
    driver::MouseButton(right           ? WM_RBUTTONDOWN
                        : e.clicks >= 2 ? WM_LBUTTONDBLCLK
                                        : WM_LBUTTONDOWN,
                        p);
    queued = true;
}

bool DesktopWindow::OnTaskbarButton(POINT p, const SDL_MouseButtonEvent& e, bool down) {
    const RECT bar = ShellPainter::TaskbarRect();
    if (!Contains(bar, p.x, p.y)) {
        return false;
    }
    const auto icons = driver::TrayIcons();
    if (down && e.button == SDL_BUTTON_LEFT && OnTaskOrStartButton(p, icons.size())) {
        return true;
    }
    const auto rects = ShellPainter::TrayIconRects(icons.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        if (!Contains(rects[i], p.x, p.y)) {
            continue;
        }
        const bool right = e.button == SDL_BUTTON_RIGHT;
        if (down && !right && e.clicks >= 2) {
            driver::ClickTrayIcon(icons[i].hwnd, icons[i].id, driver::TrayAction::DoubleClick);
            m_bTrayDoubleClick = true;
        } else if (!down && right) {
            driver::ClickTrayIcon(icons[i].hwnd, icons[i].id, driver::TrayAction::RightClick);
        } else if (!down && !m_bTrayDoubleClick) {
            driver::ClickTrayIcon(icons[i].hwnd, icons[i].id, driver::TrayAction::LeftClick);
        }
        if (!down) {
            m_bTrayDoubleClick = false;
        }
        break;
    }
    return true;
}

bool DesktopWindow::OnTaskOrStartButton(POINT p, std::size_t trayIcons) {
    if (Contains(ShellPainter::StartButtonRect(), p.x, p.y)) {
        driver::OpenStartMenu();
        m_bStartMenuAsked = true;
        return true;
    }
    const auto tasks = driver::TaskbarWindows();
    const auto rects = ShellPainter::TaskButtonRects(tasks.size(), trayIcons);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (Contains(rects[i], p.x, p.y)) {
            driver::ClickTaskButton(tasks[i].hwnd);
            return true;
        }
    }
    return false;
}

void DesktopWindow::OnPanelButton(POINT p, bool down) {
    if (down) {
        m_bPanelPressed = true;
        return;
    }
    if (!m_bPanelPressed) {
        return;
    }
    m_bPanelPressed = false;
    const auto action = m_panel.ActionAt(p);
    if (!action) {
        return;
    }
    switch (action->kind) {
    case PanelAction::Kind::Plug:
        m_machine.Plug(action->disk);
        break;
    case PanelAction::Kind::Unplug:
        m_machine.Unplug(action->disk);
        break;
    case PanelAction::Kind::Replug:
        m_machine.Replug(action->disk);
        break;
    }
}

void DesktopWindow::OnKey(const SDL_KeyboardEvent& e, bool down) {
    m_bDirty = true;
    const char* folder = std::getenv(kScreenshotFolderVariable);
    if (e.keysym.sym == SDLK_PRINTSCREEN && folder != nullptr && *folder != '\0') {
        if (down) {
            Draw();
            Screenshot(std::string(folder) + "/shot-" + std::to_string(++m_nShots) + ".png");
        }
        return;
    }
    const unsigned vk = VirtualKeyOf(e.keysym.sym);
    if (vk == 0) {
        return;
    }
    if (down) {
        m_keysDown.insert(vk);
        driver::KeyDown(vk);
    } else if (m_keysDown.erase(vk) != 0) {
        driver::KeyUp(vk);
    }
}

void DesktopWindow::OnText(const char* utf8) {
    std::string bytes = FromUtf8(utf8, m_machine.Lang().codePage);
    // The space key's own press already types its character.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
    if (!bytes.empty()) {
        driver::TypeChars(bytes);
        m_bDirty = true;
    }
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
    m_shell.PaintDesktop();
    m_windows.PaintWindows(driver::ScreenWindows(), m_bCaretOn);
    const auto menu = driver::OpenMenu();
    // The Start button stays down while its menu (one the program did not make) is open.
    const bool startMenuOpen =
        m_bStartMenuAsked && menu && driver::IsOtherProcessWindow(menu->owner);
    m_bStartMenuAsked = m_bStartMenuAsked && (startMenuOpen || !driver::IsIdle());
    m_shell.PaintTaskbar(startMenuOpen);
    if (menu) {
        m_shell.PaintMenu(*menu);
    }
    m_panel.Paint(
        m_machine, [this](const std::string& text) { return m_windows.Utf8(text); }, StatusLine(),
        m_pointer, m_bPanelPressed);
    m_bDirty = false;
    m_machine.Log().Clear();
    Present();
}

void DesktopWindow::ShowScaled(const ViewFit& fit, SDL_Surface* target) {
    m_scaled.assign(static_cast<std::size_t>(target->w) * target->h, kLetterbox);
    ScaleSmooth(m_canvas.Pixels(), fit, m_scaled.data(), target->w);
    if (SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            m_scaled.data(), target->w, target->h, 32, target->w * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_BlitSurface(picture, nullptr, target, nullptr);
        SDL_FreeSurface(picture);
    }
}

void DesktopWindow::Present() {
    if (m_window == nullptr || m_frame == nullptr) {
        return;
    }
    if (!m_bIconSet) {
        const auto icons = driver::TrayIcons();
        if (!icons.empty()) {
            const auto bytes = driver::IconBytes(icons.front().icon);
            if (const Image* icon = m_images.Icon(bytes, ScreenMetrics::kIcon)) {
                Image copy = *icon;
                if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                        copy.pixels.data(), copy.width, copy.height, 32, copy.width * 4,
                        SDL_PIXELFORMAT_ARGB8888)) {
                    SDL_SetWindowIcon(m_window, s);
                    SDL_FreeSurface(s);
                }
            }
            m_bIconSet = true;
        }
    }
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (target == nullptr) {
        return;
    }
    const ViewFit fit = FitCanvas(kCanvasWidth, kCanvasHeight, target->w, target->h);
    if (fit.IsIdentity()) {
        SDL_BlitSurface(m_frame, nullptr, target, nullptr);
    } else {
        ShowScaled(fit, target);
    }
    SDL_UpdateWindowSurface(m_window);
    if (m_bReportFrames) {
        std::cerr << "ombi: frame at " << m_machine.NowMs() << " ms\n";
    }
    if (!m_bFirstFrameShown) {
        m_bFirstFrameShown = true;
        if (m_bReportFrames) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
            std::cerr << "ombi: first frame at " << ns << " after " << cpuMs << " ms of cpu\n";
        }
    }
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
