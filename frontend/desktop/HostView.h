// Where the desktop shows on the host's screen: one window holding the whole simulated
// screen (the simulated PC), or each window of the program as a window of the host's own
// (`ombi --host`). The rest of the desktop sees only this.
#pragma once

#include "platform/win32/driver.h"

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace frontend {

class HostView {
public:
    virtual ~HostView() = default;

    // Opens, shown or hidden; false (said on stderr) when it cannot.
    virtual bool Open(bool bHidden) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Show(bool bRaise) = 0;
    virtual void Hide() = 0;
    // The point of the simulated screen under a point of one of the view's host windows;
    // nullopt for a window that is not the view's.
    virtual std::optional<POINT> ToScreen(std::uint32_t windowId, int x, int y) const = 0;
    // Where the pointer can be, in the simulated screen's points: the simulated screen, or
    // on the host all of the host's screen (windows can be moved anywhere there).
    virtual RECT PointerArea() const = 0;
};

} // namespace frontend
