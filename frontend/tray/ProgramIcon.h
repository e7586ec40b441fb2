// The program's notification-area icon as the host's notification areas show it, whichever
// protocol carries it: the record the program gave the window layer, the text it shows on
// hover, and what a click on it in the host's area means to the program.
#pragma once

#include "frontend/tray/StatusNotifier.h"
#include "platform/win32/driver.h"

#include <optional>
#include <string>

namespace frontend {

// The program's first icon; nullopt while it has none.
std::optional<win32::driver::TrayIconInfo> ProgramIcon();

// The icon's own tip; else the caption of the icon's window (the product name) once that
// shows; else empty.
std::string ProgramIconTip(const win32::driver::TrayIconInfo& icon);

// Gives the program the click its icon would get in the simulated taskbar. The host's one
// click is the primary activation, which for this program is what a double click on its
// icon does: the window comes back from the notification area. False without an icon.
bool ClickProgramIcon(StatusNotifier::Click click);

} // namespace frontend
