// The host's window that shows the canvas: opened on first need, the canvas copied into it
// (scaled smoothly when the window's size differs), its icon the program's notification-area
// icon once there is one.
#pragma once

#include "frontend/desktop/Canvas.h"
#include "frontend/desktop/Images.h"
#include "frontend/desktop/ViewFit.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace frontend {

class SdlScreen {
public:
    SdlScreen(Canvas& canvas, ImageCache& images);
    ~SdlScreen();
    SdlScreen(const SdlScreen&) = delete;
    SdlScreen& operator=(const SdlScreen&) = delete;

    // Opens the window, shown or hidden; false (said on stderr) when none can be opened.
    bool Open(bool bHidden);
    bool IsOpen() const { return m_window != nullptr; }
    Uint32 WindowId() const { return m_window != nullptr ? SDL_GetWindowID(m_window) : 0; }
    void Show(bool bRaise);
    void Hide();
    // Copies the canvas into the window; `nowMs` is the machine's time, for the frame report.
    void Present(std::uint64_t nowMs);
    // A point of the window on the canvas.
    POINT ToCanvas(int x, int y) const;

private:
    void SetIconOnce();
    // The canvas drawn smoothly to the size of the window, which does not match it.
    void ShowScaled(const ViewFit& fit, SDL_Surface* target);
    void ReportFrame(std::uint64_t nowMs);

    Canvas& m_canvas;
    ImageCache& m_images;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_frame = nullptr; // wraps the canvas pixels
    std::vector<Color> m_scaled;    // the window's picture when it is not the canvas's size
    bool m_bIconSet = false;
    bool m_bFirstFrameShown = false;
    const bool m_bReportFrames;
};

// Set in the environment, the desktop reports when its first frame was shown, every frame
// it draws, and its peak memory (for bench/desktop_bench.sh).
inline constexpr const char* kReportVariable = "OMBI_REPORT_RESOURCES";

} // namespace frontend
