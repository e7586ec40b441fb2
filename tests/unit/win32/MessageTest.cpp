// Message order in the window layer: sent against posted, modal loops nested in one another
// that keep serving other windows, a close posted before a modal loop starts, timers on the
// virtual clock, and device-change broadcasts with their records.
#include "platform/win32/dbt.h"
#include "platform/win32/driver.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace wintest;
namespace driver = win32::driver;

using Reaction = std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)>;
// What each window does with its messages, keyed by handle. It is global because a window
// procedure is a plain function pointer and can carry no state of its own.
std::map<HWND, Reaction> g_reactions;

// A reaction that returns true has handled the message, and its result becomes the procedure's.
// With false, or with no reaction set, the default procedure takes over. The reaction runs from
// inside the map, so it must not erase its own entry.
LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = g_reactions.find(hwnd);
    LRESULT result = 0;
    if (it != g_reactions.end() && it->second(message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct MessageTest : MachineFixture {
    void SetUp() override {
        WNDCLASSA cls{};
        cls.lpfnWndProc = TestWindowProc;
        cls.lpszClassName = "TestWindow";
        ASSERT_NE(RegisterClassA(&cls), 0);
    }
    // Reactions capture locals of their test by reference, so none may survive into the next test.
    void TearDown() override { g_reactions.clear(); }

    // Uses EXPECT because ASSERT needs a function that returns void; a failed creation is
    // therefore reported, and the null handle is still returned.
    HWND Make(DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION, HWND parent = nullptr) {
        HWND hwnd = CreateWindowExA(0, "TestWindow", "test", style, 10, 10, 200, 100, parent,
                                    nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        return hwnd;
    }
};

TEST_F(MessageTest, SentMessagesRunAtOncePostedOnesInQueueOrder) {
    HWND a = Make();
    HWND b = Make();
    MessageLog log({WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3});
    log.Watch(a, "a");
    log.Watch(b, "b");
    // Returns false even after sending, so the default procedure sees these messages as well.
    g_reactions[a] = [b](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_USER + 1) {
            SendMessageA(b, WM_USER + 2, 2, 0); // sent from inside a posted message's handler
        }
        return false;
    };

    // Both posts wait in the queue while the send below runs to its end, so WM_USER is logged
    // first. RunUntilIdle then takes WM_USER + 1, whose handler sends WM_USER + 2 to b. That send
    // overtakes WM_USER + 3, although the latter was queued long before.
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 3, 3, 0);
    SendMessageA(a, WM_USER, 0, 0);
    driver::RunUntilIdle();

    ExpectSequence(log.Take(), {
                                   {"a", WM_USER, kSent},
                                   {"a", WM_USER + 1, kPosted | kWParam, 1},
                                   {"b", WM_USER + 2, kSent | kWParam, 2},
                                   {"b", WM_USER + 3, kPosted | kWParam, 3},
                               });
}

TEST_F(MessageTest, MessagesFromOtherProgramsComeBeforePostedOnes) {
    HWND a = Make();
    MessageLog log({WM_USER + 1, WM_USER + 2});
    log.Watch(a, "a");
    PostMessageA(a, WM_USER + 1, 0, 0);
    // Sent after the post, yet handled before it: a send from another program waits until the
    // thread looks for messages, and then goes ahead of the queue.
    driver::SendFromOutside(a, WM_USER + 2, 0xA0AB, 0);
    EXPECT_TRUE(log.Take().empty()); // nothing runs until the thread looks for messages
    driver::RunUntilIdle();
    ExpectSequence(log.Take(), {
                                   {"a", WM_USER + 2, kSent | kWParam, 0xA0AB},
                                   {"a", WM_USER + 1, kPosted},
                               });
}

TEST_F(MessageTest, AnEndedProcessLeavesNoWindowTimerOrIcon) {
    HWND a = Make();
    int timerMessages = 0;
    g_reactions[a] = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        // Adds one for a timer message and zero for any other.
        timerMessages += message == WM_TIMER;
        return false;
    };
    // The timer, the posted message and the tray icon are all left pending on purpose, so that
    // ending the process has something of each kind to clear.
    SetTimer(a, 1, 100, nullptr);
    PostMessageA(a, WM_USER, 0, 0);
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    nid.hWnd = a;
    nid.uID = 1023;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));

    driver::EndProcess();
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(driver::TopLevelWindows().empty());
    EXPECT_TRUE(driver::TrayIcons().empty());
    // A second would bring ten ticks of the 100 ms timer if it had survived its window.
    EXPECT_TRUE(driver::RunFor(1000));
    EXPECT_EQ(timerMessages, 0);
    const auto& entries = m_machine.Log().Entries();
    ASSERT_GE(entries.size(), 2u);
    // The last two entries also fix the order of the clean-up: the window goes first, its icon
    // after it.
    EXPECT_EQ(entries[entries.size() - 2].text, "window destroyed \"test\"");
    EXPECT_EQ(entries.back().text, "tray delete 1023");
}

// Alt+F4 ends a program between the key's press and its release: the release goes with the
// process's input, and the key must not stay held for the next one.
TEST_F(MessageTest, AnEndedProcessLeavesNoKeyHeld) {
    // Keyboard input goes to the window with the focus, so one must have it before a key is
    // pressed.
    SetFocus(Make());
    driver::KeyDown(VK_MENU);
    driver::MouseButton(WM_LBUTTONDOWN, POINT{1, 1});
    // GetKeyState follows the input the thread has already taken from its queue, so the presses
    // must be processed before their state can be read.
    driver::RunUntilIdle();
    // The high bit of the state means the key is down.
    ASSERT_NE(GetKeyState(VK_MENU) & 0x8000, 0);
    // Queued but not processed: EndProcess follows at once, so the key still counts as held when
    // the process ends.
    driver::KeyUp(VK_MENU);

    driver::EndProcess();
    // Comparing with 0 checks the toggle bit too, not just the bit for a held key.
    for (int key : {VK_MENU, VK_LBUTTON}) {
        EXPECT_EQ(GetKeyState(key), 0) << key;
    }
}

// A dialog's modal loop, and a message box's loop nested in it, keep dispatching the
// timers and posted messages of another window, as on Windows.
constexpr int kAskButton = 100;
constexpr UINT_PTR kOtherTimer = 7;

// Shared by the test and ModalDialogProc. The test fills in `other` before the dialog opens; the
// procedure stores `dialog` and `answer`.
struct ModalRun {
    HWND dialog = nullptr;
    HWND other = nullptr;
    int answer = 0;
};
// Points at a local of the running test. ModalDialogProc uses it without a null check, so it must
// be set before the dialog is created and stay set until the dialog has ended.
ModalRun* g_run = nullptr;

INT_PTR ModalDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        g_run->dialog = hwnd;
        // Posted from inside the dialog's creation, so it can reach the other window only if the
        // modal loop dispatches messages that are not the dialog's own.
        PostMessageA(g_run->other, WM_USER + 5, 0, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kAskButton) {
            // MessageBoxA runs a loop of its own and returns after the user has answered, so this
            // handler stays on the stack beneath the nested loop.
            g_run->answer = MessageBoxA(hwnd, "Go on?", "Question", MB_OK | MB_ICONASTERISK);
        } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Marks the dialog as finished; the modal loop then ends, and DialogBoxIndirectParamA
            // returns this id.
            EndDialog(hwnd, LOWORD(wParam));
        }
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(MessageTest, NestedModalLoopsServeOtherWindowsTimersAndPostedMessages) {
    ModalRun run;
    g_run = &run;
    run.other = Make();
    // One timer message: the virtual time it arrived, and how many message boxes were open, which
    // tells whose loop dispatched it.
    struct Tick {
        std::uint64_t timeMs;
        std::size_t openBoxes;
    };
    std::vector<Tick> ticks;
    g_reactions[run.other] = [&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_TIMER) {
            ticks.push_back({m_machine.NowMs(), driver::MessageBoxes().size()});
        }
        return false;
    };
    // Starts at time 0, so the ticks fall due at 100, 200 and 300 ms.
    SetTimer(run.other, kOtherTimer, 100, nullptr);
    MessageLog log({WM_TIMER, WM_USER + 5});
    log.Watch(run.other, "other");

    auto dialog = Dialog("Modal", kDialogStyle, 120, 60,
                         {Control("BUTTON", "Ask", kAskButton, WS_TABSTOP, 10, 10, 50, 14),
                          Control("BUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 10, 30, 50, 14)});
    // The call that opens the dialog blocks this test, so the steps that act as the user are
    // prepared beforehand and run from within the modal loops.
    IdleScript script({
        [&] {
            EXPECT_TRUE(IsWindowVisible(run.dialog));
            EXPECT_EQ(GetActiveWindow(), run.dialog);
            // Covers the ticks at 100 and 200 and stops at 250, before the third. The message box
            // opens at that time.
            driver::LetTimePass(250);
        },
        [&] { driver::Click(GetDlgItem(run.dialog, kAskButton)); },
        [&] {
            auto boxes = driver::MessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Go on?");
            EXPECT_EQ(boxes[0].caption, "Question");
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONASTERISK));
            EXPECT_FALSE(IsWindowEnabled(run.dialog)); // its owner waits for it
            EXPECT_EQ(GetActiveWindow(), boxes[0].hwnd);
            // Moves the clock from 250 to 350, so the tick at 300 falls due while the box is open.
            driver::LetTimePass(100);
        },
        [&] { driver::Click(GetDlgItem(driver::MessageBoxes().at(0).hwnd, IDOK)); },
        [&] {
            EXPECT_TRUE(driver::MessageBoxes().empty());
            EXPECT_TRUE(IsWindowEnabled(run.dialog));
            EXPECT_EQ(GetActiveWindow(), run.dialog);
            // Escape reaches the dialog as a WM_COMMAND with IDCANCEL, exactly like its Cancel
            // button, and that becomes the result of the dialog call.
            driver::PressKey(VK_ESCAPE);
        },
    });

    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &dialog, nullptr, ModalDialogProc, 0), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(run.answer, IDOK);
    EXPECT_FALSE(IsWindow(run.dialog));
    // Three ticks and no fourth: the clock stops at 350 ms, short of the one due at 400.
    ExpectSequence(log.Take(), {
                                   {"other", WM_USER + 5, kPosted},
                                   {"other", WM_TIMER, kPosted | kWParam, kOtherTimer},
                                   {"other", WM_TIMER, kPosted | kWParam, kOtherTimer},
                                   {"other", WM_TIMER, kPosted | kWParam, kOtherTimer},
                               });
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].timeMs, 100u);
    EXPECT_EQ(ticks[0].openBoxes, 0u);
    EXPECT_EQ(ticks[1].timeMs, 200u);
    EXPECT_EQ(ticks[2].timeMs, 300u);
    EXPECT_EQ(ticks[2].openBoxes, 1u); // served by the message box's loop
    g_run = nullptr;
}

// Leaves WM_CLOSE to the default dialog handling, which turns it into a WM_COMMAND with IDCANCEL.
// Without that case the dialog would never end.
INT_PTR ClosingDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        PostMessageA(hwnd, WM_CLOSE, 0, 0); // start-up failed: close once the loop runs
        // FALSE here means that the system should not set the focus itself; it does not cancel the
        // dialog.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

TEST_F(MessageTest, ClosePostedBeforeTheModalLoopEndsTheDialogWithCancel) {
    MessageLog log({WM_INITDIALOG, WM_CLOSE, WM_COMMAND, WM_DESTROY, WM_NCDESTROY});
    // "#32770" is the system's window class for dialogs. Watching the class catches WM_INITDIALOG,
    // which arrives before the test could learn the handle.
    log.WatchClass("#32770", "dialog");
    IdleScript script({}); // the dialog must end without the thread ever going idle
    auto dialog = Dialog("Closing", kDialogStyle, 100, 40);

    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &dialog, nullptr, ClosingDialogProc, 0), IDCANCEL);
    // The close is posted while the dialog initialises and is taken up by the loop. The command
    // that follows from it is posted as well, so the loop must go round once more before the
    // dialog is destroyed.
    ExpectSequence(log.Take(), {
                                   {"dialog", WM_INITDIALOG, kSent},
                                   {"dialog", WM_CLOSE, kPosted},
                                   {"dialog", WM_COMMAND, kPosted | kWParam, IDCANCEL},
                                   {"dialog", WM_DESTROY, kSent},
                                   {"dialog", WM_NCDESTROY, kSent},
                               });
}

// Handles nothing, which shows that having a procedure is enough to receive WM_INITDIALOG,
// whatever it returns.
INT_PTR CALLBACK IgnoringDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Windows tells a dialog to initialise itself only through its procedure: a dialog made
// without one never sees WM_INITDIALOG.
TEST_F(MessageTest, OnlyADialogWithAProcedureReceivesInitDialog) {
    const struct {
        DLGPROC proc;
        std::vector<Step> expected;
    } cases[] = {
        {nullptr, {}},
        {IgnoringDialogProc, {{"dialog", WM_INITDIALOG, kSent}}},
    };
    for (const auto& c : cases) {
        MessageLog log({WM_INITDIALOG});
        log.WatchClass("#32770", "dialog");
        auto dialog = Dialog("Plain", kDialogStyle, 100, 40);
        HWND hwnd = CreateDialogIndirectParamA(nullptr, &dialog, nullptr, c.proc, 0);
        ASSERT_NE(hwnd, nullptr);
        // For the row without a procedure the expected list is empty, so a single WM_INITDIALOG
        // would fail the test.
        ExpectSequence(log.Take(), c.expected);
        // These dialogs are modeless and no loop ends them, so each is destroyed before the next
        // row creates its own.
        DestroyWindow(hwnd);
    }
}

LRESULT CALLBACK PassingHook(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A hook of every thread needs the library that holds it; a hook of the program's own
// thread does not.
TEST_F(MessageTest, AHookOfEveryThreadNeedsItsModule) {
    // Thread id 0 asks for a hook of every thread. Both rows pass a null module, so the thread id
    // alone decides the outcome.
    const struct {
        DWORD threadId;
        bool bInstalled;
    } cases[] = {
        {0, false},
        {GetCurrentThreadId(), true},
    };
    for (const auto& c : cases) {
        // Resets the error so that ERROR_HOOK_NEEDS_HMOD can come from no other call than this
        // one.
        SetLastError(ERROR_SUCCESS);
        HHOOK hook = SetWindowsHookExA(WH_CBT, PassingHook, nullptr, c.threadId);
        EXPECT_EQ(hook != nullptr, c.bInstalled) << "thread " << c.threadId;
        if (hook != nullptr) {
            UnhookWindowsHookEx(hook);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOOK_NEEDS_HMOD));
        }
    }
}

TEST_F(MessageTest, TimersFireInOrderOnTheVirtualClock) {
    HWND w = Make();
    MessageLog log({WM_TIMER});
    log.Watch(w, "w");
    SetTimer(w, 1, 300, nullptr);
    SetTimer(w, 2, 1000, nullptr);

    // Timer 1 fires at 300, 600 and 900 and timer 2 at 1000, which makes four messages. The end of
    // the interval is included, or the one at 1000 would be missing.
    driver::RunFor(1000);
    EXPECT_EQ(m_machine.NowMs(), 1000u);
    auto seen = log.Take();
    ASSERT_EQ(seen.size(), 4u);
    const std::pair<std::uint64_t, WPARAM> expected[] = {{300, 1}, {600, 1}, {900, 1}, {1000, 2}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].timeMs, expected[i].first) << i;
        EXPECT_EQ(seen[i].wParam, expected[i].second) << i;
    }

    // Setting a running timer again starts its period afresh: a burst of restarts fires once.
    KillTimer(w, 1);
    // Brings the clock to 1500, halfway through the second period of timer 2.
    driver::RunFor(500);
    SetTimer(w, 2, 1000, nullptr); // at 1500, instead of firing at 2000
    // Runs to 2400. The old period would have fired at 2000, and the new one is due at 1500 + 1000
    // = 2500, which the next 100 ms reach.
    driver::RunFor(900);
    EXPECT_TRUE(log.Take().empty());
    driver::RunFor(100);
    seen = log.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].timeMs, 2500u);

    // With no driver, a thread waiting for a message moves the clock to the next timer.
    MSG msg;
    // Timer 2 last fired at 2500, so the wait moves the clock to 3500.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m_machine.NowMs(), 3500u);
    KillTimer(w, 2);
    // With the last timer gone nothing can ever wake the thread, so the wait throws instead of
    // hanging the test.
    EXPECT_THROW(GetMessageA(&msg, nullptr, 0, 0), driver::Stalled);
}

TEST_F(MessageTest, DeviceChangeReachesEveryTopLevelWindowWithItsRecord) {
    // Creation order decides the expected sequence: `hidden` is made after `shown` and so lies
    // above it. It has no WS_VISIBLE, yet must still get the broadcast.
    HWND shown = Make();
    HWND hidden = Make(WS_POPUP);
    HWND child = Make(WS_CHILD | WS_VISIBLE, shown);
    std::map<HWND, std::vector<std::vector<std::uint8_t>>> records;
    for (HWND hwnd : {shown, hidden, child}) {
        // The handle is captured by value because the loop variable is gone by the time a message
        // arrives; `records` is shared by all three reactions.
        g_reactions[hwnd] = [&records, hwnd](UINT message, WPARAM, LPARAM lParam, LRESULT* r) {
            if (message != WM_DEVICECHANGE) {
                return false;
            }
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(lParam);
            // Copies as many bytes as the record claims for itself, so a wrong size shows up in
            // the comparison, and so do the padding and the closing zero.
            records[hwnd].emplace_back(bytes, bytes + header->dbch_size);
            *r = TRUE;
            return true;
        };
    }
    MessageLog log({WM_DEVICECHANGE});
    log.Watch(shown, "shown");
    log.Watch(hidden, "hidden");
    log.Watch(child, "child");

    const GUID diskClass{
        0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
    // The unit mask uses bit n for the letter 'A' + n: E is bit 4, or 0x10 in the record below.
    win32::BroadcastVolumeChange(DBT_DEVICEARRIVAL, 1u << ('E' - 'A'));
    win32::BroadcastInterfaceChange(DBT_DEVICEREMOVECOMPLETE, diskClass, "\\\\?\\ab");
    EXPECT_TRUE(records.empty()); // delivered when the thread looks for messages
    driver::RunUntilIdle();

    // Sent to the top-level windows, topmost first; never to a child.
    ExpectSequence(log.Take(),
                   {
                       {"hidden", WM_DEVICECHANGE, kSent | kWParam, DBT_DEVICEARRIVAL},
                       {"shown", WM_DEVICECHANGE, kSent | kWParam, DBT_DEVICEARRIVAL},
                       {"hidden", WM_DEVICECHANGE, kSent | kWParam, DBT_DEVICEREMOVECOMPLETE},
                       {"shown", WM_DEVICECHANGE, kSent | kWParam, DBT_DEVICEREMOVECOMPLETE},
                   });
    // Integers are stored low byte first, so the size 20 reads 0x14, 0, 0, 0.
    const std::vector<std::uint8_t> volume{0x14, 0x00, 0x00, 0x00, // size 20
                                           0x02, 0x00, 0x00, 0x00, // DBT_DEVTYP_VOLUME
                                           0x00, 0x00, 0x00, 0x00, // reserved
                                           0x10, 0x00, 0x00, 0x00, // unit mask: E:
                                           0x00, 0x00,             // flags
                                           0x00, 0x00};            // padding
    // 28 + 6 + 1 = 35 = 0x23. The first three fields of the GUID are integers and appear
    // byte-reversed, 0x53f56307 as 07 63 f5 53, while its last eight bytes keep their order.
    const std::vector<std::uint8_t> device{0x23, 0x00, 0x00, 0x00, // size: 28 + 6 characters + zero
                                           0x05, 0x00, 0x00, 0x00, // DBT_DEVTYP_DEVICEINTERFACE
                                           0x00, 0x00, 0x00, 0x00, // reserved
                                           0x07, 0x63, 0xf5, 0x53, 0xbf, 0xb6, 0xd0, 0x11,
                                           0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb,
                                           0x8b, // the disk interface class
                                           0x5c, 0x5c, 0x3f, 0x5c, 0x61, 0x62, 0x00}; // "\\?\ab"
    // Index 0 is the arrival and index 1 the removal, in the order they were broadcast.
    for (HWND hwnd : {shown, hidden}) {
        ASSERT_EQ(records[hwnd].size(), 2u);
        EXPECT_EQ(records[hwnd][0], volume);
        EXPECT_EQ(records[hwnd][1], device);
    }
    // Indexing adds an empty entry if the child never recorded anything, so this holds exactly
    // when no broadcast reached it.
    EXPECT_TRUE(records[child].empty());
}

} // namespace
