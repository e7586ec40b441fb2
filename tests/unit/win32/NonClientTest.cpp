// What the window layer does with a person's raw mouse and keyboard input on the parts of
// the screen that no program draws: caption bars and frames (hit-testing, moving, the
// caption buttons, the system menu), pop-up menus and a combo box's drop-down list.
#include "platform/win32/driver.h"
#include "platform/win32/restable.h"
#include "platform/win32/winuser.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace wintest;
namespace driver = win32::driver;
using M = win32::ScreenMetrics;

// The control ids come back as the first half of the pairs in g_commands. kOpenMenu is a message
// of the tests' own: MenuOwnerProc answers it by opening its menu.
constexpr int kPush = 20;
constexpr int kCombo = 1005;
constexpr UINT kOpenMenu = WM_USER;

// One (id, notification code) pair per WM_COMMAND, in order of arrival. The window procedures are
// free functions, so what they see is kept in globals, which TearDown empties between tests.
std::vector<std::pair<int, int>> g_commands;
// The whole wParam is kept, with no bits masked off, so the tests compare against the exact SC_
// values.
std::vector<UINT> g_sysCommands;

// TRUE for WM_COMMAND ends its handling here, so an IDCANCEL is only recorded and the dialog stays
// open. The system commands must go on to the default handling, or the caption boxes would be
// recorded without minimising, maximising or closing anything.
INT_PTR RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) {
        g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    if (message == WM_SYSCOMMAND) {
        g_sysCommands.push_back(static_cast<UINT>(wParam));
        return FALSE; // and the dialog's default handling
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The tests open a modeless dialog, queue raw mouse and key input through the driver, let
// RunUntilIdle deliver it, and then compare the screen and the two recorded lists. What has to
// happen while a button is held or a menu is open goes into an IdleScript, made before the input
// that starts it.
struct NonClientTest : MachineFixture {
    void TearDown() override {
        g_commands.clear();
        g_sysCommands.clear();
        // Takes away the table that the menu test puts in place, which is a local of that test.
        win32::res::SetResourcesForTest(nullptr);
    }
    // Creation may bring commands of its own, so the queue is run empty and g_commands cleared
    // before the handle is returned. A test's list then starts with its own input. g_sysCommands
    // is not cleared here.
    HWND Open(const win32::res::DialogTemplate& t) {
        HWND hwnd = CreateDialogIndirectParamA(nullptr, &t, nullptr, RecordingDialogProc, 0);
        EXPECT_NE(hwnd, nullptr);
        driver::RunUntilIdle();
        g_commands.clear();
        return hwnd;
    }
    // The whole window, frame included, in screen coordinates. Right and bottom lie one past the
    // last pixel.
    static RECT WindowRect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    // Returns a copy of the window's state at the moment of the call. Tests ask again after each
    // input whose effect they check, since a copy they hold does not follow the window.
    static std::optional<driver::ScreenWindow> OnScreen(HWND hwnd) {
        for (auto& w : driver::ScreenWindows()) {
            if (w.hwnd == hwnd) {
                return w;
            }
        }
        return std::nullopt;
    }
    // For coordinates from zero up, the point lies inside a rectangle that is not empty, even one
    // pixel wide: left 10 and right 11 give 21 / 2 = 10.
    static POINT Middle(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

// One dialog has an icon and a minimise box, the other has no system menu at all. The same places
// at the ends of the bar must then answer differently.
TEST_F(NonClientTest, HitTestNamesThePartOfTheFrameUnderThePointer) {
    HWND withIcon = Open(Dialog("Icon", kDialogStyle | WS_MINIMIZEBOX, 200, 80));
    // The icon has to be set before the caption parts are read below, as one case points at it.
    SendMessageA(withIcon, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_APPLICATION)));
    HWND plain = Open(Dialog("Plain", WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 200, 80));
    // SWP_NOSIZE makes the two zeros for width and height count for nothing. The move comes before
    // the rectangles are read, because the cases are worked out from them.
    SetWindowPos(plain, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    const auto parts = OnScreen(withIcon)->caption;
    const RECT r = WindowRect(withIcon);
    const RECT p = WindowRect(plain);
    // The points are in screen coordinates. As the bottom is exclusive, r.bottom - 1 is the last
    // row of the window and still frame, while r.right + 5 is well outside. The maximise box is
    // greyed because the style has only WS_MINIMIZEBOX, yet it still answers with its own code.
    const struct {
        const char* what;
        HWND hwnd;
        POINT at;
        LRESULT hit;
    } cases[] = {
        {"client", withIcon, POINT{r.left + 20, r.bottom - 20}, HTCLIENT},
        {"caption bar", withIcon, Middle(parts.bar), HTCAPTION},
        {"caption icon", withIcon, Middle(parts.icon), HTSYSMENU},
        {"close box", withIcon, Middle(parts.close), HTCLOSE},
        {"minimise box", withIcon, Middle(parts.minimize), HTMINBUTTON},
        {"greyed maximise box", withIcon, Middle(parts.maximize), HTMAXBUTTON},
        {"dialog frame", withIcon, POINT{r.left + 1, r.bottom - 20}, HTBORDER},
        {"bottom edge", withIcon, POINT{r.left + 20, r.bottom - 1}, HTBORDER},
        {"outside", withIcon, POINT{r.right + 5, r.top + 5}, HTNOWHERE},
        {"no system menu: the left end is bar", plain, POINT{p.left + 8, p.top + 10}, HTCAPTION},
        {"no system menu: the right end is bar", plain, POINT{p.right - 10, p.top + 10}, HTCAPTION},
    };
    for (const auto& c : cases) {
        // The question is sent straight to the window with the point packed in lParam, so neither
        // the pointer nor the z-order plays a part.
        EXPECT_EQ(SendMessageA(c.hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.hit)
            << c.what;
    }
    // A part that is not there is an empty rectangle, with left not less than right.
    const RECT none = OnScreen(plain)->caption.close;
    EXPECT_GE(none.left, none.right); // no close box without a system menu
}

// Two drags in a row: the first is finished by releasing the button, the second is given up with
// Escape. The window must end where the first one left it, 40 right and 30 down from the start.
TEST_F(NonClientTest, CaptionDragMovesTheWindowAndEscapePutsItBack) {
    HWND dialog = Open(Dialog("Drag", kDialogStyle, 200, 80));
    const RECT start = WindowRect(dialog);
    const POINT grip = Middle(OnScreen(dialog)->caption.bar);
    const POINT away{grip.x + 40, grip.y + 30};
    const POINT further{away.x + 100, away.y};
    // Watches for the press alone, and from before the first one, so the list at the end holds
    // both drags.
    MessageLog log({WM_NCLBUTTONDOWN});
    log.Watch(dialog, "dialog");
    {
        // The steps run while the button is held down, inside RunUntilIdle. The move and the check
        // of its effect are separate steps, so that the window has handled the move before it is
        // measured. The release in the last step lets the drag end.
        IdleScript script({
            [&] { driver::MoveMouse(away); },
            [&] {
                EXPECT_EQ(WindowRect(dialog).left, start.left + 40); // follows while held
                EXPECT_EQ(WindowRect(dialog).top, start.top + 30);
                driver::MouseButton(WM_LBUTTONUP, away);
            },
        });
        driver::MoveMouse(grip);
        driver::MouseButton(WM_LBUTTONDOWN, grip);
        driver::RunUntilIdle();
        EXPECT_TRUE(script.Finished());
    }
    {
        // The window followed the pointer in the first drag, so "away" is the same spot on the
        // caption bar that "grip" was, and the second press takes hold there.
        IdleScript script({
            [&] { driver::MoveMouse(further); },
            [&] { driver::PressKey(VK_ESCAPE); },
        });
        driver::MouseButton(WM_LBUTTONDOWN, away);
        driver::RunUntilIdle();
        EXPECT_TRUE(script.Finished());
    }
    // Escape ended the drag with the button still down. The release is sent only now, at the far
    // point, and must not move the window there after all.
    driver::MouseButton(WM_LBUTTONUP, further);
    driver::RunUntilIdle();
    EXPECT_EQ(WindowRect(dialog).left, start.left + 40); // where the first drag left it
    EXPECT_EQ(WindowRect(dialog).top, start.top + 30);
    // Each press reaches the dialog as a posted message with HTCAPTION in wParam, the answer of
    // the hit test for that point.
    ExpectSequence(log.Take(), {{"dialog", WM_NCLBUTTONDOWN, kPosted | kWParam, HTCAPTION},
                                {"dialog", WM_NCLBUTTONDOWN, kPosted | kWParam, HTCAPTION}});
}

// Follows one long press on the close box: over it, away, back over it, and away again for the
// release. pressedPart holds the hit code of the box drawn pressed, or 0 for none.
TEST_F(NonClientTest, CaptionButtonsActOnlyWhenReleasedOverThemAndShowWhileHeld) {
    HWND dialog = Open(Dialog("Buttons", kDialogStyle | WS_MINIMIZEBOX, 200, 80));
    const auto parts = OnScreen(dialog)->caption;
    const POINT close = Middle(parts.close);
    const POINT elsewhere = Middle(parts.bar);
    {
        IdleScript script({
            [&] {
                EXPECT_EQ(OnScreen(dialog)->pressedPart, static_cast<UINT>(HTCLOSE));
                driver::MoveMouse(elsewhere);
            },
            [&] {
                EXPECT_EQ(OnScreen(dialog)->pressedPart, 0u); // shown up while away
                driver::MoveMouse(close);
            },
            [&] {
                EXPECT_EQ(OnScreen(dialog)->pressedPart, static_cast<UINT>(HTCLOSE));
                // The move and the release are queued together, so the button comes up off the box
                // and no command may follow.
                driver::MoveMouse(elsewhere);
                driver::MouseButton(WM_LBUTTONUP, elsewhere);
            },
        });
        driver::MoveMouse(close);
        driver::MouseButton(WM_LBUTTONDOWN, close);
        driver::RunUntilIdle();
        EXPECT_TRUE(script.Finished());
    }
    // An SC_CLOSE here would mean that the press alone, or the return to the box, had counted.
    EXPECT_TRUE(g_sysCommands.empty());
    EXPECT_EQ(OnScreen(dialog)->pressedPart, 0u);

    // The greyed maximise box takes nothing; the minimise box minimises.
    for (const RECT& box : {parts.maximize, parts.minimize}) {
        // Press and release are both queued before the queue is run, so no script is needed to end
        // the press. The greyed box goes first: it leaves the window alone, so "parts" still fits
        // for the minimise box.
        driver::MoveMouse(Middle(box));
        driver::MouseButton(WM_LBUTTONDOWN, Middle(box));
        driver::MouseButton(WM_LBUTTONUP, Middle(box));
        driver::RunUntilIdle();
    }
    // The single entry covers both boxes: a command from the greyed one would stand before
    // SC_MINIMIZE.
    EXPECT_EQ(g_sysCommands, std::vector<UINT>{SC_MINIMIZE});
    EXPECT_TRUE(IsIconic(dialog));
}

// The same box sends SC_MAXIMIZE or SC_RESTORE depending on the window's state, and the system
// menu enables just the one that applies.
TEST_F(NonClientTest, MaximiseBoxOfAMaximisedWindowRestoresItAndTheSystemMenuFollows) {
    HWND dialog = Open(Dialog("Max", kDialogStyle | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 200, 80));
    const RECT normal = WindowRect(dialog);
    // The box is looked up afresh at each press, because maximising moves it to another place on
    // the screen.
    auto pressBox = [&] {
        const POINT box = Middle(OnScreen(dialog)->caption.maximize);
        driver::MoveMouse(box);
        driver::MouseButton(WM_LBUTTONDOWN, box);
        driver::MouseButton(WM_LBUTTONUP, box);
        driver::RunUntilIdle();
    };
    std::string why;
    pressBox();
    EXPECT_TRUE(IsZoomed(dialog));
    // SystemCommand returns false for a greyed item. It must also send nothing, or the list
    // checked below would hold a second SC_MAXIMIZE.
    EXPECT_FALSE(driver::SystemCommand(dialog, SC_MAXIMIZE, &why)) << "Maximize greyed";
    pressBox(); // the same box, now at the maximised window's corner
    EXPECT_FALSE(IsZoomed(dialog));
    const RECT back = WindowRect(dialog);
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.bottom, normal.bottom);
    EXPECT_EQ(g_sysCommands, (std::vector<UINT>{SC_MAXIMIZE, SC_RESTORE}));
    EXPECT_FALSE(driver::SystemCommand(dialog, SC_RESTORE, &why)) << "Restore greyed";

    // From the system menu: Maximize, then Restore, which is enabled only while maximised.
    EXPECT_TRUE(driver::SystemCommand(dialog, SC_MAXIMIZE, &why)) << why;
    driver::RunUntilIdle();
    EXPECT_TRUE(IsZoomed(dialog));
    EXPECT_TRUE(driver::SystemCommand(dialog, SC_RESTORE, &why)) << why;
    driver::RunUntilIdle();
    EXPECT_FALSE(IsZoomed(dialog));
}

TEST_F(NonClientTest, SystemMenuOpensFromTheIconAndFromARightClickOnTheBar) {
    HWND dialog = Open(Dialog("Menu", kDialogStyle, 200, 80));
    SendMessageA(dialog, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadIconA(nullptr, IDI_APPLICATION)));
    const auto parts = OnScreen(dialog)->caption;
    const POINT rightAt{parts.bar.left + 60, parts.bar.top + 5};
    // One script serves both runs of the queue. Escape in the first step closes the icon's menu
    // and ends the first run; the second step is left for the menu that the right click opens.
    IdleScript script({
        [&] {
            auto open = driver::OpenMenu();
            ASSERT_TRUE(open.has_value());
            EXPECT_TRUE(open->bSystem);
            EXPECT_EQ(open->rect.left, parts.bar.left); // below the icon's bar
            EXPECT_EQ(open->rect.top, parts.bar.bottom);
            driver::PressKey(VK_ESCAPE);
        },
        [&] {
            auto open = driver::OpenMenu();
            ASSERT_TRUE(open.has_value());
            EXPECT_EQ(open->rect.left, rightAt.x); // where the pointer is
            EXPECT_EQ(open->rect.top, rightAt.y);
            // Close is the last item: chosen with the mouse.
            const POINT item = Middle(open->itemRects.back());
            // The click on Close ends the menu, and its command goes to the dialog as
            // WM_SYSCOMMAND.
            driver::MoveMouse(item);
            driver::MouseButton(WM_LBUTTONDOWN, item);
            driver::MouseButton(WM_LBUTTONUP, item);
        },
    });
    const POINT icon = Middle(parts.icon);
    driver::MoveMouse(icon);
    driver::MouseButton(WM_LBUTTONDOWN, icon);
    driver::MouseButton(WM_LBUTTONUP, icon);
    driver::RunUntilIdle();
    EXPECT_TRUE(IsWindow(dialog));
    // The first menu was left with Escape, so it must not have sent any command.
    EXPECT_TRUE(g_sysCommands.empty());
    driver::MoveMouse(rightAt);
    driver::MouseButton(WM_RBUTTONDOWN, rightAt);
    driver::MouseButton(WM_RBUTTONUP, rightAt);
    driver::RunUntilIdle();
    EXPECT_TRUE(script.Finished());
    // SC_CLOSE is recorded, passed on to the default handling and turned there into an IDCANCEL
    // command, which RecordingDialogProc records in its turn.
    EXPECT_EQ(g_sysCommands, std::vector<UINT>{SC_CLOSE});
    // A dialog's close is its Cancel.
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

// A window that opens menu 147 at its top left corner when told to.
LRESULT MenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOpenMenu) {
        // Finds menu 147 in the table the test has put in place. The resource is a bar whose one
        // item is the pop-up, hence GetSubMenu at 0.
        HMENU menu = LoadMenuA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEA(147));
        // Returns only when the menu has closed, so the menu can be destroyed right after it.
        // Without TPM_RETURNCMD the choice comes to this window as a WM_COMMAND.
        TrackPopupMenu(GetSubMenu(menu, 0), TPM_LEFTALIGN, 100, 100, 0, hwnd, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    if (message == WM_COMMAND) {
        // A command from a menu has 0 in the high word, so the cases expect pairs such as {1019,
        // 0}.
        g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// One run of the menu, from opening to closing. Each step is handed the menu as it stands just
// before that step; the last step has to close it.
struct MenuCase {
    const char* what;
    std::vector<std::function<void(const driver::OpenMenuInfo&)>> steps;
    // An index into the items with the separator counted, or -1 when nothing is highlighted.
    int hotBeforeLast; // the hot item the last step sees
    std::vector<std::pair<int, int>> commands;
};

TEST_F(NonClientTest, PopupMenuTracksThePointerAndTheKeyboard) {
    win32::res::Table table;
    win32::res::MenuTemplate resource;
    // The items are numbered from 0: the first, then the separator as 1, the greyed one as 2 and
    // Exit as 3. The letters after the ampersands, W, Y and Z, are the mnemonics.
    resource.items.push_back({"POPUP",
                              0,
                              MF_POPUP,
                              {{"Zelkorin(&W)", 1019, 0, {}},
                               {"", 0, MF_SEPARATOR, {}},
                               {"Login(&Y)", 1021, MF_GRAYED, {}},
                               {"Exit(&Z)", IDCANCEL, 0, {}}}});
    table.menus.push_back({147, win32::res::kLangEnglish, resource});
    win32::res::SetResourcesForTest(&table);
    HWND owner = MakeMenuOwner(MenuOwnerProc);

    // These helpers make steps. They capture their argument by value, since the step runs long
    // after the helper has returned.
    auto key = [](UINT vk) { return [vk](const driver::OpenMenuInfo&) { driver::PressKey(vk); }; };
    auto pointAt = [](std::size_t item) {
        return [item](const driver::OpenMenuInfo& open) {
            driver::MoveMouse(Middle(open.itemRects[item]));
        };
    };
    // Sends no move first, so the case that clicks the greyed item relies on the click alone to
    // highlight it.
    auto clickAt = [](std::size_t item) {
        return [item](const driver::OpenMenuInfo& open) {
            const POINT p = Middle(open.itemRects[item]);
            driver::MouseButton(WM_LBUTTONDOWN, p);
            driver::MouseButton(WM_LBUTTONUP, p);
        };
    };
    // Worked through on items 0 to 3: Down twice from nothing goes to 0 and then over the
    // separator to 2. Up from nothing gives 3, and a Down after that comes round to 0. Cases that
    // choose nothing end with Escape or a press outside, because the menu would otherwise stay
    // open.
    const std::vector<MenuCase> cases = {
        {"Down highlights the first item, Enter takes it",
         {key(VK_DOWN), key(VK_RETURN)},
         0,
         {{1019, 0}}},
        {"Up from nothing comes round to the last item",
         {key(VK_UP), key(VK_RETURN)},
         3,
         {{IDCANCEL, 0}}},
        {"arrows pass over the separator and stop on a greyed item, which Enter does not take",
         {key(VK_DOWN), key(VK_DOWN), key(VK_RETURN), key(VK_ESCAPE)},
         2,
         {}},
        {"Down at the last item comes round to the top",
         {key(VK_UP), key(VK_DOWN), key(VK_RETURN)},
         0,
         {{1019, 0}}},
        {"Up at the top comes round to the bottom",
         {key(VK_DOWN), key(VK_UP), key(VK_RETURN)},
         3,
         {{IDCANCEL, 0}}},
        {"a mnemonic takes its item at once", {key('Z')}, -1, {{IDCANCEL, 0}}},
        {"a greyed item's mnemonic highlights it and takes nothing; an unknown one does nothing",
         {key('Y'), key('Q'), key(VK_ESCAPE)},
         2,
         {}},
        {"the pointer highlights, a click takes", {pointAt(3), clickAt(3)}, 3, {{IDCANCEL, 0}}},
        {"a click on a greyed item takes nothing", {clickAt(2), key(VK_ESCAPE)}, 2, {}},
        {"a press outside dismisses",
         {[](const driver::OpenMenuInfo& open) {
             driver::MouseButton(WM_LBUTTONDOWN, POINT{open.rect.right + 50, open.rect.top});
         }},
         -1,
         {}},
    };
    for (const auto& c : cases) {
        g_commands.clear();
        // Neither an index nor -1, so a last step that never ran cannot pass for a right answer.
        int hotSeen = -2;
        std::vector<std::function<void()>> steps;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // The index is copied, as the loop variable is gone when the step runs. The rest is
            // captured by reference and outlives the script.
            steps.push_back([&, i] {
                auto open = driver::OpenMenu();
                ASSERT_TRUE(open.has_value()) << c.what;
                // Read before the step acts, because the last step closes the menu and its
                // highlight goes with it.
                if (i + 1 == c.steps.size()) {
                    hotSeen = open->hot;
                }
                c.steps[i](*open);
            });
        }
        IdleScript script(std::move(steps));
        // Posted, so the menu opens and runs inside the RunUntilIdle below.
        PostMessageA(owner, kOpenMenu, 0, 0);
        driver::RunUntilIdle();
        EXPECT_TRUE(script.Finished()) << c.what;
        EXPECT_FALSE(driver::OpenMenu().has_value()) << c.what;
        EXPECT_EQ(hotSeen, c.hotBeforeLast) << c.what;
        EXPECT_EQ(g_commands, c.commands) << c.what;
    }
}

TEST_F(NonClientTest, DropDownListIsAPopupOfItsOwnAndTheClosedComboOneFieldHigh) {
    // The combo is made 60 units high, over the button: its list's height.
    HWND dialog =
        Open(Dialog("Combo", kDialogStyle, 200, 90,
                    {Control("COMBOBOX", "", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL, 5, 5, 80, 60),
                     Control("BUTTON", "Push", kPush, WS_TABSTOP, 5, 30, 50, 14)}));
    HWND combo = GetDlgItem(dialog, kCombo);
    HWND push = GetDlgItem(dialog, kPush);
    for (const char* item : {"USB Flash(E:)", "USB Flash(F:)", "USB Flash(G:)"}) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    const RECT field = WindowRect(combo);
    // The height of 60 units in the template is for the dropped list; the closed combo takes up
    // only its field.
    EXPECT_EQ(field.bottom - field.top, M::kComboFieldHeight);

    // The button under the place the list drops to takes its click while the list is closed.
    driver::Click(push);
    driver::RunUntilIdle();
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{kPush, BN_CLICKED}}));

    // Looks for the list by class name, as it is a window of its own on the screen and not part of
    // the dialog's. Empty while the combo is closed.
    auto list = [] {
        for (const auto& w : driver::ScreenWindows()) {
            if (w.className == driver::kComboListClassName) {
                return std::optional<driver::ScreenWindow>(w);
            }
        }
        return std::optional<driver::ScreenWindow>();
    };
    // Dropped by a click on the field; the third item picked with the mouse.
    g_commands.clear();
    driver::Click(combo);
    driver::RunUntilIdle();
    auto dropped = list();
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(dropped->rect.top, field.bottom);
    EXPECT_EQ(dropped->items.size(), 3u);
    // The list opens with the current selection highlighted, item 0 as set above.
    EXPECT_EQ(dropped->hot, 0);
    EXPECT_TRUE(OnScreen(dialog)->bActive); // the list takes no activation
    // Two whole rows down and 3 pixels into the third: with rows 16 high that would be 35, inside
    // 32 to 47.
    const POINT third{dropped->client.left + 5, dropped->client.top + 2 * dropped->itemHeight + 3};
    driver::MoveMouse(third);
    driver::RunUntilIdle();
    // Pointing moves the highlight; the selection changes with the click that follows.
    EXPECT_EQ(list()->hot, 2);
    driver::MouseButton(WM_LBUTTONDOWN, third);
    driver::MouseButton(WM_LBUTTONUP, third);
    driver::RunUntilIdle();
    EXPECT_FALSE(list().has_value());
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    // CBN_SETFOCUS comes first because the button had the focus from its click. CBN_SELCHANGE
    // comes last, after the list has closed.
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{kCombo, CBN_SETFOCUS},
                                                            {kCombo, CBN_DROPDOWN},
                                                            {kCombo, CBN_SELENDOK},
                                                            {kCombo, CBN_CLOSEUP},
                                                            {kCombo, CBN_SELCHANGE}}));

    // With the keyboard: Up and Enter take the item above; Escape leaves the selection and
    // the dialog as they were.
    g_commands.clear();
    driver::Click(combo);
    // Starts from item 2, picked above with the mouse, and so ends on item 1.
    driver::PressKey(VK_UP);
    driver::PressKey(VK_RETURN);
    driver::RunUntilIdle();
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    driver::Click(combo);
    driver::PressKey(VK_ESCAPE);
    driver::RunUntilIdle();
    // Escape is used up by the open list. Had it reached the dialog, it would have meant Cancel.
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(list().has_value());
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);

    // A press elsewhere closes the list and goes no further.
    g_commands.clear();
    driver::Click(combo);
    driver::RunUntilIdle();
    // Worked out while the list is still open, since it is gone after the press.
    const POINT elsewhere{list()->rect.right + 20, list()->rect.top + 5};
    driver::MoveMouse(elsewhere);
    driver::MouseButton(WM_LBUTTONDOWN, elsewhere);
    driver::MouseButton(WM_LBUTTONUP, elsewhere);
    driver::RunUntilIdle();
    EXPECT_FALSE(list().has_value());
    // No CBN_SETFOCUS this time, as the combo still has the focus, and no CBN_SELENDOK or
    // CBN_SELCHANGE, as nothing was picked.
    EXPECT_EQ(g_commands,
              (std::vector<std::pair<int, int>>{
                  {kCombo, CBN_DROPDOWN}, {kCombo, CBN_SELENDCANCEL}, {kCombo, CBN_CLOSEUP}}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    // The combo must let go of the mouse when its list closes, or later clicks would still go to
    // it.
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
