// The main window and its hover buttons on a simulated PC, for what the scenario language
// cannot show: where the focus image goes, that the return from the notification area
// answers only its own tag, that a button removed while its own click runs lives until the
// click is done, and that units forgotten before a rescan are closed first.
#include "res/resource.h"
#include "ui/CHoverButton.h"
#include "ui/COmbiDlg.h"
#include "ui/CTrayOwnerWindow.h"
#include "ui/OmbiMessages.h"

#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

namespace driver = win32::driver;
using wintest::IdleScript;

struct Pc {
    explicit Pc(const std::string& script, machine::MachineOptions options = {})
        : m(machine::BuildMachineFromScript(script, options)), current(*m) {}
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
    CTrayOwnerWindow trayOwner; // the process's hidden owner window object
};

HWND Item(HWND dialog, int id) {
    return GetDlgItem(dialog, id);
}

bool Wrote(const std::string& debug) {
    const auto strings = driver::DebugStrings();
    return std::find(strings.begin(), strings.end(), debug) != strings.end();
}

TEST(MainWindow, TheFocusImageFollowsThePointerAndTheBackgroundTakesItBack) {
    Pc pc("machine os=2000\ndisk d serial=1a2b3c4d units=1 letters=E password=\"pw\"\nplug d\n");
    COmbiDlg dlg;
    HWND hwnd = nullptr;
    auto shown = [&](int id) { return driver::ShownBitmapResourceId(Item(hwnd, id)); };
    IdleScript script({
        [&] {
            hwnd = dlg.m_hWnd;
            driver::LetTimePass(kCenterDelayMs);
        },
        [&] {
            EXPECT_EQ(shown(IDC_BTN_PCLOCK), IDB_PCLOCK_OPEN_NORMAL);
            driver::Hover(Item(hwnd, IDC_BTN_PCLOCK));
        },
        [&] {
            EXPECT_EQ(GetFocus(), Item(hwnd, IDC_BTN_PCLOCK));
            EXPECT_EQ(shown(IDC_BTN_PCLOCK), IDB_PCLOCK_OPEN_FOCUS);
            driver::Hover(Item(hwnd, IDC_BTN_LOGIN));
        },
        [&] {
            EXPECT_EQ(shown(IDC_BTN_PCLOCK), IDB_PCLOCK_OPEN_NORMAL);
            EXPECT_EQ(shown(IDC_BTN_LOGIN), IDB_LOGIN_FOCUS);
            EXPECT_TRUE(driver::HoverBackground(hwnd));
        },
        [&] {
            for (int id : {IDC_BTN_PCLOCK, IDC_BTN_FORMAT, IDC_BTN_LOGIN}) {
                EXPECT_NE(GetFocus(), Item(hwnd, id)) << id;
            }
            EXPECT_EQ(shown(IDC_BTN_LOGIN), IDB_LOGIN_NORMAL);
            driver::PressKey(VK_ESCAPE);
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
}

TEST(MainWindow, TheReturnFromTheNotificationAreaAnswersOnlyItsTag) {
    Pc pc("machine os=xp\n");
    COmbiDlg dlg;
    IdleScript script({
        [&] {
            driver::SendFromOutside(dlg.m_hWnd, WM_RETURN_FROM_TRAY, kReturnFromTrayTag + 1, 0);
        },
        [&] {
            EXPECT_FALSE(Wrote("return from systemtray"));
            driver::SendFromOutside(dlg.m_hWnd, WM_RETURN_FROM_TRAY, kReturnFromTrayTag, 0);
        },
        [&] {
            EXPECT_TRUE(Wrote("return from systemtray"));
            driver::PressKey(VK_ESCAPE);
        },
    });
    dlg.DoModal();
    EXPECT_TRUE(script.Finished());
}

// Each rescan forgets the units of the last locate; a status read that failed had left
// them open. They are closed before they are forgotten, so replugs do not pile up handles.
TEST(MainWindow, UnitsForgottenBeforeARescanAreClosedFirst) {
    Pc pc("machine os=2000\ndisk d serial=1a2b3c4d units=1 letters=E status=0x00\nplug d\n");
    COmbiDlg dlg;
    auto devices = [&] { return pc.m->Objects().OpenCountOf("device"); };
    std::vector<std::size_t> counts;
    auto replug = [&] {
        counts.push_back(devices());
        pc.m->Replug("d");
        driver::LetTimePass(kRemovalDelayMs);
    };
    IdleScript script({replug, replug, replug, [&] {
                           counts.push_back(devices());
                           EXPECT_FALSE(IsWindowEnabled(Item(dlg.m_hWnd, IDC_BTN_PCLOCK)));
                           driver::PressKey(VK_ESCAPE);
                       }});
    dlg.DoModal();
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 1}));
}

// Without its ASPI manager a 98 machine has no way to the disks: the window says so and
// closes itself, with no controls built.
TEST(MainWindow, ADeviceLayerThatCannotStartClosesTheWindow) {
    machine::MachineOptions options;
    options.aspiLibraryInstalled = false;
    Pc pc("machine os=98\ndisk d serial=1a2b3c4d units=1 letters=E password=\"pw\"\nplug d\n",
          options);
    COmbiDlg dlg;
    IdleScript script({[&] {
        auto boxes = driver::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "USB Flash Disk initialization fail !");
        EXPECT_EQ(boxes[0].caption, "Ombi");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(Item(dlg.m_hWnd, IDC_BTN_LOGIN), nullptr);
        driver::Click(GetDlgItem(boxes[0].hwnd, IDOK));
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Finished());
}

class CCountedButton : public CHoverButton {
public:
    explicit CCountedButton(int& deleted) : m_nDeleted(deleted) {}
    ~CCountedButton() override { ++m_nDeleted; }

private:
    int& m_nDeleted;
};

// The owner tears its buttons down from inside the button's own click (a command that ran
// a nested loop in which the window was rebuilt).
class CTearDownDlg : public CDialog {
public:
    // `deleted`: where the button counts its deletion, when it must outlive the dialog.
    explicit CTearDownDlg(int* deleted = nullptr)
        : CDialog(IDD_OMBI_DIALOG), m_pDeleted(deleted != nullptr ? deleted : &m_nDeleted) {}
    ~CTearDownDlg() override { CHoverButton::Discard(m_pButton); }

    CHoverButton* m_pButton = nullptr;
    int m_nDeleted = 0;
    int m_nDeletedDuringClick = -1;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_pButton = new CCountedButton(*m_pDeleted);
        m_pButton->Create(nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(20, 20, 20, 20),
                          this, IDC_BTN_LOGIN);
        m_pButton->LoadBitmaps(IDB_LOGIN_NORMAL, IDB_LOGIN_SELECTED, IDB_LOGIN_FOCUS,
                               IDB_LOGIN_DISABLED);
        m_pButton->SizeToContent();
        return TRUE;
    }
    afx_msg void OnLogin() {
        if (m_bProcessEndsInClick) {
            throw machine::ProcessExit{0};
        }
        CHoverButton::Discard(m_pButton);
        m_nDeletedDuringClick = m_nDeleted;
    }

public:
    int* m_pDeleted;
    bool m_bProcessEndsInClick = false;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTearDownDlg, CDialog)
ON_COMMAND(IDC_BTN_LOGIN, OnLogin)
END_MESSAGE_MAP()

TEST(HoverButton, DiscardedDuringItsOwnClickItIsDeletedWhenTheClickIsDone) {
    Pc pc("machine os=2000\n");
    CTearDownDlg dlg;
    HWND button = nullptr;
    IdleScript script({
        [&] {
            button = dlg.m_pButton->m_hWnd;
            driver::Click(button);
        },
        [&] {
            EXPECT_EQ(dlg.m_nDeletedDuringClick, 0); // still running its click
            EXPECT_EQ(dlg.m_nDeleted, 1);
            EXPECT_EQ(dlg.m_pButton, nullptr);
            EXPECT_FALSE(IsWindow(button));
            driver::PressKey(VK_ESCAPE);
        },
    });
    dlg.DoModal();
    EXPECT_TRUE(script.Finished());
}

// The process ends in the middle of a click (the handler left by an exception): the owner,
// going with it, still deletes the button.
TEST(HoverButton, ProcessEndingInItsClickLeavesItDeletable) {
    Pc pc("machine os=2000\n");
    int deleted = 0;
    {
        CTearDownDlg dlg(&deleted);
        dlg.m_bProcessEndsInClick = true;
        IdleScript script({[&] { driver::Click(dlg.m_pButton->m_hWnd); }});
        EXPECT_THROW(dlg.DoModal(), machine::ProcessExit);
        driver::EndProcess();
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(HoverButton, DiscardedOutsideItsMessagesItIsDeletedAtOnce) {
    Pc pc("machine os=2000\n");
    int deleted = 0;
    CTearDownDlg dlg;
    IdleScript script({[&] {
        auto* other = new CCountedButton(deleted);
        other->Create(nullptr, WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 10, 10), &dlg, 1);
        CHoverButton* pointer = other;
        CHoverButton::Discard(pointer);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(pointer, nullptr);
        driver::PressKey(VK_ESCAPE);
    }});
    dlg.DoModal();
}

} // namespace
