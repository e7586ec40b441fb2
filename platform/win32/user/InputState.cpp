/*
 * Swaps and clears the window handles that input goes to, and sends no messages about it. Since
 * one window may hold focus, activation and capture together, forgetting it tests each of the
 * three by itself.
 */
#include "platform/win32/user/InputState.h"

#include <utility>

namespace win32 {

HWND InputState::SetFocus(HWND hwnd) {
    return std::exchange(m_hwndFocus, hwnd);
}

HWND InputState::Activate(HWND hwnd) {
    return std::exchange(m_hwndActive, hwnd);
}

HWND InputState::SetCapture(HWND hwnd) {
    return std::exchange(m_hwndCapture, hwnd);
}

void InputState::ForgetWindow(HWND hwnd) {
    if (m_hwndFocus == hwnd) {
        m_hwndFocus = nullptr;
    }
    if (m_hwndActive == hwnd) {
        m_hwndActive = nullptr;
    }
    if (m_hwndCapture == hwnd) {
        m_hwndCapture = nullptr;
    }
}

void InputState::Reset() {
    m_hwndFocus = nullptr;
    m_hwndActive = nullptr;
    m_hwndCapture = nullptr;
    m_keyState.fill(0);
}

} // namespace win32
