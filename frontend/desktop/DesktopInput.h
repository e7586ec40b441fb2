// A person's mouse and keyboard on the desktop window, passed on: on the simulated screen
// to the window layer as they come (it decides whether a press hits a window, the taskbar,
// the Start button or a notification-area icon), in the disk panel to the panel.
#pragma once

#include "frontend/desktop/DiskPanel.h"
#include "frontend/desktop/HostView.h"
#include "platform/machine/Machine.h"

#include <SDL.h>

#include <functional>
#include <optional>
#include <set>

namespace frontend {

class DesktopInput {
public:
    // `printScreen` is told of the Print Screen key (pressed or let go of); it answers
    // whether it took the key. `panel` is null where the view shows no disk panel.
    DesktopInput(machine::Machine& m, const HostView& view, DiskPanel* panel,
                 std::function<bool(bool bDown)> printScreen);

    // False when the person closed the window.
    bool Handle(const SDL_Event& event);
    // The pointer's last move on the screen goes to the window layer.
    void FlushPendingMove();
    bool HasPendingMove() const { return m_pendingMove.has_value(); }
    // Whether anything came that may change the picture, since the last call.
    bool TakeChanged();
    POINT Pointer() const { return m_pointer; }

private:
    void OnMouseMove(POINT p);
    void OnButton(const SDL_MouseButtonEvent& e, bool down);
    void OnKey(const SDL_KeyboardEvent& e, bool down);
    void OnText(const char* utf8);
    void LetGoOfKeys();

    machine::Machine& m_machine;
    const HostView& m_view;
    DiskPanel* m_pPanel;
    std::function<bool(bool bDown)> m_printScreen;
    bool m_bChanged = false;
    POINT m_pointer{-1, -1};
    std::optional<POINT> m_pendingMove;
    bool m_bLeftQueued = false;    // the window layer got the left button's press
    bool m_bRightQueued = false;   // ... and the right one's
    std::set<unsigned> m_keysDown; // keys the window layer was told are held
};

} // namespace frontend
