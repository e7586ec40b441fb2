// Draws the program's windows from the window layer's state in the classic 9x/2000 look:
// frames and caption bars, push buttons, check boxes, edits, statics with text, icons or
// bitmaps, drop-down lists and owner-drawn picture buttons (the bitmap last blitted).
#pragma once

#include "frontend/desktop/Fonts.h"
#include "frontend/desktop/Images.h"
#include "platform/win32/driver.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace frontend {

class WindowPainter {
public:
    WindowPainter(Canvas& canvas, Fonts& fonts, ImageCache& images, std::uint32_t codePage);

    // The windows on the screen (driver::ScreenWindows), painted bottom first; the edit
    // with the focus shows its caret in the `caretOn` phase of its blink.
    void PaintWindows(const std::vector<win32::driver::ScreenWindow>& windows, bool caretOn);
    // A program text (bytes of the machine's code page) as UTF-8.
    std::string Utf8(const std::string& programText);
    // Draws a program icon (or a system one) `size` pixels square.
    void DrawIcon(HICON icon, int x, int y, int size);

private:
    void PaintTopLevel(const win32::driver::ScreenWindow& w);
    void PaintComboList(const win32::driver::ScreenWindow& w);
    void PaintFrame(const win32::driver::ScreenWindow& w);
    void PaintCaption(const win32::driver::ScreenWindow& w);
    void PaintChildren(const win32::driver::ScreenWindow& parent, RECT clip);
    void PaintControl(const win32::driver::ScreenWindow& w, RECT r);

    void PaintButton(const win32::driver::ScreenWindow& w, RECT r);
    void PaintPushButton(const win32::driver::ScreenWindow& w, RECT r, UINT state, bool isDefault);
    void PaintCheckBox(const win32::driver::ScreenWindow& w, RECT r, UINT state);
    void PaintGroupBox(const win32::driver::ScreenWindow& w, RECT r);
    void PaintEdit(const win32::driver::ScreenWindow& w, RECT r, bool caretOn);
    void PaintStatic(const win32::driver::ScreenWindow& w, RECT r);
    void PaintCombo(const win32::driver::ScreenWindow& w, RECT r, bool dropped);
    void PaintBitmap(HBITMAP bitmap, RECT r, bool centered);
    Color BackgroundOf(const win32::driver::ScreenWindow& w);

    Canvas& m_canvas;
    Fonts& m_fonts;
    ImageCache& m_images;
    std::uint32_t m_codePage;
    std::map<std::string, std::string> m_utf8;
    bool m_bCaretOn = true;
};

// The classic 3D edges.
void RaisedEdge(Canvas& canvas, RECT r); // a window frame or a button
void SunkenEdge(Canvas& canvas, RECT r); // an edit or a list
void CaptionButtonFace(Canvas& canvas, RECT r, bool pressed);
void DrawArrowDown(Canvas& canvas, RECT r, Color c);

} // namespace frontend
