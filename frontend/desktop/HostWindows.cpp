#include "frontend/desktop/HostWindows.h"

#include "frontend/desktop/SdlPictures.h"
#include "platform/machine/AsciiText.h"

#include <algorithm>
#include <set>
#include <utility>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

// The part of the simulated screen that windows are placed and centred in: all of it but
// the taskbar's strip, which the host has no use for.
constexpr RECT kWorkArea{0, 0, ScreenMetrics::kWidth,
                         ScreenMetrics::kHeight - ScreenMetrics::kTaskbarHeight};

int Width(const RECT& r) {
    return static_cast<int>(r.right - r.left);
}

int Height(const RECT& r) {
    return static_cast<int>(r.bottom - r.top);
}

constexpr const char* kMenuTitle = "Ombi menu";
constexpr const char* kListTitle = "Ombi list";
constexpr const char* kUntitled = "Ombi";

bool IsTrayMenu(const driver::OpenMenuInfo& menu) {
    if (menu.bSystem) {
        return false;
    }
    const auto icons = driver::TrayIcons();
    return std::any_of(icons.begin(), icons.end(),
                       [&](const driver::TrayIconInfo& icon) { return icon.hwnd == menu.owner; });
}

} // namespace

HostWindows::HostWindows(Fonts& fonts, ImageCache& images, std::uint32_t codePage)
    : m_images(images), m_painter(m_canvas, fonts, images, codePage),
      m_shell(m_canvas, fonts, m_painter) {
}

HostWindows::~HostWindows() {
    for (auto& [key, mirror] : m_mirrors) {
        SDL_DestroyWindow(mirror.window);
    }
}

bool HostWindows::Open(bool bHidden) {
    m_usable = SDL_Rect{0, 0, ScreenMetrics::kWidth, ScreenMetrics::kHeight};
    SDL_GetDisplayUsableBounds(0, &m_usable);
    m_origin = POINT{m_usable.x + std::max(0, (m_usable.w - Width(kWorkArea)) / 2),
                     m_usable.y + std::max(0, (m_usable.h - Height(kWorkArea)) / 2)};
    m_bHidden = bHidden;
    m_bOpen = true;
    return true;
}

void HostWindows::Show(bool bRaise) {
    m_bHidden = false;
    if (bRaise) {
        m_active = nullptr; // raised again at the next picture
    }
}

void HostWindows::Hide() {
    m_bHidden = true;
}

POINT HostWindows::HostPointOf(POINT screen) const {
    return POINT{screen.x + m_origin.x, screen.y + m_origin.y};
}

POINT HostWindows::MenuAtPointer(RECT rect) const {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // Below and right of the pointer where it fits, else above or left of it, as a menu
    // opens at a notification area along any edge of the screen.
    const int right = m_usable.x + m_usable.w;
    const int bottom = m_usable.y + m_usable.h;
    if (x + Width(rect) > right) {
        x -= Width(rect);
    }
    if (y + Height(rect) > bottom) {
        y -= Height(rect);
    }
    return POINT{std::max(x, m_usable.x), std::max(y, m_usable.y)};
}

std::optional<POINT> HostWindows::ToScreen(std::uint32_t windowId, int x, int y) const {
    const Mirror* mirror = Find(windowId);
    if (mirror == nullptr) {
        return std::nullopt;
    }
    return POINT{mirror->rect.left + x, mirror->rect.top + y};
}

const HostWindows::Mirror* HostWindows::Find(std::uint32_t windowId) const {
    const Key key = KeyOf(windowId);
    const auto it = m_mirrors.find(key);
    return it == m_mirrors.end() ? nullptr : &it->second;
}

RECT HostWindows::PointerArea() const {
    return RECT{m_usable.x - m_origin.x, m_usable.y - m_origin.y,
                m_usable.x + m_usable.w - m_origin.x, m_usable.y + m_usable.h - m_origin.y};
}

HostWindows::Key HostWindows::KeyOf(std::uint32_t windowId) const {
    for (const auto& [key, mirror] : m_mirrors) {
        if (SDL_GetWindowID(mirror.window) == windowId) {
            return key;
        }
    }
    return Key{};
}

std::map<HostWindows::Key, HostWindows::Wanted> HostWindows::WantedWindows(bool bMenu) const {
    std::map<Key, Wanted> wanted;
    if (m_bHidden) {
        return wanted;
    }
    const RECT screen = PointerArea();
    std::set<HWND> onScreen;
    for (const driver::ScreenWindow& w : driver::ScreenWindows()) {
        onScreen.insert(w.hwnd);
        // A window parked off the screen (the program's hidden main window) is nobody's to
        // see; one moved off the simulated screen but onto the host's still shows.
        if ((w.style & WS_CHILD) != 0 || IsEmptyRect(Intersect(w.rect, screen))) {
            continue;
        }
        Wanted& one = wanted[WindowKey(w.hwnd)];
        one.rect = w.rect;
        one.at = HostPointOf(POINT{w.rect.left, w.rect.top});
        one.bPopup = machine::EqualsNoCase(w.className, driver::kComboListClassName);
        one.window = w;
    }
    for (const driver::TaskInfo& task : driver::TaskbarWindows()) {
        if (const auto it = wanted.find(WindowKey(task.hwnd)); it != wanted.end()) {
            it->second.bTaskbar = true;
        } else if (onScreen.count(task.hwnd) == 0) {
            // Listed but not on the screen: minimised, and so on the host too.
            if (const auto it2 = m_mirrors.find(WindowKey(task.hwnd)); it2 != m_mirrors.end()) {
                Wanted& one = wanted[WindowKey(task.hwnd)];
                one.rect = it2->second.rect;
                one.at = it2->second.at;
                one.bTaskbar = true;
                one.bMinimized = true;
            }
        }
    }
    if (const auto menu = driver::OpenMenu(); menu && bMenu) {
        Wanted& one = wanted[MenuKey(menu->menu)];
        one.rect = menu->rect;
        one.bPopup = true;
        const auto known = m_mirrors.find(MenuKey(menu->menu));
        one.at = known != m_mirrors.end() ? known->second.at
                 : IsTrayMenu(*menu)      ? MenuAtPointer(menu->rect)
                                          : HostPointOf(POINT{menu->rect.left, menu->rect.top});
        one.menu = *menu;
    }
    return wanted;
}

void HostWindows::Present(bool bCaretOn, bool bMenu) {
    if (!m_bOpen) {
        return;
    }
    const auto wanted = WantedWindows(bMenu);
    for (auto it = m_mirrors.begin(); it != m_mirrors.end();) {
        if (wanted.count(it->first) == 0) {
            SDL_DestroyWindow(it->second.window);
            it = m_mirrors.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, one] : wanted) {
        Update(key, one);
        if (const auto it = m_mirrors.find(key); it != m_mirrors.end() && !one.bMinimized) {
            Paint(it->second, one, bCaretOn);
        }
    }
    RaiseActive();
}

void HostWindows::Update(Key key, const Wanted& wanted) {
    auto it = m_mirrors.find(key);
    if (it == m_mirrors.end()) {
        Create(key, wanted);
        return;
    }
    Mirror& mirror = it->second;
    if (Width(mirror.rect) != Width(wanted.rect) || Height(mirror.rect) != Height(wanted.rect)) {
        SDL_SetWindowSize(mirror.window, Width(wanted.rect), Height(wanted.rect));
    }
    if (mirror.at.x != wanted.at.x || mirror.at.y != wanted.at.y) {
        SDL_SetWindowPosition(mirror.window, wanted.at.x, wanted.at.y);
    }
    mirror.rect = wanted.rect;
    mirror.at = wanted.at;
    if (wanted.bMinimized != mirror.bMinimized) {
        mirror.bMinimized = wanted.bMinimized;
        if (wanted.bMinimized) {
            SDL_MinimizeWindow(mirror.window);
        } else {
            SDL_RestoreWindow(mirror.window);
        }
    }
    UpdateLooks(mirror, wanted);
}

void HostWindows::Create(Key key, const Wanted& wanted) {
    if (wanted.bMinimized) {
        return; // never shown: nothing to keep in the host's taskbar
    }
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (wanted.bPopup) {
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    } else if (!wanted.bTaskbar) {
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    }
    Mirror mirror;
    mirror.window =
        SDL_CreateWindow(TitleOf(wanted).c_str(), wanted.at.x, wanted.at.y,
                         std::max(1, Width(wanted.rect)), std::max(1, Height(wanted.rect)), flags);
    if (mirror.window == nullptr) {
        return; // tried again at the next picture
    }
    mirror.rect = wanted.rect;
    mirror.at = wanted.at;
    mirror.bPopup = wanted.bPopup;
    UpdateLooks(mirror, wanted);
    SDL_ShowWindow(mirror.window);
    // A menu opened while none of the program's windows has the host's focus (from the
    // notification area) takes it, to hear when the person goes elsewhere; one opened from
    // a window leaves the focus there, where it stays when the menu closes.
    mirror.bWantFocus = wanted.menu.has_value() && SDL_GetKeyboardFocus() == nullptr;
    m_mirrors[key] = mirror;
}

// A window's caption; the pop-ups, which show none, are named for what they are (for tools
// that list the host's windows).
std::string HostWindows::TitleOf(const Wanted& wanted) {
    if (wanted.menu) {
        return kMenuTitle;
    }
    if (wanted.bPopup) {
        return kListTitle;
    }
    const std::string caption = wanted.window ? m_painter.Utf8(wanted.window->text) : "";
    return caption.empty() ? kUntitled : caption;
}

void HostWindows::UpdateLooks(Mirror& mirror, const Wanted& wanted) {
    if (!wanted.window) {
        return;
    }
    const std::string title = TitleOf(wanted);
    if (title != mirror.title) {
        SDL_SetWindowTitle(mirror.window, title.c_str());
        mirror.title = title;
    }
    if (wanted.window->captionIcon != mirror.icon) {
        mirror.icon = wanted.window->captionIcon;
        SetWindowIcon(mirror.window, m_images, mirror.icon);
    }
}

void HostWindows::Paint(Mirror& mirror, const Wanted& wanted, bool bCaretOn) {
    m_canvas.Reshape(wanted.rect);
    if (wanted.menu) {
        m_shell.PaintMenu(*wanted.menu);
    } else if (wanted.window) {
        m_painter.PaintWindows({*wanted.window}, bCaretOn);
    }
    SDL_Surface* target = SDL_GetWindowSurface(mirror.window);
    if (target == nullptr) {
        return;
    }
    CopyPixels(m_canvas.Pixels(), m_canvas.Width(), m_canvas.Height(), target);
    SDL_UpdateWindowSurface(mirror.window);
}

// The window the program made active comes to the front on the host, and takes the keys.
void HostWindows::RaiseActive() {
    HWND active = nullptr;
    for (const driver::ScreenWindow& w : driver::ScreenWindows()) {
        if (w.bActive) {
            active = w.hwnd;
        }
    }
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (const auto it = m_mirrors.find(WindowKey(active)); it != m_mirrors.end()) {
        SDL_RaiseWindow(it->second.window);
        it->second.bWantFocus = true;
        GiveFocusWhenMapped(it->second);
    }
}

// The host's focus can only go to a window that shows on its screen: a new one is given it
// once the host has mapped it.
void HostWindows::GiveFocusWhenMapped(Mirror& mirror) {
    if (mirror.bWantFocus && mirror.bMapped) {
        SDL_SetWindowInputFocus(mirror.window);
        mirror.bWantFocus = false;
    }
}

bool HostWindows::OnWindowEvent(const SDL_WindowEvent& event) {
    const Key key = KeyOf(event.windowID);
    const auto it = m_mirrors.find(key);
    if (it == m_mirrors.end()) {
        return false;
    }
    Mirror& mirror = it->second;
    HWND hwnd = static_cast<HWND>(const_cast<void*>(key.second));
    switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
        mirror.bMapped = true;
        GiveFocusWhenMapped(mirror);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (!mirror.bPopup && hwnd != m_active) {
            driver::Activate(hwnd);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_bFocusLeft = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        if (!mirror.bPopup) {
            driver::SystemCommand(hwnd, SC_CLOSE);
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        // Minimised by the host (its taskbar, a key of the window manager): the program
        // decides what that means, as for its own minimise button; one without it stays.
        if (!mirror.bMinimized && !driver::SystemCommand(hwnd, SC_MINIMIZE)) {
            SDL_RestoreWindow(mirror.window);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (mirror.bMinimized) {
            driver::Activate(hwnd);
        }
        break;
    default:
        break;
    }
    return true;
}

void HostWindows::AfterEvents() {
    if (!std::exchange(m_bFocusLeft, false) || SDL_GetKeyboardFocus() != nullptr) {
        return;
    }
    if (driver::OpenMenu()) {
        driver::DismissMenu();
    }
}

} // namespace frontend
