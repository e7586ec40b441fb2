// The program's menus by handle, and the pop-up menu a person has open, if any.
#pragma once

#include "platform/win32/winuser.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    HMENU popup = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
    UINT resourceId = 0; // of the menu resource it was loaded from, 0 when built by hand
    bool bPopup = false;
};

struct MenuTracking {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    bool bDone = false;
    UINT chosen = 0;
    bool bSystem = false; // a window's system menu
    RECT rect{};          // on the screen
    std::vector<RECT> itemRects;
    int hot = -1;
};

class MenuTable {
public:
    Menu* Find(HMENU menu);
    // The menu gets a handle no window, menu or drawing object had before.
    HMENU Add(Menu menu);
    // Forgets one menu; its submenus are the caller's to destroy.
    void Erase(HMENU menu);
    // Menus and the open menu of a process that ended.
    void Clear();

    // The pop-up menu that takes a person's input now; null when none is open or the one
    // open has ended and waits for TrackPopupMenu to return.
    MenuTracking* Open();
    bool IsOpen() { return Open() != nullptr; }
    // The menu of the running TrackPopupMenu, ended or not; null outside one.
    MenuTracking* Tracked() { return m_tracking ? &*m_tracking : nullptr; }
    MenuTracking& BeginTracking(HMENU menu, HWND owner, bool bSystem);
    void EndTracking() { m_tracking.reset(); }
    // Closes the open menu without a choice, as when another loop takes the input over.
    void CancelTracking();
    // A window going away takes the choice made in its menu with it.
    void ForgetOwner(HWND hwnd);

private:
    std::map<std::uintptr_t, Menu> m_menus;
    std::optional<MenuTracking> m_tracking;
};

} // namespace win32
