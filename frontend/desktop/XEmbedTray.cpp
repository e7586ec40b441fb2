#include "frontend/desktop/XEmbedTray.h"

#include "frontend/desktop/SdlPictures.h"
#include "frontend/desktop/TrayFace.h"
#include "frontend/desktop/XSystemTray.h"
#include "frontend/tray/ProgramIcon.h"

#include <algorithm>

namespace frontend {

namespace {

namespace driver = win32::driver;
using win32::ScreenMetrics;

// A tray that has not shown the window this long after the request will not (trays map it
// at once; a busy host may take a moment).
constexpr std::uint64_t kDockGraceMs = 5000;

} // namespace

std::unique_ptr<XEmbedTray> XEmbedTray::Open(ImageCache& images, std::string* error) {
    // Hidden until the tray maps it where it belongs; never in a task list of its own.
    SDL_Window* window = SDL_CreateWindow(
        "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, ScreenMetrics::kIcon,
        ScreenMetrics::kIcon, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (window == nullptr) {
        *error = std::string("no window for the system tray: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<XEmbedTray> tray(new XEmbedTray(images, window));
    // Named and painted before a tray shows it.
    tray->Update();
    if (!tray->RequestDock()) {
        *error = "the display is not an X display";
        return nullptr;
    }
    // Whether a tray shows the window, and whether one starts, is read from the X server's
    // own events: SDL says nothing of an unmapping it takes for a window manager's
    // reparenting, nor of other clients' announcements.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    xtray::WatchForTrays(window);
    return tray;
}

XEmbedTray::XEmbedTray(ImageCache& images, SDL_Window* window)
    : m_images(images), m_window(window) {
}

XEmbedTray::~XEmbedTray() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    SDL_DestroyWindow(m_window);
}

Uint32 XEmbedTray::WindowId() const {
    return SDL_GetWindowID(m_window);
}

bool XEmbedTray::IsDocked() const {
    return m_bMapped;
}

std::string XEmbedTray::WhyNotShown() const {
    return !m_bRequested  ? "no system tray on the X screen"
           : m_bWasDocked ? "the system tray took the icon away"
                          : "the system tray did not show the icon";
}

bool XEmbedTray::WasRefused() const {
    return !m_bMapped &&
           (!m_bRequested || m_bWasDocked || SDL_GetTicks64() - m_requestedMs >= kDockGraceMs);
}

std::optional<std::uint64_t> XEmbedTray::MsUntilDue() const {
    const std::uint64_t waited = SDL_GetTicks64() - m_requestedMs;
    if (m_bMapped || !m_bRequested || m_bWasDocked || waited >= kDockGraceMs) {
        return std::nullopt;
    }
    return kDockGraceMs - waited;
}

bool XEmbedTray::RequestDock() {
    const xtray::DockRequest request = xtray::RequestDock(m_window);
    m_bRequested = request == xtray::DockRequest::Sent;
    m_requestedMs = SDL_GetTicks64();
    m_bWasDocked = false;
    return request != xtray::DockRequest::NotX;
}

void XEmbedTray::Update() {
    const auto icon = ProgramIcon();
    if (!icon) {
        return; // the link takes the window away with the icon
    }
    if (!m_bMapped) {
        // SDL selects the root window's events anew for every window it makes (the
        // program's windows come and go): ask again to hear of a tray that starts.
        xtray::WatchForTrays(m_window);
    }
    if (std::string name = ProgramIconTip(*icon); !name.empty() && name != m_strName) {
        SDL_SetWindowTitle(m_window, name.c_str());
        m_strName = std::move(name);
    }
    if (icon->icon != m_shownIcon) {
        m_shownIcon = icon->icon;
        Paint();
    }
}

void XEmbedTray::Paint() {
    SDL_Surface* target = SDL_GetWindowSurface(m_window);
    if (target == nullptr || target->w <= 0 || target->h <= 0) {
        return;
    }
    const Image* picture = nullptr;
    if (m_shownIcon != nullptr) {
        picture = m_images.Icon(driver::IconBytes(m_shownIcon), std::min(target->w, target->h));
    }
    TrayFace face = ComposeTrayFace(picture, target->w, target->h);
    CopyPixels(face.canvas.Pixels(), target->w, target->h, target);
    xtray::ShapeWindow(m_window, target->w, target->h, face.opaque);
    SDL_UpdateWindowSurface(m_window);
}

bool XEmbedTray::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT) {
        if (const auto mapped = xtray::MapChange(m_window, *event.syswm.msg)) {
            m_bMapped = *mapped;
            m_bWasDocked = m_bWasDocked || *mapped;
        } else if (!m_bMapped && xtray::IsTrayAnnouncement(m_window, *event.syswm.msg)) {
            RequestDock(); // a tray started (or restarted): it takes the icon
        }
        return true; // the X events are only asked for here
    }
    if (EventWindow(event) != WindowId()) {
        return false;
    }
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Paint();
            break;
        default:
            break;
        }
    } else if (event.type == SDL_MOUSEBUTTONUP) {
        OnButton(event.button);
    }
    return true;
}

// The clicks a panel gives a StatusNotifierItem, made of the person's buttons: the left
// one activates (once for a double click), the middle one is the secondary activation, the
// right one asks for the menu. Each on the release, as the host's panels act.
void XEmbedTray::OnButton(const SDL_MouseButtonEvent& button) {
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        if (button.clicks == 1) {
            ClickProgramIcon(StatusNotifier::Click::Activate);
        }
        break;
    case SDL_BUTTON_MIDDLE:
        ClickProgramIcon(StatusNotifier::Click::SecondaryActivate);
        break;
    case SDL_BUTTON_RIGHT:
        ClickProgramIcon(StatusNotifier::Click::ContextMenu);
        break;
    default:
        break;
    }
}

Uint32 XEmbedTray::EventWindow(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    default:
        return 0;
    }
}

} // namespace frontend
