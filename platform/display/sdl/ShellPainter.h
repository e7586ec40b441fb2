// The parts of the screen that belong to the system rather than to a window: the desktop,
// the taskbar with its notification area, open pop-up menus (the program's and the system
// menu) and the list of a dropped-down combo box.
#pragma once

#include "platform/display/sdl/WindowPainter.h"
#include "platform/win32/driver.h"

#include <string>
#include <vector>

namespace display {

struct MenuView {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    bool bSystem = false; // a window's system menu, opened by the front end
    POINT anchor{};
    RECT rect{};
    std::vector<win32::driver::MenuItemInfo> items;
    std::vector<RECT> itemRects;
    int hot = -1;

    bool IsOpen() const { return menu != nullptr; }
    // The item under a screen point that can be chosen, or -1.
    int ItemAt(POINT p) const;
    // The next choosable item from `from` in direction `step` (+1 or -1), or -1.
    int NextItem(int from, int step) const;
    // The choosable item whose mnemonic is `letter` (upper case), or -1.
    int ItemWithMnemonic(char letter) const;
};

struct ComboListView {
    HWND combo = nullptr;
    RECT rect{};
    int itemHeight = 0;
    std::vector<std::string> items; // UTF-8
    int hot = -1;

    bool IsOpen() const { return combo != nullptr; }
    int ItemAt(POINT p) const;
};

class ShellPainter {
public:
    ShellPainter(Canvas& canvas, Fonts& fonts, WindowPainter& windows);

    void PaintDesktop();
    void PaintTaskbar();
    // Where the notification area shows each icon of driver::TrayIcons(), in that order.
    static std::vector<RECT> TrayIconRects(std::size_t count);
    static RECT TaskbarRect();

    // Sizes a menu's items and places it at its anchor, kept on the screen.
    void LayoutMenu(MenuView& view);
    void PaintMenu(const MenuView& view);
    // Places the list below its combo box.
    void LayoutComboList(ComboListView& view);
    void PaintComboList(const ComboListView& view);

private:
    void PaintTaskButtons(RECT area);

    Canvas& m_canvas;
    Fonts& m_fonts;
    WindowPainter& m_windows;
};

} // namespace display
