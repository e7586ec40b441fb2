// The owner of a modal dialog in the window layer: it stays under the dialog in the z-order,
// hands the activation on to it, and takes input and the activation back however the run
// ends, also when the dialog was hidden first or destroyed without EndDialog. A pop-up
// parented under another window is itself the owner of what it opens.
#include "platform/win32/driver.h"
#include "platform/win32/winuser.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace wintest;
namespace driver = win32::driver;

constexpr int kHideButton = 101;
constexpr int kDestroyButton = 102;

// Ends on OK, hides itself or destroys itself on the two other buttons.
INT_PTR OwnedDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) {
        return message == WM_INITDIALOG ? TRUE : FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    case kHideButton:
        ShowWindow(hwnd, SW_HIDE);
        return TRUE;
    case kDestroyButton:
        DestroyWindow(hwnd);
        return TRUE;
    default:
        return FALSE;
    }
}

struct ModalOwnerTest : MachineFixture {
    void SetUp() override {
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "OwnerWindow";
        ASSERT_NE(RegisterClassA(&cls), 0);
        m_hwndOwner = CreateWindowExA(0, "OwnerWindow", "owner", WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                      10, 10, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hwndOwner, nullptr);
        ASSERT_EQ(GetActiveWindow(), m_hwndOwner);
    }
    // Runs a dialog owned by the owner window while the steps run.
    INT_PTR RunOwned(std::vector<std::function<void()>> steps) {
        auto dialog =
            Dialog("Owned", kDialogStyle, 120, 60,
                   {Control("BUTTON", "OK", IDOK, WS_TABSTOP, 10, 10, 50, 14),
                    Control("BUTTON", "Hide", kHideButton, WS_TABSTOP, 10, 30, 50, 14),
                    Control("BUTTON", "Destroy", kDestroyButton, WS_TABSTOP, 70, 30, 50, 14)});
        IdleScript script(std::move(steps));
        const INT_PTR result =
            DialogBoxIndirectParamA(nullptr, &dialog, m_hwndOwner, OwnedDialogProc, 0);
        EXPECT_TRUE(script.Finished());
        return result;
    }
    HWND OwnedDialog() const {
        for (HWND hwnd : driver::TopLevelWindows()) {
            if (GetWindow(hwnd, GW_OWNER) == m_hwndOwner) {
                return hwnd;
            }
        }
        return nullptr;
    }
    void Press(int button) { PostMessageA(OwnedDialog(), WM_COMMAND, button, 0); }

    HWND m_hwndOwner = nullptr;
};

TEST_F(ModalOwnerTest, RaisedOrActivatedOwnerStaysUnderItsDialog) {
    RunOwned({
        [&] {
            EXPECT_FALSE(IsWindowEnabled(m_hwndOwner));
            // The owner is raised, as a rebuild of it does.
            SetWindowPos(m_hwndOwner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            EXPECT_EQ(driver::TopLevelWindows().front(), OwnedDialog());
            EXPECT_EQ(GetActiveWindow(), OwnedDialog());
            SetActiveWindow(m_hwndOwner);
            EXPECT_EQ(GetActiveWindow(), OwnedDialog());
            EXPECT_EQ(driver::TopLevelWindows().front(), OwnedDialog());
            Press(IDOK);
        },
    });
    EXPECT_TRUE(IsWindowEnabled(m_hwndOwner));
    EXPECT_EQ(GetActiveWindow(), m_hwndOwner);
}

// The main window hides in the notification area as a pop-up parented under a hidden
// window; a dialog it opens there is still its own, and stays above it once it is back.
TEST_F(ModalOwnerTest, PopupParentedUnderAnotherWindowIsItselfTheOwner) {
    HWND hider = CreateWindowExA(0, "OwnerWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(m_hwndOwner, SW_HIDE);
    SetParent(m_hwndOwner, hider);
    RunOwned({
        [&] {
            EXPECT_FALSE(IsWindowEnabled(m_hwndOwner));
            EXPECT_TRUE(IsWindowEnabled(hider));
            SetParent(m_hwndOwner, nullptr); // brought back
            ShowWindow(m_hwndOwner, SW_SHOW);
            SetActiveWindow(m_hwndOwner);
            EXPECT_EQ(GetActiveWindow(), OwnedDialog());
            EXPECT_EQ(driver::TopLevelWindows().front(), OwnedDialog());
            Press(IDOK);
        },
    });
    EXPECT_TRUE(IsWindowEnabled(m_hwndOwner));
    EXPECT_EQ(GetActiveWindow(), m_hwndOwner);
}

TEST_F(ModalOwnerTest, OwnerTakesInputAndActivationBackHoweverTheRunEnds) {
    struct Case {
        const char* name;
        std::vector<int> presses; // one a step
        INT_PTR result;
    };
    const Case cases[] = {
        {"EndDialog", {IDOK}, IDOK},
        {"hidden, then EndDialog", {kHideButton, IDCANCEL}, IDCANCEL},
        {"destroyed without EndDialog", {kDestroyButton}, 0},
        {"hidden, then destroyed", {kHideButton, kDestroyButton}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::function<void()>> steps;
        for (int button : c.presses) {
            steps.push_back([&, button] {
                EXPECT_FALSE(IsWindowEnabled(m_hwndOwner)) << c.name;
                Press(button);
            });
        }
        EXPECT_EQ(RunOwned(std::move(steps)), c.result) << c.name;
        EXPECT_EQ(OwnedDialog(), nullptr) << c.name;
        EXPECT_TRUE(IsWindowEnabled(m_hwndOwner)) << c.name;
        EXPECT_EQ(GetActiveWindow(), m_hwndOwner) << c.name;
    }
}

} // namespace
