/*
 * Plays the user of the simulated desktop and reports what is on it. The mouse, key, menu and tray
 * functions mostly just queue an InputEvent, so their effects show once messages are pumped with
 * RunUntilIdle or RunFor. Time is granted in portions through LetTimePass and used up while
 * pumping. The query functions read windows, menus, icons and shell records from the same
 * Desktop::Current() that the input goes to. EndProcess clears that state between one program run
 * and the next.
 */
#include "platform/win32/driver.h"

#include "platform/machine/Machine.h"
#include "platform/win32/user/Desktop.h"
#include "platform/win32/user/NonClient.h"

#include <algorithm>
#include <iterator>

namespace win32::driver {

namespace {

// How finely HoverBackground searches the client area for a bare spot, in pixels.
constexpr int kBackgroundSearchStep = 2;

void Queue(InputEvent event) {
    Desktop::Current().Queue().QueueInput(event);
}

// Value-initialised, so the fields a caller does not fill in hold defaults and not leftovers.
InputEvent Event(InputEvent::Kind kind) {
    InputEvent event{};
    event.kind = kind;
    return event;
}

// MF_GRAYED and MF_DISABLED are reported as one state, since either makes the item impossible to
// choose.
MenuItemInfo InfoOf(const MenuItem& item) {
    return MenuItemInfo{item.id, item.text, (item.flags & (MF_GRAYED | MF_DISABLED)) != 0,
                        (item.flags & MF_SEPARATOR) != 0, item.popup != nullptr};
}

// Searches depth first through submenus. An item that opens a submenu is never a match itself,
// even if its id fits, because choosing it gives no command. The pointer leads into the menu's own
// list and is good only while that menu is unchanged.
const MenuItem* FindCommand(Desktop& desk, HMENU handle, UINT id) {
    Menu* menu = desk.Menus().Find(handle);
    if (menu == nullptr) {
        return nullptr;
    }
    for (const MenuItem& item : menu->items) {
        if (item.popup != nullptr) {
            if (const MenuItem* inner = FindCommand(desk, item.popup, id)) {
                return inner;
            }
        } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// Always returns false, so a caller can store the reason and leave in one statement. A null why
// means the reason is not wanted.
bool Fail(std::string* why, std::string reason) {
    if (why != nullptr) {
        *why = std::move(reason);
    }
    return false;
}

} // namespace

void SetIdleHandler(IdleHandler handler) {
    Desktop::Current().Queue().ReplaceIdleHandler(std::move(handler));
}

// The previous handler is kept and put back at the end of the scope. Nested scopes must therefore
// end in reverse order, as local variables do.
ScopedIdleHandler::ScopedIdleHandler(IdleHandler handler)
    : m_previous(Desktop::Current().Queue().ReplaceIdleHandler(std::move(handler))) {
}

ScopedIdleHandler::~ScopedIdleHandler() {
    // The desktop may be gone before the scope ends; then there is nothing to restore.
    if (Desktop* desk = Desktop::CurrentOrNull()) {
        desk->Queue().ReplaceIdleHandler(std::move(m_previous));
    }
}

// Only sets the moment up to which time may run; nothing happens until messages are pumped. At
// 10000 ms, a call with 500 grants time until 10500.
void LetTimePass(std::uint64_t ms) {
    Desktop::Current().Queue().GrantTimeUntil(machine::Current().NowMs() + ms);
}

// Handles messages first, then deferred work, then lets time advance, and starts over after each
// step. So everything due at one moment is finished before the next. Returns false if a WM_QUIT
// was seen on the way.
bool RunUntilIdle() {
    auto& desk = Desktop::Current();
    auto& m = machine::Current();
    bool quit = false;
    for (;;) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                // The loop does not stop at WM_QUIT but drains what is left, and reports the quit
                // at the end.
                continue;
            }
            HWND active = desk.Input().Active();
            Window* a = desk.Windows().FindLive(active);
            // Gives the dialog keyboard to whichever dialog is active. A message it takes has
            // already been dispatched and must not go through the lines below.
            if (a != nullptr && a->dialog && IsDialogMessageA(active, &msg)) {
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        // The order of the two matters: time advances only when no deferred work is due now.
        if (m.RunNextDeferred(m.NowMs()) || desk.AdvanceTowardsBudget()) {
            continue;
        }
        return !quit;
    }
}

bool RunFor(std::uint64_t ms) {
    LetTimePass(ms);
    return RunUntilIdle();
}

// A time budget still set counts as pending, so right after LetTimePass the desktop is not idle
// even with no work waiting.
bool IsIdle() {
    auto& desk = Desktop::Current();
    return !desk.HasWork() && !desk.Queue().BudgetEnd();
}

std::optional<std::uint64_t> NextTimerDueMs() {
    return Desktop::Current().NextTimerDue();
}

void MoveMouse(POINT screen) {
    InputEvent event = Event(InputEvent::Kind::MouseMove);
    event.pt = screen;
    Queue(event);
}

void MouseButton(UINT message, POINT screen) {
    InputEvent event = Event(InputEvent::Kind::MouseButton);
    event.pt = screen;
    event.message = message;
    // Every message other than these three is queued as a release. A double click counts as a
    // press because it takes the place of the second button-down.
    event.bDown =
        message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    Queue(event);
}

// The centre of the whole window, frame included, in screen coordinates. Edges at 100 and 201 give
// 150.
POINT CenterOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Hover(HWND hwnd) {
    MoveMouse(CenterOf(hwnd));
}

// Looks for a point where the dialog itself is hit and not one of its controls, row by row from
// the top left. Returns false if no tested point is bare; with a step of 2 a gap one pixel wide
// can be missed.
bool HoverBackground(HWND dialog) {
    RECT client{};
    if (!GetClientRect(dialog, &client)) {
        return false;
    }
    for (int y = 0; y < client.bottom; y += kBackgroundSearchStep) {
        for (int x = 0; x < client.right; x += kBackgroundSearchStep) {
            POINT p{x, y};
            ClientToScreen(dialog, &p);
            if (HitTest(p) == dialog) {
                MoveMouse(p);
                return true;
            }
        }
    }
    return false;
}

// The centre is taken once, so move, press and release share one point. The move comes first so
// that the pointer is already there when the button goes down.
void Click(HWND hwnd) {
    const POINT p = CenterOf(hwnd);
    MoveMouse(p);
    MouseButton(WM_LBUTTONDOWN, p);
    MouseButton(WM_LBUTTONUP, p);
}

void Click(POINT screen) {
    MoveMouse(screen);
    MouseButton(WM_LBUTTONDOWN, screen);
    MouseButton(WM_LBUTTONUP, screen);
}

void PressLeftButton(HWND hwnd) {
    const POINT p = CenterOf(hwnd);
    MoveMouse(p);
    MouseButton(WM_LBUTTONDOWN, p);
}

// Works out the centre anew and sends no mouse move. Naming another window than the one pressed
// lets the button go somewhere else.
void ReleaseLeftButton(HWND hwnd) {
    MouseButton(WM_LBUTTONUP, CenterOf(hwnd));
}

void KeyDown(UINT vk) {
    InputEvent event = Event(InputEvent::Kind::Key);
    event.vk = vk;
    event.bDown = true;
    Queue(event);
}

void KeyUp(UINT vk) {
    InputEvent event = Event(InputEvent::Kind::Key);
    event.vk = vk;
    event.bDown = false;
    Queue(event);
}

// Modifiers go down in table order and come up in reverse, around the key. Ctrl+Shift+S gives Ctrl
// down, Shift down, S down, S up, Shift up, Ctrl up.
void PressKey(UINT vk, unsigned modifiers) {
    const std::pair<unsigned, UINT> keys[] = {
        {kControl, VK_CONTROL}, {kShift, VK_SHIFT}, {kAlt, VK_MENU}};
    for (const auto& [flag, key] : keys) {
        if ((modifiers & flag) != 0) {
            KeyDown(key);
        }
    }
    KeyDown(vk);
    KeyUp(vk);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
        if ((modifiers & it->first) != 0) {
            KeyUp(it->second);
        }
    }
}

void TypeChars(std::string_view bytes) {
    for (char c : bytes) {
        InputEvent event = Event(InputEvent::Kind::Char);
        // The cast through BYTE keeps characters above 127 positive: 0xE9 arrives as 233 even
        // where char is signed.
        event.ch = static_cast<BYTE>(c);
        Queue(event);
    }
}

// Home followed by Shift+End selects the line, so the typed characters replace it. With empty
// bytes the old text is only selected, not deleted. In a multi-line edit this covers a single
// line.
void Type(HWND edit, std::string_view bytes) {
    Click(edit);
    PressKey(VK_HOME);
    PressKey(VK_END, kShift);
    TypeChars(bytes);
}

// The index is not checked here; it goes into the event as given.
void PickComboItem(HWND combo, int index) {
    MoveMouse(CenterOf(combo));
    InputEvent event = Event(InputEvent::Kind::ComboPick);
    event.hwnd = combo;
    event.index = index;
    Queue(event);
}

// An icon is identified by window and id together. False means there was no such icon at the time
// of the call, and nothing was queued.
bool ClickTrayIcon(HWND hwnd, UINT id, TrayAction action) {
    auto& desk = Desktop::Current();
    const bool present = desk.Shell().FindTrayIcon(hwnd, id) != nullptr;
    if (!present) {
        return false;
    }
    std::vector<UINT> messages;
    switch (action) {
    case TrayAction::LeftClick:
        messages = {WM_LBUTTONDOWN, WM_LBUTTONUP};
        break;
    case TrayAction::RightClick:
        messages = {WM_RBUTTONDOWN, WM_RBUTTONUP};
        break;
    case TrayAction::DoubleClick:
        // The second press of a double click is WM_LBUTTONDBLCLK, and a release follows it as
        // well, which makes four messages.
        messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        break;
    }
    for (UINT message : messages) {
        InputEvent event = Event(InputEvent::Kind::Tray);
        event.hwnd = hwnd;
        event.id = id;
        event.message = message;
        Queue(event);
    }
    return true;
}

void Activate(HWND hwnd) {
    InputEvent event = Event(InputEvent::Kind::Activate);
    event.hwnd = hwnd;
    Queue(event);
}

// The checks are made against the menu as it is now. True means the choice was queued, not that
// the program has acted on it.
bool ChooseMenuItem(UINT id, std::string* why) {
    auto& desk = Desktop::Current();
    if (!desk.Menus().IsOpen()) {
        return Fail(why, "no pop-up menu is open");
    }
    const MenuItem* item = FindCommand(desk, desk.Menus().Open()->menu, id);
    if (item == nullptr) {
        return Fail(why, "the open menu has no item " + std::to_string(id));
    }
    if ((item->flags & (MF_GRAYED | MF_DISABLED)) != 0) {
        return Fail(why, "menu item " + std::to_string(id) + " is greyed");
    }
    InputEvent event = Event(InputEvent::Kind::MenuChoose);
    event.id = id;
    Queue(event);
    return true;
}

bool DismissMenu(std::string* why) {
    auto& desk = Desktop::Current();
    if (!desk.Menus().IsOpen()) {
        return Fail(why, "no pop-up menu is open");
    }
    Queue(Event(InputEvent::Kind::MenuDismiss));
    return true;
}

// Accepts only what a user could pick from the system menu, so a disabled window or a greyed
// command is refused with a reason.
bool SystemCommand(HWND hwnd, UINT command, std::string* why) {
    auto& desk = Desktop::Current();
    Window* w = desk.Windows().FindLive(hwnd);
    if (w == nullptr || (w->style & WS_SYSMENU) == 0) {
        return Fail(why, "the window has no system menu");
    }
    if ((w->style & WS_DISABLED) != 0) {
        return Fail(why, "the window is disabled");
    }
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    // Refreshed first, so that the test for greyed items below sees the menu's present state.
    RefreshSystemMenu(hwnd, menu);
    const MenuItem* item = FindCommand(desk, menu, command);
    if (item == nullptr) {
        return Fail(why, "the system menu has no item " + std::to_string(command));
    }
    if ((item->flags & (MF_GRAYED | MF_DISABLED)) != 0) {
        return Fail(why, "system menu item " + std::to_string(command) + " is greyed");
    }
    // Posted like the command of a real menu choice, so the window handles it when messages are
    // next pumped.
    PostMessageA(hwnd, WM_SYSCOMMAND, command, 0);
    return true;
}

void SendFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    IncomingSend send{message, wParam, {}};
    send.lParam = lParam;
    send.target = hwnd;
    Desktop::Current().Queue().SendFromOutside(std::move(send));
}

// Ends the program's run without its cooperation. Open windows and tray icons are recorded first,
// because the clearing that follows removes the titles and ids that the records need.
void EndProcess() {
    // The kernel objects go with the process (the single-instance mutex among them).
    machine::Current().Objects().CloseAll();
    auto& desk = Desktop::Current();
    for (HWND hwnd : desk.Windows().TopLevel()) {
        if (Window* w = desk.Windows().Find(hwnd); w != nullptr && IsReported(*w)) {
            desk.Record("window destroyed " + Quote(w->text));
        }
    }
    for (const TrayIcon& icon : desk.Shell().TrayIcons()) {
        desk.Record("tray delete " + std::to_string(icon.id));
    }
    desk.Windows().Clear();
    desk.Queue().Clear();
    desk.Timers().Clear();
    desk.Shell().ForgetProcess();
    desk.Hooks().Clear();
    desk.Menus().Clear();
    desk.Objects().Clear();
    // The key-ups of keys it held (Alt of an Alt+F4 that ended it) went with its input:
    // the next process must not find them held.
    desk.Input().Reset();
    desk.Classes().ForgetProgramClasses();
}

// Windows marked as shell chrome are left out, as they do not belong to the program.
std::vector<HWND> TopLevelWindows() {
    auto& desk = Desktop::Current();
    std::vector<HWND> out;
    for (HWND hwnd : desk.Windows().TopLevel()) {
        if (const Window* w = desk.Windows().FindLive(hwnd); w != nullptr && !w->bShellChrome) {
            out.push_back(hwnd);
        }
    }
    return out;
}

std::vector<MessageBoxInfo> MessageBoxes() {
    std::vector<MessageBoxInfo> out;
    for (const auto& box : Desktop::Current().Shell().MessageBoxes()) {
        // Entries without a window are skipped, so each box returned has a handle that can be used
        // for input.
        if (box.hwnd != nullptr) {
            out.push_back(MessageBoxInfo{box.hwnd, box.caption, box.text, box.type});
        }
    }
    return out;
}

std::vector<MenuItemInfo> MenuItems(HMENU menu) {
    std::vector<MenuItemInfo> out;
    // An unknown handle gives an empty list, the same as a menu without items.
    if (Menu* m = Desktop::Current().Menus().Find(menu)) {
        for (const MenuItem& item : m->items) {
            out.push_back(InfoOf(item));
        }
    }
    return out;
}

// Gives nothing when no menu is open. The result is a snapshot and has to be fetched again after
// more messages are pumped.
std::optional<OpenMenuInfo> OpenMenu() {
    auto& desk = Desktop::Current();
    if (!desk.Menus().IsOpen()) {
        return std::nullopt;
    }
    const MenuTracking& t = *desk.Menus().Open();
    Menu* m = desk.Menus().Find(t.menu);
    OpenMenuInfo info;
    info.menu = t.menu;
    info.owner = t.owner;
    // The tracked handle may no longer name a menu; the id is then 0.
    info.resourceId = m != nullptr ? m->resourceId : 0;
    info.items = MenuItems(t.menu);
    info.bSystem = t.bSystem;
    info.rect = t.rect;
    info.itemRects = t.itemRects;
    info.hot = t.hot;
    return info;
}

std::vector<TrayIconInfo> TrayIcons() {
    std::vector<TrayIconInfo> out;
    for (const auto& icon : Desktop::Current().Shell().TrayIcons()) {
        out.push_back(TrayIconInfo{icon.hwnd, icon.id, icon.callbackMessage, icon.icon, icon.tip});
    }
    return out;
}

HBITMAP ShownBitmap(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr ? w->shownBitmap : nullptr;
}

UINT ShownBitmapResourceId(HWND hwnd) {
    Window* w = Desktop::Current().Windows().FindLive(hwnd);
    return w != nullptr ? w->shownBitmapId : 0;
}

// The kind is checked too, so an icon's handle passed here gives 0 and not the icon's id.
UINT BitmapResourceId(HBITMAP bitmap) {
    GdiObject* o = Desktop::Current().Objects().Find(bitmap);
    return o != nullptr && o->kind == GdiObject::Kind::Bitmap ? o->resourceId : 0;
}

UINT IconResourceId(HICON icon) {
    GdiObject* o = Desktop::Current().Objects().Find(icon);
    return o != nullptr && o->kind == GdiObject::Kind::Icon ? o->resourceId : 0;
}

UINT MenuResourceId(HMENU menu) {
    Menu* m = Desktop::Current().Menus().Find(menu);
    return m != nullptr ? m->resourceId : 0;
}

// The span only views the bytes and must not outlive their storage. An unknown handle or another
// kind of object gives an empty span.
std::span<const std::uint8_t> BitmapBytes(HBITMAP bitmap) {
    GdiObject* o = Desktop::Current().Objects().Find(bitmap);
    return o != nullptr && o->kind == GdiObject::Kind::Bitmap ? o->bytes
                                                              : std::span<const std::uint8_t>{};
}

std::span<const std::uint8_t> IconBytes(HICON icon) {
    GdiObject* o = Desktop::Current().Objects().Find(icon);
    return o != nullptr && o->kind == GdiObject::Kind::Icon ? o->bytes
                                                            : std::span<const std::uint8_t>{};
}

std::vector<ShellLaunchInfo> ShellLaunches() {
    std::vector<ShellLaunchInfo> out;
    for (const auto& launch : Desktop::Current().Shell().ShellLaunches()) {
        out.push_back(ShellLaunchInfo{launch.verb, launch.file, launch.parameters, launch.directory,
                                      launch.bStarted});
    }
    return out;
}

std::vector<std::string> DebugStrings() {
    // Returned by value, so strings added later do not change the caller's list.
    return Desktop::Current().Shell().DebugStrings();
}

} // namespace win32::driver
