// Dialogs of the class library: how a modal run ends, message maps and the DefWindowProc
// override, data exchange with its limit, the system menu's About item, message boxes
// owned by the dialog, combo-box notifications, the application object, and the owner of a
// modal run: the main window, disabled while it lasts, and where the dialog is placed.
#include "platform/mfc/afxwin.h"
#include "platform/win32/driver.h"

#include "unit/mfc/MfcTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace wintest;
namespace driver = win32::driver;

constexpr UINT kMainTemplate = 500;
constexpr UINT kAboutTemplate = 501;
constexpr UINT kCenteredTemplate = 502;
constexpr int kPassword = 1006;
constexpr int kApply = 1009;
constexpr int kDisks = 1005;
// The system uses the low four bits of a system command for itself, so an item added to the system
// menu needs an id with those bits clear. 0x10 qualifies and survives the 0xFFF0 mask in
// OnSysCommand.
constexpr UINT kSysAbout = 0x10;
constexpr UINT WM_PRIVATE = WM_USER + 1;
constexpr UINT WM_RUN = WM_USER + 2; // the main dialog runs g_runFromMain
constexpr UINT WM_DESTROY_SELF = WM_USER + 3;

// Shared log of every dialog here. It outlives a single test, so SetUp clears it, and table-driven
// tests that check it clear it again before each case. The order of its entries is what the tests
// compare.
std::vector<std::string> g_events;
// Called by CTestDlg::OnRun, so it must be set before WM_RUN arrives; calling an empty
// std::function throws. RunProbeFromMain fills it with a lambda that refers to its own locals.
std::function<void()> g_runFromMain;

// Overrides nothing and logs nothing, so a run of this dialog leaves a trace in g_events only
// through the code that opened it.
class CAboutTestDlg : public CDialog {
public:
    CAboutTestDlg() : CDialog(kAboutTemplate) {}
};

// Stands in for a program's main dialog. Its handlers log first and then call the base class, so
// g_events shows which handlers ran and in what order, while the library still does the real work.
class CTestDlg : public CDialog {
public:
    CTestDlg() : CDialog(kMainTemplate) {}

    CEdit m_edPassword;
    CComboBox m_cbDisks;
    CString m_strPassword;

protected:
    // Runs in both directions: when the dialog is initialised it attaches the controls and fills
    // them, and on OK it reads them back. The length check must come right after the DDX_Text of
    // the same control, because a failed check returns the focus to the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kPassword, m_edPassword);
        DDX_Control(pDX, kDisks, m_cbDisks);
        DDX_Text(pDX, kPassword, m_strPassword);
        // On the way in this limits what can be typed into the edit to 8 characters; on the way
        // out it checks the text read. Nine characters then bring up a message box and abandon the
        // exchange, so OnOK does not end the dialog.
        DDV_MaxChars(pDX, m_strPassword, 8);
    }
    BOOL OnInitDialog() override {
        // The base call comes first because it runs the data exchange that attaches m_cbDisks to
        // its window; the AddString calls below need that window.
        CDialog::OnInitDialog();
        // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE
        // would reset it to the standard one.
        CMenu* system = GetSystemMenu(FALSE);
        system->AppendMenu(MF_SEPARATOR);
        system->AppendMenu(MF_STRING, kSysAbout, "&About Kelda...");
        m_cbDisks.AddString("Flash(E:)");
        m_cbDisks.AddString("Flash(F:)");
        // Selecting from code sends no CBN_SELCHANGE, so "selchange" appears in the log only after
        // a pick by the user.
        m_cbDisks.SetCurSel(0);
        g_events.push_back("init");
        return TRUE;
    }
    void OnOK() override {
        // Logged before the base class validates, so "ok" is recorded even when the text is too
        // long and the dialog stays open.
        g_events.push_back("ok");
        CDialog::OnOK();
    }
    void OnCancel() override {
        g_events.push_back("cancel");
        CDialog::OnCancel();
    }
    // Receives the messages that no message map entry takes. WM_DEVICECHANGE has no entry in the
    // map below, so it arrives here; it is logged and still passed on for the default answer.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DEVICECHANGE) {
            g_events.push_back("devicechange");
        }
        return CDialog::DefWindowProc(message, wParam, lParam);
    }

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
        // The low four bits may carry system data, so they are masked off before comparing: 0x13 &
        // 0xFFF0 gives 0x10. Other commands, such as SC_CLOSE, must reach the base class or the
        // close box would stop working.
        if ((nID & 0xFFF0) == kSysAbout) {
            CAboutTestDlg about;
            // Blocks in a nested message loop until the About dialog ends, so "about closed" is
            // logged after the user's answer. No parent is passed; the library has to work out the
            // owner.
            about.DoModal();
            g_events.push_back("about closed");
        } else {
            CDialog::OnSysCommand(nID, lParam);
        }
    }
    afx_msg void OnApply() {
        g_events.push_back("apply");
        // Returns only once the box is answered. Meanwhile this handler stays on the stack, and
        // script steps run from the box's own loop.
        MessageBox("Incorrect password !", "Login", MB_OK | MB_ICONHAND);
        g_events.push_back("box closed");
    }
    afx_msg void OnSelchangeDisks() {
        CString text;
        // By the time the notification arrives the new selection is in place: picking index 1
        // reads "Flash(F:)".
        m_cbDisks.GetLBText(m_cbDisks.GetCurSel(), text);
        g_events.push_back("selchange " + text.Std());
    }
    // Answers 7 where OnPrivateAgain answers 8, so the result of SendMessage tells which of the
    // two entries for WM_PRIVATE was used.
    afx_msg LRESULT OnPrivate(WPARAM, LPARAM) {
        g_events.push_back("private");
        return 7;
    }
    afx_msg LRESULT OnPrivateAgain(WPARAM, LPARAM) {
        g_events.push_back("second entry");
        return 8;
    }
    afx_msg LRESULT OnRun(WPARAM, LPARAM) {
        // Runs a whole nested modal dialog before returning. The message is therefore posted, not
        // sent, by the script step that asks for it.
        g_runFromMain();
        return 0;
    }
    afx_msg LRESULT OnDestroySelf(WPARAM, LPARAM) {
        // Destroys the window without EndDialog, so neither OnOK nor OnCancel runs and no result
        // is chosen.
        DestroyWindow();
        return 0;
    }
    afx_msg void OnClose() {
        // The base class turns a close into a cancel, which is why "close" comes before "cancel"
        // in the log.
        g_events.push_back("close");
        CDialog::OnClose();
    }

    DECLARE_MESSAGE_MAP()
};

// WM_PRIVATE is listed twice on purpose: the search stops at the first match, so OnPrivateAgain
// must never run.
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_COMMAND(kApply, OnApply)
ON_CBN_SELCHANGE(kDisks, OnSelchangeDisks)
ON_MESSAGE(WM_PRIVATE, OnPrivate)
ON_MESSAGE(WM_PRIVATE, OnPrivateAgain)
ON_MESSAGE(WM_RUN, OnRun)
ON_MESSAGE(WM_DESTROY_SELF, OnDestroySelf)
ON_WM_CLOSE()
END_MESSAGE_MAP()

struct DialogTest : mfctest::ResourceFixture {
    void SetUp() override {
        g_events.clear();
        // DS_CENTER puts this dialog in the middle of the screen; tests of placement have to move
        // it away first. The password edit is the first control with WS_TABSTOP and so gets the
        // focus at the start, and IDOK is the default button that Enter presses.
        AddDialog(
            kMainTemplate,
            Dialog("Main", kDialogStyle | WS_MINIMIZEBOX | DS_CENTER, 200, 90,
                   {Control("EDIT", "", kPassword, WS_TABSTOP | ES_PASSWORD, 5, 5, 80, 12),
                    Control("COMBOBOX", "", kDisks, CBS_DROPDOWNLIST, 5, 25, 80, 60),
                    Control("BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 5, 50, 14),
                    Control("BUTTON", "Apply", kApply, WS_TABSTOP, 120, 25, 50, 14),
                    Control("BUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 120, 45, 50, 14)}));
        // Not visible in its template: the modal loop shows it when it first waits.
        AddDialog(
            kAboutTemplate,
            Dialog("About Kelda", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 150, 40,
                   {Control("BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 5, 50, 14)}));
        // Same style and button as the About template except for DS_CENTER, so a difference in
        // where the two are placed comes from that flag.
        AddDialog(
            kCenteredTemplate,
            Dialog("Login", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 150, 40,
                   {Control("BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 90, 5, 50, 14)}));
        Install();
    }
    // Finds whichever window is active, which lets a step reach a modal dialog or the main window
    // without holding its object.
    HWND Top() { return GetActiveWindow(); }
    std::string Caption(HWND hwnd) {
        // Starts out empty, so a window that cannot be read compares as an empty caption. Captions
        // over 63 characters are cut.
        char text[64] = "";
        GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }
};

TEST_F(DialogTest, ModalRunEndsWithOkOrCancelByEveryWay) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        INT_PTR result;
        const char* last;
    };
    // Keys go to whatever has the focus, so the keyboard cases ignore the window they are given;
    // the others address it directly.
    const Case cases[] = {
        {"enter", [](HWND) { driver::PressKey(VK_RETURN); }, IDOK, "ok"},
        {"ok button", [](HWND d) { driver::Click(GetDlgItem(d, IDOK)); }, IDOK, "ok"},
        {"escape", [](HWND) { driver::PressKey(VK_ESCAPE); }, IDCANCEL, "cancel"},
        {"alt+f4", [](HWND) { driver::PressKey(VK_F4, driver::kAlt); }, IDCANCEL, "cancel"},
        {"close box", [](HWND d) { driver::SystemCommand(d, SC_CLOSE); }, IDCANCEL, "cancel"},
        {"posted close", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, IDCANCEL, "cancel"},
    };
    for (const Case& c : cases) {
        g_events.clear();
        CTestDlg dlg;
        // The script has to exist before DoModal, which does not return until the dialog ends. Its
        // steps run one at a time when the modal loop waits for input.
        IdleScript script({[&] {
            EXPECT_EQ(Caption(Top()), "Main") << c.name;
            c.act(dlg.m_hWnd);
        }});
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        // Only the last event is compared, since the ways that pass through WM_CLOSE log "close"
        // before "cancel" and the others do not.
        EXPECT_EQ(g_events.back(), c.last) << c.name;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << c.name; // the window is gone, the object stays
    }
}

TEST_F(DialogTest, MessageMapTakesTheFirstEntryAndDefWindowProcTheRest) {
    CTestDlg dlg;
    LRESULT answer = 0;
    IdleScript script({
        [&] {
            // Sent, so the handler's answer is back before the next statement.
            answer = dlg.SendMessage(WM_PRIVATE);
            win32::BroadcastVolumeChange(0x8000, 1u << 4);
        },
        [&] { driver::PressKey(VK_ESCAPE); },
    });
    dlg.DoModal();
    EXPECT_EQ(answer, 7);
    // "second entry" is missing because the first map entry took the message, and "devicechange"
    // is present because no entry did.
    const std::vector<std::string> expected{"init", "private", "devicechange", "cancel"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(DialogTest, DataExchangeLimitsTheEditAndRefusesLongerTextOnOk) {
    CTestDlg dlg;
    IdleScript script({
        [&] { driver::Type(dlg.m_edPassword.m_hWnd, "123456789"); },
        [&] {
            CString typed;
            dlg.m_edPassword.GetWindowText(typed);
            EXPECT_EQ(typed, "12345678"); // the ninth character was refused
            // A program may set a longer text; OK then refuses it.
            dlg.m_edPassword.SetWindowText("abcdefghi");
            // Enter leads to OnOK, whose exchange reads nine characters and fails the check. The
            // message box opens inside that call, so the next step runs in the box's loop.
            driver::PressKey(VK_RETURN);
        },
        [&] {
            auto boxes = driver::MessageBoxes();
            // A failed ASSERT leaves only this lambda, not the test; it protects the boxes[0]
            // access below.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Please enter no more than 8 characters.");
            driver::PressKey(VK_RETURN);
        },
        [&] {
            EXPECT_TRUE(IsWindow(dlg.m_hWnd)); // the dialog stays
            EXPECT_EQ(GetFocus(), dlg.m_edPassword.m_hWnd);
            // The refusal selected the text of the edit, so typing replaces "abcdefghi". Were it
            // appended instead, the limit of 8 would leave no room and OK would be refused again.
            driver::Type(dlg.m_edPassword.m_hWnd, "secret");
            driver::PressKey(VK_RETURN);
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strPassword, "secret");
    // The control object is detached when its window goes, while the exchanged string stays in the
    // dialog object.
    EXPECT_EQ(dlg.m_edPassword.m_hWnd, nullptr);
}

TEST_F(DialogTest, SystemMenuAboutItemIsTheCommandWithoutItsLowBits) {
    CTestDlg dlg;
    HWND main = nullptr;
    IdleScript script({
        [&] {
            main = dlg.m_hWnd;
            EXPECT_TRUE(driver::SystemCommand(main, kSysAbout));
        },
        [&] {
            EXPECT_EQ(Caption(Top()), "About Kelda"); // shown by its modal loop
            EXPECT_TRUE(IsWindowVisible(Top()));
            // Opened with no parent and there is no application's main window: nothing is
            // disabled.
            EXPECT_TRUE(IsWindowEnabled(main));
            driver::PressKey(VK_RETURN);
        },
        [&] {
            EXPECT_EQ(Top(), main);
            // Sends 0x13, as the system may do with its own bits set; the handler must still see
            // 0x10 and open the dialog.
            PostMessageA(main, WM_SYSCOMMAND, kSysAbout | 0x3, 0);
        },
        [&] {
            EXPECT_EQ(Caption(Top()), "About Kelda");
            driver::PressKey(VK_ESCAPE);
        },
        [&] { EXPECT_TRUE(driver::SystemCommand(main, SC_CLOSE)); },
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // One "about closed" for the run ended by Enter and one for Escape. The closing SC_CLOSE goes
    // through the base class and adds "close" and "cancel".
    const std::vector<std::string> expected{"init", "about closed", "about closed", "close",
                                            "cancel"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(DialogTest, MessageBoxIsOwnedByTheDialogAndComboPicksReachTheirHandler) {
    CTestDlg dlg;
    IdleScript script({
        [&] { driver::Click(dlg.GetDlgItem(kApply)->m_hWnd); },
        [&] {
            auto boxes = driver::MessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Login");
            // The type combines button and icon bits, so the mask isolates the icon before
            // comparing.
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONHAND));
            // The box disables its owner while it is open; the next step checks that the owner is
            // enabled and active again.
            EXPECT_FALSE(dlg.IsWindowEnabled());
            driver::Click(GetDlgItem(boxes[0].hwnd, IDOK));
        },
        [&] {
            EXPECT_TRUE(dlg.IsWindowEnabled());
            EXPECT_EQ(Top(), dlg.m_hWnd);
            // Item 0 is selected at the start, so picking item 1 is a real change and sends the
            // notification.
            driver::PickComboItem(dlg.m_cbDisks.m_hWnd, 1);
        },
        [&] { driver::PressKey(VK_ESCAPE); },
    });
    dlg.DoModal();
    const std::vector<std::string> expected{"init", "apply", "box closed", "selchange Flash(F:)",
                                            "cancel"};
    EXPECT_EQ(g_events, expected);
}

// A dialog whose start-up failed closes itself through a posted WM_CLOSE.
class CClosingDlg : public CDialog {
public:
    CClosingDlg() : CDialog(kAboutTemplate) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Posted, so it waits in the queue until the modal loop runs. Sending it would run OnClose
        // inside OnInitDialog, and "close" would be logged before "init".
        PostMessage(WM_CLOSE);
        g_events.push_back("init");
        return FALSE;
    }
    void OnCancel() override {
        g_events.push_back("cancel");
        CDialog::OnCancel();
    }
    afx_msg void OnClose() {
        g_events.push_back("close");
        CDialog::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClosingDlg, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST_F(DialogTest, CloseQueuedByOnInitDialogEndsTheRunWithCancel) {
    CClosingDlg dlg;
    IdleScript script({}); // ends before its thread ever waits
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const std::vector<std::string> expected{"init", "close", "cancel"};
    EXPECT_EQ(g_events, expected);
}

class CTestApp : public CWinApp {
public:
    // Returning FALSE makes AfxWinMain skip the message loop and go straight to ExitInstance,
    // whose 3 becomes the exit code.
    BOOL InitInstance() override {
        AfxEnableControlContainer();
        Enable3dControls();
        CTestDlg dlg;
        m_pMainWnd = &dlg;
        m_nResult = dlg.DoModal();
        // Copied while dlg still exists, to show that the library cleared the pointer when the
        // window ended and not when the object was destroyed.
        m_pMainAfter = m_pMainWnd;
        return FALSE;
    }
    int ExitInstance() override { return 3; }

    INT_PTR m_nResult = 0;
    // Starts as a non-null marker that is never dereferenced; finding null afterwards proves that
    // InitInstance stored it.
    CWnd* m_pMainAfter = reinterpret_cast<CWnd*>(1);
};

TEST_F(DialogTest, ApplicationRunsItsMainDialogAndEndsWithoutALoopOfItsOwn) {
    CTestApp app;
    // Constructing the object registers it as the application, so it must exist before AfxWinMain
    // is called.
    EXPECT_EQ(AfxGetApp(), &app);
    IdleScript script({[] { driver::PressKey(VK_ESCAPE); }});
    EXPECT_EQ(AfxWinMain(), 3);
    EXPECT_EQ(app.m_nResult, IDCANCEL);
    EXPECT_EQ(app.m_pMainAfter, nullptr); // the main window's end clears it
    EXPECT_TRUE(script.Finished());
}

// ---- The owner of a modal run -------------------------------------------------------------

// A dialog opened by the main dialog with no parent; it may move itself or end at once in
// OnInitDialog.
struct Probe {
    UINT nTemplate = kAboutTemplate;
    bool bMoveAtInit = false;
    bool bEndAtInit = false;
};
// Away from both the centre of the screen and the centre of the moved main window, so a dialog
// left here was not centred afterwards.
constexpr POINT kPlacedAtInit{7, 9};
constexpr POINT kMainMovedTo{40, 60};
// Differs from IDOK, IDCANCEL and 0, so it can only come from the EndDialog call in CProbeDlg.
constexpr INT_PTR kEndedAtInit = 42;

class CProbeDlg : public CDialog {
public:
    explicit CProbeDlg(const Probe& probe) : CDialog(probe.nTemplate), m_probe(probe) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_probe.bMoveAtInit) {
            // SWP_NOSIZE makes the two zero sizes ignored; only the position changes.
            SetWindowPos(nullptr, kPlacedAtInit.x, kPlacedAtInit.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (m_probe.bEndAtInit) {
            // Ends the run before its loop ever waits: DoModal returns 42, and no script step sees
            // the probe.
            EndDialog(kEndedAtInit);
        }
        return TRUE;
    }

private:
    Probe m_probe;
};

struct ModalOwnerTest : DialogTest {
    void TearDown() override {
        // The stored lambda refers to locals of RunProbeFromMain, which are gone by now, so it
        // must not outlive the test.
        g_runFromMain = nullptr;
        DialogTest::TearDown();
    }
    // The main dialog, as the application's main window unless told otherwise, moved off
    // the middle of the screen, opens the probe; the steps then run while it is open.
    void RunProbeFromMain(const Probe& probe, std::vector<std::function<void()>> steps,
                          bool bMainWindow = true) {
        CTestDlg dlg;
        // Declared after dlg, so it is destroyed first and does not outlive the window object it
        // points to. Left empty, there is no application and hence no main window to own the
        // probe.
        std::optional<CWinApp> app;
        if (bMainWindow) {
            app.emplace();
            app->m_pMainWnd = &dlg;
        }
        g_runFromMain = [&] {
            CProbeDlg probeDlg(probe);
            m_nProbeResult = probeDlg.DoModal();
            g_events.push_back("probe closed");
        };
        // Put in front of the caller's steps because the window exists only once DoModal runs. It
        // keeps the size and changes the position, as DS_CENTER would otherwise make "over the
        // main window" and "over the screen" the same place. WM_RUN is posted so that this step
        // can return before the probe's loop starts.
        steps.insert(steps.begin(), [&] {
            m_hwndMain = dlg.m_hWnd;
            RECT r;
            GetWindowRect(m_hwndMain, &r);
            MoveWindow(m_hwndMain, kMainMovedTo.x, kMainMovedTo.y, r.right - r.left,
                       r.bottom - r.top, TRUE);
            PostMessageA(m_hwndMain, WM_RUN, 0, 0);
        });
        IdleScript script(std::move(steps));
        dlg.DoModal();
        // Guards against a run that ended early and skipped the checks in the remaining steps.
        EXPECT_TRUE(script.Finished());
    }
    // A click on the main window's control where the dialog does not cover it.
    void ClickUncoveredCorner(HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        const POINT p{r.left + 2, r.top + 2};
        // If the probe covered this point, the click would land on the probe and prove nothing
        // about the main window.
        ASSERT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), m_hwndMain);
        driver::MoveMouse(p);
        driver::MouseButton(WM_LBUTTONDOWN, p);
        driver::MouseButton(WM_LBUTTONUP, p);
    }
    static POINT Middle(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Centred: the middles agree to the pixel that halving a width loses.
    static void ExpectCentredOver(const RECT& dialog, const RECT& around, const char* name) {
        EXPECT_NEAR(Middle(dialog).x, Middle(around).x, 1) << name;
        EXPECT_NEAR(Middle(dialog).y, Middle(around).y, 1) << name;
    }

    // Kept as a plain handle because dlg.m_hWnd becomes null when the window is destroyed, and one
    // test asks about it after that.
    HWND m_hwndMain = nullptr;
    // No ending tested here gives -2, so a probe that never finished shows up.
    INT_PTR m_nProbeResult = -2;
};

TEST_F(ModalOwnerTest, MainWindowOwnsTheRunRefusesInputAndIsActiveAgainAfterEveryEnding) {
    struct Case {
        const char* name;
        std::function<void(HWND)> end;
        INT_PTR result;
    };
    const Case cases[] = {
        {"ok button", [](HWND d) { driver::Click(GetDlgItem(d, IDOK)); }, IDOK},
        {"enter", [](HWND) { driver::PressKey(VK_RETURN); }, IDOK},
        {"escape", [](HWND) { driver::PressKey(VK_ESCAPE); }, IDCANCEL},
        {"close box", [](HWND d) { driver::SystemCommand(d, SC_CLOSE); }, IDCANCEL},
        {"posted close", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        g_events.clear();
        HWND probe = nullptr;
        RunProbeFromMain(Probe{}, {
                                      [&] {
                                          probe = Top();
                                          EXPECT_EQ(Caption(probe), "About Kelda") << c.name;
                                          EXPECT_EQ(GetWindow(probe, GW_OWNER), m_hwndMain)
                                              << c.name;
                                          EXPECT_FALSE(IsWindowEnabled(m_hwndMain)) << c.name;
                                          // Aimed at the main window's OK. If the disabled window
                                          // still took input, "ok" would enter the log and the
                                          // main run would end.
                                          ClickUncoveredCorner(GetDlgItem(m_hwndMain, IDOK));
                                      },
                                      [&] {
                                          EXPECT_EQ(Top(), probe) << c.name;
                                          EXPECT_TRUE(driver::MessageBoxes().empty()) << c.name;
                                          c.end(probe);
                                      },
                                      [&] {
                                          // Both must hold once the probe is gone: the owner
                                          // accepts input again and is the active window, so the
                                          // Escape below reaches it.
                                          EXPECT_TRUE(IsWindowEnabled(m_hwndMain)) << c.name;
                                          EXPECT_EQ(Top(), m_hwndMain) << c.name;
                                          driver::PressKey(VK_ESCAPE);
                                      },
                                  });
        EXPECT_EQ(m_nProbeResult, c.result) << c.name;
        const std::vector<std::string> expected{"init", "probe closed", "cancel"};
        EXPECT_EQ(g_events, expected) << c.name; // the main window's OK never came
    }
}

TEST_F(ModalOwnerTest, EndedInInitDialogLeavesTheMainWindowEnabledAndActive) {
    Probe probe;
    probe.bEndAtInit = true;
    // The probe never waits, so the first step given here already finds the main window back in
    // charge.
    RunProbeFromMain(probe, {[&] {
                         EXPECT_TRUE(IsWindowEnabled(m_hwndMain));
                         EXPECT_EQ(Top(), m_hwndMain);
                         driver::PressKey(VK_ESCAPE);
                     }});
    EXPECT_EQ(m_nProbeResult, kEndedAtInit);
}

TEST_F(ModalOwnerTest, MainWindowDestroyedDuringTheRunTakesTheDialogWithIt) {
    RunProbeFromMain(Probe{}, {[&] {
                         EXPECT_EQ(Caption(Top()), "About Kelda");
                         // Disabling a window stops mouse and keyboard input but not posted
                         // messages, so the probe's own loop delivers this to the main window.
                         PostMessageA(m_hwndMain, WM_DESTROY_SELF, 0, 0);
                     }});
    EXPECT_FALSE(IsWindow(m_hwndMain));
    // The probe was destroyed along with its owner and never called EndDialog, so there is no IDOK
    // or IDCANCEL to return.
    EXPECT_EQ(m_nProbeResult, 0);
    EXPECT_EQ(g_events.back(), "probe closed");
}

TEST_F(ModalOwnerTest, DialogIsCentredUnlessItsTemplateOrItsInitialisationPlacedIt) {
    RECT screen{};
    // DS_CENTER centres in the work area, which excludes the taskbar, so that is the rectangle to
    // compare with.
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    struct Case {
        const char* name;
        Probe probe;
        bool bMainWindow;
        enum { OverMain, OverScreen, Placed } where;
    };
    const Case cases[] = {
        {"no place of its own", {kAboutTemplate, false, false}, true, Case::OverMain},
        {"no main window", {kAboutTemplate, false, false}, false, Case::OverScreen},
        {"DS_CENTER", {kCenteredTemplate, false, false}, true, Case::OverScreen},
        {"moved by OnInitDialog", {kAboutTemplate, true, false}, true, Case::Placed},
    };
    for (const Case& c : cases) {
        RECT dialog{};
        RECT main{};
        RunProbeFromMain(c.probe,
                         {[&] {
                              GetWindowRect(Top(), &dialog);
                              GetWindowRect(m_hwndMain, &main);
                              // Without a main window the probe has no owner to disable, so the
                              // expected state is the opposite of bMainWindow.
                              EXPECT_EQ(IsWindowEnabled(m_hwndMain) != FALSE, !c.bMainWindow)
                                  << c.name;
                              driver::PressKey(VK_ESCAPE);
                          },
                          [] { driver::PressKey(VK_ESCAPE); }},
                         c.bMainWindow);
        ASSERT_EQ(main.left, kMainMovedTo.x) << c.name; // the two middles differ
        switch (c.where) {
        case Case::OverMain:
            ExpectCentredOver(dialog, main, c.name);
            break;
        case Case::OverScreen:
            ExpectCentredOver(dialog, screen, c.name);
            break;
        case Case::Placed:
            EXPECT_EQ(dialog.left, kPlacedAtInit.x) << c.name;
            EXPECT_EQ(dialog.top, kPlacedAtInit.y) << c.name;
            break;
        }
    }
}

} // namespace
