/*
 * Shows the canvas in one SDL window. Open creates the window and a surface that shares the
 * canvas's pixels; Present then copies the canvas to the window, directly when the fit is the
 * identity and through m_scaled otherwise. ToScreen runs the same FitCanvas backwards for pointer
 * positions, so picture and clicks agree. Until Open has made a window, Show, Hide and Present do
 * nothing.
 */
#include "frontend/desktop/SdlScreen.h"

#include "frontend/desktop/SdlPictures.h"
#include "frontend/tray/ProgramIcon.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace frontend {

namespace {

using win32::ScreenMetrics;

// Around the canvas when the window's proportions differ from it.
constexpr Color kLetterbox = 0xFF000000;
constexpr const char* kWindowTitle = "Ombi - simulated PC";

} // namespace

SdlScreen::SdlScreen(Canvas& canvas, ImageCache& images)
    : m_canvas(canvas), m_images(images), m_bReportFrames(std::getenv(kReportVariable) != nullptr) {
}

// Freeing m_frame leaves the pixels alone, since they belong to the canvas. Both pointers are null
// when Open was never called or could not make a window.
SdlScreen::~SdlScreen() {
    if (m_frame != nullptr) {
        SDL_FreeSurface(m_frame);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
}

bool SdlScreen::Open(bool bHidden) {
    const int width = m_canvas.Width();
    const int height = m_canvas.Height();
    // Open no larger than the host's screen leaves room for (its panels and the frame).
    SDL_Rect usable{0, 0, width, height};
    // The rectangle starts out as the canvas's own size, which is what remains when SDL cannot
    // tell the bounds.
    SDL_GetDisplayUsableBounds(0, &usable);
    const Size size = InitialWindowSize(width, height, usable.w, usable.h);
    m_window =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                         size.height, SDL_WINDOW_RESIZABLE | (bHidden ? SDL_WINDOW_HIDDEN : 0));
    if (m_window == nullptr) {
        std::cerr << "ombi: cannot open a window: " << SDL_GetError() << "\n";
        return false;
    }
    // The surface points into the canvas's memory: what is painted there is in m_frame without a
    // copy, and the pixel buffer must stay where it is as long as the surface lives.
    m_frame = SDL_CreateRGBSurfaceWithFormatFrom(m_canvas.Pixels(), width, height, 32, width * 4,
                                                 SDL_PIXELFORMAT_ARGB8888);
    return true;
}

void SdlScreen::Show(bool bRaise) {
    if (m_window != nullptr) {
        SDL_ShowWindow(m_window);
        if (bRaise) {
            SDL_RaiseWindow(m_window);
        }
    }
}

void SdlScreen::Hide() {
    if (m_window != nullptr) {
        SDL_HideWindow(m_window);
    }
}

// Gives nothing for a window other than this one. The size is asked for on each call because the
// person can resize the window at any time.
std::optional<POINT> SdlScreen::ToScreen(std::uint32_t windowId, int x, int y) const {
    if (m_window == nullptr || SDL_GetWindowID(m_window) != windowId) {
        return std::nullopt;
    }
    int w = m_canvas.Width();
    int h = m_canvas.Height();
    SDL_GetWindowSize(m_window, &w, &h);
    const CanvasPoint p =
        WindowToCanvas(FitCanvas(m_canvas.Width(), m_canvas.Height(), w, h), x, y);
    return POINT{p.x, p.y};
}

// Only the simulated screen counts here; the canvas may be wider, with the disk panel painted from
// kWidth on.
RECT SdlScreen::PointerArea() const {
    return RECT{0, 0, ScreenMetrics::kWidth, ScreenMetrics::kHeight};
}

void SdlScreen::ShowScaled(const ViewFit& fit, SDL_Surface* target) {
    // Every pixel is reset first, so whatever the scaled picture does not cover shows as black
    // bars and not as remains of the frame before.
    m_scaled.assign(static_cast<std::size_t>(target->w) * target->h, kLetterbox);
    ScaleSmooth(m_canvas.Pixels(), fit, m_scaled.data(), target->w);
    CopyPixels(m_scaled.data(), target->w, target->h, target);
}

void SdlScreen::SetIconOnce() {
    if (m_bIconSet) {
        return;
    }
    const auto icon = ProgramIcon();
    if (!icon) {
        return;
    }
    SetWindowIcon(m_window, m_images, icon->icon);
    // Set whether or not the picture could be used, so an icon that cannot be read is not tried
    // again at each frame. Only a program without an icon yet is asked again.
    m_bIconSet = true;
}

void SdlScreen::Present(std::uint64_t nowMs) {
    if (m_window == nullptr || m_frame == nullptr) {
        return;
    }
    SetIconOnce();
    // Fetched anew for each frame: a resize makes SDL replace the window's surface, and a kept
    // pointer would then be invalid.
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (target == nullptr) {
        return;
    }
    const ViewFit fit = FitCanvas(m_canvas.Width(), m_canvas.Height(), target->w, target->h);
    if (fit.IsIdentity()) {
        SDL_BlitSurface(m_frame, nullptr, target, nullptr);
    } else {
        ShowScaled(fit, target);
    }
    SDL_UpdateWindowSurface(m_window);
    ReportFrame(nowMs);
}

void SdlScreen::ReportFrame(std::uint64_t nowMs) {
    if (m_bReportFrames) {
        std::cerr << "ombi: frame at " << nowMs << " ms\n";
    }
    if (m_bFirstFrameShown) {
        return;
    }
    m_bFirstFrameShown = true;
    if (m_bReportFrames) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // User and system time together, in milliseconds: 1 s and 250000 us of user time with 0 s
        // and 150000 us of system time give 1000 + 400 = 1400.
        const long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        std::cerr << "ombi: first frame at " << ns << " after " << cpuMs << " ms of cpu\n";
    }
}

} // namespace frontend
