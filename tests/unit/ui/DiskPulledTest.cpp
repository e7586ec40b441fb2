// The disk pulled out at any moment of a login or a change of password, on both families:
// at every moment of the operation's pauses (a pull at a time) and at every command it
// sends (a fault rule). Whatever the moment, the dialog ends by itself, after at most the
// message that the disk is not ready, in bounded time; no step talks to a handle that was
// closed; the units and the transport are given back; and nothing is lost: the disk holds
// its old password and hint or, only when the user was told "Password changed", the new.
#include "ui/CChangePasswordDlg.h"
#include "ui/CLoginDlg.h"

#include "res/resource.h"
#include "unit/ui/PasswordDialogRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace dlgtest;

constexpr char kOld[] = "secret";
constexpr char kNew[] = "n3w";
constexpr char kOldHint[] = "old";
constexpr char kNewHint[] = "new hint";

// Longest a pulled disk may keep a dialog busy: on NT the operation's own pauses (the
// flushes before a lock are the longest), as a disk that is gone is not waited for; on
// 9x, whose units keep the addresses found before, one bounded wait for a ready unit too.
std::uint64_t BusyBoundMs(const std::string& os) {
    return os == "98" ? 12000 : 6000;
}
constexpr std::uint64_t kTimeStepMs = 100;

enum class Kind { Login, Change };

struct Flow {
    const char* name;
    Kind kind;
    const char* disk;
};

const Flow kFlows[] = {
    {"login", Kind::Login, ""},
    {"change of a locked disk", Kind::Change, ""},
    {"change of an open disk", Kind::Change, " locked=no"},
};

const char* const kFamilies[] = {"2000", "98"};

std::string MachineFor(const std::string& os, const Flow& flow) {
    return "machine os=" + os + "\ndisk d serial=1a2b3c4d units=2 letters=E,F password=\"" + kOld +
           "\" hint=\"" + kOldHint + "\"" + flow.disk + "\nplug d\n" + SelectSerial("1a2b3c4d");
}

struct Outcome {
    std::vector<std::string> boxes;
    int escapesNeeded = 0; // the dialog waited for input with its disk gone
    std::uint64_t busyMs = 0;
    bool bPulled = false;
    std::size_t closedHandleUses = 0;
    std::size_t devicesLeftOpen = 0;
    bool bTransportLeft = false;
    std::string password;
    std::string hint;
    // The commands the disk was sent after Apply, in order ("scsi d unit 0 cdb 75...").
    std::vector<std::string> commands;
};

void TypeInto(HWND dialog, int id, const std::string& text) {
    driver::Type(Item(dialog, id), text);
}

template <typename Dialog>
Outcome RunFlow(const std::string& os, const Flow& flow, const std::function<void(Rig&)>& arm) {
    Rig rig(MachineFor(os, flow));
    Outcome out;
    Dialog dlg(nullptr);
    std::uint64_t pressedAt = 0;
    std::size_t pressedEntry = 0;
    std::vector<std::function<void()>> steps;
    if (flow.kind == Kind::Login) {
        steps.push_back([&] { TypeInto(dlg.m_hWnd, IDC_PASSWORD, kOld); });
    } else {
        steps.push_back([&] {
            TypeInto(dlg.m_hWnd, IDC_PASSWORD, kOld);
            TypeInto(dlg.m_hWnd, IDC_NEW_PASSWORD, kNew);
            TypeInto(dlg.m_hWnd, IDC_CONFIRM_PASSWORD, kNew);
            TypeInto(dlg.m_hWnd, IDC_HINT, kNewHint);
        });
    }
    steps.push_back([&] {
        pressedAt = rig.M().NowMs();
        pressedEntry = rig.M().Log().Entries().size();
        arm(rig);
        driver::Click(Item(dlg.m_hWnd, IDC_APPLY));
    });
    // Whatever comes next: a message box is answered; a dialog waiting for input is
    // given up on, and counted.
    for (int i = 0; i < 8; ++i) {
        steps.push_back([&] {
            if (!driver::MessageBoxes().empty()) {
                out.boxes.push_back(BoxText());
                driver::Click(GetDlgItem(driver::MessageBoxes().back().hwnd, IDOK));
                return;
            }
            ++out.escapesNeeded;
            driver::PressKey(VK_ESCAPE);
        });
    }
    IdleScript script(steps);
    dlg.DoModal();
    out.busyMs = rig.M().NowMs() - pressedAt;
    while (rig.M().RunNextDeferred(UINT64_MAX)) {
    }
    const auto& entries = rig.M().Log().Entries();
    for (std::size_t i = pressedEntry; i < entries.size(); ++i) {
        if (entries[i].text.rfind("scsi d ", 0) == 0) {
            out.commands.push_back(entries[i].text);
        }
        out.bPulled = out.bPulled || entries[i].text == "unplug d";
    }
    out.closedHandleUses = rig.M().Objects().ClosedHandleUses();
    out.devicesLeftOpen = rig.M().Objects().OpenCountOf("device");
    out.bTransportLeft = dlg.m_channel.AspiLibrary() != nullptr;
    out.password = rig.Controller("d").Password();
    out.hint = rig.Controller("d").Hint();
    return out;
}

Outcome RunAny(const std::string& os, const Flow& flow, const std::function<void(Rig&)>& arm) {
    return flow.kind == Kind::Login ? RunFlow<CLoginDlg>(os, flow, arm)
                                    : RunFlow<CChangePasswordDlg>(os, flow, arm);
}

void ExpectNothingLostOrLeft(const std::string& os, const Flow& flow, const Outcome& out) {
    EXPECT_TRUE(out.bPulled);
    EXPECT_EQ(out.escapesNeeded, 0) << "the dialog stayed open for a disk that was gone";
    EXPECT_LT(out.busyMs, BusyBoundMs(os));
    EXPECT_EQ(out.closedHandleUses, 0u);
    EXPECT_EQ(out.devicesLeftOpen, 0u);
    EXPECT_FALSE(out.bTransportLeft);
    const std::set<std::string> allowed =
        flow.kind == Kind::Login ? std::set<std::string>{kNotReady, kIncorrect}
                                 : std::set<std::string>{kNotReady, kIncorrect, kChanged};
    for (const auto& box : out.boxes) {
        EXPECT_TRUE(allowed.count(box) != 0) << box;
    }
    const bool bToldChanged = std::count(out.boxes.begin(), out.boxes.end(), kChanged) != 0;
    if (out.password == kNew) {
        EXPECT_EQ(out.hint, kNewHint);
        EXPECT_TRUE(bToldChanged) << "a change happened without a word";
    } else {
        EXPECT_EQ(out.password, kOld);
        EXPECT_EQ(out.hint, kOldHint);
        EXPECT_FALSE(bToldChanged) << "\"Password changed\" for a change that did not happen";
    }
}

// The CDB's opcode as the transcript prints it ("... cdb 75000000...").
std::string OpcodeOf(const std::string& command) {
    const std::size_t at = command.find(" cdb ");
    return command.substr(at + 5, 2);
}

TEST(DiskPulled, AtEveryMomentOfEveryPause) {
    for (const char* os : kFamilies) {
        for (const Flow& flow : kFlows) {
            const Outcome whole = RunAny(os, flow, [](Rig&) {});
            ASSERT_FALSE(whole.bPulled);
            ASSERT_EQ(whole.escapesNeeded, 0);
            for (std::uint64_t at = 0; at <= whole.busyMs; at += kTimeStepMs) {
                SCOPED_TRACE(std::string(os) + ", " + flow.name + ", pulled at +" +
                             std::to_string(at) + " ms");
                const Outcome out = RunAny(os, flow, [at](Rig& rig) {
                    rig.M().Defer(at, [&rig] { rig.M().Unplug("d"); });
                });
                ExpectNothingLostOrLeft(os, flow, out);
            }
        }
    }
}

TEST(DiskPulled, AtEveryCommand) {
    for (const char* os : kFamilies) {
        for (const Flow& flow : kFlows) {
            const Outcome whole = RunAny(os, flow, [](Rig&) {});
            ASSERT_FALSE(whole.commands.empty());
            std::map<std::string, int> seen;
            for (const auto& command : whole.commands) {
                const std::string opcode = OpcodeOf(command);
                const int after = seen[opcode]++;
                SCOPED_TRACE(std::string(os) + ", " + flow.name + ", pulled at " + command +
                             " (after " + std::to_string(after) + ")");
                const Outcome out = RunAny(os, flow, [&](Rig& rig) {
                    rig.Line("fault d opcode=0x" + opcode + " after=" + std::to_string(after) +
                             " kind=unplug");
                });
                ExpectNothingLostOrLeft(os, flow, out);
            }
        }
    }
}

} // namespace
