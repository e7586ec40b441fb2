#include "frontend/tray/HostTray.h"

#include "frontend/tray/ProgramIcon.h"
#include "platform/win32/driver.h"

#include <cstdlib>
#include <filesystem>

namespace frontend {

namespace {

namespace driver = win32::driver;

// A program that opens no menu for a right click leaves the panel's question unanswered no
// longer than this.
constexpr auto kMenuAnswerTimeout = std::chrono::milliseconds(500);

std::uint64_t MsUntil(std::chrono::steady_clock::time_point when) {
    const auto now = std::chrono::steady_clock::now();
    return when <= now ? 0
                       : static_cast<std::uint64_t>(
                             std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

} // namespace

std::string HostTray::SessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        if (std::filesystem::is_socket(socket, error)) {
            return "unix:path=" + socket.string();
        }
    }
    return {};
}

std::unique_ptr<HostTray> HostTray::Connect(const std::string& busAddress, std::string* error) {
    if (busAddress.empty()) {
        *error = "no session bus";
        return nullptr;
    }
    std::unique_ptr<HostTray> tray(new HostTray(nullptr));
    HostTray* self = tray.get();
    StatusNotifier::Handlers handlers;
    handlers.onClick = [](StatusNotifier::Click click) { ClickProgramIcon(click); };
    handlers.onMenuAboutToShow = [self] { self->OnMenuAboutToShow(); };
    handlers.onMenuChosen = [self](unsigned command) { self->OnMenuChosen(command); };
    tray->m_pNotifier = StatusNotifier::Connect(busAddress, std::move(handlers), error);
    if (!tray->m_pNotifier) {
        return nullptr;
    }
    return tray;
}

HostTray::HostTray(std::unique_ptr<StatusNotifier> notifier) : m_pNotifier(std::move(notifier)) {
}

bool HostTray::TrayMenuOpen() const {
    const auto menu = driver::OpenMenu();
    const auto icon = ProgramIcon();
    return menu && icon && menu->owner == icon->hwnd && !menu->bSystem && menu->menu != m_dismissed;
}

void HostTray::Update() {
    m_pNotifier->Dispatch();
    const auto icon = ProgramIcon();
    if (!icon) {
        return;
    }
    if (!m_bOffered) {
        // The icon goes to the panel once the program has made it, as Windows shows it; a
        // panel that comes later is told when it appears.
        m_pNotifier->Register();
        m_bOffered = true;
        // Panels show the menu they have before they ask for a fresh one (Xfce shows none
        // when it is empty): have the program open its menu once, for its items.
        AskForMenu();
    }
    // The title is the caption of the icon's window (the product name), seen once it shows;
    // the tooltip is the icon's own tip, or the title when it has none.
    for (const auto& task : driver::TaskbarWindows()) {
        if (task.hwnd == icon->hwnd && !task.text.empty()) {
            m_pNotifier->SetTitle(task.text);
        }
    }
    m_pNotifier->SetToolTip(!icon->tip.empty() ? icon->tip : m_pNotifier->Title());
    if (TrayMenuOpen()) {
        const auto menu = driver::OpenMenu();
        std::vector<TrayMenuEntry> entries;
        for (const auto& item : menu->items) {
            entries.push_back(
                {item.bSeparator ? 0U : item.id, item.text, !item.bGreyed, item.bSeparator});
        }
        m_pNotifier->SetMenu(std::move(entries));
        if (!m_menuAsked) {
            return; // opened in the window (a click there, or the panel's ContextMenu)
        }
        // Asked for by the panel: it shows the items itself, so the program's menu closes
        // again at once; a choice made in the panel opens it once more and is made there.
        m_pNotifier->AnswerAboutToShow(true);
        m_menuAsked.reset();
        if (!m_pendingChoice || !driver::ChooseMenuItem(*m_pendingChoice)) {
            driver::DismissMenu();
            m_dismissed = menu->menu;
        }
        m_pendingChoice.reset();
        return;
    }
    if (m_menuAsked && MsUntil(*m_menuAsked + kMenuAnswerTimeout) == 0) {
        // The program opened no menu: the panel keeps what it has.
        m_pNotifier->AnswerAboutToShow(false);
        m_menuAsked.reset();
        m_pendingChoice.reset();
    }
}

std::optional<std::uint64_t> HostTray::MsUntilDue() const {
    if (m_menuAsked) {
        return MsUntil(*m_menuAsked + kMenuAnswerTimeout);
    }
    return std::nullopt;
}

bool HostTray::HoldsOpenMenu() const {
    const auto menu = driver::OpenMenu();
    return menu && (m_menuAsked || menu->menu == m_dismissed);
}

void HostTray::AskForMenu() {
    if (m_menuAsked) {
        return;
    }
    if (TrayMenuOpen()) {
        m_menuAsked = Clock::now(); // the menu open in the window serves
        return;
    }
    const auto icon = ProgramIcon();
    if (icon && driver::ClickTrayIcon(icon->hwnd, icon->id, driver::TrayAction::RightClick)) {
        m_menuAsked = Clock::now();
    }
}

void HostTray::OnMenuAboutToShow() {
    // The program reads the disk and picks its menu at the right click: ask it now.
    AskForMenu();
    if (!m_menuAsked) {
        m_pNotifier->AnswerAboutToShow(false);
    }
}

void HostTray::OnMenuChosen(unsigned command) {
    m_pendingChoice = command;
    AskForMenu();
    if (!m_menuAsked) {
        m_pendingChoice.reset();
    }
}

} // namespace frontend
