// What the Wine ground sees of Ombi.exe from inside its process: its pass-through requests
// to the disks' interface paths (which go to the machine on the Linux side; everything else
// goes on to Wine), and the calls whose effects a scenario checks (message boxes, pop-up
// menus, the notification-area icon, ShellExecute, debug strings), reported over the link
// before and after Wine carries them out.
#pragma once

#include "GroundLink.h"

namespace ground {

// The process's own link to the Linux side.
Link& ProgramLink();
// Patches Ombi.exe's imports; called once as the stand-in library loads.
void InstallProgramHooks();

} // namespace ground
