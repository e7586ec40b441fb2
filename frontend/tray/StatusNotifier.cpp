/*
 * Shows one tray icon with its menu to the host's panel over D-Bus, as a StatusNotifierItem object
 * and a dbusmenu object on one private connection. Connect opens the connection and exports both
 * objects; Register then tells the watcher, and Dispatch must run regularly, because incoming
 * calls and signals reach the handlers only from inside it. The setters store state and emit a
 * change signal, and the panel reads the new values back through property and layout calls. A
 * panel's question before it shows the menu can stay open until AnswerAboutToShow replies.
 */
#include "frontend/tray/StatusNotifier.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace frontend {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";
constexpr const char* kItemId = "ombi";
// A disk utility: the category of items that control hardware.
constexpr const char* kCategory = "Hardware";
constexpr std::uint32_t kMenuProtocolVersion = 3;
// Id 0 is the menu itself and entry i of m_menu has id i + 1, so the first entry answers to id 1.
// OnMenuEvent and the layout code count the same way.
constexpr int kRootId = 0;

// Introspect returns this text and nothing here reads it. The types it gives have to agree with
// what AnswerProperties appends, for example (sa(iiay)ss) for ToolTip, and its methods with the
// members that HandleItemMessage knows.
constexpr const char* kItemIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/>"
    "<property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
    "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
    "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
    "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
    "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
    "</interface></node>\n";

constexpr const char* kMenuIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"com.canonical.dbusmenu\">"
    "<property name=\"Version\" type=\"u\" access=\"read\"/>"
    "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
    "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
    "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
    "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
    "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
    "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
    "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
    "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
    "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
    "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"s\" name=\"name\" direction=\"in\"/>"
    "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
    "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"s\" name=\"eventId\" direction=\"in\"/>"
    "<arg type=\"v\" name=\"data\" direction=\"in\"/>"
    "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
    "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
    "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
    "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
    "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
    "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
    "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
    "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/>"
    "<arg type=\"a(ias)\"/></signal>"
    "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
    "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/></signal>"
    "</interface></node>\n";

// Get refuses a name that is not in this list and GetAll walks it in order. A name added here
// needs its own branch in AnswerProperties, or it goes out as an empty string whatever type the
// introspection text gives it.
const char* const kItemProperties[] = {
    "Category",
    "Id",
    "Title",
    "Status",
    "WindowId",
    "IconName",
    "IconPixmap",
    "OverlayIconName",
    "OverlayIconPixmap",
    "AttentionIconName",
    "AttentionIconPixmap",
    "AttentionMovieName",
    "ToolTip",
    "ItemIsMenu",
    "Menu",
    "IconThemePath",
};
const char* const kMenuProperties[] = {"Version", "TextDirection", "Status", "IconThemePath"};

// ---- Writing values -------------------------------------------------------------------------

void AppendString(DBusMessageIter* it, const std::string& text) {
    const char* p = text.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// Appends one basic value wrapped in a variant. type, signature and T must describe the same
// value, since libdbus reads through the address of value by type alone: a string or object path
// needs a const char*, an INT32 four bytes.
template <typename T>
void AppendVariant(DBusMessageIter* it, int type, const char* signature, T value) {
    DBusMessageIter v;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &v);
    dbus_message_iter_append_basic(&v, type, &value);
    dbus_message_iter_close_container(it, &v);
}

void AppendVariantString(DBusMessageIter* it, const std::string& text) {
    AppendVariant(it, DBUS_TYPE_STRING, "s", text.c_str());
}

void AppendVariantBool(DBusMessageIter* it, bool value) {
    // A D-Bus boolean is 32 bits wide in memory; the address of a one-byte bool would make libdbus
    // read past it.
    AppendVariant(it, DBUS_TYPE_BOOLEAN, "b", static_cast<dbus_bool_t>(value));
}

// a(iiay): each picture's width, height and ARGB32 bytes in network order.
void AppendPixmaps(DBusMessageIter* it, const TrayPicture* picture) {
    DBusMessageIter array;
    // The array is opened and closed even for a null or sizeless picture, because the field has to
    // be present for the message to match its signature; it then has no elements.
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &array);
    if (picture != nullptr && picture->width > 0 && picture->height > 0) {
        DBusMessageIter entry;
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_int32_t w = picture->width;
        dbus_int32_t h = picture->height;
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &w);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &h);
        std::vector<unsigned char> bytes;
        bytes.reserve(picture->pixels.size() * 4);
        for (std::uint32_t px : picture->pixels) {
            // Shifting from the top byte down gives the same order on any host: 0x80FF0010 goes
            // out as 80 FF 00 10, which is alpha, red, green, blue.
            for (int shift : {24, 16, 8, 0}) {
                bytes.push_back(static_cast<unsigned char>(px >> shift));
            }
        }
        DBusMessageIter data;
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &data);
        const unsigned char* p = bytes.data();
        dbus_message_iter_append_fixed_array(&data, DBUS_TYPE_BYTE, &p,
                                             static_cast<int>(bytes.size()));
        dbus_message_iter_close_container(&entry, &data);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(it, &array);
}

void AppendEmptyStringArray(DBusMessageIter* it) {
    DBusMessageIter array;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "s", &array);
    dbus_message_iter_close_container(it, &array);
}

// ---- Reading arguments ----------------------------------------------------------------------

bool ReadInt(DBusMessageIter* it, int* value) {
    // The type is checked first because libdbus writes out whatever the message holds, without
    // converting. On a mismatch the iterator stays where it is and value keeps what the caller put
    // there, so defaults survive.
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_INT32) {
        return false;
    }
    dbus_int32_t v = 0;
    dbus_message_iter_get_basic(it, &v);
    *value = v;
    dbus_message_iter_next(it);
    return true;
}

bool ReadString(DBusMessageIter* it, std::string* value) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) {
        return false;
    }
    const char* v = nullptr;
    dbus_message_iter_get_basic(it, &v);
    *value = v;
    dbus_message_iter_next(it);
    return true;
}

std::vector<int> ReadIntArray(DBusMessageIter* it) {
    std::vector<int> values;
    // An argument of another type, or none at all, gives an empty list and leaves the iterator in
    // place, so a caller cannot tell it from an empty array.
    if (dbus_message_iter_get_arg_type(it) == DBUS_TYPE_ARRAY) {
        DBusMessageIter array;
        dbus_message_iter_recurse(it, &array);
        int v = 0;
        while (ReadInt(&array, &v)) {
            values.push_back(v);
        }
        dbus_message_iter_next(it);
    }
    return values;
}

std::vector<std::string> ReadStringArray(DBusMessageIter* it) {
    std::vector<std::string> values;
    if (dbus_message_iter_get_arg_type(it) == DBUS_TYPE_ARRAY) {
        DBusMessageIter array;
        dbus_message_iter_recurse(it, &array);
        std::string v;
        while (ReadString(&array, &v)) {
            values.push_back(v);
        }
        dbus_message_iter_next(it);
    }
    return values;
}

DBusHandlerResult Handled(int result) {
    return static_cast<DBusHandlerResult>(result);
}

// libdbus calls back through plain function pointers; self is the this pointer that Export passed
// at registration. The notifier must therefore stay at its address for as long as the connection
// can dispatch.
DBusHandlerResult ItemThunk(DBusConnection*, DBusMessage* message, void* self) {
    return Handled(static_cast<StatusNotifier*>(self)->HandleItemMessage(message));
}

DBusHandlerResult MenuThunk(DBusConnection*, DBusMessage* message, void* self) {
    return Handled(static_cast<StatusNotifier*>(self)->HandleMenuMessage(message));
}

DBusHandlerResult SignalThunk(DBusConnection*, DBusMessage* message, void* self) {
    return Handled(static_cast<StatusNotifier*>(self)->HandleSignal(message));
}

} // namespace

// Translates a Windows menu caption to dbusmenu's form, where an underscore marks the access key.
// A doubled ampersand is a literal one, a single ampersand becomes the marker, and a literal
// underscore is doubled so that it is not taken for a marker: "&Save_as && quit" gives "_Save__as
// & quit". A lone ampersand at the very end also becomes an underscore.
std::string DbusMenuLabel(const std::string& label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&') {
            if (i + 1 < label.size() && label[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (label[i] == '_') {
            out += "__";
        } else {
            out += label[i];
        }
    }
    return out;
}

std::unique_ptr<StatusNotifier> StatusNotifier::Connect(const std::string& address,
                                                        Handlers handlers, std::string* error) {
    DBusError dbusError;
    dbus_error_init(&dbusError);
    DBusConnection* connection = nullptr;
    // The two ways in differ: dbus_bus_get_private finds the session bus and registers with it by
    // itself, while a connection opened by address has to be registered before the bus accepts
    // anything else from it.
    if (address.empty()) {
        connection = dbus_bus_get_private(DBUS_BUS_SESSION, &dbusError);
    } else {
        connection = dbus_connection_open_private(address.c_str(), &dbusError);
        if (connection != nullptr && !dbus_bus_register(connection, &dbusError)) {
            // A private connection must be closed before its last reference goes; dropping the
            // reference alone is an error in libdbus.
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            connection = nullptr;
        }
    }
    if (connection == nullptr) {
        *error = dbusError.message != nullptr ? dbusError.message : "no session bus";
        dbus_error_free(&dbusError);
        return nullptr;
    }
    // The program decides what a lost bus means, not the library.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // From here the notifier owns the connection, and its destructor is what closes and releases
    // it.
    std::unique_ptr<StatusNotifier> notifier(new StatusNotifier(connection, std::move(handlers)));
    if (!notifier->Export(error)) {
        return nullptr;
    }
    return notifier;
}

StatusNotifier::StatusNotifier(DBusConnection* connection, Handlers handlers)
    : m_pConnection(connection), m_handlers(std::move(handlers)) {
}

StatusNotifier::~StatusNotifier() {
    if (m_pPendingAboutToShow != nullptr) {
        dbus_message_unref(m_pPendingAboutToShow);
    }
    dbus_connection_remove_filter(m_pConnection, SignalThunk, this);
    // Replies and signals still queued have to leave before the close, after which nothing more is
    // sent.
    dbus_connection_flush(m_pConnection);
    dbus_connection_close(m_pConnection);
    dbus_connection_unref(m_pConnection);
}

bool StatusNotifier::Export(std::string* error) {
    // The process id keeps the names of two running copies apart: process 4242 asks for
    // org.kde.StatusNotifierItem-4242-1. The trailing number is fixed, so one process can hold
    // only one such notifier on a bus at a time.
    m_strBusName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    DBusError dbusError;
    dbus_error_init(&dbusError);
    // Without the no-queue flag the bus would line this connection up behind a current owner.
    // Anything but primary ownership counts as failure, and the error's message is null when the
    // name was merely taken, as that is a reply and not an error.
    const int owned = dbus_bus_request_name(m_pConnection, m_strBusName.c_str(),
                                            DBUS_NAME_FLAG_DO_NOT_QUEUE, &dbusError);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        *error = "cannot own the bus name " + m_strBusName +
                 (dbusError.message != nullptr ? std::string(": ") + dbusError.message : "");
        dbus_error_free(&dbusError);
        return false;
    }
    static const DBusObjectPathVTable itemTable{nullptr, ItemThunk, nullptr,
                                                nullptr, nullptr,   nullptr};
    static const DBusObjectPathVTable menuTable{nullptr, MenuThunk, nullptr,
                                                nullptr, nullptr,   nullptr};
    if (!dbus_connection_register_object_path(m_pConnection, kItemPath, &itemTable, this) ||
        !dbus_connection_register_object_path(m_pConnection, kMenuPath, &menuTable, this) ||
        !dbus_connection_add_filter(m_pConnection, SignalThunk, this, nullptr)) {
        *error = "cannot export the notification-area icon on the bus";
        return false;
    }
    // A panel that starts (or starts again) after the program is told of the icon then.
    const std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',") +
                             "interface='org.freedesktop.DBus',member='NameOwnerChanged'," +
                             "arg0='" + kWatcherName + "'";
    // With a null error libdbus sends the request without blocking for an answer. The arg0 test in
    // the rule keeps ownership changes of other names from being sent here.
    dbus_bus_add_match(m_pConnection, rule.c_str(), nullptr);
    return true;
}

bool StatusNotifier::HasWatcher() const {
    // Asks the bus and waits for the answer. A failed call gives false as well, so a lost
    // connection looks like a host without a watcher.
    return dbus_bus_name_has_owner(m_pConnection, kWatcherName, nullptr) != 0;
}

// Hands the watcher the bus name from Export; the panel then finds the item at kItemPath under
// that name. HostTray::Update calls it when the icon is first offered and HandleSignal when a
// watcher appears, so it may run more than once in a session. Without a watcher nothing is sent
// and it returns false.
bool StatusNotifier::Register() {
    if (!HasWatcher()) {
        return false;
    }
    DBusMessage* call = dbus_message_new_method_call(kWatcherName, kWatcherPath, kWatcherInterface,
                                                     "RegisterStatusNotifierItem");
    DBusMessageIter it;
    dbus_message_iter_init_append(call, &it);
    AppendString(&it, m_strBusName);
    // No reply is asked for, so m_bRegistered means that a watcher was there and the call was
    // sent, not that it was accepted. HandleSignal clears it when the watcher's owner changes.
    dbus_message_set_no_reply(call, TRUE);
    Send(call);
    dbus_connection_flush(m_pConnection);
    m_bRegistered = true;
    return true;
}

int StatusNotifier::Descriptor() const {
    int fd = -1;
    dbus_connection_get_unix_fd(m_pConnection, &fd);
    return fd;
}

// Reads what has arrived without waiting (timeout 0), then runs the handlers for one message after
// another until the queue is empty. HostTray's callbacks run inside this loop too, on the caller's
// thread. The last flush does wait, until the outgoing queue is written.
void StatusNotifier::Dispatch() {
    dbus_connection_read_write(m_pConnection, 0);
    while (dbus_connection_dispatch(m_pConnection) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    dbus_connection_flush(m_pConnection);
}

// Takes over the caller's reference: the connection holds its own until the message is written, so
// the caller must not touch message afterwards.
void StatusNotifier::Send(DBusMessage* message) {
    dbus_connection_send(m_pConnection, message, nullptr);
    dbus_message_unref(message);
}

void StatusNotifier::EmitSignal(const char* path, const char* interface, const char* member) {
    // The signal carries no value; a panel that hears it fetches the property again, so callers
    // must store the new value before they emit.
    Send(dbus_message_new_signal(path, interface, member));
    dbus_connection_flush(m_pConnection);
}

void StatusNotifier::SetTitle(const std::string& title) {
    // HostTray::Update can set the title and the tip at each pass, so without the comparison every
    // pass would put a signal on the bus and make the panel read the property again.
    if (title != m_strTitle) {
        m_strTitle = title;
        EmitSignal(kItemPath, kItemInterface, "NewTitle");
    }
}

void StatusNotifier::SetToolTip(const std::string& text) {
    if (text != m_strToolTip) {
        m_strToolTip = text;
        EmitSignal(kItemPath, kItemInterface, "NewToolTip");
    }
}

void StatusNotifier::SetIcon(const TrayPicture& picture) {
    m_icon = picture;
    EmitSignal(kItemPath, kItemInterface, "NewIcon");
}

void StatusNotifier::SetMenu(std::vector<TrayMenuEntry> entries) {
    auto same = [](const TrayMenuEntry& a, const TrayMenuEntry& b) {
        return a.command == b.command && a.label == b.label && a.bEnabled == b.bEnabled &&
               a.bSeparator == b.bSeparator;
    };
    // This form of std::equal takes both end iterators and so compares lengths too: a longer or
    // shorter menu counts as different. An unchanged menu keeps its revision and raises no signal.
    if (std::equal(entries.begin(), entries.end(), m_menu.begin(), m_menu.end(), same)) {
        return;
    }
    // Menu and revision change before the signal goes out, since the panel answers it with
    // GetLayout, which returns both. The parent id 0 in the signal says that the whole tree below
    // the root is out of date.
    m_menu = std::move(entries);
    ++m_nRevision;
    DBusMessage* signal = dbus_message_new_signal(kMenuPath, kMenuInterface, "LayoutUpdated");
    dbus_uint32_t revision = m_nRevision;
    dbus_int32_t parent = kRootId;
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &revision, DBUS_TYPE_INT32, &parent,
                             DBUS_TYPE_INVALID);
    Send(signal);
    dbus_connection_flush(m_pConnection);
}

// Ends the question that HandleMenuMessage left open, and does nothing when none is open, so
// HostTray can call it in either state. Before an answer of true the caller must have run SetMenu,
// because the panel may fetch the layout as soon as it gets the answer.
void StatusNotifier::AnswerAboutToShow(bool bUpdated) {
    if (m_pPendingAboutToShow == nullptr) {
        return;
    }
    DBusMessage* reply = dbus_message_new_method_return(m_pPendingAboutToShow);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    if (m_bPendingIsGroup) {
        // The group form returns two integer arrays, the ids to refresh and the ids not found. For
        // true that is [0] and [], for false [] and []; the second array stays empty either way.
        for (int n = 0; n < 2; ++n) {
            DBusMessageIter array;
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "i", &array);
            if (n == 0 && bUpdated) {
                dbus_int32_t root = kRootId;
                dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &root);
            }
            dbus_message_iter_close_container(&it, &array);
        }
    } else {
        dbus_bool_t updated = bUpdated;
        dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &updated);
    }
    Send(reply);
    dbus_connection_flush(m_pConnection);
    // Drops the reference taken when the question came in. Clearing the pointer keeps a second
    // call from replying twice to one message.
    dbus_message_unref(m_pPendingAboutToShow);
    m_pPendingAboutToShow = nullptr;
}

// Runs as a connection filter, so it sees incoming messages before the object paths do, method
// calls included. It returns not yet handled even for the signal it uses; claiming the messages
// would keep them from the item and menu handlers.
int StatusNotifier::HandleSignal(DBusMessage* message) {
    if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                  &oldOwner, DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
            std::strcmp(name, kWatcherName) == 0) {
            // A new owner knows nothing of earlier registrations, and an empty newOwner means that
            // the watcher has left, so the flag falls in both cases and rises again only if
            // Register finds the new one.
            m_bRegistered = false;
            if (*newOwner != '\0') {
                Register();
            }
        }
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

int StatusNotifier::HandleItemMessage(DBusMessage* message) {
    if (dbus_message_is_method_call(message, kIntrospectableInterface, "Introspect")) {
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kItemIntrospection, DBUS_TYPE_INVALID);
        Send(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_has_interface(message, kPropertiesInterface)) {
        AnswerProperties(message, false);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (!dbus_message_has_interface(message, kItemInterface)) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    const char* member = dbus_message_get_member(message);
    std::optional<Click> click;
    if (std::strcmp(member, "Activate") == 0) {
        click = Click::Activate;
    } else if (std::strcmp(member, "SecondaryActivate") == 0) {
        click = Click::SecondaryActivate;
    } else if (std::strcmp(member, "ContextMenu") == 0) {
        click = Click::ContextMenu;
    } else if (std::strcmp(member, "Scroll") != 0) {
        // Scroll is a known member without an action: it goes on to the reply below with click
        // unset. For any other name libdbus itself answers the caller with an unknown-method
        // error.
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    // The reply is queued first, so it does not depend on what the click handler does. The x and y
    // arguments are not read.
    Send(dbus_message_new_method_return(message));
    if (click && m_handlers.onClick) {
        m_handlers.onClick(*click);
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}

void StatusNotifier::AnswerProperties(DBusMessage* message, bool bMenu) {
    const char* member = dbus_message_get_member(message);
    const bool getAll = std::strcmp(member, "GetAll") == 0;
    const bool get = std::strcmp(member, "Get") == 0;
    DBusMessageIter args;
    std::string interface;
    std::string name;
    // The iterator moves on with each read, so the order is interface, then name for Get. GetAll
    // has no name, and any other member, Set included, ends here with an error.
    if (!dbus_message_iter_init(message, &args) || !ReadString(&args, &interface) ||
        (get && !ReadString(&args, &name)) || (!get && !getAll)) {
        Send(dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS,
                                    "the icon's properties can only be read"));
        return;
    }
    // Writes one property as a variant. The last branch of each half catches the names not spelled
    // out above it, so the lambda relies on the check further down having refused unknown names
    // first.
    auto appendValue = [this, bMenu](DBusMessageIter* it, const std::string& property) {
        if (bMenu) {
            if (property == "Version") {
                AppendVariant(it, DBUS_TYPE_UINT32, "u",
                              static_cast<dbus_uint32_t>(kMenuProtocolVersion));
            } else if (property == "TextDirection") {
                AppendVariantString(it, "ltr");
            } else if (property == "Status") {
                AppendVariantString(it, "normal");
            } else {
                DBusMessageIter v;
                dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "as", &v);
                AppendEmptyStringArray(&v);
                dbus_message_iter_close_container(it, &v);
            }
            return;
        }
        if (property == "Category") {
            AppendVariantString(it, kCategory);
        } else if (property == "Id") {
            AppendVariantString(it, kItemId);
        } else if (property == "Title") {
            AppendVariantString(it, m_strTitle);
        } else if (property == "Status") {
            AppendVariantString(it, "Active");
        } else if (property == "WindowId") {
            AppendVariant(it, DBUS_TYPE_INT32, "i", static_cast<dbus_int32_t>(0));
        } else if (property == "ItemIsMenu") {
            // False tells the panel that a primary click is an activation and not a request for
            // the menu.
            AppendVariantBool(it, false);
        } else if (property == "Menu") {
            AppendVariant(it, DBUS_TYPE_OBJECT_PATH, "o", kMenuPath);
        } else if (property == "IconPixmap" || property == "OverlayIconPixmap" ||
                   property == "AttentionIconPixmap") {
            DBusMessageIter v;
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "a(iiay)", &v);
            AppendPixmaps(&v, property == "IconPixmap" ? &m_icon : nullptr);
            dbus_message_iter_close_container(it, &v);
        } else if (property == "ToolTip") {
            DBusMessageIter v;
            DBusMessageIter tip;
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
            dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &tip);
            // The four fields are icon name, pictures, title and text; the tip goes into the title
            // field and the others stay empty.
            AppendString(&tip, "");
            AppendPixmaps(&tip, nullptr);
            AppendString(&tip, m_strToolTip);
            AppendString(&tip, "");
            dbus_message_iter_close_container(&v, &tip);
            dbus_message_iter_close_container(it, &v);
        } else {
            AppendVariantString(it, ""); // the icon, overlay, attention and theme names
        }
    };
    const auto& names =
        bMenu ? std::vector<std::string>(std::begin(kMenuProperties), std::end(kMenuProperties))
              : std::vector<std::string>(std::begin(kItemProperties), std::end(kItemProperties));
    const char* ownInterface = bMenu ? kMenuInterface : kItemInterface;
    if (interface != ownInterface ||
        (get && std::find(names.begin(), names.end(), name) == names.end())) {
        Send(dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_PROPERTY,
                                    ("no property " + interface + "." + name).c_str()));
        return;
    }
    DBusMessage* reply = dbus_message_new_method_return(message);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    if (get) {
        appendValue(&it, name);
    } else {
        DBusMessageIter dict;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        for (const auto& property : names) {
            DBusMessageIter entry;
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            AppendString(&entry, property);
            appendValue(&entry, property);
            dbus_message_iter_close_container(&dict, &entry);
        }
        dbus_message_iter_close_container(&it, &dict);
    }
    Send(reply);
}

namespace {

// The names of the properties a menu item has (id 0: the root; id n: entry n - 1).
std::vector<std::string> ItemPropertyNames(const std::vector<TrayMenuEntry>& menu, int id) {
    if (id == kRootId) {
        return {"children-display"};
    }
    // With three entries the ids 1 to 3 pass; 4 or -1 gives an empty list, which GetProperty turns
    // into an error.
    if (id < 0 || static_cast<std::size_t>(id) > menu.size()) {
        return {};
    }
    if (menu[static_cast<std::size_t>(id) - 1].bSeparator) {
        return {"type", "visible"};
    }
    return {"label", "enabled", "visible"};
}

// One property of a menu item as a variant; the name is one ItemPropertyNames gives.
void AppendItemValue(DBusMessageIter* it, const std::vector<TrayMenuEntry>& menu, int id,
                     const std::string& name) {
    if (name == "children-display") {
        AppendVariantString(it, "submenu");
        return;
    }
    // Only the root has children-display, so id is at least 1 here and the subtraction cannot
    // wrap, provided the caller took name from ItemPropertyNames.
    const TrayMenuEntry& entry = menu[static_cast<std::size_t>(id) - 1];
    if (name == "type") {
        AppendVariantString(it, "separator");
    } else if (name == "label") {
        AppendVariantString(it, DbusMenuLabel(entry.label));
    } else if (name == "enabled") {
        AppendVariantBool(it, entry.bEnabled);
    } else {
        AppendVariantBool(it, true); // visible
    }
}

// The properties of one menu item that `names` asks for (all when empty), as a{sv}.
void AppendItemProperties(DBusMessageIter* it, const std::vector<TrayMenuEntry>& menu, int id,
                          const std::vector<std::string>& names) {
    DBusMessageIter dict;
    dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    // Walking the item's own list rather than the request leaves names the item lacks out of the
    // reply without an error.
    for (const std::string& name : ItemPropertyNames(menu, id)) {
        if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
            continue;
        }
        DBusMessageIter entry;
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        AppendString(&entry, name);
        AppendItemValue(&entry, menu, id, name);
        dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(it, &dict);
}

// (ia{sv}av): an item with its children down to `depth` levels (-1: all).
void AppendLayoutNode(DBusMessageIter* it, const std::vector<TrayMenuEntry>& menu, int id,
                      int depth, const std::vector<std::string>& names) {
    DBusMessageIter node;
    dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &node);
    dbus_int32_t nodeId = id;
    dbus_message_iter_append_basic(&node, DBUS_TYPE_INT32, &nodeId);
    AppendItemProperties(&node, menu, id, names);
    DBusMessageIter children;
    dbus_message_iter_open_container(&node, DBUS_TYPE_ARRAY, "v", &children);
    // The menu is one level deep: only the root gets children, and each child call has an id above
    // 0, so the recursion ends after one step. Depth 0 returns the root alone; 1 or -1 returns the
    // root with its entries.
    if (id == kRootId && depth != 0) {
        for (std::size_t i = 0; i < menu.size(); ++i) {
            DBusMessageIter child;
            // The children field is an array of variants, so each node is wrapped in one; an
            // entry's own children array is empty but still has to be written.
            dbus_message_iter_open_container(&children, DBUS_TYPE_VARIANT, "(ia{sv}av)", &child);
            AppendLayoutNode(&child, menu, static_cast<int>(i) + 1, depth - 1, names);
            dbus_message_iter_close_container(&children, &child);
        }
    }
    dbus_message_iter_close_container(&node, &children);
    dbus_message_iter_close_container(it, &node);
}

} // namespace

int StatusNotifier::HandleMenuMessage(DBusMessage* message) {
    if (dbus_message_is_method_call(message, kIntrospectableInterface, "Introspect")) {
        DBusMessage* reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kMenuIntrospection, DBUS_TYPE_INVALID);
        Send(reply);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (dbus_message_has_interface(message, kPropertiesInterface)) {
        AnswerProperties(message, true);
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (!dbus_message_has_interface(message, kMenuInterface)) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    const std::string member = dbus_message_get_member(message);
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    if (member == "GetLayout") {
        AnswerLayout(message);
    } else if (member == "GetGroupProperties") {
        AnswerGroupProperties(message);
    } else if (member == "GetProperty") {
        int id = 0;
        std::string name;
        const bool read = ReadInt(&args, &id) && ReadString(&args, &name);
        const auto names = ItemPropertyNames(m_menu, id);
        // The name has to be one that this very item has: enabled is refused for a separator, and
        // label for the root.
        if (!read || std::find(names.begin(), names.end(), name) == names.end()) {
            Send(dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS,
                                        "no such menu item or property"));
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        DBusMessage* reply = dbus_message_new_method_return(message);
        DBusMessageIter out;
        dbus_message_iter_init_append(reply, &out);
        AppendItemValue(&out, m_menu, id, name);
        Send(reply);
    } else if (member == "Event") {
        int id = 0;
        std::string eventId;
        ReadInt(&args, &id);
        ReadString(&args, &eventId);
        // Replies before acting, as a choice leads on into HostTray, which may right-click the
        // program's icon. An event name that cannot be read stays empty, and OnMenuEvent ignores
        // it.
        Send(dbus_message_new_method_return(message));
        OnMenuEvent(id, eventId);
    } else if (member == "EventGroup") {
        std::vector<std::pair<int, std::string>> events;
        if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
            DBusMessageIter array;
            dbus_message_iter_recurse(&args, &array);
            while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
                DBusMessageIter event;
                dbus_message_iter_recurse(&array, &event);
                int id = 0;
                std::string eventId;
                if (ReadInt(&event, &id) && ReadString(&event, &eventId)) {
                    events.emplace_back(id, eventId);
                }
                dbus_message_iter_next(&array);
            }
        }
        DBusMessage* reply = dbus_message_new_method_return(message);
        DBusMessageIter out;
        DBusMessageIter errors;
        dbus_message_iter_init_append(reply, &out);
        // The list of ids in error goes out empty in every case; OnMenuEvent ignores clicks on ids
        // the menu does not have.
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &errors);
        dbus_message_iter_close_container(&out, &errors);
        Send(reply);
        for (const auto& [id, eventId] : events) {
            OnMenuEvent(id, eventId);
        }
    } else if (member == "AboutToShow" || member == "AboutToShowGroup") {
        const bool group = member == "AboutToShowGroup";
        int id = 0;
        const bool root = group ? [&] {
            const auto ids = ReadIntArray(&args);
            return std::find(ids.begin(), ids.end(), kRootId) != ids.end();
        }()
                                : ReadInt(&args, &id) && id == kRootId;
        // An older question is answered first: nothing new for it.
        AnswerAboutToShow(false);
        // The reply is put off: the extra reference keeps the call alive until AnswerAboutToShow
        // replies, once the program's menu is open or HostTray's timeout has passed. Both fields
        // must be set before the handler runs, because HostTray answers from inside it when it
        // could not ask for the menu. The older question has to be answered before this line, or
        // its reference would be lost.
        m_pPendingAboutToShow = dbus_message_ref(message);
        m_bPendingIsGroup = group;
        if (root && m_handlers.onMenuAboutToShow) {
            m_handlers.onMenuAboutToShow();
        } else {
            AnswerAboutToShow(false);
        }
    } else {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    // This is also the result for a put-off AboutToShow; not yet handled would make libdbus send
    // an error reply at once.
    return DBUS_HANDLER_RESULT_HANDLED;
}

void StatusNotifier::AnswerLayout(DBusMessage* message) {
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    int parent = 0;
    int depth = -1;
    if (!ReadInt(&args, &parent) || !ReadInt(&args, &depth) || parent < 0 ||
        static_cast<std::size_t>(parent) > m_menu.size()) {
        Send(dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS, "no such menu item"));
        return;
    }
    const auto names = ReadStringArray(&args);
    DBusMessage* reply = dbus_message_new_method_return(message);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    // The revision travels with the layout so that the panel can match it to the one in
    // LayoutUpdated.
    dbus_uint32_t revision = m_nRevision;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &revision);
    AppendLayoutNode(&it, m_menu, parent, depth, names);
    Send(reply);
}

void StatusNotifier::AnswerGroupProperties(DBusMessage* message) {
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    auto ids = ReadIntArray(&args);
    const auto names = ReadStringArray(&args);
    // An empty list asks for the whole menu: with three entries it becomes 0, 1, 2, 3, the root
    // included.
    if (ids.empty()) {
        for (int id = 0; id <= static_cast<int>(m_menu.size()); ++id) {
            ids.push_back(id);
        }
    }
    DBusMessage* reply = dbus_message_new_method_return(message);
    DBusMessageIter it;
    DBusMessageIter array;
    dbus_message_iter_init_append(reply, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
    for (int id : ids) {
        // Ids the menu does not have are left out, so the reply may hold fewer items than were
        // asked for.
        if (id < 0 || static_cast<std::size_t>(id) > m_menu.size()) {
            continue;
        }
        DBusMessageIter entry;
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_int32_t itemId = id;
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &itemId);
        AppendItemProperties(&entry, m_menu, id, names);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(&it, &array);
    Send(reply);
}

void StatusNotifier::OnMenuEvent(int id, const std::string& eventId) {
    // The id comes from the panel, so it is checked against m_menu before it serves as an index:
    // id 2 reaches m_menu[1]. The root has no command and is excluded.
    if (eventId == "clicked" && id > 0 && static_cast<std::size_t>(id) <= m_menu.size()) {
        const TrayMenuEntry& entry = m_menu[static_cast<std::size_t>(id) - 1];
        // Separators and greyed entries are dropped here whatever the panel sends. The handler
        // gets the program's own command, not the id; HostTray keeps it as the pending choice
        // until the program's menu is open.
        if (!entry.bSeparator && entry.bEnabled && m_handlers.onMenuChosen) {
            m_handlers.onMenuChosen(entry.command);
        }
    } else if (eventId == "closed" && id == kRootId && m_handlers.onMenuClosed) {
        // This handler is optional: HostTray::Connect leaves it unset, and closing the panel's
        // menu then has no effect.
        m_handlers.onMenuClosed();
    }
}

} // namespace frontend
