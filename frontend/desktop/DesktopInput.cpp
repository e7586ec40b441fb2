/*
 * Feeds SDL events to the window layer's driver and to the disk panel. Handle sorts each event by
 * type. Mouse moves wait in m_pendingMove, where a newer one replaces an older, and
 * FlushPendingMove hands over the last before a press or release so the window layer sees them in
 * order. Buttons and keys reported as down are remembered, which lets their releases follow even
 * when the pointer or the focus has gone elsewhere.
 */
#include "frontend/desktop/DesktopInput.h"

#include "frontend/common/TextCodec.h"
#include "frontend/desktop/KeyMap.h"
#include "platform/win32/driver.h"

#include <algorithm>
#include <utility>

namespace frontend {

namespace {

namespace driver = win32::driver;

} // namespace

DesktopInput::DesktopInput(machine::Machine& m, const HostView& view, DiskPanel* panel,
                           std::function<bool(bool bDown)> printScreen)
    : m_machine(m), m_view(view), m_pPanel(panel), m_printScreen(std::move(printScreen)) {
}

bool DesktopInput::TakeChanged() {
    // Reads and clears the flag in one step, so a second call gives false until something new
    // comes.
    return std::exchange(m_bChanged, false);
}

bool DesktopInput::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        m_bChanged = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            LetGoOfKeys();
        }
        break;
    case SDL_MOUSEMOTION:
        if (const auto p = m_view.ToScreen(event.motion.windowID, event.motion.x, event.motion.y)) {
            OnMouseMove(*p);
        }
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
    return true;
}

// Keys let go of in another window would otherwise stay down here.
void DesktopInput::LetGoOfKeys() {
    // The set holds a repeating key once, so each held key gets a single KeyUp.
    for (unsigned vk : m_keysDown) {
        driver::KeyUp(vk);
    }
    m_keysDown.clear();
}

void DesktopInput::FlushPendingMove() {
    if (m_pendingMove) {
        driver::MoveMouse(*m_pendingMove);
        m_pendingMove.reset();
        m_bChanged = true;
    }
}

void DesktopInput::OnMouseMove(POINT p) {
    m_pointer = p;
    m_bChanged = true;
    // m_pointer follows the mouse over the disk panel too, but only points in the pointer area
    // become moves for the window layer.
    if (Contains(m_view.PointerArea(), p.x, p.y)) {
        m_pendingMove = p;
    }
}

void DesktopInput::OnButton(const SDL_MouseButtonEvent& e, bool down) {
    const auto at = m_view.ToScreen(e.windowID, e.x, e.y);
    if ((e.button != SDL_BUTTON_LEFT && e.button != SDL_BUTTON_RIGHT) || !at) {
        return;
    }
    const POINT p = *at;
    const bool right = e.button == SDL_BUTTON_RIGHT;
    m_pointer = p;
    m_bChanged = true;
    bool& queued = right ? m_bRightQueued : m_bLeftQueued;
    if (!down && queued) {
        // The press went to the window layer, so the release does too, wherever it happens:
        // a window may hold the mouse capture, a caption may be dragged.
        const RECT area = m_view.PointerArea();
        // Right and bottom are excluded, hence the - 1: with an area from 0 to 800, a release at x
        // 805 arrives at 799.
        const POINT inside{std::clamp<LONG>(p.x, area.left, area.right - 1),
                           std::clamp<LONG>(p.y, area.top, area.bottom - 1)};
        FlushPendingMove();
        driver::MouseButton(right ? WM_RBUTTONUP : WM_LBUTTONUP, inside);
        queued = false;
        return;
    }
    if (m_pPanel != nullptr && Contains(m_pPanel->Area(), p.x, p.y)) {
        if (!right) {
            m_pPanel->OnButton(m_machine, p, down);
        }
        return;
    }
    // Reached only outside the panel: a press begun on a panel button and dragged off it is
    // dropped.
    if (!right && m_pPanel != nullptr) {
        m_pPanel->ReleaseOutside();
    }
    // A release that gets this far had no press delivered, so the window layer is not told of it.
    if (!Contains(m_view.PointerArea(), p.x, p.y) || !down) {
        return;
    }
    FlushPendingMove();
    driver::MoveMouse(p);
    // SDL counts clicks in a row, so a quick third click is sent as a double click too.
    driver::MouseButton(right           ? WM_RBUTTONDOWN
                        : e.clicks >= 2 ? WM_LBUTTONDBLCLK
                                        : WM_LBUTTONDOWN,
                        p);
    queued = true;
}

void DesktopInput::OnKey(const SDL_KeyboardEvent& e, bool down) {
    m_bChanged = true;
    if (e.keysym.sym == SDLK_PRINTSCREEN && m_printScreen(down)) {
        return;
    }
    const unsigned vk = VirtualKeyOf(e.keysym.sym);
    if (vk == 0) {
        return;
    }
    if (down) {
        // Only keys noted here are released below; a late release after LetGoOfKeys finds no entry
        // and is ignored.
        m_keysDown.insert(vk);
        driver::KeyDown(vk);
    } else if (m_keysDown.erase(vk) != 0) {
        driver::KeyUp(vk);
    }
}

void DesktopInput::OnText(const char* utf8) {
    std::string bytes = FromUtf8(utf8, m_machine.Lang().codePage);
    // The space key's own press already types its character.
    bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
    if (!bytes.empty()) {
        driver::TypeChars(bytes);
        m_bChanged = true;
    }
}

} // namespace frontend
