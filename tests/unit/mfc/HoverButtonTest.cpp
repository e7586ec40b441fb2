// Bitmap buttons that tell their parent when the pointer is over them: the focus (and with
// it the focus image) follows the pointer from button to button and back to the background;
// a disabled button gets no mouse input and keeps its disabled image; a pressed button shows
// its selected image.
#include "platform/mfc/afxdriver.h"
#include "platform/mfc/afxwin.h"
#include "platform/win32/driver.h"

#include "unit/mfc/MfcTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace wintest;
namespace driver = win32::driver;

constexpr UINT kTemplate = 502;
// Private message from a button to its parent; lParam carries the id of the button under the
// pointer.
constexpr UINT WM_BUTTON_HOVER = 0x4A0;
constexpr UINT kBackground = 142;

// The initialisers below follow this member order, and the bitmap ids are not always ascending:
// for kFormat the normal image is 137 and the selected one 134.
struct Images {
    int id;
    int left;
    UINT normal, selected, focus, disabled;
};
constexpr Images kPcLock{1000, 22, 130, 131, 132, 133};
constexpr Images kFormat{1001, 112, 137, 134, 136, 135};
constexpr Images kLogin{1002, 219, 138, 139, 140, 141};

class CHoverTestButton : public CBitmapButton {
public:
    int m_nNotifyId = 0;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point) {
        // Sent, so the parent has moved the focus to this button before the base class handles the
        // move.
        GetParent()->SendMessage(WM_BUTTON_HOVER, 0, m_nNotifyId);
        CBitmapButton::OnMouseMove(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHoverTestButton, CBitmapButton)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class CHoverDlg : public CDialog {
public:
    CHoverDlg() : CDialog(kTemplate) {}

    CStatic m_wndPicture;
    // Filled in OnInitDialog. The objects belong to the dialog object and so outlive their
    // windows.
    std::unique_ptr<CHoverTestButton> m_buttons[3];
    std::vector<LPARAM> m_hovers;
    std::vector<int> m_clicks;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The background first: it takes no mouse input, the dialog beneath it does.
        m_wndPicture.Create(nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE,
                            CRect(0, 0, 332, 210), this, 0xFFFF);
        m_wndPicture.SetBitmap(
            ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kBackground)));
        const Images* sets[] = {&kPcLock, &kFormat, &kLogin};
        for (int i = 0; i < 3; ++i) {
            auto& button = m_buttons[i];
            button = std::make_unique<CHoverTestButton>();
            // The 10 by 10 rectangle is provisional, e.g. x from 22 to 32 for kPcLock.
            // BS_OWNERDRAW lets the button draw its bitmaps itself.
            button->Create(nullptr, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                           CRect(sets[i]->left, 108, sets[i]->left + 10, 118), this,
                           static_cast<UINT>(sets[i]->id));
            button->LoadBitmaps(sets[i]->normal, sets[i]->selected, sets[i]->focus,
                                sets[i]->disabled);
            // Needs the bitmaps loaded first, as it takes the size of the normal image: 91 by 94
            // for kPcLock.
            button->SizeToContent();
            button->m_nNotifyId = sets[i]->id;
        }
        m_buttons[2]->EnableWindow(FALSE);
        return TRUE;
    }
    // Notes each notification, then gives that button the focus; the button that loses it goes
    // back to its normal image.
    afx_msg LRESULT OnButtonHover(WPARAM, LPARAM lParam) {
        m_hovers.push_back(lParam);
        if (CWnd* button = GetDlgItem(static_cast<int>(lParam))) {
            button->SetFocus();
        }
        return 1;
    }
    afx_msg void OnMouseMove(UINT nFlags, CPoint point) {
        // The dialog sees mouse moves over the background and over the disabled button. Taking the
        // focus itself is what removes the focus image from the last button.
        SetFocus();
        CDialog::OnMouseMove(nFlags, point);
    }
    afx_msg void OnPcLock() { m_clicks.push_back(kPcLock.id); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHoverDlg, CDialog)
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_BUTTON_HOVER, OnButtonHover)
ON_COMMAND(1000, OnPcLock)
END_MESSAGE_MAP()

struct HoverButtonTest : mfctest::ResourceFixture {
    void SetUp() override {
        AddDialog(kTemplate, Dialog("Ombi", kDialogStyle, 250, 126));
        AddBitmap(kBackground, 332, 208);
        for (const Images* set : {&kPcLock, &kFormat, &kLogin}) {
            // A different width per set, so a button sized from another set's bitmap would not
            // match.
            const int width = set == &kPcLock ? 91 : set == &kFormat ? 107 : 93;
            for (UINT id : {set->normal, set->selected, set->focus, set->disabled}) {
                AddBitmap(id, width, 94);
            }
        }
        Install();
    }
};

TEST_F(HoverButtonTest, FocusImageFollowsThePointerAndADisabledButtonStaysGrey) {
    CHoverDlg dlg;
    // Reads which bitmap the button currently shows, as a resource id, so the steps can compare it
    // with the tables above.
    auto shown = [&](int i) { return driver::ShownBitmapResourceId(dlg.m_buttons[i]->m_hWnd); };
    auto hwnd = [&](int i) { return dlg.m_buttons[i]->m_hWnd; };
    IdleScript script({
        [&] {
            EXPECT_EQ(shown(0), kPcLock.normal);
            EXPECT_EQ(shown(1), kFormat.normal);
            EXPECT_EQ(shown(2), kLogin.disabled);
            RECT r;
            GetWindowRect(hwnd(0), &r);
            EXPECT_EQ(r.right - r.left, 91); // SizeToContent: the normal bitmap's size
            EXPECT_EQ(r.bottom - r.top, 94);
            // Each step acts last and the next one checks, which gives the dialog time to handle
            // the messages and repaint in between.
            driver::Hover(hwnd(0));
        },
        [&] {
            EXPECT_EQ(shown(0), kPcLock.focus);
            EXPECT_EQ(GetFocus(), hwnd(0));
            driver::Hover(hwnd(1));
        },
        [&] {
            EXPECT_EQ(shown(0), kPcLock.normal);
            EXPECT_EQ(shown(1), kFormat.focus);
            driver::Hover(hwnd(2)); // disabled: the dialog beneath gets the mouse
        },
        [&] {
            EXPECT_EQ(shown(1), kFormat.normal);
            EXPECT_EQ(shown(2), kLogin.disabled);
            driver::Hover(hwnd(1));
        },
        [&] {
            EXPECT_EQ(shown(1), kFormat.focus);
            // Moves the pointer to a spot of the dialog that no button covers, so the dialog must
            // take the focus back.
            EXPECT_TRUE(driver::HoverBackground(dlg.m_hWnd));
        },
        [&] {
            EXPECT_EQ(shown(1), kFormat.normal);
            EXPECT_NE(GetFocus(), hwnd(1));
            // The press also brings the pointer onto the button, which adds the fourth hover entry
            // and moves the focus there; the release in the next step completes the click.
            driver::PressLeftButton(hwnd(0));
        },
        [&] {
            EXPECT_EQ(shown(0), kPcLock.selected); // while pressed
            driver::ReleaseLeftButton(hwnd(0));
        },
        [&] {
            EXPECT_EQ(shown(0), kPcLock.focus);
            auto images = afx::driver::BitmapButtonImagesOf(hwnd(0));
            ASSERT_TRUE(images.has_value());
            EXPECT_EQ(images->normal, kPcLock.normal);
            EXPECT_EQ(images->selected, kPcLock.selected);
            EXPECT_EQ(images->focus, kPcLock.focus);
            EXPECT_EQ(images->disabled, kPcLock.disabled);
            EXPECT_FALSE(afx::driver::BitmapButtonImagesOf(dlg.m_wndPicture.m_hWnd).has_value());
            EXPECT_EQ(driver::ShownBitmapResourceId(dlg.m_wndPicture.m_hWnd), kBackground);
            driver::PressKey(VK_ESCAPE);
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // In order: button 0, button 1, button 1 again after the disabled one, then button 0 when it
    // was pressed.
    const std::vector<LPARAM> hovers{kPcLock.id, kFormat.id, kFormat.id, kPcLock.id};
    EXPECT_EQ(dlg.m_hovers, hovers); // never the disabled button
    EXPECT_EQ(dlg.m_clicks, std::vector<int>{kPcLock.id});
}

} // namespace
