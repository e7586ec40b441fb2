// The change-password dialog run modally on a simulated PC and driven as a person would:
// the check of the repeated password, a change on a locked and on an unlocked disk, wrong
// old passwords and the attempt rule, an empty new password, the edits' limits, a set that
// does not reach the disk, passwords the block cannot carry, the Chinese texts, and what
// becomes of the typed passwords and of the transport.
#include "ui/CChangePasswordDlg.h"

#include "res/resource.h"
#include "unit/ui/PasswordDialogRig.h"

#include <gtest/gtest.h>

namespace {

using namespace dlgtest;

constexpr char kCaption[] = "Change password";
const char* const kFamilies[] = {"2000", "98"};

std::string Machine(const std::string& os, const std::string& diskOptions,
                    const std::string& lang = "en") {
    return "machine os=" + os + " lang=" + lang + "\ndisk d serial=1a2b3c4d units=2 letters=E,F " +
           diskOptions + "\nplug d\n" + SelectSerial("1a2b3c4d");
}

// What a person types before pressing Apply.
struct Typed {
    std::string oldPassword;
    std::string newPassword;
    std::string confirmPassword;
    std::string hint;
};

// Steps that fill the four edits (the hint edit keeps the disk's hint when `hint` is
// null) and press Apply.
std::vector<std::function<void()>> Fill(CChangePasswordDlg& dlg, const Typed& t,
                                        bool bTypeHint = true) {
    std::vector<std::function<void()>> steps{
        [&dlg, t] { driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), t.oldPassword); },
        [&dlg, t] { driver::Type(Item(dlg.m_hWnd, IDC_NEW_PASSWORD), t.newPassword); },
        [&dlg, t] { driver::Type(Item(dlg.m_hWnd, IDC_CONFIRM_PASSWORD), t.confirmPassword); },
    };
    if (bTypeHint) {
        steps.push_back([&dlg, t] { driver::Type(Item(dlg.m_hWnd, IDC_HINT), t.hint); });
    }
    steps.push_back([&dlg] { driver::Click(Item(dlg.m_hWnd, IDC_APPLY)); });
    return steps;
}

std::vector<std::function<void()>> operator+(std::vector<std::function<void()>> a,
                                             const std::vector<std::function<void()>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::function<void()> Box(const std::string& text, UINT icon) {
    return [text, icon] { ExpectBoxAndPressOk(text, icon, kCaption); };
}

TEST(ChangePasswordDlg, StartUpShowsTheTextsAndTheDisksHint) {
    Rig rig(Machine("2000", "password=\"secret\" hint=\"pet name\""));
    CChangePasswordDlg dlg;
    IdleScript script({[&] {
        HWND hwnd = dlg.m_hWnd;
        EXPECT_EQ(TextOf(hwnd), kCaption);
        EXPECT_EQ(ItemText(hwnd, IDC_HINT), "pet name");
        EXPECT_TRUE(IsWindowEnabled(Item(hwnd, IDC_HINT)));
        EXPECT_EQ(ItemText(hwnd, IDC_PASSWORD_LABEL), "Password :");
        EXPECT_EQ(ItemText(hwnd, IDC_NEW_PASSWORD_LABEL), "New password");
        EXPECT_EQ(ItemText(hwnd, IDC_CONFIRM_PASSWORD_LABEL), "Re-enter new password :");
        EXPECT_EQ(ItemText(hwnd, IDC_HINT_LABEL), "Hint :");
        EXPECT_EQ(ItemText(hwnd, IDC_APPLY), "OK");
        EXPECT_EQ(ItemText(hwnd, IDCANCEL), "Cancel");
        driver::Click(Item(hwnd, IDCANCEL));
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(rig.Blocks("74") + rig.Blocks("71"), 0u);
}

TEST(ChangePasswordDlg, EditsRefuseWhatTheyCannotTake) {
    Rig rig(Machine("2000", "password=\"secret\""));
    CChangePasswordDlg dlg;
    IdleScript script({
        [&] {
            for (int id : {IDC_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD}) {
                driver::Type(Item(dlg.m_hWnd, id), "123456789");
            }
            driver::Type(Item(dlg.m_hWnd, IDC_HINT), "abcdefghijklmnopqrstu");
        },
        [&] {
            for (int id : {IDC_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD}) {
                EXPECT_EQ(ItemText(dlg.m_hWnd, id), "12345678") << id;
            }
            EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_HINT), "abcdefghijklmnopqrst");
            driver::PressKey(VK_ESCAPE);
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(ChangePasswordDlg, DifferentNewPasswordsAreRefusedBeforeAnythingIsSent) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        Rig rig(Machine(os, "password=\"secret\" hint=\"old\""));
        CChangePasswordDlg dlg;
        HWND hwnd = nullptr;
        IdleScript script(Fill(dlg, {"secret", "abc", "abd", "new hint"}) +
                          std::vector<std::function<void()>>{
                              Box(kDiffer, MB_ICONASTERISK),
                              [&] {
                                  hwnd = dlg.m_hWnd;
                                  EXPECT_EQ(ItemText(hwnd, IDC_NEW_PASSWORD), "");
                                  EXPECT_EQ(ItemText(hwnd, IDC_CONFIRM_PASSWORD), "");
                                  EXPECT_EQ(ItemText(hwnd, IDC_PASSWORD), "secret");
                                  EXPECT_EQ(ItemText(hwnd, IDC_HINT), "new hint");
                                  EXPECT_EQ(GetFocus(), Item(hwnd, IDC_NEW_PASSWORD));
                                  driver::PressKey(VK_ESCAPE);
                              },
                          });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(rig.Blocks("74") + rig.Blocks("71"), 0u);
        EXPECT_EQ(rig.Controller("d").Password(), "secret");
    }
}

// The lock state at the press decides: a locked disk is locked again after the change, an
// unlocked one stays open, and a disk without a password takes one and stays open.
TEST(ChangePasswordDlg, ChangeTakesPasswordAndHintAndKeepsTheLockState) {
    struct Case {
        const char* name;
        const char* disk;
        machine::ControllerLock after;
        std::size_t loginBlocks; // the check of the old password, plus the lock
    };
    const Case cases[] = {
        {"locked", "password=\"secret\"", machine::ControllerLock::Locked, 2},
        {"unlocked", "password=\"secret\" locked=no", machine::ControllerLock::Unlocked, 1},
        {"no password", "", machine::ControllerLock::Unlocked, 1},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + ": " + c.name);
            Rig rig(Machine(os, c.disk));
            CChangePasswordDlg dlg;
            IdleScript script(Fill(dlg, {"secret", "n3w", "n3w", "new hint"}) +
                              std::vector<std::function<void()>>{Box(kChanged, MB_ICONASTERISK)});
            EXPECT_EQ(dlg.DoModal(), IDOK);
            EXPECT_TRUE(script.Finished());
            const auto& controller = rig.Controller("d");
            EXPECT_EQ(controller.Lock(), c.after);
            EXPECT_EQ(controller.Password(), "n3w");
            EXPECT_EQ(controller.Hint(), "new hint");
            EXPECT_EQ(rig.Blocks("71"), 1u);
            EXPECT_EQ(rig.Blocks("74"), c.loginBlocks);
            const bool bLocksAgain = c.after == machine::ControllerLock::Locked;
            // On NT the open units are flushed before the lock, and the shell re-reads the
            // removable drives before and after it.
            const bool bNt = std::string(os) == "2000";
            EXPECT_EQ(rig.Lines("flush d unit").size(), bLocksAgain && bNt ? 2u : 0u);
            EXPECT_EQ(rig.Lines("shell notify updatedir").size(),
                      bLocksAgain ? (bNt ? 4u : 2u) : 0u);
        }
    }
}

TEST(ChangePasswordDlg, EmptyNewPasswordIsSentAsIs) {
    Rig rig(Machine("2000", "password=\"secret\" hint=\"old\""));
    CChangePasswordDlg dlg;
    IdleScript script(Fill(dlg, {"secret", "", "", ""}, false) +
                      std::vector<std::function<void()>>{Box(kChanged, MB_ICONASTERISK)});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::NoPassword);
    EXPECT_EQ(rig.Controller("d").Hint(), "old"); // the hint edit kept the disk's
}

// A wrong old password on an open disk closes the area (the controller counts it), which
// the dialog sees as a media change of its drive, not as the disk going away: it stays,
// and the next Apply takes the locked path and locks the disk again after the change.
TEST(ChangePasswordDlg, WrongOldPasswordOnAnUnlockedDiskThenTheLockedPath) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        Rig rig(Machine(os, "password=\"secret\" locked=no"));
        CChangePasswordDlg dlg;
        IdleScript script(Fill(dlg, {"wrong", "n3w", "n3w", "h"}) +
                          std::vector<std::function<void()>>{
                              Box(kIncorrect, MB_ICONHAND),
                              [&] {
                                  EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_PASSWORD), "");
                                  EXPECT_EQ(GetFocus(), Item(dlg.m_hWnd, IDC_PASSWORD));
                                  EXPECT_EQ(rig.Controller("d").Lock(),
                                            machine::ControllerLock::Locked);
                                  driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), "secret");
                              },
                              [&] { driver::Click(Item(dlg.m_hWnd, IDC_APPLY)); },
                              Box(kChanged, MB_ICONASTERISK),
                          });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Locked);
        EXPECT_EQ(rig.Controller("d").Password(), "n3w");
    }
}

TEST(ChangePasswordDlg, WrongOldPasswordThatExhaustsTheAttemptsEndsTheDialog) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        Rig rig(Machine(os, "password=\"secret\" failed=2"));
        CChangePasswordDlg dlg;
        IdleScript script(Fill(dlg, {"wrong", "n3w", "n3w", "h"}) +
                          std::vector<std::function<void()>>{Box(kTooMany, MB_ICONHAND)});
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(rig.Controller("d").FailedAttempts(), 3);
        EXPECT_EQ(rig.Controller("d").Password(), "secret");
        EXPECT_EQ(rig.Blocks("71"), 0u);
    }
}

// A unit that never gets ready: on NT the check of the old password waits for it and gives
// up with nothing sent; on 98 (where only the set waits) the set is not sent, the user is
// told the disk did not take the change instead of "Password changed", and the disk that
// was locked is locked again.
TEST(ChangePasswordDlg, UnitThatNeverGetsReadyChangesNothing) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        Rig rig(Machine(os, "password=\"secret\" hint=\"old\" notready=1000000"));
        CChangePasswordDlg dlg;
        const bool bNt = std::string(os) == "2000";
        std::uint64_t pressedAt = 0;
        std::uint64_t boxAt = 0;
        auto steps = Fill(dlg, {"secret", "n3w", "n3w", "new"});
        steps.back() = [&] {
            pressedAt = rig.M().NowMs();
            driver::Click(Item(dlg.m_hWnd, IDC_APPLY));
        };
        steps.push_back([&] {
            boxAt = rig.M().NowMs();
            ExpectBoxAndPressOk(kNotReady, MB_ICONHAND, kCaption);
        });
        if (bNt) {
            steps.push_back([&] {
                EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_PASSWORD), "");
                driver::PressKey(VK_ESCAPE);
            });
        }
        IdleScript script(steps);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(script.Finished());
        EXPECT_GE(boxAt - pressedAt, 10000u);
        EXPECT_LT(boxAt - pressedAt, 15000u);
        EXPECT_EQ(rig.Blocks("71"), 0u);
        EXPECT_EQ(rig.Blocks("74"), bNt ? 0u : 2u); // 98: the check and the lock
        EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Locked);
        EXPECT_EQ(rig.Controller("d").Password(), "secret");
        EXPECT_EQ(rig.Controller("d").Hint(), "old");
        EXPECT_TRUE(rig.Lines("Password changed").empty());
    }
}

// A set block the controller refuses is no change: the user is told the disk did not take
// it (not "Password changed"), the disk keeps password and hint, and a disk that was
// locked at the press is locked again.
TEST(ChangePasswordDlg, RefusedSetBlockIsReportedAndTheLockStateKept) {
    struct Case {
        const char* disk;
        machine::ControllerLock after;
    };
    const Case cases[] = {
        {"password=\"secret\" hint=\"old\"", machine::ControllerLock::Locked},
        {"password=\"secret\" hint=\"old\" locked=no", machine::ControllerLock::Unlocked},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + " " + c.disk);
            Rig rig(Machine(os, c.disk));
            rig.Line("fault d opcode=0x71 kind=fail");
            CChangePasswordDlg dlg;
            IdleScript script(Fill(dlg, {"secret", "n3w", "n3w", "new"}) +
                              std::vector<std::function<void()>>{Box(kNotReady, MB_ICONHAND)});
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
            EXPECT_TRUE(script.Finished());
            const auto& controller = rig.Controller("d");
            EXPECT_EQ(controller.Lock(), c.after);
            EXPECT_EQ(controller.Password(), "secret");
            EXPECT_EQ(controller.Hint(), "old");
            EXPECT_EQ(rig.Blocks("71"), 1u);
        }
    }
}

TEST(ChangePasswordDlg, NewPasswordTheBlockCannotCarryIsRefusedBeforeAnythingIsSent) {
    // Two double-byte characters of code page 950: the block would carry only two bytes.
    const std::string doubleByte = "\xB1\x4B\xBD\x58";
    Rig rig(Machine("2000", "password=\"secret\"", "zh-tw"));
    CChangePasswordDlg dlg;
    IdleScript script(Fill(dlg, {"secret", doubleByte, doubleByte, "h"}) +
                      std::vector<std::function<void()>>{
                          [&] {
                              CString expected;
                              expected.LoadString(IDS_PASSWORD_CHARACTERS);
                              EXPECT_EQ(BoxText(), expected.Std());
                              EXPECT_EQ(BoxIcon(), static_cast<UINT>(MB_ICONASTERISK));
                              driver::Click(GetDlgItem(driver::MessageBoxes().back().hwnd, IDOK));
                          },
                          [&] {
                              EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_NEW_PASSWORD), "");
                              EXPECT_EQ(GetFocus(), Item(dlg.m_hWnd, IDC_NEW_PASSWORD));
                              driver::PressKey(VK_ESCAPE);
                          },
                      });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(rig.Blocks("74") + rig.Blocks("71"), 0u);
}

// A disk whose password was set with double-byte characters keeps the bytes the block
// carried: the old password, typed in full, must still be accepted.
TEST(ChangePasswordDlg, OldPasswordWithDoubleByteCharactersTravelsAsTheBlockCarriesIt) {
    const std::string doubleByte = "\xB1\x4B\xBD\x58";
    Rig rig(Machine("2000", "password=\"\xB1\x4B\" locked=no", "zh-tw"));
    CChangePasswordDlg dlg;
    IdleScript script(
        Fill(dlg, {doubleByte, "n3w", "n3w", "h"}) +
        std::vector<std::function<void()>>{
            [&] { driver::Click(GetDlgItem(driver::MessageBoxes().back().hwnd, IDOK)); },
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rig.Controller("d").Password(), "n3w");
}

TEST(ChangePasswordDlg, ChineseProfileShowsTheChineseTexts) {
    Rig rig(Machine("98", "password=\"secret\"", "zh-tw"));
    CChangePasswordDlg dlg;
    IdleScript script({[&] {
        EXPECT_EQ(TextOf(dlg.m_hWnd), "\xC5\xDC\xA7\xF3\xB1\x4B\xBD\x58"); // 變更密碼
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_PASSWORD_LABEL), "\xB1\x4B\xBD\x58 :");
        driver::PressKey(VK_ESCAPE);
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Nothing of the typed passwords stays behind, and every ending gives the transport back.
TEST(ChangePasswordDlg, TypedPasswordsLeaveNoTraceAndEveryEndingReleasesTheTransport) {
    struct Case {
        const char* name;
        std::vector<std::function<void()>> (*finish)(CChangePasswordDlg&);
        INT_PTR result;
    };
    const Case cases[] = {
        {"change",
         [](CChangePasswordDlg& dlg) {
             return std::vector<std::function<void()>>{
                 [&dlg] { driver::Click(Item(dlg.m_hWnd, IDC_APPLY)); },
                 Box(kChanged, MB_ICONASTERISK)};
         },
         IDOK},
        {"cancel",
         [](CChangePasswordDlg& dlg) {
             return std::vector<std::function<void()>>{
                 [&dlg] { driver::Click(Item(dlg.m_hWnd, IDCANCEL)); }};
         },
         IDCANCEL},
        {"close",
         [](CChangePasswordDlg& dlg) {
             return std::vector<std::function<void()>>{
                 [&dlg] { driver::SystemCommand(dlg.m_hWnd, SC_CLOSE); }};
         },
         IDCANCEL},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + ": " + c.name);
            Rig rig(Machine(os, "password=\"Zq7#Kp2w\""));
            CChangePasswordDlg dlg;
            auto steps = Fill(dlg, {"Zq7#Kp2w", "Yt5!Lm8x", "Yt5!Lm8x", "h"});
            steps.pop_back(); // not Apply yet
            IdleScript script(steps + c.finish(dlg));
            EXPECT_EQ(dlg.DoModal(), c.result);
            EXPECT_TRUE(script.Finished());
            EXPECT_EQ(dlg.m_strOldPassword, "");
            EXPECT_EQ(dlg.m_strNewPassword, "");
            EXPECT_EQ(dlg.m_strConfirmPassword, "");
            EXPECT_EQ(dlg.m_channel.AspiLibrary(), nullptr);
            for (const auto& line : rig.Transcript()) {
                EXPECT_EQ(line.find("Zq7#Kp2w"), std::string::npos) << line;
                EXPECT_EQ(line.find("Yt5!Lm8x"), std::string::npos) << line;
            }
            for (const auto& line : driver::DebugStrings()) {
                EXPECT_EQ(line.find("Zq7#Kp2w"), std::string::npos) << line;
            }
        }
    }
}

} // namespace
