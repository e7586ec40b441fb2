// A private session bus for the tray tests (a dbus-daemon of the test's own), a
// StatusNotifierWatcher on it that records the items it is told of, and calls on the bus
// that keep the item under test answering while they wait.
#pragma once

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace traytest {

class TestBus {
public:
    TestBus() {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(out[0]);
            // Its notices (an fd limit it may not raise here) are no part of the test.
            if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
                ::dup2(null, 2);
            }
            if (out[1] != 3) {
                ::dup2(out[1], 3);
                ::close(out[1]);
            }
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                     "--print-address=3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char ch = 0;
        while (::read(out[0], &ch, 1) == 1 && ch != '\n') {
            m_address += ch;
        }
        ::close(out[0]);
        if (m_address.empty()) {
            return;
        }
        m_pConnection = Connect();
    }
    ~TestBus() {
        if (m_pConnection != nullptr) {
            dbus_connection_close(m_pConnection);
            dbus_connection_unref(m_pConnection);
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    bool Running() const { return m_pConnection != nullptr; }
    const std::string& Address() const { return m_address; }
    DBusConnection* Connection() const { return m_pConnection; }

    DBusConnection* Connect() const {
        DBusConnection* c = dbus_connection_open_private(m_address.c_str(), nullptr);
        if (c != nullptr && !dbus_bus_register(c, nullptr)) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
            return nullptr;
        }
        if (c != nullptr) {
            dbus_connection_set_exit_on_disconnect(c, FALSE);
        }
        return c;
    }

    // Takes the watcher's name and answers RegisterStatusNotifierItem.
    void StartWatcher() {
        dbus_bus_request_name(m_pConnection, "org.kde.StatusNotifierWatcher",
                              DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
        static const DBusObjectPathVTable table{nullptr, WatcherThunk, nullptr,
                                                nullptr, nullptr,      nullptr};
        dbus_connection_register_object_path(m_pConnection, "/StatusNotifierWatcher", &table, this);
        dbus_connection_flush(m_pConnection);
    }
    const std::vector<std::string>& Registered() const { return m_registered; }

    // Signals seen by the test's connection (member names, with their first integer
    // argument for LayoutUpdated).
    void WatchSignals() {
        // With an error to fill, the rule is in place when the call returns.
        DBusError error;
        dbus_error_init(&error);
        dbus_bus_add_match(m_pConnection, "type='signal'", &error);
        dbus_error_free(&error);
        dbus_connection_add_filter(m_pConnection, SignalThunk, this, nullptr);
    }
    const std::vector<std::string>& Signals() const { return m_signals; }

    // Reads and dispatches what came for the test's connection, `ms` at most.
    void Pump(int ms = 0) { dbus_connection_read_write_dispatch(m_pConnection, ms); }

    // Calls a method of the item under test; `serve` lets the item answer meanwhile.
    // Returns the reply (to unref), or null after a second without one.
    DBusMessage* Call(DBusMessage* call, const std::function<void()>& serve) {
        DBusPendingCall* pending = nullptr;
        dbus_connection_send_with_reply(m_pConnection, call, &pending, DBUS_TIMEOUT_INFINITE);
        dbus_message_unref(call);
        dbus_connection_flush(m_pConnection);
        for (int i = 0; i < 200 && !dbus_pending_call_get_completed(pending); ++i) {
            serve();
            Pump(5);
        }
        DBusMessage* reply = dbus_pending_call_steal_reply(pending);
        dbus_pending_call_unref(pending);
        return reply;
    }
    // Sends a call and leaves its answer to come later (Completed, Reply).
    DBusPendingCall* Send(DBusMessage* call) {
        DBusPendingCall* pending = nullptr;
        dbus_connection_send_with_reply(m_pConnection, call, &pending, DBUS_TIMEOUT_INFINITE);
        dbus_message_unref(call);
        dbus_connection_flush(m_pConnection);
        return pending;
    }

private:
    static DBusHandlerResult WatcherThunk(DBusConnection* c, DBusMessage* m, void* self) {
        if (!dbus_message_is_method_call(m, "org.kde.StatusNotifierWatcher",
                                         "RegisterStatusNotifierItem")) {
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        }
        const char* service = nullptr;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
        static_cast<TestBus*>(self)->m_registered.push_back(service != nullptr ? service : "");
        if (!dbus_message_get_no_reply(m)) {
            DBusMessage* reply = dbus_message_new_method_return(m);
            dbus_connection_send(c, reply, nullptr);
            dbus_message_unref(reply);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }
    static DBusHandlerResult SignalThunk(DBusConnection*, DBusMessage* m, void* self) {
        if (dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_SIGNAL &&
            std::string(dbus_message_get_path(m)) != "/org/freedesktop/DBus") {
            std::string text = dbus_message_get_member(m);
            dbus_uint32_t revision = 0;
            if (text == "LayoutUpdated" &&
                dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &revision, DBUS_TYPE_INVALID)) {
                text += " " + std::to_string(revision);
            }
            static_cast<TestBus*>(self)->m_signals.push_back(text);
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    pid_t m_pid = -1;
    std::string m_address;
    DBusConnection* m_pConnection = nullptr;
    std::vector<std::string> m_registered;
    std::vector<std::string> m_signals;
};

// A value read from a message, written out: strings quoted, structures in (), arrays in
// [], dictionaries in {k: v}, variants bare, byte arrays as hex.
inline std::string Text(DBusMessageIter* it) {
    std::string out;
    const int type = dbus_message_iter_get_arg_type(it);
    switch (type) {
    case DBUS_TYPE_STRING:
    case DBUS_TYPE_OBJECT_PATH: {
        const char* s = nullptr;
        dbus_message_iter_get_basic(it, &s);
        return std::string("\"") + s + "\"";
    }
    case DBUS_TYPE_BOOLEAN: {
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(it, &b);
        return b ? "true" : "false";
    }
    case DBUS_TYPE_INT32: {
        dbus_int32_t i = 0;
        dbus_message_iter_get_basic(it, &i);
        return std::to_string(i);
    }
    case DBUS_TYPE_UINT32: {
        dbus_uint32_t u = 0;
        dbus_message_iter_get_basic(it, &u);
        return std::to_string(u) + "u";
    }
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        return Text(&inner);
    }
    case DBUS_TYPE_ARRAY: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        if (dbus_message_iter_get_element_type(it) == DBUS_TYPE_BYTE) {
            const unsigned char* bytes = nullptr;
            int n = 0;
            dbus_message_iter_get_fixed_array(&inner, &bytes, &n);
            static const char* digits = "0123456789abcdef";
            for (int i = 0; i < n; ++i) {
                out += digits[bytes[i] >> 4];
                out += digits[bytes[i] & 15];
            }
            return "0x" + out;
        }
        const bool dict = dbus_message_iter_get_element_type(it) == DBUS_TYPE_DICT_ENTRY;
        while (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID) {
            out += (out.empty() ? "" : ", ") + Text(&inner);
            dbus_message_iter_next(&inner);
        }
        return dict ? "{" + out + "}" : "[" + out + "]";
    }
    case DBUS_TYPE_DICT_ENTRY: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&inner, &key);
        dbus_message_iter_next(&inner);
        return std::string(key) + ": " + Text(&inner);
    }
    case DBUS_TYPE_STRUCT: {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        while (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID) {
            out += (out.empty() ? "" : ", ") + Text(&inner);
            dbus_message_iter_next(&inner);
        }
        return "(" + out + ")";
    }
    default:
        return "?";
    }
}

// Every argument of a reply, written out and joined by "; "; an error's name and text.
inline std::string ReplyText(DBusMessage* reply) {
    if (reply == nullptr) {
        return "no reply";
    }
    std::string out;
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        const char* text = nullptr;
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        out = std::string("error ") + dbus_message_get_error_name(reply) + ": " +
              (text != nullptr ? text : "");
    } else {
        DBusMessageIter it;
        if (dbus_message_iter_init(reply, &it)) {
            do {
                out += (out.empty() ? "" : "; ") + Text(&it);
            } while (dbus_message_iter_next(&it));
        }
    }
    dbus_message_unref(reply);
    return out;
}

inline DBusMessage* MethodCall(const std::string& busName, const char* path, const char* interface,
                               const char* member) {
    return dbus_message_new_method_call(busName.c_str(), path, interface, member);
}

} // namespace traytest
