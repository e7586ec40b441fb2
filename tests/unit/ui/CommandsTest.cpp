// The main window's commands on a simulated PC, for what a scenario cannot show: the pause
// and the closed units before a tool starts, the order and pauses of the volume flushes
// around the companion copy, times compared in whole seconds, a failed copy, the web
// address rule, and the PC-lock tag shared with the simulated tool.
#include "disk/SelectedSerial.h"
#include "res/resource.h"
#include "ui/COmbiDlg.h"
#include "ui/CTrayOwnerWindow.h"
#include "ui/OmbiMessages.h"
#include "ui/WebAddress.h"

#include "platform/machine/Companions.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace driver = win32::driver;
using wintest::IdleScript;

// Builds a simulated PC from a short script, runs the main dialog modally on it and judges the
// outcome mostly from the machine's timed transcript. Pc keeps the machine current for as long as
// a test case needs it. A table row becomes a script, file times are set where they matter, an
// IdleScript supplies the user's steps, and DoModal runs them. Only afterwards, or inside a step,
// are the transcript lines and file contents compared. The web address tests need no dialog and
// call the functions directly.
struct Pc {
    explicit Pc(const std::string& script)
        : m(machine::BuildMachineFromScript(script)), current(*m) {}
    // The transcript lines from `fromMs` on that start with one of the prefixes, each with
    // its time.
    std::vector<std::pair<std::uint64_t, std::string>>
    Lines(std::uint64_t fromMs, std::vector<std::string> prefixes) const {
        std::vector<std::pair<std::uint64_t, std::string>> lines;
        for (const auto& e : m->Log().Entries()) {
            for (const auto& prefix : prefixes) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. An entry that fits two of the prefixes would be listed twice, so
                // callers pass prefixes that exclude each other.
                if (e.timeMs >= fromMs && e.text.rfind(prefix, 0) == 0) {
                    lines.emplace_back(e.timeMs, e.text);
                }
            }
        }
        return lines;
    }
    // Sets access and modification time alike, to the nanosecond. The file or folder must already
    // exist, since utimensat creates nothing. A failed assertion here leaves only this helper; the
    // calling test goes on.
    void SetTime(const char* windowsPath, std::int64_t seconds, long nanoseconds) {
        struct timespec times[2];
        times[0].tv_sec = seconds;
        times[0].tv_nsec = nanoseconds;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, m->GetDrives().HostPath(windowsPath)->c_str(), times, 0),
                  0);
    }
    // The order of these members matters: current is initialised from *m, so m has to be built
    // first, and on destruction the machine goes last.
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
    CTrayOwnerWindow trayOwner;
};

// The window and the simulated tool each have their own constants for this exchange, so a change
// to one side alone shows up here.
TEST(UiCommands, ThePcLockTagIsTheOneTheToolSends) {
    EXPECT_EQ(kPcLockTag, machine::kPcLockTag);
    EXPECT_EQ(WM_PCLOCK_CLOSED, machine::kPcLockClosedMessage);
    EXPECT_EQ(WM_PCLOCK_OPEN, machine::kPcLockOpenMessage);
}

// A status read that failed at start-up left the disk's units open. A tool command still
// arriving closes them, waits half a second and only then starts the tool.
TEST(UiCommands, ToolsStartHalfASecondAfterTheUnitsAreClosed) {
    struct Case {
        UINT command;
        const char* line;
    };
    // The tray item and the dialog's button for the same tool must give the identical shell line,
    // working directory included.
    const Case cases[] = {
        {ID_TRAY_PCLOCK, "shell open \"Kestrun.exe\" dir \"C:\\Ombi\""},
        {IDC_BTN_PCLOCK, "shell open \"Kestrun.exe\" dir \"C:\\Ombi\""},
        {ID_TRAY_FORMAT, "shell open \"Dravmor.exe\" dir \"C:\\Ombi\""},
        {IDC_BTN_FORMAT, "shell open \"Dravmor.exe\" dir \"C:\\Ombi\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Pc pc("machine os=2000\n"
              "disk d serial=1a2b3c4d units=1 letters=E status=0x00\n"
              "file \"C:\\Ombi\\Kestrun.exe\" text=\"tool\"\n"
              "file \"C:\\Ombi\\Dravmor.exe\" text=\"tool\"\n"
              "plug d\n");
        COmbiDlg dlg;
        std::uint64_t sentAt = 0;
        IdleScript script({
            [&] {
                // One open device is the starting condition; without it, the zero in the next step
                // would prove nothing.
                EXPECT_EQ(pc.m->Objects().OpenCountOf("device"), 1u);
                // Taken before the command goes out, so that Lines leaves out whatever start-up
                // wrote and the pause is measured from here.
                sentAt = pc.m->NowMs();
                driver::SendFromOutside(dlg.m_hWnd, WM_COMMAND, c.command, 0);
            },
            [&] {
                EXPECT_EQ(pc.m->Objects().OpenCountOf("device"), 0u);
                const auto launches = pc.Lines(sentAt, {"shell"});
                ASSERT_EQ(launches.size(), 1u);
                EXPECT_EQ(launches[0].second, c.line);
                // A lower bound only: a command sent at 2000 ms must not start its tool before
                // 2500 ms.
                EXPECT_GE(launches[0].first, sentAt + 500);
                driver::PressKey(VK_ESCAPE);
            },
        });
        dlg.DoModal();
        // Shows that the second step really ran; had the dialog closed early, its expectations
        // would have been skipped silently.
        EXPECT_TRUE(script.Finished());
    }
}

// 2024-05-01T12:00:00Z.
constexpr std::int64_t kNoon = 1714564800;

// The copy at start-up from an unlocked disk with two letters (E: first): what is copied
// and which volumes are flushed, in order, 300 ms apart.
TEST(UiCommands, TheCompanionCopyAndItsFlushes) {
    const std::string kCopy = "copy \"e:\\Stilvane.exe\" \"C:\\Ombi\\Stilvane.exe\"";
    struct Case {
        const char* what;
        std::int64_t source; // seconds; 0: no file on the disk
        long sourceNs;
        std::int64_t destination; // 0: no copy in the working directory
        long destinationNs;
        bool destinationIsFolder;
        std::vector<std::string> lines;
    };
    // Without a successful copy nothing was written to C:, so only the disk's own two volumes are
    // expected.
    const std::vector<std::string> diskOnly = {"flush volume E:", "flush volume F:"};
    const std::vector<std::string> copied = {
        kCopy, "flush volume C:", "flush volume E:", "flush volume F:"};
    // The row within one second sets 0.9 s against 0.1 s after noon: the source is later by 800
    // ms, yet the whole seconds are equal and no copy is expected.
    const Case cases[] = {
        {"newer", kNoon + 1, 0, kNoon, 0, false, copied},
        {"none here yet", kNoon, 0, 0, 0, false, copied},
        {"as old", kNoon, 0, kNoon, 0, false, diskOnly},
        {"older", kNoon - 1, 0, kNoon, 0, false, diskOnly},
        {"newer only within the same second", kNoon, 900000000, kNoon, 100000000, false, diskOnly},
        {"none on the disk", 0, 0, kNoon, 0, false, diskOnly},
        {"a folder in its place",
         kNoon,
         0,
         kNoon - 1,
         0,
         true,
         {kCopy + " failed", "flush volume E:", "flush volume F:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "machine os=xp\ndisk d serial=1a2b3c4d units=2 letters=E,F\n";
        if (c.source != 0) {
            script += "file \"E:\\Stilvane.exe\" text=\"disk\"\n";
        }
        // A decoy on the second letter, later dated kNoon + 100 and so newer than any other file
        // here. Taking it by mistake would show as a copy line from F: or as the text "unit 1".
        script += "file \"F:\\Stilvane.exe\" text=\"unit 1\"\n";
        if (c.destination != 0 && !c.destinationIsFolder) {
            script += "file \"C:\\Ombi\\Stilvane.exe\" text=\"mine\"\n";
        }
        if (c.destinationIsFolder) {
            // Putting a file below this path makes Stilvane.exe itself a folder, which the copy
            // cannot replace.
            script += "file \"C:\\Ombi\\Stilvane.exe\\inside.txt\" text=\"mine\"\n";
        }
        script += "plug d\n";
        Pc pc(script);
        // Times can be set only once the machine has made the files, and must be set before
        // DoModal, where the dialog compares them.
        if (c.source != 0) {
            pc.SetTime("E:\\Stilvane.exe", c.source, c.sourceNs);
        }
        pc.SetTime("F:\\Stilvane.exe", kNoon + 100, 0);
        // In the folder case this dates the folder itself, one second older than the source, so
        // that the copy is attempted and fails.
        if (c.destination != 0) {
            pc.SetTime("C:\\Ombi\\Stilvane.exe", c.destination, c.destinationNs);
        }
        COmbiDlg dlg;
        IdleScript steps({[&] { driver::PressKey(VK_ESCAPE); }});
        dlg.DoModal();

        const auto lines = pc.Lines(0, {"copy", "flush"});
        std::vector<std::string> texts;
        for (const auto& line : lines) {
            texts.push_back(line.second);
        }
        EXPECT_EQ(texts, c.lines);
        // Every flush is followed by its pause before the next step.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            // Only the gap after a flush is checked. With C: flushed at t, E: must follow at t +
            // 300 and F: at t + 600; the last flush has no later line to measure against.
            if (lines[i - 1].second.rfind("flush", 0) == 0) {
                EXPECT_EQ(lines[i].first - lines[i - 1].first, 300u) << lines[i].second;
            }
        }
        // The failed copy's line has " failed" at its end, so it does not equal kCopy and the old
        // content is expected.
        const bool replaced = c.lines.front() == kCopy;
        EXPECT_EQ(pc.m->GetDrives().ReadFileBytes(c.destinationIsFolder
                                                      ? "C:\\Ombi\\Stilvane.exe\\inside.txt"
                                                      : "C:\\Ombi\\Stilvane.exe"),
                  replaced ? "disk" : "mine");
    }
}

TEST(UiWebAddress, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* address;
        bool opened;
    };
    // The accepted rows show that the scheme's case does not matter. The refused ones include a
    // scheme with nothing behind it, a single slash, a leading space and a scheme that merely
    // begins with "http".
    const Case cases[] = {
        {"http://www.velta.example/", true},
        {"https://www.velta.example/ombi?lang=en", true},
        {"HTTPS://WWW.VELTA.EXAMPLE", true},
        {"", false},
        {"http://", false},
        {"https:", false},
        {"http:/www.velta.example", false},
        {"www.velta.example", false},
        {"javascript:alert(1)", false},
        {"file:///C:/Ombi/Kestrun.exe", false},
        {"C:\\Ombi\\Kestrun.exe", false},
        {"Kestrun.exe", false},
        {"mailto:sales@velta.example", false},
        {" https://www.velta.example", false},
        {"httpx://www.velta.example", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableWebAddress(c.address), c.opened) << c.address;
    }
}

TEST(UiWebAddress, TheSettingCountsOnlyAsTextThatFits) {
    struct Case {
        const char* what;
        DWORD type;
        std::string value;
        const char* read;
    };
    // Eight characters of scheme plus a full buffer's worth of letters, so it cannot fit even
    // without its terminator. The valid scheme leaves length as the only reason to refuse it.
    const std::string tooLong = "https://" + std::string(kWebAddressBufferSize, 'a');
    const Case cases[] = {
        {"text", REG_SZ, "https://www.velta.example/", "https://www.velta.example/"},
        {"expandable text", REG_EXPAND_SZ, "https://www.velta.example/", ""},
        {"bytes", REG_BINARY, "https://www.velta.example/", ""},
        {"too long", REG_SZ, tooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each row keeps the value stored by the previous one from being read;
        // the check that follows confirms an absent setting reads as empty.
        Pc pc("machine os=2000\n");
        EXPECT_EQ(ReadWebAddress(), CString());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key), ERROR_SUCCESS);
        // The size counts the terminating null as well, as registry strings are stored with it.
        ASSERT_EQ(RegSetValueExA(key, kWebSiteValueName, 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.value.c_str()),
                                 static_cast<DWORD>(c.value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(ReadWebAddress(), CString(c.read));
    }
}

} // namespace
