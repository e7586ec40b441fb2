// A machine for the password dialog tests: built from scenario set-up lines (more lines,
// such as faults or an unplug, can follow at any time), with the program's resources, and
// helpers that read what the screen, the transcript and the controller show.
#pragma once

#include "platform/machine/FlashDisk.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"
#include "platform/win32/winuser.h"

#include "unit/win32/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlgtest {

namespace driver = win32::driver;
using wintest::IdleScript;

// The selected-disk setting that the main window leaves for the dialogs.
inline std::string SelectSerial(const std::string& serial) {
    return "reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"" + serial + "\"\n";
}

struct Rig {
    explicit Rig(const std::string& script, machine::MachineOptions defaults = {})
        : setup(std::move(defaults)) {
        int number = 0;
        for (const auto& line : machine::ParseScript(script)) {
            ++number;
            if (!line.IsEmpty()) {
                setup.Apply(line);
            }
        }
        current = std::make_unique<machine::ScopedCurrent>(setup.GetMachine());
    }

    machine::Machine& M() { return setup.GetMachine(); }
    // One more set-up line (fault, plug, unplug, ...), now.
    void Line(const std::string& text) { setup.Apply(machine::ParseScriptLine(text, 0)); }

    const machine::FlashController& Controller(const std::string& disk) {
        return M().FindDisk(disk)->Controller();
    }

    std::vector<std::string> Transcript() {
        std::vector<std::string> lines;
        for (const auto& e : M().Log().Entries()) {
            lines.push_back(e.text);
        }
        return lines;
    }
    // Transcript lines that contain `part`.
    std::vector<std::string> Lines(const std::string& part) {
        std::vector<std::string> found;
        for (const auto& line : Transcript()) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // Password blocks of one opcode ("74" login, "71" set) that reached a disk.
    std::size_t Blocks(const std::string& opcode) { return Lines(" cdb " + opcode).size(); }

    machine::MachineSetup setup;
    std::unique_ptr<machine::ScopedCurrent> current;
};

// ---- the screen ----

inline std::string TextOf(HWND hwnd) {
    char text[512] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

inline HWND Item(HWND dialog, int id) {
    return GetDlgItem(dialog, id);
}

inline std::string ItemText(HWND dialog, int id) {
    return TextOf(Item(dialog, id));
}

// The open message box's text, or "" when none is open.
inline std::string BoxText() {
    auto boxes = driver::MessageBoxes();
    return boxes.empty() ? "" : boxes.back().text;
}

inline UINT BoxIcon() {
    auto boxes = driver::MessageBoxes();
    return boxes.empty() ? 0 : (boxes.back().type & MB_ICONMASK);
}

// Checks the open message box and presses its OK button.
inline void ExpectBoxAndPressOk(const std::string& text, UINT icon, const std::string& caption) {
    auto boxes = driver::MessageBoxes();
    ASSERT_FALSE(boxes.empty()) << "no message box; expected \"" << text << "\"";
    EXPECT_EQ(boxes.back().text, text);
    EXPECT_EQ(boxes.back().type & MB_ICONMASK, icon) << text;
    EXPECT_EQ(boxes.back().caption, caption) << text;
    EXPECT_EQ(boxes.back().type & 0x0F, static_cast<UINT>(MB_OK)) << text;
    driver::Click(GetDlgItem(boxes.back().hwnd, IDOK));
}

// The enabled top-level window of the program that a person would use: an open message
// box's owner aside, the topmost visible and enabled one.
inline HWND ActiveDialog() {
    for (HWND hwnd : driver::TopLevelWindows()) {
        if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
            return hwnd;
        }
    }
    return nullptr;
}

// Texts as the machine's code page spells them.
inline constexpr char kIncorrect[] = "Incorrect password !";
inline constexpr char kTooMany[] =
    "You have entered wrong password for [over] 3 times !\nYou must re-plug your USB Flash Disk "
    "otherwise it won't accept any password.";
inline constexpr char kNotReady[] = "Your USB Flash Disk is not ready ! Please re-plug it.";
inline constexpr char kNoDisk[] = "No USB Flash Disk found !";
inline constexpr char kDiffer[] =
    "The two new passwords entered must be identical !\nPlease try again.";
inline constexpr char kChanged[] = "Password changed";
inline constexpr char kInUse[] =
    "Your USB Flash Disk is in use by another program !\nPlease try again later.";
inline constexpr char kCharacters[] =
    "A password may hold only English letters, digits and signs !\nPlease try again.";

} // namespace dlgtest
