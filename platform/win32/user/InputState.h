// Where a person's input goes and what it left behind: the window with the keyboard focus,
// the active top-level window, the window holding the mouse, the pointer's position and
// the keys and mouse buttons held down.
#pragma once

#include "platform/win32/driver.h"
#include "platform/win32/winuser.h"

#include <array>
#include <cstdint>

namespace win32 {

class InputState {
public:
    HWND Focus() const { return m_hwndFocus; }
    HWND Active() const { return m_hwndActive; }
    HWND Capture() const { return m_hwndCapture; }

    // Each returns the window that had the focus, activation or capture before.
    HWND SetFocus(HWND hwnd);
    HWND TakeFocus() { return SetFocus(nullptr); }
    HWND Activate(HWND hwnd);
    HWND SetCapture(HWND hwnd);
    HWND ReleaseCapture() { return SetCapture(nullptr); }
    // A destroyed window keeps neither the focus, the activation nor the mouse.
    void ForgetWindow(HWND hwnd);

    POINT Cursor() const { return m_cursor; }
    void MoveCursor(POINT pt) { m_cursor = pt; }

    bool IsKeyDown(UINT vk) const { return (m_keyState[vk & 0xFF] & kKeyDownBit) != 0; }
    void SetKeyDown(UINT vk, bool bDown) { m_keyState[vk & 0xFF] = bDown ? kKeyDownBit : 0; }

    // A process that ended leaves nothing focused, active or captured, and no key held
    // (the Alt of an Alt+F4 that ended it went with its input). The pointer stays.
    void Reset();

private:
    static constexpr std::uint8_t kKeyDownBit = 0x80;

    HWND m_hwndFocus = nullptr;
    HWND m_hwndActive = nullptr;
    HWND m_hwndCapture = nullptr;
    POINT m_cursor{ScreenMetrics::kWidth / 2, ScreenMetrics::kHeight / 2};
    std::array<std::uint8_t, 256> m_keyState{};
};

} // namespace win32
