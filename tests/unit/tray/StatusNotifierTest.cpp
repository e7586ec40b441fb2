// The StatusNotifierItem and its dbusmenu on a private bus, read and clicked as a panel
// does: the watcher is told of the item, its properties carry the program's picture and
// texts, its layout the menu's items with their greyed states, and the panel's clicks,
// menu questions and choices reach the item's user.
#include "frontend/tray/StatusNotifier.h"

#include "unit/tray/TestBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using frontend::StatusNotifier;
using frontend::TrayMenuEntry;
using traytest::MethodCall;
using traytest::ReplyText;

// Checks a tray item from the far side of D-Bus. The fixture connects the item to a private
// daemon, and a second connection there plays the panel, sending method calls and recording
// signals. Both ends run in one thread, so a wait has to alternate the item's Dispatch with the
// bus's Pump. Replies come back as text from ReplyText, which the tests compare, while what the
// item reports to its user is collected as strings in Seen.
constexpr const char* kItem = "/StatusNotifierItem";
constexpr const char* kMenu = "/MenuBar";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// The program's first tray menu, and the one of a PC without a usable disk.
const std::vector<TrayMenuEntry> kFullMenu = {
    {1019, "Zelkorin(&W)", true, false}, {1020, "Vonmirel(&X)", true, false},
    {1021, "Login(&Y)", true, false},    {0, "", true, true},
    {2, "Exit(&Z)", true, false},
};
// The fields are command, label, enabled and separator. This menu has no separator, so Exit is its
// fourth entry, where it is the fifth of the full menu; the ids in the tests depend on that.
const std::vector<TrayMenuEntry> kExitOnlyMenu = {
    {1019, "Zelkorin(&W)", false, false},
    {1020, "Vonmirel(&X)", false, false},
    {1021, "Login(&Y)", false, false},
    {2, "Exit(&Z)", true, false},
};

// What the item's handlers reported, in the order of arrival, so that one comparison checks both
// which events came and their sequence.
struct Seen {
    std::vector<std::string> events;
};

class StatusNotifierTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the bodies can use
    // item without a null check.
    void SetUp() override {
        if (!bus.Running()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps.sh installs it)";
        }
        StatusNotifier::Handlers handlers;
        handlers.onClick = [this](StatusNotifier::Click click) {
            seen.events.push_back(click == StatusNotifier::Click::Activate            ? "activate"
                                  : click == StatusNotifier::Click::SecondaryActivate ? "secondary"
                                                                                      : "context");
        };
        // This handler only records the question and does not answer it, which leaves the panel's
        // AboutToShow call open until a test calls AnswerAboutToShow.
        handlers.onMenuAboutToShow = [this] { seen.events.push_back("about to show"); };
        handlers.onMenuChosen = [this](unsigned command) {
            seen.events.push_back("chosen " + std::to_string(command));
        };
        handlers.onMenuClosed = [this] { seen.events.push_back("closed"); };
        std::string error;
        item = StatusNotifier::Connect(bus.Address(), std::move(handlers), &error);
        ASSERT_TRUE(item) << error;
    }

    // Takes over the call message, which the bus releases after sending. The item is dispatched
    // between the reads of the reply, because it lives in this same thread and could not answer
    // otherwise. ReplyText releases the reply and gives "no reply" when none came.
    std::string Call(DBusMessage* call) {
        return ReplyText(bus.Call(call, [this] { item->Dispatch(); }));
    }
    // Reads one property of the item object. The variant around the value is not written out, so a
    // string property comes back simply in quotes.
    std::string Property(const char* name) {
        DBusMessage* call = MethodCall(item->BusName(), kItem, kProperties, "Get");
        const char* interface = "org.kde.StatusNotifierItem";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID);
        return Call(call);
    }
    // Asks for the whole tree: parent 0 is the root, depth -1 sets no limit, and an empty list of
    // names asks for all properties.
    std::string Layout() {
        DBusMessage* call = MethodCall(item->BusName(), kMenu, kMenuInterface, "GetLayout");
        dbus_int32_t parent = 0;
        dbus_int32_t depth = -1;
        DBusMessageIter it;
        DBusMessageIter names;
        dbus_message_append_args(call, DBUS_TYPE_INT32, &parent, DBUS_TYPE_INT32, &depth,
                                 DBUS_TYPE_INVALID);
        dbus_message_iter_init_append(call, &it);
        // The empty array still has to be opened and closed, or the message would lack its third
        // argument and have the wrong signature.
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &names);
        dbus_message_iter_close_container(&it, &names);
        return Call(call);
    }
    // Sends a menu event with the arguments id, event name, variant data and timestamp. The id is
    // the layout's number for the entry, not the program's command.
    std::string MenuEvent(int id, const char* eventId) {
        DBusMessage* call = MethodCall(item->BusName(), kMenu, kMenuInterface, "Event");
        DBusMessageIter it;
        DBusMessageIter data;
        dbus_int32_t itemId = id;
        dbus_uint32_t timestamp = 0;
        dbus_message_iter_init_append(call, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &itemId);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &eventId);
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &data);
        const char* empty = "";
        dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
        dbus_message_iter_close_container(&it, &data);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &timestamp);
        return Call(call);
    }

    // Members are destroyed in reverse order: the item goes first, while its daemon still runs and
    // the list its handlers write to still exists.
    traytest::TestBus bus;
    Seen seen;
    std::unique_ptr<StatusNotifier> item;
};

TEST_F(StatusNotifierTest, AWatcherIsToldOfTheItemAtOnceOrWhenItComes) {
    // Nobody owns the watcher's name yet, so registering must report failure and leave the item
    // unregistered.
    EXPECT_FALSE(item->Register());
    EXPECT_FALSE(item->IsRegistered());
    bus.StartWatcher();
    // The panel starts after the program: the item hears of the watcher and registers.
    for (int i = 0; i < 50 && bus.Registered().empty(); ++i) {
        item->Dispatch();
        bus.Pump(5);
    }
    // Comparing the whole list also catches a second registration. The loop ends on the Pump that
    // recorded the name, so the item counts as registered without another Dispatch.
    ASSERT_EQ(bus.Registered(), std::vector<std::string>{item->BusName()});
    EXPECT_TRUE(item->IsRegistered());
    EXPECT_EQ(item->BusName().rfind("org.kde.StatusNotifierItem-", 0), 0u);
}

TEST_F(StatusNotifierTest, PropertiesCarryTheProgramsPictureAndTexts) {
    item->SetTitle("Ombi");
    item->SetToolTip("Ombi");
    // Two pixels: the picture goes out as ARGB bytes in network order.
    item->SetIcon({2, 1, {0x80FF0000, 0xFF0000FF}});
    EXPECT_EQ(Property("Title"), "\"Ombi\"");
    EXPECT_EQ(Property("Id"), "\"ombi\"");
    EXPECT_EQ(Property("Status"), "\"Active\"");
    EXPECT_EQ(Property("ItemIsMenu"), "false");
    EXPECT_EQ(Property("Menu"), "\"/MenuBar\"");
    // The pixel 0x80FF0000 gives the bytes 80 ff 00 00 and 0xFF0000FF gives ff 00 00 ff, alpha
    // first whatever the byte order of the machine.
    EXPECT_EQ(Property("IconPixmap"), "[(2, 1, 0x80ff0000ff0000ff)]");
    EXPECT_EQ(Property("ToolTip"), "(\"\", [], \"Ombi\", \"\")");
    // Only the start is compared, since ReplyText puts the error's message after its name.
    EXPECT_EQ(Property("NoSuchThing").rfind("error org.freedesktop.DBus.Error.UnknownProperty", 0),
              0u);
    DBusMessage* all = MethodCall(item->BusName(), kItem, kProperties, "GetAll");
    const char* interface = "org.kde.StatusNotifierItem";
    dbus_message_append_args(all, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
    const std::string text = Call(all);
    for (const char* part : {"Category: \"Hardware\"", "Title: \"Ombi\"", "WindowId: 0",
                             "IconPixmap: [(2, 1, 0x80ff0000ff0000ff)]", "OverlayIconPixmap: []"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    }
    // Property() is tied to the item's path and interface, so the menu's version is asked for by
    // hand. The "u" in the expected text shows an unsigned value.
    DBusMessage* version = MethodCall(item->BusName(), kMenu, kProperties, "Get");
    const char* menuInterface = kMenuInterface;
    const char* name = "Version";
    dbus_message_append_args(version, DBUS_TYPE_STRING, &menuInterface, DBUS_TYPE_STRING, &name,
                             DBUS_TYPE_INVALID);
    EXPECT_EQ(Call(version), "3u");
}

TEST_F(StatusNotifierTest, TheLayoutFollowsTheMenuAndThePanelIsToldOfEachChange) {
    // The signals have to be watched before the first SetMenu, or its LayoutUpdated would be
    // missed.
    bus.WatchSignals();
    item->SetMenu(kFullMenu);
    // Entries are numbered from 1 by position, with 0 for the root, so command 1019 is id 1. The
    // first menu set brings the revision to 2.
    EXPECT_EQ(Layout(), "2u; (0, {children-display: \"submenu\"}, ["
                        "(1, {label: \"Zelkorin(_W)\", enabled: true, visible: true}, []), "
                        "(2, {label: \"Vonmirel(_X)\", enabled: true, visible: true}, []), "
                        "(3, {label: \"Login(_Y)\", enabled: true, visible: true}, []), "
                        "(4, {type: \"separator\", visible: true}, []), "
                        "(5, {label: \"Exit(_Z)\", enabled: true, visible: true}, [])])");
    item->SetMenu(kFullMenu); // the same menu again: nothing to tell
    item->SetMenu(kExitOnlyMenu);
    // The revision is 3 and not 4, because the repeated menu did not count. Id 4, the separator
    // before, is now Exit.
    EXPECT_EQ(Layout(), "3u; (0, {children-display: \"submenu\"}, ["
                        "(1, {label: \"Zelkorin(_W)\", enabled: false, visible: true}, []), "
                        "(2, {label: \"Vonmirel(_X)\", enabled: false, visible: true}, []), "
                        "(3, {label: \"Login(_Y)\", enabled: false, visible: true}, []), "
                        "(4, {label: \"Exit(_Z)\", enabled: true, visible: true}, [])])");
    bus.Pump(10);
    EXPECT_EQ(bus.Signals(), (std::vector<std::string>{"LayoutUpdated 2", "LayoutUpdated 3"}));

    // One item's properties, and a property by name.
    DBusMessage* group = MethodCall(item->BusName(), kMenu, kMenuInterface, "GetGroupProperties");
    DBusMessageIter it;
    DBusMessageIter array;
    dbus_message_iter_init_append(group, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "i", &array);
    dbus_int32_t four = 4;
    dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &four);
    dbus_message_iter_close_container(&it, &array);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &array);
    const char* label = "label";
    dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &label);
    dbus_message_iter_close_container(&it, &array);
    EXPECT_EQ(Call(group), "[(4, {label: \"Exit(_Z)\"})]");
    DBusMessage* property = MethodCall(item->BusName(), kMenu, kMenuInterface, "GetProperty");
    dbus_int32_t one = 1;
    const char* enabled = "enabled";
    dbus_message_append_args(property, DBUS_TYPE_INT32, &one, DBUS_TYPE_STRING, &enabled,
                             DBUS_TYPE_INVALID);
    EXPECT_EQ(Call(property), "false");
}

TEST_F(StatusNotifierTest, ClicksQuestionsAndChoicesReachTheUser) {
    item->SetMenu(kExitOnlyMenu);
    for (const char* member : {"Activate", "SecondaryActivate", "ContextMenu"}) {
        DBusMessage* call =
            MethodCall(item->BusName(), kItem, "org.kde.StatusNotifierItem", member);
        dbus_int32_t x = 10;
        dbus_int32_t y = 20;
        dbus_message_append_args(call, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
        // An empty text means a reply without arguments; an error or a missing reply would give
        // other text.
        EXPECT_EQ(Call(call), "") << member;
    }
    // A greyed item and a separator choose nothing; an enabled one its command.
    EXPECT_EQ(MenuEvent(1, "clicked"), "");
    // Id 4 is Exit, whose command is 2, so the handler must receive 2 and not the id.
    EXPECT_EQ(MenuEvent(4, "clicked"), "");
    EXPECT_EQ(MenuEvent(0, "closed"), "");
    // Six calls leave five events: the click on the greyed id 1 was answered but reported nothing.
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"activate", "secondary", "context", "chosen 2", "closed"}));

    // The question before the menu shows waits for the user's answer.
    seen.events.clear();
    DBusMessage* ask = MethodCall(item->BusName(), kMenu, kMenuInterface, "AboutToShow");
    dbus_int32_t root = 0;
    dbus_message_append_args(ask, DBUS_TYPE_INT32, &root, DBUS_TYPE_INVALID);
    // Send returns at once, whereas Call would keep waiting for a reply that is held back here on
    // purpose.
    DBusPendingCall* pending = bus.Send(ask);
    for (int i = 0; i < 50 && seen.events.empty(); ++i) {
        item->Dispatch();
        bus.Pump(5);
    }
    EXPECT_EQ(seen.events, std::vector<std::string>{"about to show"});
    EXPECT_TRUE(item->AboutToShowPending());
    // Gives a premature answer time to arrive before checking that the call is still open.
    bus.Pump(20);
    EXPECT_FALSE(dbus_pending_call_get_completed(pending));
    item->AnswerAboutToShow(true);
    // The item is not dispatched in this loop, so AnswerAboutToShow has to send the reply without
    // a later Dispatch.
    for (int i = 0; i < 50 && !dbus_pending_call_get_completed(pending); ++i) {
        bus.Pump(5);
    }
    EXPECT_EQ(ReplyText(dbus_pending_call_steal_reply(pending)), "true");
    dbus_pending_call_unref(pending);
    EXPECT_FALSE(item->AboutToShowPending());
}

// Needs no bus, so it runs even where dbus-daemon is not installed.
TEST(DbusMenuLabel, MnemonicsAndUnderscores) {
    // In a dbusmenu label the underscore marks the mnemonic, so a single & becomes _, a literal _
    // is doubled and && shrinks to a plain &. A trailing & has no letter to mark but is still
    // converted.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Login(&Y)", "Login(_Y)"}, {"A && B", "A & B"},        {"snake_case", "snake__case"},
        {"&Exit", "_Exit"},         {"trailing&", "trailing_"},
    };
    for (const auto& [label, expected] : cases) {
        EXPECT_EQ(frontend::DbusMenuLabel(label), expected) << label;
    }
}

} // namespace
