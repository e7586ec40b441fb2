// Ombi's icon in a panel of the host, the panel played by a test watcher on a private bus:
// the program's own right-click handling picks the menu the panel shows (the full menu
// with a locked disk, Exit alone once the disk is gone), the panel's choices become the
// program's commands (its menu opens again for each and the choice is made there), and
// its click brings the minimised window back.
#include "frontend/tray/HostTray.h"

#include "frontend/OmbiProgram.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"
#include "platform/win32/winuser.h"

#include "unit/tray/TestBus.h"
#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace driver = win32::driver;
using traytest::MethodCall;
using traytest::ReplyText;

constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kFullLayout =
    "(0, {children-display: \"submenu\"}, ["
    "(1, {label: \"Zelkorin(_W)\", enabled: true, visible: true}, []), "
    "(2, {label: \"Vonmirel(_X)\", enabled: true, visible: true}, []), "
    "(3, {label: \"Login(_Y)\", enabled: true, visible: true}, []), "
    "(4, {type: \"separator\", visible: true}, []), "
    "(5, {label: \"Exit(_Z)\", enabled: true, visible: true}, [])])";
constexpr const char* kExitOnlyLayout =
    "(0, {children-display: \"submenu\"}, ["
    "(1, {label: \"Zelkorin(_W)\", enabled: false, visible: true}, []), "
    "(2, {label: \"Vonmirel(_X)\", enabled: false, visible: true}, []), "
    "(3, {label: \"Login(_Y)\", enabled: false, visible: true}, []), "
    "(4, {label: \"Exit(_Z)\", enabled: true, visible: true}, [])])";

std::string WindowText(HWND hwnd) {
    char text[128] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

class HostTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.Running()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps.sh installs it)";
        }
        bus.StartWatcher();
        bus.WatchSignals();
        std::string error;
        tray = frontend::HostTray::Connect(bus.Address(), &error);
        ASSERT_TRUE(tray) << error;
    }

    const std::string& Item() const { return tray->Notifier().BusName(); }
    std::string Call(DBusMessage* call) {
        return ReplyText(bus.Call(call, [this] { tray->Update(); }));
    }
    // The panel asks before it shows the menu; the tray passes the question to the program.
    void AskForMenu() {
        DBusMessage* ask = MethodCall(Item(), kMenuPath, kMenuInterface, "AboutToShow");
        dbus_int32_t root = 0;
        dbus_message_append_args(ask, DBUS_TYPE_INT32, &root, DBUS_TYPE_INVALID);
        m_pending = bus.Send(ask);
        bus.Pump(5);
        tray->Update();
    }
    std::string Answer() {
        tray->Update();
        for (int i = 0; i < 100 && !dbus_pending_call_get_completed(m_pending); ++i) {
            bus.Pump(5);
        }
        std::string text = ReplyText(dbus_pending_call_steal_reply(m_pending));
        dbus_pending_call_unref(m_pending);
        return text;
    }
    std::string Layout() {
        DBusMessage* call = MethodCall(Item(), kMenuPath, kMenuInterface, "GetLayout");
        dbus_int32_t parent = 0;
        dbus_int32_t depth = -1;
        DBusMessageIter it;
        DBusMessageIter names;
        dbus_message_append_args(call, DBUS_TYPE_INT32, &parent, DBUS_TYPE_INT32, &depth,
                                 DBUS_TYPE_INVALID);
        dbus_message_iter_init_append(call, &it);
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &names);
        dbus_message_iter_close_container(&it, &names);
        const std::string text = Call(call);
        return text.substr(text.find("; ") + 2); // without the revision
    }
    void MenuEvent(int id, const char* eventId) {
        DBusMessage* call = MethodCall(Item(), kMenuPath, kMenuInterface, "Event");
        DBusMessageIter it;
        DBusMessageIter data;
        dbus_int32_t itemId = id;
        dbus_uint32_t timestamp = 0;
        const char* empty = "";
        dbus_message_iter_init_append(call, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &itemId);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &eventId);
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &data);
        dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
        dbus_message_iter_close_container(&it, &data);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &timestamp);
        EXPECT_EQ(Call(call), "");
    }
    void Activate() {
        DBusMessage* call =
            MethodCall(Item(), "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
        dbus_int32_t x = 0;
        dbus_int32_t y = 0;
        dbus_message_append_args(call, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
        EXPECT_EQ(Call(call), "");
    }

    traytest::TestBus bus;
    std::unique_ptr<frontend::HostTray> tray;
    DBusPendingCall* m_pending = nullptr;
};

TEST_F(HostTrayTest, ThePanelShowsAndChoosesTheProgramsOwnMenus) {
    auto pc = machine::BuildMachineFromScript(
        "machine os=2000\n"
        "disk stick serial=1a2b3c4d units=2 letters=F,E password=\"secret\"\n"
        "plug stick\n");
    machine::ScopedCurrent current(*pc);
    HWND main = nullptr;
    wintest::IdleScript script({
        [&] {
            // The program made its icon: the panel is told of it.
            tray->Update();
            for (int i = 0; i < 50 && bus.Registered().empty(); ++i) {
                bus.Pump(5);
            }
            EXPECT_EQ(bus.Registered(), std::vector<std::string>{Item()});
            EXPECT_TRUE(tray->IsShown());
            main = driver::TrayIcons().at(0).hwnd;
        },
        [&] {
            // Asked once at the start, the program's menu gives the panel its items, and
            // closes again at once.
            ASSERT_TRUE(driver::OpenMenu());
            tray->Update();
            EXPECT_EQ(Layout(), kFullLayout);
        },
        [&] {
            EXPECT_FALSE(driver::OpenMenu());
            driver::LetTimePass(2000);
        },
        [&] {
            tray->Update();
            EXPECT_EQ(tray->Notifier().Title(), "Ombi");
            AskForMenu();
        },
        [&] {
            // A locked disk with a password: the full menu, Login enabled; the program's
            // own menu closes once the panel has its items.
            EXPECT_EQ(Answer(), "true");
            EXPECT_EQ(Layout(), kFullLayout);
            MenuEvent(3, "clicked");
        },
        [&] {
            // The choice opens the program's menu again and is made there.
            ASSERT_TRUE(driver::OpenMenu());
            tray->Update();
        },
        [&] {
            EXPECT_EQ(WindowText(GetForegroundWindow()), "Login");
            driver::PressKey(VK_ESCAPE);
        },
        [&] {
            pc->Unplug("stick");
            driver::LetTimePass(2000);
        },
        [&] { AskForMenu(); },
        [&] {
            // No disk: the menu of Exit alone, and the panel was told it changed.
            EXPECT_EQ(Answer(), "true");
            EXPECT_EQ(Layout(), kExitOnlyLayout);
            bus.Pump(10);
            EXPECT_EQ(bus.Signals().back(), "LayoutUpdated 3");
        },
        [&] {
            EXPECT_FALSE(driver::OpenMenu());
            EXPECT_TRUE(driver::SystemCommand(main, SC_MINIMIZE));
        },
        [&] {
            EXPECT_FALSE(IsWindowVisible(main));
            Activate();
        },
        [&] {
            EXPECT_TRUE(IsWindowVisible(main));
            MenuEvent(4, "clicked");
        },
        [&] { tray->Update(); }, // Exit, in the menu opened for it
    });
    EXPECT_EQ(frontend::OmbiProgram().run(), 0);
    EXPECT_TRUE(script.Finished()) << script.StepsRun();
}

} // namespace
