// Non-client areas, and the loops that take a person's input directly while a caption is
// dragged, a caption button is held or a pop-up menu is open.
#pragma once

#include "platform/win32/user/Desktop.h"

#include <functional>

namespace win32 {

driver::CaptionParts CaptionPartsOf(const Window& w);
// The icon a caption bar shows: the small icon, else the big one; null when none.
HICON CaptionIconOf(const Window& w);
// What DefWindowProc answers to WM_NCHITTEST at a screen point.
LRESULT NonClientHitTest(const Window& w, POINT screen);
// A hit-test answer for which mouse input becomes a WM_NC... message.
bool IsNonClientHit(LRESULT hit);
UINT NonClientMessageOf(UINT clientMessage);
// DefWindowProc's handling of WM_NCHITTEST, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK and
// WM_NCRBUTTONUP.
LRESULT DefNonClientMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// SC_MOVE: the window follows the pointer until the left button is released.
void SystemMoveLoop(HWND hwnd, LPARAM lParam);
// The system menu at a screen point; a chosen command is posted as WM_SYSCOMMAND.
void OpenSystemMenu(HWND hwnd, POINT at);
// The system menu's standard items follow the window's state (greyed Restore while it is
// restored...), as they are set each time the menu opens.
void RefreshSystemMenu(HWND hwnd, HMENU menu);
// TrackPopupMenu's loop; the chosen command, or 0.
UINT TrackMenu(HMENU menu, UINT flags, POINT at, HWND owner, bool system);
// Hands each raw input event to onInput until it returns false (or `running`, when given,
// does), while posted messages, paints and timers go on.
void RunInputLoop(const std::function<bool(const InputEvent&)>& onInput,
                  const std::function<bool()>& running = nullptr);

} // namespace win32
