// Menus: built by hand or loaded from resources, the system menu of a window, and pop-up
// menus tracked in a modal menu loop that a driver chooses from (driver.h).
#include "platform/win32/user/Desktop.h"

#include "platform/win32/user/NonClient.h"

#include "platform/win32/kernel.h"
#include "platform/win32/restable.h"
#include "platform/win32/winnls.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using win32::Desktop;
using win32::Menu;
using win32::MenuItem;

namespace {

// The value the menu calls return for a missing item. GetMenuItemID also gives it for an item that
// opens a pop-up, which has no command.
constexpr UINT kNotFound = 0xFFFFFFFF;
// The state bits an item keeps from the caller's flags. Whether it is a separator or a pop-up is
// added separately where items are made.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED;

// Points into a live menu. It holds only until items are inserted or erased there, or the menu is
// destroyed, so callers use it at once.
struct Found {
    Menu* menu;
    std::size_t index;
};

// An item by position, or by command anywhere in the menu and its pop-ups.
std::optional<Found> FindItem(Desktop& desk, HMENU handle, UINT item, UINT flags) {
    Menu* menu = desk.Menus().Find(handle);
    if (menu == nullptr) {
        return std::nullopt;
    }
    if ((flags & MF_BYPOSITION) != 0) {
        if (item >= menu->items.size()) {
            return std::nullopt;
        }
        return Found{menu, item};
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& entry = menu->items[i];
        if (entry.popup != nullptr) {
            if (auto inner = FindItem(desk, entry.popup, item, flags)) {
                return inner;
            }
        } else if ((entry.flags & MF_SEPARATOR) == 0 && entry.id == item) {
            return Found{menu, i};
        }
    }
    return std::nullopt;
}

// Works from the inside out: each pop-up is built and registered before its parent, so the
// parent's item can hold a finished handle. The nested menus carry the same resource id as the
// outermost one.
HMENU Build(Desktop& desk, const std::vector<win32::res::MenuItem>& items, UINT resourceId,
            bool popup) {
    Menu menu;
    menu.resourceId = resourceId;
    menu.bPopup = popup;
    for (const auto& item : items) {
        MenuItem entry;
        entry.text = item.text;
        entry.id = item.id;
        entry.flags = item.flags & (kStateFlags | MF_SEPARATOR);
        // An item with children becomes a pop-up even if its flags do not say so.
        if ((item.flags & MF_POPUP) != 0 || !item.children.empty()) {
            entry.flags |= MF_POPUP;
            entry.popup = Build(desk, item.children, resourceId, true);
        }
        menu.items.push_back(std::move(entry));
    }
    return desk.Menus().Add(std::move(menu));
}

// Shared by AppendMenuA and InsertMenuA. MF_POPUP decides whether idNewItem is read as a menu
// handle or as a command id. The pop-up is not copied: the item refers to the same menu, which
// DeleteMenu or DestroyMenu later destroys along with it.
MenuItem MakeItem(UINT flags, UINT_PTR idNewItem, LPCSTR text) {
    MenuItem entry;
    entry.flags = flags & (kStateFlags | MF_SEPARATOR | MF_POPUP);
    if ((flags & MF_POPUP) != 0) {
        entry.popup = win32::HandleFrom<HMENU>(idNewItem);
    } else {
        entry.id = static_cast<UINT>(idNewItem);
    }
    if ((flags & MF_SEPARATOR) == 0 && text != nullptr) {
        entry.text = text;
    }
    return entry;
}

// Whether choosing the item ends the menu with a command. This is stricter than IsSelectable,
// which also lets the highlight rest on greyed items and on those that open a pop-up.
bool IsChoosable(const MenuItem& item) {
    return (item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) == 0 && item.popup == nullptr;
}

bool IsSelectable(const MenuItem& item) {
    return (item.flags & MF_SEPARATOR) == 0;
}

// The text before a tab, and the accelerator after it.
std::size_t LabelLength(const std::string& text) {
    const std::size_t tab = text.find('\t');
    return tab == std::string::npos ? text.size() : tab;
}

// Sizes the items and places the menu at a point, flipped to stay on the screen.
void LayoutMenu(const Menu& menu, POINT at, win32::MenuTracking& tracking) {
    using M = win32::ScreenMetrics;
    std::size_t label = 0;
    std::size_t accelerator = 0;
    int height = 0;
    for (const MenuItem& item : menu.items) {
        if (!IsSelectable(item)) {
            height += M::kMenuSeparatorHeight;
            continue;
        }
        const std::size_t n = LabelLength(item.text);
        // The ampersands mark mnemonics and take no width: "&Close" has 6 bytes before the tab and
        // counts as 5. Labels and accelerators are two columns, so the widest of each is kept,
        // even if they come from different items.
        label = std::max(label, n - static_cast<std::size_t>(
                                        std::count(item.text.begin(), item.text.begin() + n, '&')));
        // The 1 skips the tab: "&Close\tAlt+F4" has 13 bytes, and 13 - 7 leaves 6. Without a tab,
        // n + 1 would pass the end, and the minimum makes the result 0.
        accelerator = std::max(accelerator, item.text.size() - std::min(item.text.size(), n + 1));
        height += M::kMenuItemHeight;
    }
    const int width = M::kMenuTextLeft + static_cast<int>(label) * M::kMenuCharWidth +
                      (accelerator > 0 ? static_cast<int>(accelerator) * M::kMenuCharWidth +
                                             M::kMenuAcceleratorGap
                                       : 0) +
                      M::kMenuTextRight + 2 * M::kMenuFrame;
    const int total = height + 2 * M::kMenuFrame;
    LONG x = at.x;
    LONG y = at.y;
    // A menu that would cross the right edge opens to the left of the point instead. If it were
    // 200 wide, opened at 700 on a screen of 800, it would start at 500. The start is not let
    // below 0, and the vertical direction works the same way.
    if (x + width > M::kWidth) {
        x = std::max<LONG>(0, x - width);
    }
    if (y + total > M::kHeight) {
        y = std::max<LONG>(0, y - total);
    }
    tracking.rect = RECT{x, y, x + width, y + total};
    tracking.itemRects.clear();
    LONG top = y + M::kMenuFrame;
    for (const MenuItem& item : menu.items) {
        const int h = IsSelectable(item) ? M::kMenuItemHeight : M::kMenuSeparatorHeight;
        // Separators get a rectangle too, so that an index in itemRects is the same index in
        // menu.items.
        tracking.itemRects.push_back(
            RECT{x + M::kMenuFrame, top, x + width - M::kMenuFrame, top + h});
        top += h;
    }
}

// Returns -1 for the frame, a separator or a point outside. The right and bottom edges are
// exclusive, so neighbouring items do not both claim a point. Both sizes are tested because the
// menu's items may change after the layout.
int ItemAt(const Menu& menu, const win32::MenuTracking& tracking, POINT p) {
    for (std::size_t i = 0; i < tracking.itemRects.size() && i < menu.items.size(); ++i) {
        const RECT& r = tracking.itemRects[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom &&
            IsSelectable(menu.items[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The next item that is not a separator from `from` in direction `step`, wrapping round.
int NextItem(const Menu& menu, int from, int step) {
    const int count = static_cast<int>(menu.items.size());
    // With nothing highlighted the search starts just outside the list. For 4 items, Down gives
    // (-1 + 1 + 4) % 4 = 0 and Up gives (4 - 1 + 4) % 4 = 3. Adding count keeps the left side of
    // the remainder from going negative.
    int i = from < 0 ? (step > 0 ? -1 : count) : from;
    // At most one full round, so a menu of separators alone ends with -1. An empty menu never
    // reaches the division by count.
    for (int n = 0; n < count; ++n) {
        i = (i + step + count) % count;
        if (IsSelectable(menu.items[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

// Compares the letter after the first ampersand, raised to upper case, with the key code, which
// for a letter is its upper-case character. The first match wins, greyed or not; ChooseAt decides
// whether it may be chosen.
int ItemWithMnemonic(const Menu& menu, UINT vk) {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const std::string& text = menu.items[i].text;
        const std::size_t amp = text.find('&');
        // An ampersand at the very end has no letter after it and is not a mnemonic.
        if (IsSelectable(menu.items[i]) && amp != std::string::npos && amp + 1 < text.size() &&
            static_cast<UINT>(std::toupper(static_cast<unsigned char>(text[amp + 1]))) == vk) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Ends the menu with the item's command. For -1, a greyed item or one that opens a pop-up nothing
// happens and the menu stays open.
void ChooseAt(win32::MenuTracking& tracking, const Menu& menu, int index) {
    if (index < 0) {
        return;
    }
    const MenuItem& item = menu.items[static_cast<std::size_t>(index)];
    if (IsChoosable(item)) {
        tracking.chosen = item.id;
        tracking.bDone = true;
    }
}

void ApplyMenuKey(win32::MenuTracking& tracking, const Menu& menu, UINT vk) {
    if (vk == VK_ESCAPE) {
        // Ends the menu without setting a choice, which TrackMenu reports as dismissed.
        tracking.bDone = true;
    } else if (vk == VK_DOWN || vk == VK_UP) {
        tracking.hot = NextItem(menu, tracking.hot, vk == VK_DOWN ? 1 : -1);
    } else if (vk == VK_RETURN) {
        ChooseAt(tracking, menu, tracking.hot);
    } else if (vk >= 'A' && vk <= 'Z') {
        const int i = ItemWithMnemonic(menu, vk);
        // The highlight moves even to an item that cannot be chosen, and stays where it was if no
        // item has the letter.
        tracking.hot = i >= 0 ? i : tracking.hot;
        ChooseAt(tracking, menu, i);
    }
}

// True only for the system menu, and only while its owner lives, as the hit test needs the owner's
// frame.
bool OnOwnersIcon(Desktop& desk, const win32::MenuTracking& tracking, POINT p) {
    const win32::Window* owner = desk.Windows().FindLive(tracking.owner);
    return tracking.bSystem && owner != nullptr && win32::NonClientHitTest(*owner, p) == HTSYSMENU;
}

// What a person can do while a pop-up menu is open: point at items, choose one with the
// mouse or the keyboard, dismiss the menu with Escape or with a press elsewhere. Other
// input is dropped, as the menu holds the keyboard and mouse.
void ApplyMenuInput(Desktop& desk, const win32::InputEvent& event) {
    auto& tracking = *desk.Menus().Tracked();
    // Looked up for every event, because the program may destroy the menu while it is open. That
    // ends the tracking.
    const Menu* menu = desk.Menus().Find(tracking.menu);
    if (menu == nullptr) {
        tracking.bDone = true;
        return;
    }
    const bool inside = event.pt.x >= tracking.rect.left && event.pt.x < tracking.rect.right &&
                        event.pt.y >= tracking.rect.top && event.pt.y < tracking.rect.bottom;
    switch (event.kind) {
    case win32::InputEvent::Kind::MenuChoose:
        // A choice by id reaches into nested pop-ups, whereas the mouse and keyboard work on the
        // items of the tracked menu itself.
        if (auto found = FindItem(desk, tracking.menu, event.id, MF_BYCOMMAND)) {
            const MenuItem& item = found->menu->items[found->index];
            if ((item.flags & (MF_GRAYED | MF_DISABLED)) == 0) {
                tracking.chosen = item.id;
                tracking.bDone = true;
            }
        }
        break;
    case win32::InputEvent::Kind::MenuDismiss:
        tracking.bDone = true;
        break;
    case win32::InputEvent::Kind::Key:
        // Only the press counts, or one keystroke would move the highlight twice.
        if (event.bDown) {
            ApplyMenuKey(tracking, *menu, event.vk);
        }
        break;
    case win32::InputEvent::Kind::MouseMove:
        // Leaving the menu keeps the last highlight, so Enter still has an item to act on.
        if (inside) {
            tracking.hot = ItemAt(*menu, tracking, event.pt);
        }
        break;
    case win32::InputEvent::Kind::MouseButton:
        if (!inside && event.message == WM_LBUTTONDBLCLK &&
            OnOwnersIcon(desk, tracking, event.pt)) {
            // The second press of a double click on the caption icon closes the window.
            tracking.chosen = SC_CLOSE;
            tracking.bDone = true;
        } else if (!inside) {
            // A press elsewhere dismisses the menu, but a release does not: it may belong to the
            // very click that opened the menu. An end that is already recorded is kept.
            tracking.bDone = tracking.bDone || event.bDown;
        } else if (!event.bDown) {
            // The release chooses, so the button can be pressed on one item and let go on another.
            // Over a separator ItemAt gives -1 and the menu stays open.
            tracking.hot = ItemAt(*menu, tracking, event.pt);
            ChooseAt(tracking, *menu, tracking.hot);
        }
        break;
    default:
        break;
    }
}

void AddSystemItem(Menu& menu, UINT id, const char* text, bool greyed) {
    MenuItem item;
    item.id = id;
    item.text = text;
    item.flags = greyed ? MF_GRAYED : 0;
    menu.items.push_back(item);
}

} // namespace

HMENU CreateMenu() {
    return Desktop::Current().Menus().Add(Menu{});
}

HMENU CreatePopupMenu() {
    Menu menu;
    menu.bPopup = true;
    return Desktop::Current().Menus().Add(std::move(menu));
}

// Only numeric resource ids are looked up; a null or textual name gives null without setting an
// error. Each call builds a new menu, so two loads of one id can be changed and destroyed
// independently.
HMENU LoadMenuA(HINSTANCE, LPCSTR menuName) {
    if (menuName == nullptr || !IS_INTRESOURCE(menuName)) {
        return nullptr;
    }
    const UINT id = LOWORD(reinterpret_cast<ULONG_PTR>(menuName));
    const auto* resource = win32::res::FindMenu(id, GetThreadUILanguage());
    if (resource == nullptr) {
        SetLastError(1814); // the resource name was not found
        return nullptr;
    }
    return Build(Desktop::Current(), resource->items, id, false);
}

// Destroys the menu together with the pop-ups its items open. It uses CurrentOrNull, so a call
// made when there is no desktop just returns FALSE.
BOOL DestroyMenu(HMENU menu) {
    Desktop* desk = Desktop::CurrentOrNull();
    if (desk == nullptr) {
        return FALSE;
    }
    Menu* m = desk->Menus().Find(menu);
    if (m == nullptr) {
        return FALSE;
    }
    // Copied because m is no longer valid after Erase, yet the pop-ups must still be visited.
    const std::vector<MenuItem> items = m->items;
    // Erased before the recursion, so a menu that is reached again through its own pop-ups is no
    // longer found and the recursion ends.
    desk->Menus().Erase(menu);
    for (const MenuItem& item : items) {
        if (item.popup != nullptr) {
            DestroyMenu(item.popup);
        }
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return Desktop::Current().Menus().Find(menu) != nullptr ? TRUE : FALSE;
}

// Null stands both for a bad handle or position and for an item that opens no pop-up.
HMENU GetSubMenu(HMENU menu, int pos) {
    Menu* m = Desktop::Current().Menus().Find(menu);
    if (m == nullptr || pos < 0 || static_cast<std::size_t>(pos) >= m->items.size()) {
        return nullptr;
    }
    return m->items[static_cast<std::size_t>(pos)].popup;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = Desktop::Current().Menus().Find(menu);
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    Menu* m = Desktop::Current().Menus().Find(menu);
    if (m == nullptr || pos < 0 || static_cast<std::size_t>(pos) >= m->items.size()) {
        return kNotFound;
    }
    const MenuItem& item = m->items[static_cast<std::size_t>(pos)];
    return item.popup != nullptr ? kNotFound : item.id;
}

// The text comes back as stored, with its ampersand and the tab before the accelerator.
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
    auto found = FindItem(Desktop::Current(), menu, item, flags);
    if (!found) {
        return 0;
    }
    const std::string& label = found->menu->items[found->index].text;
    // Without a buffer the call only measures, and the result leaves out the terminating zero.
    if (text == nullptr || maxCount <= 0) {
        return static_cast<int>(label.size());
    }
    // One byte is kept for the zero. With maxCount 4, "Close" is copied as "Clo" and the result is
    // 3.
    std::size_t n = std::min<std::size_t>(label.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(text, label.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    auto& desk = Desktop::Current();
    auto found = FindItem(desk, menu, item, flags);
    if (!found) {
        return kNotFound;
    }
    const MenuItem& entry = found->menu->items[found->index];
    if (entry.popup != nullptr) {
        Menu* popup = desk.Menus().Find(entry.popup);
        const UINT count = popup != nullptr ? static_cast<UINT>(popup->items.size()) : 0;
        // For a pop-up the item count goes above the low byte, so the flags are cut to that byte
        // to keep the two apart. Three items and MF_POPUP (0x10) give 0x310.
        return (count << 8) | (entry.flags & 0xFF);
    }
    return entry.flags;
}

// The new item refers to the pop-up passed in idNewItem and will take it along when this menu is
// destroyed.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    Menu* m = Desktop::Current().Menus().Find(menu);
    if (m == nullptr) {
        return FALSE;
    }
    m->items.push_back(MakeItem(flags, idNewItem, newItem));
    return TRUE;
}

// The new item goes before the one named. By command, that item may lie in a nested pop-up, and
// the insertion then happens there and not in the menu passed in.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    auto& desk = Desktop::Current();
    Menu* m = desk.Menus().Find(menu);
    if (m == nullptr) {
        return FALSE;
    }
    // The default is the end, which also serves a command that is not found.
    std::size_t at = m->items.size();
    if ((flags & MF_BYPOSITION) != 0) {
        // A position past the end appends: position 9 in a menu of 3 items becomes 3.
        at = std::min<std::size_t>(position, m->items.size());
    } else if (auto found = FindItem(desk, menu, position, MF_BYCOMMAND)) {
        m = found->menu;
        at = found->index;
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at),
                    MakeItem(flags & ~MF_BYPOSITION, idNewItem, newItem));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    auto found = FindItem(Desktop::Current(), menu, position, flags);
    if (!found) {
        return FALSE;
    }
    // Read before the erase, which removes the item and shifts those behind it. The pop-up is
    // destroyed only after no item here refers to it.
    HMENU popup = found->menu->items[found->index].popup;
    found->menu->items.erase(found->menu->items.begin() +
                             static_cast<std::ptrdiff_t>(found->index));
    if (popup != nullptr) {
        DestroyMenu(popup);
    }
    return TRUE;
}

// Returns the earlier grey and disabled bits, not TRUE or FALSE. MF_ENABLED has no bits of its
// own, so passing it simply clears both.
UINT EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable) {
    auto found = FindItem(Desktop::Current(), menu, idEnableItem, enable & MF_BYPOSITION);
    if (!found) {
        return kNotFound;
    }
    MenuItem& item = found->menu->items[found->index];
    const UINT previous = item.flags & (MF_GRAYED | MF_DISABLED);
    item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

// Only the check mark changes; MF_UNCHECKED is 0 and clears it. The result is the earlier mark, or
// the not-found value.
DWORD CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check) {
    auto found = FindItem(Desktop::Current(), menu, idCheckItem, check & MF_BYPOSITION);
    if (!found) {
        return kNotFound;
    }
    MenuItem& item = found->menu->items[found->index];
    const DWORD previous = item.flags & MF_CHECKED;
    item.flags = (item.flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

// The menu is built at the first request and kept with the window, so later calls return the same
// handle and the program's own changes to it last.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    auto& desk = Desktop::Current();
    win32::Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr || (w->style & WS_SYSMENU) == 0) {
        return nullptr;
    }
    // Reverting destroys the window's copy and returns null. The standard menu is built again at
    // the next ordinary call, and handles obtained earlier are no longer valid.
    if (revert) {
        if (w->systemMenu != nullptr) {
            DestroyMenu(w->systemMenu);
            w->systemMenu = nullptr;
        }
        return nullptr;
    }
    if (w->systemMenu == nullptr) {
        Menu menu;
        menu.bPopup = true;
        const bool sizable = (w->style & WS_THICKFRAME) != 0;
        // Restore starts greyed, as for a window in its normal state. RefreshSystemMenu later sets
        // the items to match the actual state.
        AddSystemItem(menu, SC_RESTORE, "&Restore", true);
        AddSystemItem(menu, SC_MOVE, "&Move", false);
        AddSystemItem(menu, SC_SIZE, "&Size", !sizable);
        AddSystemItem(menu, SC_MINIMIZE, "Mi&nimize", (w->style & WS_MINIMIZEBOX) == 0);
        AddSystemItem(menu, SC_MAXIMIZE, "Ma&ximize", (w->style & WS_MAXIMIZEBOX) == 0);
        MenuItem separator;
        separator.flags = MF_SEPARATOR;
        menu.items.push_back(separator);
        AddSystemItem(menu, SC_CLOSE, "&Close\tAlt+F4", false);
        w->systemMenu = desk.Menus().Add(std::move(menu));
    }
    return w->systemMenu;
}

// Blocks until the menu is closed. Fails at once if the menu or the owner is gone or another menu
// is open.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
    auto& desk = Desktop::Current();
    if (desk.Menus().Find(menu) == nullptr || desk.Windows().FindLive(owner) == nullptr ||
        desk.Menus().IsOpen()) {
        return FALSE;
    }
    const UINT chosen = win32::TrackMenu(menu, flags, POINT{x, y}, owner, false);
    // The caller gets the command id itself and no WM_COMMAND is posted. A 0 then means that
    // nothing was chosen.
    if ((flags & TPM_RETURNCMD) != 0) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen != 0 && (flags & TPM_NONOTIFY) == 0) {
        // Posted, not sent, so the owner handles the command from its message queue, after the
        // menu loop has ended.
        PostMessageA(owner, WM_COMMAND, chosen, 0);
    }
    return chosen != 0 ? TRUE : FALSE;
}

namespace win32 {

// The standard items follow the window's state, as Windows updates them when the menu opens.
void RefreshSystemMenu(HWND hwnd, HMENU menu) {
    // For a maximized window with a sizing frame and both boxes, Restore and Minimize are enabled
    // while Move, Size and Maximize are greyed. Close is not touched here, so a program that
    // greyed it keeps it so.
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    const bool minimized = (style & WS_MINIMIZE) != 0;
    const bool maximized = (style & WS_MAXIMIZE) != 0;
    auto set = [menu](UINT id, bool enabled) {
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    set(SC_RESTORE, minimized || maximized);
    set(SC_MOVE, !maximized);
    set(SC_SIZE, (style & WS_THICKFRAME) != 0 && !minimized && !maximized);
    set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0 && !minimized);
    set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) != 0 && !maximized);
}

// Runs the whole life of an open menu: it starts the tracking, lets the owner prepare the items,
// lays them out, feeds input to ApplyMenuInput until the menu closes, and reports the choice. The
// result is 0 both when the menu cannot open and when it is dismissed.
UINT TrackMenu(HMENU menu, UINT, POINT at, HWND owner, bool system) {
    auto& desk = Desktop::Current();
    Menu* m = desk.Menus().Find(menu);
    if (m == nullptr || desk.Windows().FindLive(owner) == nullptr || desk.Menus().IsOpen()) {
        return 0;
    }
    desk.Record("menu open " + std::to_string(m->resourceId));
    // Begun before the owner is told, so a handler that tries to open another menu is refused by
    // the IsOpen test.
    desk.Menus().BeginTracking(menu, owner, system);
    // Ends the tracking on every way out of the function, after the result has been read. Without
    // it, later menus would find one still open and be refused.
    struct EndTracking {
        Desktop& desk;
        ~EndTracking() { desk.Menus().EndTracking(); }
    } end{desk};

    SendToWindow(owner, WM_ENTERMENULOOP, TRUE, 0);
    // The owner's chance to enable, check or add items just before they are shown. The high word
    // of lParam tells it whether this is the system menu.
    SendToWindow(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                 MAKELPARAM(0, system ? TRUE : FALSE));
    // Laid out once the owner has set the items up.
    if (Menu* ready = desk.Menus().Find(menu);
        ready != nullptr && desk.Menus().Tracked() != nullptr) {
        // The menu is looked up again because the handlers above may have destroyed it or ended
        // the tracking.
        LayoutMenu(*ready, at, *desk.Menus().Tracked());
    }
    // A handler may already have closed the menu, and then there is no input to wait for.
    if (desk.Menus().IsOpen()) {
        RunInputLoop(
            [&](const InputEvent& event) {
                // ApplyMenuInput uses the tracking state without a test, so this check has to come
                // before it. The value returned tells the loop whether to go on.
                if (desk.Menus().IsOpen()) {
                    ApplyMenuInput(desk, event);
                }
                return desk.Menus().IsOpen();
            },
            // Another loop or the owner's end may close the menu meanwhile.
            [&] { return desk.Menus().IsOpen(); });
    }
    const MenuTracking* tracked = desk.Menus().Tracked();
    // Read before WM_EXITMENULOOP is sent, so nothing the owner does in that handler changes the
    // result.
    const UINT chosen = tracked != nullptr ? tracked->chosen : 0;
    // The owner may have been destroyed while the menu was open, in which case it gets no closing
    // message.
    if (desk.Windows().FindLive(owner) != nullptr) {
        SendToWindow(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    desk.Record(chosen != 0 ? "menu choose " + std::to_string(chosen) : "menu dismissed");
    return chosen;
}

} // namespace win32
