// Controls, the dialog keyboard, pop-up and system menus, the notification-area icon and the
// transcript of windows, all driven the way a person would drive them.
#include "platform/win32/debugapi.h"
#include "platform/win32/driver.h"
#include "platform/win32/restable.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace wintest;
namespace driver = win32::driver;

// These numbers find a control through GetDlgItem and come back in the low word of WM_COMMAND, so
// within one dialog they must differ.
constexpr int kEdit = 10;
constexpr int kMultiLine = 11;
constexpr int kApply = 1009;
constexpr int kStatic = 12;
constexpr int kPush = 20;
constexpr int kDisabled = 21;
constexpr int kSwitch = 22;
constexpr int kCombo = 1005;

// Commands a dialog receives: (id, notification code).
std::vector<std::pair<int, int>> g_commands;

// A dialog procedure is a plain function with no test object at hand, which is why the record is
// global. IDCANCEL is noted like any other command and does not end the dialog, so one dialog can
// live through a whole table of cases. TRUE for WM_INITDIALOG leaves the choice of the first focus
// to the system.
INT_PTR RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) {
        g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

struct ControlTest : MachineFixture {
    // Commands and the resource table are global and would leak into the next test. The table set
    // by the pop-up menu test is a local variable there, so its address must not stay registered.
    void TearDown() override {
        g_commands.clear();
        win32::res::SetResourcesForTest(nullptr);
    }
    // Creates a modeless dialog, which returns at once and leaves the test in charge of the
    // messages. Notifications from start-up, such as an edit gaining the focus, are run to the end
    // and dropped, so a test sees just what it causes itself.
    HWND Open(const win32::res::DialogTemplate& t) {
        HWND hwnd = CreateDialogIndirectParamA(nullptr, &t, nullptr, RecordingDialogProc, 0);
        EXPECT_NE(hwnd, nullptr);
        driver::RunUntilIdle();
        g_commands.clear();
        return hwnd;
    }
    std::string TextOf(HWND hwnd) {
        char text[256] = "";
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    // Compares whole lines, not parts of them, and says nothing about where in the transcript the
    // line stands or how often.
    bool Transcribed(const std::string& line) {
        for (const auto& entry : m_machine.Log().Entries()) {
            if (entry.text == line) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ControlTest, DialogKeyboardEnterEscapeTabAndAltF4) {
    auto t =
        Dialog("Keys", kDialogStyle, 200, 100,
               {Control("EDIT", "", kEdit, WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 80, 12),
                Control("EDIT", "", kMultiLine, WS_TABSTOP | ES_MULTILINE, 5, 20, 80, 12),
                Control("STATIC", "label", kStatic, SS_LEFT, 5, 35, 80, 8),
                Control("BUTTON", "Apply", kApply, WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 5, 50, 14),
                Control("BUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 100, 25, 50, 14)});
    struct Case {
        const char* name;
        int focus;
        UINT vk;
        unsigned modifiers;
        bool bApplyDisabled;
        std::vector<std::pair<int, int>> commands;
        int focusAfter;
    };
    // The tab order is the order of the template: edit, multi-line edit, Apply, Cancel, and round
    // to the edit again, with the static passed over. Escape and Alt+F4 arrive with notification
    // code 0, the value of BN_CLICKED, so they look like clicks on Cancel.
    const Case cases[] = {
        {"enter in an edit presses the default button",
         kEdit,
         VK_RETURN,
         driver::kNone,
         false,
         {{kApply, BN_CLICKED}},
         kEdit},
        {"enter in a multi-line edit without ES_WANTRETURN too",
         kMultiLine,
         VK_RETURN,
         driver::kNone,
         false,
         {{kApply, BN_CLICKED}},
         kMultiLine},
        {"enter does nothing while the default button is disabled",
         kEdit,
         VK_RETURN,
         driver::kNone,
         true,
         {},
         kEdit},
        {"escape is IDCANCEL",
         kEdit,
         VK_ESCAPE,
         driver::kNone,
         false,
         {{IDCANCEL, BN_CLICKED}},
         kEdit},
        {"tab skips the static", kMultiLine, VK_TAB, driver::kNone, false, {}, kApply},
        {"tab wraps around", IDCANCEL, VK_TAB, driver::kNone, false, {}, kEdit},
        {"shift+tab goes back", kEdit, VK_TAB, driver::kShift, false, {}, IDCANCEL},
        {"alt+f4 closes, which is IDCANCEL",
         kEdit,
         VK_F4,
         driver::kAlt,
         false,
         {{IDCANCEL, BN_CLICKED}},
         kEdit},
    };
    HWND dialog = Open(t);
    for (const Case& c : cases) {
        // Every case sets both the button state and the focus anew, since all of them share one
        // dialog. Without this the disabled Apply of one case would spoil the ones after it.
        EnableWindow(GetDlgItem(dialog, kApply), c.bApplyDisabled ? FALSE : TRUE);
        SetFocus(GetDlgItem(dialog, c.focus));
        // Cleared after the focus is moved, so commands already recorded by then do not count
        // towards the key press.
        g_commands.clear();
        driver::PressKey(c.vk, c.modifiers);
        driver::RunUntilIdle();
        std::vector<std::pair<int, int>> clicks;
        for (const auto& command : g_commands) {
            if (command.second == BN_CLICKED) { // leave out the edits' focus notes
                clicks.push_back(command);
            }
        }
        EXPECT_EQ(clicks, c.commands) << c.name;
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focusAfter)) << c.name;
    }
}

TEST_F(ControlTest, EditRefusesCharactersOverItsLimit) {
    HWND dialog =
        Open(Dialog("Edit", kDialogStyle, 200, 60,
                    {Control("EDIT", "", kEdit, WS_TABSTOP | ES_PASSWORD, 5, 5, 80, 12)}));
    HWND edit = GetDlgItem(dialog, kEdit);
    // The limit is 8 and nine characters are typed: the ninth is refused and the first eight stay.
    SendMessageA(edit, EM_LIMITTEXT, 8, 0);
    driver::Type(edit, "123456789");
    driver::RunUntilIdle();
    EXPECT_EQ(TextOf(edit), "12345678");
    driver::Type(edit, "ab"); // typing replaces the selected text
    driver::RunUntilIdle();
    EXPECT_EQ(TextOf(edit), "ab");
    // The mask is only for display: ES_PASSWORD alone gives '*', yet the text read back above is
    // the real one.
    EXPECT_EQ(SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
}

// Does not use the fixture because it needs a machine whose language is Traditional Chinese from
// the start.
TEST(EditDoubleByteTest, LimitCountsBytesAndBackspaceTakesWholeCharacters) {
    machine::MachineOptions options;
    options.language = machine::Language::ZhTw;
    machine::Machine zh(options);
    machine::ScopedCurrent current(zh);
    HWND dialog = CreateDialogIndirectParamA(
        nullptr,
        [] {
            // The lambda returns the template's address, so the template has to be static; an
            // ordinary local would be gone before the dialog is created.
            static auto t = Dialog("Edit", kDialogStyle, 200, 60,
                                   {Control("EDIT", "", kEdit, WS_TABSTOP, 5, 5, 80, 12)});
            return &t;
        }(),
        nullptr, RecordingDialogProc, 0);
    HWND edit = GetDlgItem(dialog, kEdit);
    // The limit counts bytes: "a" takes one and the first double-byte character two, which fills
    // all 3. The second would make 5 and is refused as a whole, so no lone lead byte is left
    // behind.
    SendMessageA(edit, EM_LIMITTEXT, 3, 0);
    // "a", then two Big5 characters whose trail bytes are ASCII letters.
    driver::Type(edit, "a\xB1\x4B\xBD\x58");
    driver::RunUntilIdle();
    char text[16] = "";
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), "a\xB1\x4B"); // the second character needs two more bytes
    // One backspace removes both bytes of the character. Taking only the trail byte 0x4B, the
    // letter K in ASCII, would leave half a character.
    driver::TypeChars("\b");
    driver::RunUntilIdle();
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_EQ(std::string(text), "a");
    // There is no fixture here to empty the global record, so the test does it for the ones that
    // follow.
    g_commands.clear();
}

TEST_F(ControlTest, ButtonsClickOnlyWhenEnabledAndReleasedOverThem) {
    HWND dialog =
        Open(Dialog("Buttons", kDialogStyle, 200, 80,
                    {Control("BUTTON", "Push", kPush, WS_TABSTOP, 5, 5, 50, 14),
                     Control("BUTTON", "Off", kDisabled, WS_TABSTOP | WS_DISABLED, 5, 25, 50, 14),
                     Control("BUTTON", "Change >>", kSwitch,
                             WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE, 5, 45, 50, 14)}));
    HWND push = GetDlgItem(dialog, kPush);
    HWND disabled = GetDlgItem(dialog, kDisabled);
    HWND toggle = GetDlgItem(dialog, kSwitch);

    // The disabled button is tried with the mouse and with BM_CLICK, and neither may yield a
    // command. The list below therefore holds the two enabled buttons in the order they were
    // clicked.
    driver::Click(push);
    driver::Click(disabled);
    SendMessageA(disabled, BM_CLICK, 0, 0);
    driver::Click(toggle);
    driver::RunUntilIdle();
    const std::vector<std::pair<int, int>> clicks{{kPush, BN_CLICKED}, {kSwitch, BN_CLICKED}};
    EXPECT_EQ(g_commands, clicks);
    EXPECT_EQ(SendMessageA(toggle, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_NE(GetFocus(), disabled);

    // Pressed over the button and released elsewhere: no click.
    g_commands.clear();
    driver::PressLeftButton(push);
    driver::RunUntilIdle();
    // The state value also carries other bits, such as check and focus, so only the pushed bit is
    // tested.
    EXPECT_NE(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // The release lands on another enabled button, which must not click either, because the press
    // did not begin there.
    driver::MouseButton(WM_LBUTTONUP, driver::CenterOf(toggle));
    driver::RunUntilIdle();
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);

    // The toggle was checked before the stray release, so ending unchecked after one more click
    // also shows that the release did not flip it.
    SendMessageA(toggle, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(toggle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ControlTest, PickingAComboItemNotifiesTheParent) {
    // The push button is the only tab stop and so has the focus at first. That is why choosing an
    // item begins with CBN_SETFOCUS.
    HWND dialog = Open(
        Dialog("Combo", kDialogStyle, 200, 80,
               {Control("BUTTON", "Push", kPush, WS_TABSTOP, 5, 60, 50, 14),
                Control("COMBOBOX", "", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 80, 60)}));
    HWND combo = GetDlgItem(dialog, kCombo);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("USB Flash(E:)"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("USB Flash(F:)"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    driver::RunUntilIdle();
    EXPECT_TRUE(g_commands.empty()); // the program's own choice notifies nothing

    driver::PickComboItem(combo, 1);
    driver::RunUntilIdle();
    // The order is part of the check: the list closes before the change is announced, so a handler
    // of CBN_SELCHANGE already finds the list shut.
    const std::vector<std::pair<int, int>> picked{{kCombo, CBN_SETFOCUS},
                                                  {kCombo, CBN_DROPDOWN},
                                                  {kCombo, CBN_SELENDOK},
                                                  {kCombo, CBN_CLOSEUP},
                                                  {kCombo, CBN_SELCHANGE}};
    EXPECT_EQ(g_commands, picked);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(TextOf(combo), "USB Flash(F:)");

    // A disabled combo box must ignore the user: no notification arrives and item 1 stays selected
    // although item 0 was picked.
    EnableWindow(combo, FALSE);
    g_commands.clear();
    driver::PickComboItem(combo, 0);
    driver::RunUntilIdle();
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
}

// A window that opens menu 147 when told to, as a tray icon's owner does.
LRESULT MenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // TrackPopupMenu comes back only when the menu has closed, so destroying the menu afterwards
    // is in order. TPM_RETURNCMD is not given, so the choice arrives separately as WM_COMMAND with
    // a high word of 0.
    if (message == WM_USER) {
        HMENU menu = LoadMenuA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEA(147));
        TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN, 0, 0, 0, hwnd, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    if (message == WM_COMMAND) {
        g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(ControlTest, PopupMenuOffersItsItemsAndPostsTheChoice) {
    win32::res::Table table;
    win32::res::MenuTemplate menu;
    // A menu resource is a bar, so the pop-up is wrapped in one outer item. GetSubMenu(menu, 0) in
    // the window procedure then fetches the inner list of three.
    menu.items.push_back({"POPUP",
                          0,
                          MF_POPUP,
                          {{"Zelkorin(&W)", 1019, 0, {}},
                           {"Login(&Y)", 1021, MF_GRAYED, {}},
                           {"Exit(&Z)", IDCANCEL, 0, {}}}});
    table.menus.push_back({147, win32::res::kLangEnglish, menu});
    // The table is registered by address and must stay alive while menus are loaded from it; the
    // fixture takes it out again after the test.
    win32::res::SetResourcesForTest(&table);
    HWND owner = MakeMenuOwner(MenuOwnerProc);

    std::string why;
    // The menu holds up the code that opened it, so whatever is done to it must come from steps
    // that run meanwhile. The first step serves the first opening and chooses an item; the second
    // serves the second opening and dismisses it.
    IdleScript script({
        [&] {
            auto open = driver::OpenMenu();
            ASSERT_TRUE(open.has_value());
            EXPECT_EQ(open->resourceId, 147u);
            ASSERT_EQ(open->items.size(), 3u);
            EXPECT_FALSE(open->items[0].bGreyed);
            EXPECT_TRUE(open->items[1].bGreyed);
            // Refusing a greyed item leaves the menu open, which the choice of 1019 right after it
            // depends on.
            EXPECT_FALSE(driver::ChooseMenuItem(1021, &why));
            EXPECT_EQ(why, "menu item 1021 is greyed");
            EXPECT_TRUE(driver::ChooseMenuItem(1019));
        },
        [&] { EXPECT_TRUE(driver::DismissMenu()); },
    });
    PostMessageA(owner, WM_USER, 0, 0);
    driver::RunUntilIdle();
    // With the first menu gone, the same message can open it once more for the second step.
    EXPECT_FALSE(driver::OpenMenu().has_value());
    PostMessageA(owner, WM_USER, 0, 0);
    driver::RunUntilIdle();

    const std::vector<std::pair<int, int>> chosen{{1019, 0}};
    EXPECT_EQ(g_commands, chosen); // once: the dismissed menu sends nothing
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(Transcribed("menu open 147"));
    EXPECT_TRUE(Transcribed("menu choose 1019"));
    EXPECT_TRUE(Transcribed("menu dismissed"));
    // Without an open menu the driver gives another reason than for a greyed item, and sends
    // nothing.
    EXPECT_FALSE(driver::ChooseMenuItem(1019, &why));
    EXPECT_EQ(why, "no pop-up menu is open");
}

TEST_F(ControlTest, TrayIconReportsMouseMessagesThroughItsCallback) {
    HWND owner = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    constexpr UINT kCallback = 0x4FF;
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V2_SIZE; // 488, the 32-bit version 5 layout
    nid.hWnd = owner;
    nid.uID = 1023;
    // The flags name the fields that are valid. Without NIF_MESSAGE the callback number would be
    // ignored and the owner would hear nothing of the clicks.
    nid.uFlags = NIF_MESSAGE | NIF_ICON;
    nid.uCallbackMessage = kCallback;
    nid.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid)); // one icon per window and identifier
    ASSERT_EQ(driver::TrayIcons().size(), 1u);

    MessageLog log({kCallback});
    log.Watch(owner, "owner");
    ASSERT_TRUE(driver::ClickTrayIcon(owner, 1023, driver::TrayAction::RightClick));
    ASSERT_TRUE(driver::ClickTrayIcon(owner, 1023, driver::TrayAction::DoubleClick));
    driver::RunUntilIdle();
    // The icon's identifier travels in wParam and the mouse message in lParam, so both are
    // compared, as is the fact that the messages were posted.
    const unsigned both = kPosted | kWParam | kLParam;
    // A right click gives two messages. A double click gives four, because it begins with an
    // ordinary press and release: an owner that acts on WM_LBUTTONDOWN sees it before the double
    // click.
    ExpectSequence(log.Take(), {
                                   {"owner", kCallback, both, 1023, WM_RBUTTONDOWN},
                                   {"owner", kCallback, both, 1023, WM_RBUTTONUP},
                                   {"owner", kCallback, both, 1023, WM_LBUTTONDOWN},
                                   {"owner", kCallback, both, 1023, WM_LBUTTONUP},
                                   {"owner", kCallback, both, 1023, WM_LBUTTONDBLCLK},
                                   {"owner", kCallback, both, 1023, WM_LBUTTONUP},
                               });
    POINT cursor;
    GetCursorPos(&cursor);    // where a pop-up menu of the icon opens
    EXPECT_GT(cursor.x, 900); // at the notification area, lower right
    EXPECT_GT(cursor.y, 738);

    // Deleting needs the same window and identifier as adding. Afterwards a click finds no icon
    // and reports false.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_TRUE(driver::TrayIcons().empty());
    EXPECT_FALSE(driver::ClickTrayIcon(owner, 1023, driver::TrayAction::LeftClick));
    EXPECT_TRUE(Transcribed("tray add 1023"));
    EXPECT_TRUE(Transcribed("tray delete 1023"));
}

TEST_F(ControlTest, SystemMenuCommandsKeepTheirLowBitsForTheSystem) {
    // The class uses DefWindowProcA directly, so all that happens to the window below is the
    // system's default handling.
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "Plain";
    RegisterClassA(&cls);
    HWND hwnd = CreateWindowExA(0, "Plain", "Main",
                                WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HMENU system = GetSystemMenu(hwnd, FALSE);
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    // The system uses the low four bits of a WM_SYSCOMMAND value for itself, so a command of one's
    // own must be a multiple of 16 below 0xF000. 0x10 is the smallest.
    AppendMenuA(system, MF_STRING, 0x10, "&About Kelda...");
    MessageLog log({WM_SYSCOMMAND, WM_SIZE, WM_CLOSE, WM_DESTROY});
    log.Watch(hwnd, "main");

    std::string why;
    EXPECT_TRUE(driver::SystemCommand(hwnd, 0x10));
    EXPECT_FALSE(driver::SystemCommand(hwnd, SC_MAXIMIZE, &why)); // no maximise box
    // 61488 is 0xF030, SC_MAXIMIZE. The refused command must leave no trace, so the sequence below
    // goes straight from 0x10 to SC_MINIMIZE.
    EXPECT_EQ(why, "system menu item 61488 is greyed");
    EXPECT_TRUE(driver::SystemCommand(hwnd, SC_MINIMIZE));
    driver::RunUntilIdle();
    EXPECT_TRUE(IsIconic(hwnd));
    // SC_CLOSE | 0x3 is 0xF063; masked with 0xFFF0 it is 0xF060, SC_CLOSE again. The log below
    // still shows the value with its low bits, since masking is left to whoever handles the
    // message.
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE | 0x3, 0); // low bits set, still a close
    driver::RunUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    ExpectSequence(log.Take(), {
                                   {"main", WM_SYSCOMMAND, kPosted | kWParam, 0x10},
                                   {"main", WM_SYSCOMMAND, kPosted | kWParam, SC_MINIMIZE},
                                   {"main", WM_SIZE, kSent | kWParam, SIZE_MINIMIZED},
                                   {"main", WM_SYSCOMMAND, kPosted | kWParam, SC_CLOSE | 0x3},
                                   {"main", WM_CLOSE, kSent},
                                   {"main", WM_DESTROY, kSent},
                               });
}

TEST_F(ControlTest, DialogUnitsPlacementAndTheWindowTranscript) {
    auto t =
        Dialog("Ombi", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
               250, 126);
    HWND dialog = Open(t);
    RECT client;
    RECT window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    // 6 x 13 pixels per 4 x 8 dialog units; a 3-pixel frame and an 18-pixel caption.
    EXPECT_EQ(client.right, 375);
    // Width is 250 * 6 / 4 = 375. Height is 126 * 13 / 8 = 204.75, rounded to 205. The frame adds
    // 3 on each side, giving 381, and the caption another 18 in height: 205 + 6 + 18 = 229.
    EXPECT_EQ(client.bottom, 205);
    EXPECT_EQ(window.right - window.left, 381);
    EXPECT_EQ(window.bottom - window.top, 229);
    EXPECT_EQ(window.left, (1024 - 381) / 2); // centred in the work area above the taskbar
    EXPECT_EQ(window.top, (738 - 229) / 2);

    // Moves the window far off the left edge while it stays shown; the position is taken as given
    // and not pulled back on to the screen.
    SetWindowPos(dialog, HWND_TOP, -5000, 0, 400, 250, SWP_SHOWWINDOW);
    // Hides the window by its style bit alone, without ShowWindow, and the transcript must note
    // that as well.
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
    // The position 321,254 is the centring from above in whole numbers: 643 / 2 and 509 / 2, both
    // rounded down.
    for (const char* line : {"window created \"Ombi\"", "window shown \"Ombi\" at 321,254 381x229",
                             "window moved \"Ombi\" to -5000,0 400x250", "window hidden \"Ombi\"",
                             "window destroyed \"Ombi\""}) {
        EXPECT_TRUE(Transcribed(line)) << line;
    }
}

TEST_F(ControlTest, ShellStartsAndDebugStringsAreRecorded) {
    // The shell starts only what is there.
    std::ofstream(*m_machine.GetDrives().HostPath("C:\\Ombi\\Kestrun.exe")) << "tool";
    // The program was written by a temporary stream that closed at the end of its statement, so
    // the file is complete by now. It is named without a path and is found through the directory
    // argument.
    const auto result = reinterpret_cast<std::uintptr_t>(
        ShellExecuteA(nullptr, "open", "Kestrun.exe", "", "C:\\Ombi", SW_SHOWNORMAL));
    // ShellExecute returns a number dressed as a handle: above 32 means success, 32 or less is an
    // error code.
    EXPECT_GT(result, 32u);
    OutputDebugStringA("return from systemtray");
    auto launches = driver::ShellLaunches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].verb, "open");
    EXPECT_EQ(launches[0].file, "Kestrun.exe");
    EXPECT_EQ(launches[0].directory, "C:\\Ombi");
    EXPECT_EQ(driver::DebugStrings(), std::vector<std::string>{"return from systemtray"});
    EXPECT_TRUE(Transcribed("shell open \"Kestrun.exe\" dir \"C:\\Ombi\""));
    EXPECT_TRUE(Transcribed("debug \"return from systemtray\""));
}

TEST_F(ControlTest, MessageBoxIsTranscribedAndEscapeClosesAOneButtonBox) {
    // MessageBoxA does not return until the box is closed, so the key press has to be prepared
    // beforehand. With only an OK button there is nothing to cancel, and Escape answers IDOK.
    IdleScript script({[] { driver::PressKey(VK_ESCAPE); }});
    EXPECT_EQ(MessageBoxA(nullptr, "Incorrect password !", "Login", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_TRUE(Transcribed("msgbox \"Login\" \"Incorrect password !\" icon=hand"));
    EXPECT_TRUE(Transcribed("msgbox closed \"Login\""));
    for (const auto& entry : m_machine.Log().Entries()) {
        // rfind with position 0 tests for a prefix. The box is recorded by its own "msgbox" lines
        // and must not appear a second time as an ordinary window.
        EXPECT_EQ(entry.text.rfind("window", 0), std::string::npos) << entry.text;
    }
}

} // namespace
