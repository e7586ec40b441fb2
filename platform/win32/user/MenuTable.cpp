/*
 * Stores menus under their handles and keeps the state of at most one tracked pop-up. Cancelling
 * only marks that pop-up done with no choice; its state stays until EndTracking or Clear drops it
 * or a new BeginTracking replaces it.
 */
#include "platform/win32/user/MenuTable.h"

#include "platform/win32/user/Desktop.h"

namespace win32 {

Menu* MenuTable::Find(HMENU menu) {
    auto it = m_menus.find(HandleValue(menu));
    return it == m_menus.end() ? nullptr : &it->second;
}

HMENU MenuTable::Add(Menu menu) {
    std::uintptr_t value = Desktop::NewHandleValue();
    m_menus.emplace(value, std::move(menu));
    return HandleFrom<HMENU>(value);
}

void MenuTable::Erase(HMENU menu) {
    m_menus.erase(HandleValue(menu));
}

void MenuTable::Clear() {
    m_tracking.reset();
    m_menus.clear();
}

MenuTracking* MenuTable::Open() {
    return m_tracking && !m_tracking->bDone ? &*m_tracking : nullptr;
}

MenuTracking& MenuTable::BeginTracking(HMENU menu, HWND owner, bool bSystem) {
    MenuTracking& t = m_tracking.emplace();
    t.menu = menu;
    t.owner = owner;
    t.bSystem = bSystem;
    return t;
}

void MenuTable::CancelTracking() {
    if (MenuTracking* t = Open()) {
        t->bDone = true;
        t->chosen = 0;
    }
}

// Tests the tracking itself, not Open, so a choice already made in an ended menu is dropped as
// well.
void MenuTable::ForgetOwner(HWND hwnd) {
    if (m_tracking && m_tracking->owner == hwnd) {
        m_tracking->bDone = true;
        m_tracking->chosen = 0;
    }
}

} // namespace win32
