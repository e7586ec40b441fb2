// The login dialog run modally on a simulated PC and driven as a person would: start-up
// failures, the attempt rule, a good login and the drive it opens, the way into the
// change of password, removal of the disk, a unit that never gets ready, passwords the
// block cannot carry, and what becomes of the typed password and of the transport.
#include "ui/CLoginDlg.h"

#include "disk/CDiskUseLock.h"
#include "platform/machine/NamedMutexes.h"
#include "res/resource.h"
#include "unit/ui/PasswordDialogRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace dlgtest;

const std::string kLocked = "disk d serial=1a2b3c4d units=2 letters=E,F password=\"secret\" "
                            "hint=\"pet name\"\nplug d\n" +
                            SelectSerial("1a2b3c4d");

std::string On(const std::string& os, const std::string& rest) {
    return "machine os=" + os + "\n" + rest;
}

// The families differ in how the dialogs reach the disk; every flow runs on both.
const char* const kFamilies[] = {"2000", "98"};

TEST(LoginDlg, StartUpFailuresCloseTheDialog) {
    struct Case {
        const char* name;
        std::string script;
        std::string message; // "" for none
        UINT icon;
    };
    const Case cases[] = {
        {"no setting", "disk d serial=1a2b3c4d password=\"x\"\nplug d\n", "", 0},
        {"empty setting", "disk d serial=1a2b3c4d password=\"x\"\nplug d\n" + SelectSerial(""), "",
         0},
        {"no disk", "disk d serial=1a2b3c4d password=\"x\"\n" + SelectSerial("1a2b3c4d"), kNoDisk,
         MB_ICONEXCLAMATION},
        {"another disk",
         "disk d serial=99999999 password=\"x\"\nplug d\n" + SelectSerial("1a2b3c4d"), kNoDisk,
         MB_ICONEXCLAMATION},
        {"status unreadable", kLocked + "fault d opcode=0x75 count=-1 kind=fail\n", kNotReady,
         MB_ICONHAND},
        {"status garbage",
         "disk d serial=1a2b3c4d password=\"x\" status=0x00\nplug d\n" + SelectSerial("1a2b3c4d"),
         kNotReady, MB_ICONHAND},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + ": " + c.name);
            Rig rig(On(os, c.script));
            CLoginDlg dlg;
            std::vector<std::string> boxes;
            // A failing start-up shows its message before the dialog waits for anything,
            // and with nothing to press the dialog closes by itself.
            IdleScript script({[&] {
                boxes.push_back(BoxText());
                if (!c.message.empty()) {
                    ExpectBoxAndPressOk(c.message, c.icon, "Login");
                }
            }});
            if (c.message.empty()) {
                EXPECT_EQ(dlg.DoModal(), IDCANCEL);
                EXPECT_EQ(script.StepsRun(), 0u); // closed before it ever waited
            } else {
                EXPECT_EQ(dlg.DoModal(), IDCANCEL);
                EXPECT_EQ(script.StepsRun(), 1u);
            }
            EXPECT_EQ(rig.Blocks("74"), 0u);
            EXPECT_EQ(dlg.m_channel.AspiLibrary(), nullptr);
        }
    }
}

// Another program (a disk command, another desktop) works on the disk: the dialog says so
// and closes without a word to the disk; once the other lets go, it opens as usual.
TEST(LoginDlg, ADiskInUseByAnotherProgramIsSaidSoAndLeftAlone) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        const std::filesystem::path locks = std::filesystem::temp_directory_path() /
                                            ("ombi-login-locks-" + std::to_string(getpid()));
        machine::MachineOptions options;
        options.hostLockFolder = locks;
        Rig rig(On(os, kLocked), options);
        char name[64];
        MakeDiskMutexName("1a2b3c4d", name, sizeof name);
        std::filesystem::create_directories(locks);
        std::unique_ptr<machine::HostLock> other;
        ASSERT_EQ(machine::HostLock::TryAcquire(machine::MutexLockFile(locks, name), other),
                  machine::HostLock::Outcome::Acquired);
        {
            CLoginDlg dlg;
            IdleScript script({[&] { ExpectBoxAndPressOk(kInUse, MB_ICONEXCLAMATION, "Login"); }});
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
            EXPECT_EQ(script.StepsRun(), 1u);
        }
        EXPECT_TRUE(rig.Lines(" cdb ").empty()) << "the disk was sent a command";

        other.reset();
        {
            CLoginDlg dlg;
            IdleScript script({[&] {
                EXPECT_EQ(BoxText(), "");
                EXPECT_EQ(ItemText(ActiveDialog(), IDC_HINT), "pet name");
                driver::Click(Item(ActiveDialog(), IDCANCEL));
            }});
            dlg.DoModal();
        }
        // The dialog let go of the disk as it closed.
        EXPECT_FALSE(machine::HostLock::IsHeldElsewhere(machine::MutexLockFile(locks, name)));
        std::filesystem::remove_all(locks);
    }
}

TEST(LoginDlg, WrongPasswordsKeepTheDialogUntilTheThirdEndsIt) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        Rig rig(On(os, kLocked));
        CLoginDlg dlg;
        HWND hwnd = nullptr;
        auto type = [&](const char* text) { driver::Type(Item(hwnd, IDC_PASSWORD), text); };
        auto apply = [&] { driver::Click(Item(hwnd, IDC_APPLY)); };
        IdleScript script({
            [&] {
                hwnd = dlg.m_hWnd;
                EXPECT_EQ(TextOf(hwnd), "Login");
                EXPECT_EQ(ItemText(hwnd, IDC_HINT), "pet name");
                EXPECT_FALSE(IsWindowEnabled(Item(hwnd, IDC_HINT)));
                EXPECT_TRUE(IsWindowEnabled(Item(hwnd, IDC_PASSWORD)));
                EXPECT_EQ(ItemText(hwnd, IDC_APPLY), "OK");
                EXPECT_EQ(ItemText(hwnd, IDCANCEL), "Cancel");
                EXPECT_EQ(ItemText(hwnd, IDC_CHANGE_PASSWORD), "Change >>");
                EXPECT_EQ(ItemText(hwnd, IDC_PASSWORD_LABEL), "Password :");
                EXPECT_EQ(ItemText(hwnd, IDC_HINT_LABEL), "Hint :");
                EXPECT_TRUE(IsWindowVisible(Item(hwnd, IDC_CHANGE_PASSWORD)));
                type("123456789"); // the edit takes eight characters, no more
            },
            [&] {
                EXPECT_EQ(ItemText(hwnd, IDC_PASSWORD), "12345678");
                apply();
            },
            [&] { ExpectBoxAndPressOk(kIncorrect, MB_ICONHAND, "Login"); },
            [&] {
                // Emptied, focused, still open; the count is the controller's.
                EXPECT_EQ(ItemText(hwnd, IDC_PASSWORD), "");
                EXPECT_EQ(GetFocus(), Item(hwnd, IDC_PASSWORD));
                EXPECT_EQ(rig.Controller("d").FailedAttempts(), 1);
                type("wrong");
            },
            apply,
            [&] { ExpectBoxAndPressOk(kIncorrect, MB_ICONHAND, "Login"); },
            [&] { type("wrong"); },
            apply,
            [&] { ExpectBoxAndPressOk(kTooMany, MB_ICONHAND, "Login"); },
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(rig.Controller("d").FailedAttempts(), 3);
        EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Locked);
        EXPECT_EQ(rig.Blocks("74"), 3u);
        EXPECT_TRUE(driver::ShellLaunches().empty());
    }
}

// A good login opens unit 1's drive: the first letter when unit 1's letter sorts first,
// else the second; a disk with one unit opens its only letter.
TEST(LoginDlg, GoodLoginUnlocksNotifiesTheShellAndOpensTheRightDrive) {
    struct Case {
        const char* disk;
        std::vector<std::string> notified; // drive roots, in order
        const char* opened;
    };
    const Case cases[] = {
        {"units=2 letters=E,F", {"e:\\", "f:\\"}, "f:\\"},
        {"units=2 letters=G,E", {"e:\\", "g:\\"}, "e:\\"},
        {"units=1 letters=H", {"h:\\"}, "h:\\"},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + " " + c.disk);
            Rig rig(On(os, std::string("disk d serial=1a2b3c4d ") + c.disk +
                               " password=\"secret\"\nplug d\n" + SelectSerial("1a2b3c4d")));
            CLoginDlg dlg;
            std::uint64_t pressedAt = 0;
            IdleScript script({
                [&] { driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), "secret"); },
                [&] {
                    pressedAt = rig.M().NowMs();
                    driver::PressKey(VK_RETURN); // Enter presses Apply
                },
            });
            EXPECT_EQ(dlg.DoModal(), IDOK);
            EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Unlocked);
            std::vector<std::string> notified;
            for (const auto& line : rig.Lines("shell notify")) {
                notified.push_back(line);
            }
            std::vector<std::string> expected;
            for (const auto& root : c.notified) {
                for (const char* event : {"driveadd", "updatedir", "freespace"}) {
                    expected.push_back(std::string("shell notify ") + event + " " + root);
                }
            }
            EXPECT_EQ(notified, expected);
            const auto launches = driver::ShellLaunches();
            ASSERT_EQ(launches.size(), 1u);
            EXPECT_EQ(launches[0].verb, "open");
            EXPECT_EQ(launches[0].file, c.opened);
            EXPECT_EQ(launches[0].directory, "");
            // Two pauses of 200 ms per drive at most, then a second before the window opens.
            EXPECT_GE(rig.M().NowMs() - pressedAt, 1000u + 200u);
        }
    }
}

TEST(LoginDlg, DiskThatIsNotLockedLeadsToTheChangeOfPassword) {
    struct Case {
        const char* name;
        const char* disk;
        bool bCancel; // leave the change-password dialog by Cancel, else by a change
    };
    const Case cases[] = {
        {"no password", "", true},
        {"unlocked", "password=\"secret\" locked=no", true},
        {"no password, changed", "", false},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + ": " + c.name);
            Rig rig(On(os, std::string("disk d serial=1a2b3c4d units=2 letters=E,F ") + c.disk +
                               "\nplug d\n" + SelectSerial("1a2b3c4d")));
            CLoginDlg dlg;
            HWND login = nullptr;
            HWND change = nullptr;
            std::vector<std::function<void()>> steps{
                [&] {
                    login = dlg.m_hWnd;
                    EXPECT_FALSE(IsWindowEnabled(Item(login, IDC_PASSWORD)));
                    EXPECT_EQ(ItemText(login, IDC_APPLY), "Change >>");
                    EXPECT_FALSE(IsWindowVisible(Item(login, IDC_CHANGE_PASSWORD)));
                    driver::Click(Item(login, IDC_APPLY));
                },
                [&] {
                    change = ActiveDialog();
                    EXPECT_EQ(TextOf(change), "Change password");
                    EXPECT_FALSE(IsWindowVisible(login)); // hidden while the other one runs
                    if (c.bCancel) {
                        driver::Click(Item(change, IDCANCEL));
                    } else {
                        driver::Type(Item(change, IDC_NEW_PASSWORD), "new");
                    }
                },
            };
            if (!c.bCancel) {
                steps.push_back([&] { driver::Type(Item(change, IDC_CONFIRM_PASSWORD), "new"); });
                steps.push_back([&] { driver::Click(Item(change, IDC_APPLY)); });
                steps.push_back(
                    [&] { ExpectBoxAndPressOk(kChanged, MB_ICONASTERISK, "Change password"); });
            }
            IdleScript script(steps);
            EXPECT_EQ(dlg.DoModal(), IDOK); // ended as soon as the other dialog closed
            EXPECT_TRUE(script.Finished());
            EXPECT_FALSE(IsWindow(login));
            if (!c.bCancel) {
                EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Unlocked);
                EXPECT_EQ(rig.Controller("d").Password(), "new");
            }
        }
    }
}

TEST(LoginDlg, ChangeSwitchOnALockedDiskRunsTheChangeOfPassword) {
    Rig rig(On("2000", kLocked));
    CLoginDlg dlg;
    IdleScript script({
        [&] { driver::Click(Item(dlg.m_hWnd, IDC_CHANGE_PASSWORD)); },
        [&] {
            EXPECT_EQ(TextOf(ActiveDialog()), "Change password");
            driver::PressKey(VK_ESCAPE);
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Locked);
}

// The disk going away closes a dialog that waits for input; the protected area closing
// (a media change of the same drive) does not.
TEST(LoginDlg, RemovalOfTheDiskClosesTheDialog) {
    struct Case {
        const char* os;
        const char* action;
        bool bCloses;
    };
    const Case cases[] = {
        {"2000", "unplug d", true},
        {"98", "unplug d", true},
        // Another disk of the kind: its device interface names the controller's ids.
        {"2000", "unplug other", true},
        // On 98 only volumes are announced, and the other disk's letter is not ours.
        {"98", "unplug other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + ": " + c.action);
        Rig rig(On(c.os, kLocked + "disk other serial=55556666 units=1 letters=K\nplug other\n"));
        CLoginDlg dlg;
        IdleScript script({
            [&] { rig.Line(c.action); },
            [&] {
                EXPECT_FALSE(c.bCloses) << "the dialog should have closed";
                driver::PressKey(VK_ESCAPE);
            },
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(script.StepsRun(), c.bCloses ? 1u : 2u);
    }
}

TEST(LoginDlg, UnitThatNeverGetsReadyEndsTheWaitWithNothingSent) {
    Rig rig(On("2000", "disk d serial=1a2b3c4d units=2 letters=E,F password=\"secret\" "
                       "notready=1000000\nplug d\n" +
                           SelectSerial("1a2b3c4d")));
    CLoginDlg dlg;
    std::uint64_t pressedAt = 0;
    std::uint64_t boxAt = 0;
    IdleScript script({
        [&] { driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), "secret"); },
        [&] {
            pressedAt = rig.M().NowMs();
            driver::Click(Item(dlg.m_hWnd, IDC_APPLY));
        },
        [&] {
            boxAt = rig.M().NowMs();
            ExpectBoxAndPressOk(kNotReady, MB_ICONHAND, "Login");
        },
        [&] {
            EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_PASSWORD), "");
            driver::PressKey(VK_ESCAPE);
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(rig.Blocks("74"), 0u);
    EXPECT_EQ(rig.Lines(" cdb f8").size(), 0u);
    EXPECT_GE(boxAt - pressedAt, 10000u);
    EXPECT_LT(boxAt - pressedAt, 12000u);
    EXPECT_EQ(rig.Controller("d").FailedAttempts(), 0);
}

TEST(LoginDlg, SlowUnitIsWaitedFor) {
    // Ready after some failed rounds: the login goes through.
    Rig rig(
        On("2000",
           "disk d serial=1a2b3c4d units=2 letters=E,F password=\"secret\" notready=40\nplug d\n" +
               SelectSerial("1a2b3c4d")));
    CLoginDlg dlg;
    IdleScript script({
        [&] { driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), "secret"); },
        [&] { driver::Click(Item(dlg.m_hWnd, IDC_APPLY)); },
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Unlocked);
}

// A disk whose password was set with double-byte characters keeps as many bytes as the
// password had characters; the same password typed at login must open it.
TEST(LoginDlg, PasswordWithDoubleByteCharactersTravelsAsTheBlockCarriesIt) {
    Rig rig("machine os=2000 lang=zh-tw\n"
            "disk d serial=1a2b3c4d units=2 letters=E,F password=\"\xB1\x4B\" hint=\"h\"\n"
            "plug d\n" +
            SelectSerial("1a2b3c4d"));
    CLoginDlg dlg;
    const std::string doubleByte = "\xB1\x4B\xBD\x58";
    IdleScript script({
        [&] { driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), doubleByte); },
        [&] { driver::Click(Item(dlg.m_hWnd, IDC_APPLY)); },
    });
    dlg.DoModal();
    EXPECT_EQ(rig.Blocks("74"), 1u);
    EXPECT_EQ(rig.Controller("d").Lock(), machine::ControllerLock::Unlocked);
}

TEST(LoginDlg, ChineseProfileShowsTheChineseTexts) {
    Rig rig("machine os=2000 lang=zh-tw\n" + kLocked);
    CLoginDlg dlg;
    IdleScript script({[&] {
        HWND hwnd = dlg.m_hWnd;
        EXPECT_EQ(TextOf(hwnd), "\xB1\x4B\xBD\x58\xB5\x6E\xA4\x4A"); // 密碼登入
        EXPECT_EQ(ItemText(hwnd, IDCANCEL), "\xA8\xFA\xAE\xF8");     // 取消
        EXPECT_EQ(ItemText(hwnd, IDC_APPLY), "\xBD\x54\xA9\x77");    // 確定
        driver::PressKey(VK_ESCAPE);
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Nothing of a typed password stays behind: not in the transcript, not in debug output,
// not in the dialog's exchange member; and every ending gives the transport back.
TEST(LoginDlg, TypedPasswordLeavesNoTraceAndEveryEndingReleasesTheTransport) {
    struct Case {
        const char* name;
        std::function<void(HWND)> end;
        INT_PTR result;
    };
    const Case cases[] = {
        {"login", [](HWND) { driver::PressKey(VK_RETURN); }, IDOK},
        {"cancel", [](HWND d) { driver::Click(Item(d, IDCANCEL)); }, IDCANCEL},
        {"escape", [](HWND) { driver::PressKey(VK_ESCAPE); }, IDCANCEL},
        {"close", [](HWND d) { driver::SystemCommand(d, SC_CLOSE); }, IDCANCEL},
    };
    for (const char* os : kFamilies) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(os) + ": " + c.name);
            Rig rig(On(os, "disk d serial=1a2b3c4d units=2 letters=E,F password=\"Zq7#Kp2w\"\n"
                           "plug d\n" +
                               SelectSerial("1a2b3c4d")));
            CLoginDlg dlg;
            IdleScript script({
                [&] { driver::Type(Item(dlg.m_hWnd, IDC_PASSWORD), "Zq7#Kp2w"); },
                [&] { c.end(dlg.m_hWnd); },
            });
            EXPECT_EQ(dlg.DoModal(), c.result);
            EXPECT_EQ(dlg.m_strPassword, "");
            EXPECT_EQ(dlg.m_channel.AspiLibrary(), nullptr);
            for (const auto& line : rig.Transcript()) {
                EXPECT_EQ(line.find("Zq7#Kp2w"), std::string::npos) << line;
            }
            for (const auto& line : driver::DebugStrings()) {
                EXPECT_EQ(line.find("Zq7#Kp2w"), std::string::npos) << line;
            }
        }
    }
}

} // namespace

namespace {

// Minimised, the dialog paints the program's icon and offers it for dragging; its title
// bar carries it in both sizes.
TEST(LoginDlg, MinimisedDialogShowsTheProgramIcon) {
    Rig rig(On("2000", kLocked));
    CLoginDlg dlg;
    IdleScript script({
        [&] { EXPECT_TRUE(driver::SystemCommand(dlg.m_hWnd, SC_MINIMIZE)); },
        [&] {
            EXPECT_TRUE(IsIconic(dlg.m_hWnd));
            const auto dragIcon = reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON));
            EXPECT_EQ(driver::IconResourceId(dragIcon), static_cast<UINT>(IDR_MAINFRAME));
            EXPECT_EQ(dlg.GetIcon(TRUE), dlg.m_hIcon);
            EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIcon);
            EXPECT_TRUE(driver::SystemCommand(dlg.m_hWnd, SC_CLOSE));
        },
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

} // namespace
