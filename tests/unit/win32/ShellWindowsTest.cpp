// The windows of other programs that the shell opens for the program (a folder window, the
// companion tools, a browser), and the taskbar's Start button, task buttons and notification
// area, pressed where they show on the screen: they act as a person expects without
// disturbing the program's own windows.
#include "platform/win32/programs/ShellWindows.h"
#include "platform/machine/Companions.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace driver = win32::driver;

// The program's main window: records what reaches it, and may refuse the session's end.
struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam = 0;
};
std::vector<Heard> g_heard;
bool g_bRefuseEnd = false;
constexpr UINT kTrayCallback = WM_USER + 5;

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case machine::kPcLockClosedMessage:
    case machine::kPcLockOpenMessage:
    case WM_ENDSESSION:
        g_heard.push_back({message, wParam});
        return 0;
    case WM_QUERYENDSESSION:
        g_heard.push_back({message, wParam});
        return g_bRefuseEnd ? FALSE : TRUE;
    case kTrayCallback:
        g_heard.push_back({message, wParam, lParam});
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

struct ShellWindowsTest : ::testing::Test {
    std::unique_ptr<machine::Machine> m =
        machine::BuildMachineFromScript("machine os=2000\n"
                                        "drive D: cdrom\n"
                                        "cwd \"C:\\Ombi\"\n"
                                        "file \"C:\\Ombi\\Kestrun.exe\" text=\"pc lock\"\n"
                                        "file \"C:\\Ombi\\readme.txt\" text=\"hello\"\n"
                                        "file \"C:\\Ombi\\Tools\\a.txt\" text=\"a\"\n");
    machine::ScopedCurrent current{*m};
    HWND main = nullptr;

    void SetUp() override {
        g_heard.clear();
        g_bRefuseEnd = false;
        WNDCLASSA cls{};
        cls.lpfnWndProc = MainProc;
        cls.lpszClassName = "TestMain";
        RegisterClassA(&cls);
        // Centred, as the program's main window is: the other programs' windows open beside it.
        main =
            CreateWindowExA(0, "TestMain", "Ombi",
                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE,
                            343, 250, 338, 238, nullptr, nullptr, nullptr, nullptr);
        driver::RunUntilIdle();
    }

    static HWND TopLevel(const std::string& caption) {
        for (HWND hwnd : driver::TopLevelWindows()) {
            char text[256] = {};
            GetWindowTextA(hwnd, text, sizeof text);
            if (caption == text && IsWindowVisible(hwnd)) {
                return hwnd;
            }
        }
        return nullptr;
    }
    static std::string TextOf(HWND hwnd) {
        char text[256] = {};
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
    static void Open(const char* file) {
        ShellExecuteA(nullptr, "open", file, nullptr, nullptr, SW_SHOWNORMAL);
        driver::RunUntilIdle();
    }
    static POINT Middle(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static RECT TaskButtonOf(HWND hwnd) {
        for (const auto& button : driver::Taskbar().buttons) {
            if (button.task.hwnd == hwnd) {
                return button.rect;
            }
        }
        ADD_FAILURE() << "no task button for the window";
        return RECT{};
    }
    void AddTrayIcon(UINT id) {
        NOTIFYICONDATAA nid{};
        nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
        nid.hWnd = main;
        nid.uID = id;
        nid.uFlags = NIF_MESSAGE;
        nid.uCallbackMessage = kTrayCallback;
        ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    }
};

TEST_F(ShellWindowsTest, FolderCaptionsNameDrivesAsTheShellDoes) {
    m->GetDrives().Declare('G', machine::DriveKind::Removable);
    const struct {
        const char* path;
        const char* caption;
    } cases[] = {
        {"C:\\", "Local Disk (C:)"},    {"c:", "Local Disk (C:)"},
        {"D:\\", "Compact Disc (D:)"},  {"g:\\", "Removable Disk (G:)"},
        {"C:\\Ombi\\Tools\\", "Tools"}, {"C:\\Ombi", "Ombi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::FolderCaption(c.path), c.caption) << c.path;
    }
}

TEST_F(ShellWindowsTest, FolderWindowListsFoldersFirstBesideTheProgramWhichStaysActive) {
    Open("C:\\Ombi");
    HWND folder = nullptr;
    for (HWND hwnd : driver::TopLevelWindows()) {
        folder = hwnd != main && TextOf(hwnd) == "Ombi" ? hwnd : folder;
    }
    ASSERT_NE(folder, nullptr) << "a folder window captioned by the folder's name";
    EXPECT_TRUE(driver::IsOtherProcessWindow(folder));
    EXPECT_FALSE(driver::IsOtherProcessWindow(main));
    EXPECT_EQ(GetActiveWindow(), main);
    RECT r{};
    GetWindowRect(folder, &r);
    RECT mine{};
    GetWindowRect(main, &mine);
    EXPECT_TRUE(r.right <= mine.left || r.bottom <= mine.top) << "opens beside the program's";
    EXPECT_EQ(TextOf(GetDlgItem(folder, 100)), "Tools");
    EXPECT_EQ(TextOf(GetDlgItem(folder, 200)), "File Folder");
    EXPECT_EQ(TextOf(GetDlgItem(folder, 101)), "Kestrun.exe");
    EXPECT_EQ(TextOf(GetDlgItem(folder, 201)), "1 KB");
    EXPECT_EQ(TextOf(GetDlgItem(folder, 102)), "readme.txt");
    EXPECT_EQ(TextOf(GetDlgItem(folder, win32::kFolderStatusText)), "3 object(s)");

    // Opened again: the same window, no second one.
    Open("C:\\Ombi\\");
    int count = 0;
    for (HWND hwnd : driver::TopLevelWindows()) {
        count += hwnd != main && TextOf(hwnd) == "Ombi" ? 1 : 0;
    }
    EXPECT_EQ(count, 1);

    // Alt+F4 once a click made it active closes it; the program's window stays.
    driver::Click(GetDlgItem(folder, win32::kFolderStatusText));
    driver::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), folder);
    driver::PressKey(VK_F4, driver::kAlt);
    driver::RunUntilIdle();
    EXPECT_FALSE(IsWindow(folder));
    EXPECT_EQ(GetActiveWindow(), main) << "the activation goes back to the program";
}

TEST_F(ShellWindowsTest, PcLockToolTellsTheProgramsWindowNotAFolderOfTheSameName) {
    Open("C:\\Ombi"); // a folder window captioned "Ombi", on top
    Open("Kestrun.exe");
    HWND tool = TopLevel("Kestrun PC Lock");
    ASSERT_NE(tool, nullptr);
    driver::Click(GetDlgItem(tool, win32::kPcLockUnlockButton));
    driver::RunUntilIdle();
    driver::Click(GetDlgItem(tool, win32::kPcLockLockButton));
    driver::RunUntilIdle();
    ASSERT_EQ(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].message, machine::kPcLockClosedMessage) << "locks as it starts";
    EXPECT_EQ(g_heard[1].message, machine::kPcLockOpenMessage);
    EXPECT_EQ(g_heard[2].message, machine::kPcLockClosedMessage);
    for (const Heard& h : g_heard) {
        EXPECT_EQ(h.wParam, machine::kPcLockTag);
    }
    EXPECT_EQ(TextOf(GetDlgItem(tool, win32::kPcLockStateText)), "The PC is locked.");
    driver::Click(GetDlgItem(tool, win32::kShellCloseButton));
    driver::RunUntilIdle();
    EXPECT_FALSE(IsWindow(tool));
}

TEST_F(ShellWindowsTest, OnlyWebAddressesOpenTheBrowser) {
    Open("mailto:someone@example.com");
    EXPECT_EQ(TopLevel("Web Browser"), nullptr);
    Open("https://www.velta.example/ombi");
    HWND browser = TopLevel("Web Browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(browser, win32::kBrowserAddressText)),
              "https://www.velta.example/ombi");
    Open("http://other.example/");
    EXPECT_EQ(TopLevel("Web Browser"), browser) << "the same browser shows the new address";
    EXPECT_EQ(TextOf(GetDlgItem(browser, win32::kBrowserAddressText)), "http://other.example/");
}

TEST_F(ShellWindowsTest, TaskButtonActivatesMinimisesAndRestores) {
    driver::ShowTaskbar();
    Open("C:\\");
    HWND folder = TopLevel("Local Disk (C:)");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(GetActiveWindow(), main);
    driver::Click(Middle(TaskButtonOf(folder))); // inactive: activated
    driver::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), folder);
    driver::Click(Middle(TaskButtonOf(folder))); // active: minimised
    driver::RunUntilIdle();
    EXPECT_TRUE(IsIconic(folder));
    EXPECT_NE(GetActiveWindow(), folder);
    driver::Click(Middle(TaskButtonOf(folder))); // minimised: restored and active
    driver::RunUntilIdle();
    EXPECT_FALSE(IsIconic(folder));
    EXPECT_EQ(GetActiveWindow(), folder);
    // A press on the bar between the buttons does nothing, and the taskbar never takes the
    // activation.
    driver::Click(POINT{driver::Taskbar().tray.left - 2, Middle(driver::Taskbar().bar).y});
    driver::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), folder);
}

// The host's window manager brings a window to the front (a click on the host's taskbar,
// Alt+Tab): as the task button does, with no taskbar of the simulated PC on the screen.
TEST_F(ShellWindowsTest, WindowBroughtFrontFromOutsideIsRestoredAndActivated) {
    Open("C:\\");
    HWND folder = TopLevel("Local Disk (C:)");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(GetActiveWindow(), main);
    driver::Activate(folder);
    driver::RunUntilIdle();
    EXPECT_EQ(GetActiveWindow(), folder);
    EXPECT_EQ(driver::TopLevelWindows().front(), folder);
    ShowWindow(main, SW_MINIMIZE);
    driver::RunUntilIdle();
    ASSERT_TRUE(IsIconic(main));
    driver::Activate(main);
    driver::RunUntilIdle();
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(ShellWindowsTest, StartMenuExploresAndShutDownAsksTellsAndEndsTheProcess) {
    // Without a taskbar on the screen (a headless run) nothing answers a press there.
    const POINT start = Middle(driver::Taskbar().start);
    driver::Click(start);
    driver::RunUntilIdle();
    EXPECT_FALSE(driver::OpenMenu().has_value());

    driver::ShowTaskbar();
    // The program's window, brought to the top, reaches down over the Start button: the
    // taskbar stays above it.
    SetWindowPos(main, HWND_TOP, 0, 600, 338, 238, SWP_NOACTIVATE);
    // The Start menu's loop waits for the person: each item is chosen once it is open.
    auto choose = [start](UINT item) {
        wintest::IdleScript script({[item] {
            ASSERT_TRUE(driver::OpenMenu().has_value());
            EXPECT_TRUE(driver::Taskbar().bStartPressed);
            EXPECT_TRUE(driver::ChooseMenuItem(item));
        }});
        driver::Click(start);
        driver::RunUntilIdle();
        EXPECT_TRUE(script.Finished());
        EXPECT_FALSE(driver::Taskbar().bStartPressed);
    };
    choose(driver::kStartMenuExplore);
    EXPECT_NE(TopLevel("Local Disk (C:)"), nullptr);

    // A window that refuses keeps the session: it hears that the session does not end.
    g_bRefuseEnd = true;
    choose(driver::kStartMenuShutDown);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].message, static_cast<UINT>(WM_QUERYENDSESSION));
    EXPECT_EQ(g_heard[1].message, static_cast<UINT>(WM_ENDSESSION));
    EXPECT_EQ(g_heard[1].wParam, static_cast<WPARAM>(FALSE));

    g_heard.clear();
    g_bRefuseEnd = false;
    EXPECT_THROW(choose(driver::kStartMenuShutDown), machine::ProcessExit);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].message, static_cast<UINT>(WM_QUERYENDSESSION));
    EXPECT_EQ(g_heard[1].message, static_cast<UINT>(WM_ENDSESSION));
    EXPECT_EQ(g_heard[1].wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(ShellWindowsTest, TrayIconPressesReachTheIconsProgramAsClicks) {
    driver::ShowTaskbar();
    AddTrayIcon(7);
    AddTrayIcon(8);
    const auto view = driver::Taskbar();
    ASSERT_EQ(view.icons.size(), 2u);
    // The second icon lines up left of the first, and the task buttons make room for both.
    EXPECT_LT(view.icons[1].rect.right, view.icons[0].rect.left);
    EXPECT_LT(view.tray.left, view.icons[1].rect.left);
    EXPECT_LE(TaskButtonOf(main).right, view.tray.left);

    const POINT first = Middle(view.icons[0].rect);
    const POINT second = Middle(view.icons[1].rect);
    const struct {
        POINT at;
        std::vector<UINT> presses;
        UINT id;
        std::vector<UINT> heard; // the callback's lParam, in order
    } cases[] = {
        {first, {WM_LBUTTONDOWN, WM_LBUTTONUP}, 7, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {second, {WM_RBUTTONDOWN, WM_RBUTTONUP}, 8, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        // A double click: the first click, then the double click as the shell tells it; the
        // release of the second press is no click of its own.
        {first,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         7,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
          WM_LBUTTONUP}},
        // Between the icons, in the notification area's frame: nobody hears of it.
        {POINT{(first.x + second.x) / 2, first.y}, {WM_LBUTTONDOWN, WM_LBUTTONUP}, 0, {}},
    };
    for (const auto& c : cases) {
        g_heard.clear();
        driver::MoveMouse(c.at);
        for (UINT press : c.presses) {
            driver::MouseButton(press, c.at);
        }
        driver::RunUntilIdle();
        std::vector<UINT> heard;
        for (const Heard& h : g_heard) {
            EXPECT_EQ(h.message, kTrayCallback);
            EXPECT_EQ(h.wParam, c.id);
            heard.push_back(static_cast<UINT>(h.lParam));
        }
        EXPECT_EQ(heard, c.heard) << "at " << c.at.x << "," << c.at.y;
        EXPECT_EQ(GetActiveWindow(), main);
    }
    // The taskbar is drawn from its own description, not as one of the screen's windows.
    for (const auto& w : driver::ScreenWindows()) {
        EXPECT_FALSE(driver::IsOtherProcessWindow(w.hwnd)) << w.className;
    }
    EXPECT_EQ(driver::TopLevelWindows(), std::vector<HWND>{main});
}

} // namespace
