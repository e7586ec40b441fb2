/*
 * Asks the window layer afresh on each call for the program's first tray icon, falls back to its
 * window's caption for the hover text, and sends a panel's click to that icon's window and id as a
 * mouse action.
 */
#include "frontend/tray/ProgramIcon.h"

namespace frontend {

namespace {

namespace driver = win32::driver;

} // namespace

std::optional<driver::TrayIconInfo> ProgramIcon() {
    const auto icons = driver::TrayIcons();
    if (icons.empty()) {
        return std::nullopt;
    }
    return icons.front();
}

std::string ProgramIconTip(const driver::TrayIconInfo& icon) {
    if (!icon.tip.empty()) {
        return icon.tip;
    }
    for (const auto& task : driver::TaskbarWindows()) {
        if (task.hwnd == icon.hwnd && !task.text.empty()) {
            return task.text;
        }
    }
    return {};
}

bool ClickProgramIcon(StatusNotifier::Click click) {
    const auto icon = ProgramIcon();
    if (!icon) {
        return false;
    }
    switch (click) {
    case StatusNotifier::Click::Activate:
        return driver::ClickTrayIcon(icon->hwnd, icon->id, driver::TrayAction::DoubleClick);
    case StatusNotifier::Click::SecondaryActivate:
        return driver::ClickTrayIcon(icon->hwnd, icon->id, driver::TrayAction::LeftClick);
    case StatusNotifier::Click::ContextMenu:
        return driver::ClickTrayIcon(icon->hwnd, icon->id, driver::TrayAction::RightClick);
    }
    // Reached only by a value that none of the cases names, since each case returns.
    return false;
}

} // namespace frontend
