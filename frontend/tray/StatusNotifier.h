// The program's icon in the host's notification area: a StatusNotifierItem on the session
// bus, with its menu as a com.canonical.dbusmenu object, which the desktops' panels (KDE,
// Xfce, Cinnamon, MATE, GNOME with the AppIndicator extension) show and click. It only
// speaks the protocol: what the icon, its texts and its menu are, and what a click does,
// come from its user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DBusConnection;
struct DBusMessage;

namespace frontend {

struct TrayMenuEntry {
    unsigned command = 0; // the program's command; 0 for a separator
    std::string label;    // UTF-8, '&' before the mnemonic as in the program's menus
    bool bEnabled = true;
    bool bSeparator = false;
};

// Pixels 0xAARRGGBB, rows from the top.
struct TrayPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class StatusNotifier {
public:
    enum class Click { Activate, SecondaryActivate, ContextMenu };
    struct Handlers {
        std::function<void(Click)> onClick;
        // The panel is about to show the menu: answer with AnswerAboutToShow, now or later.
        std::function<void()> onMenuAboutToShow;
        std::function<void(unsigned command)> onMenuChosen;
        std::function<void()> onMenuClosed;
    };

    // Connects to the bus at `address` (empty: the session bus) and exports the item and
    // its menu. Null, with the reason in `error`, when there is no bus.
    static std::unique_ptr<StatusNotifier> Connect(const std::string& address, Handlers handlers,
                                                   std::string* error);
    ~StatusNotifier();
    StatusNotifier(const StatusNotifier&) = delete;
    StatusNotifier& operator=(const StatusNotifier&) = delete;

    // Tells the StatusNotifierWatcher of the item; false when none is on the bus. A watcher
    // that comes later (a panel started or restarted) is told when it appears.
    bool Register();
    bool HasWatcher() const;
    // A watcher took the icon and is still there.
    bool IsRegistered() const { return m_bRegistered; }
    const std::string& BusName() const { return m_strBusName; }

    void SetTitle(const std::string& title);
    const std::string& Title() const { return m_strTitle; }
    void SetToolTip(const std::string& text);
    void SetIcon(const TrayPicture& picture);
    // The menu's items; the panel is told when they differ from what it has.
    void SetMenu(std::vector<TrayMenuEntry> entries);
    const std::vector<TrayMenuEntry>& Menu() const { return m_menu; }
    // Answers the panel's pending AboutToShow: whether the menu was updated for it.
    void AnswerAboutToShow(bool bUpdated);
    bool AboutToShowPending() const { return m_pPendingAboutToShow != nullptr; }

    // The connection's descriptor, readable when a message may have come; and the call that
    // handles every message that has.
    int Descriptor() const;
    void Dispatch();

    // For the message handlers of the bus library.
    int HandleItemMessage(DBusMessage* message);
    int HandleMenuMessage(DBusMessage* message);
    int HandleSignal(DBusMessage* message);

private:
    StatusNotifier(DBusConnection* connection, Handlers handlers);
    bool Export(std::string* error);
    void EmitSignal(const char* path, const char* interface, const char* member);
    void Send(DBusMessage* message); // takes the message
    void AnswerProperties(DBusMessage* message, bool bMenu);
    void AnswerLayout(DBusMessage* message);
    void AnswerGroupProperties(DBusMessage* message);
    void OnMenuEvent(int id, const std::string& eventId);

    DBusConnection* m_pConnection;
    Handlers m_handlers;
    std::string m_strBusName;
    std::string m_strTitle;
    std::string m_strToolTip;
    TrayPicture m_icon;
    std::vector<TrayMenuEntry> m_menu;
    std::uint32_t m_nRevision = 1;
    DBusMessage* m_pPendingAboutToShow = nullptr;
    bool m_bPendingIsGroup = false;
    bool m_bRegistered = false;
};

// A menu label of the program ("Login(&Y)", "A && B") in the menu protocol's form
// ("Login(_Y)", "A & B"): '_' marks the mnemonic and a plain '_' is doubled.
std::string DbusMenuLabel(const std::string& label);

} // namespace frontend
