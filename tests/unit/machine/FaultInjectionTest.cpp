// Faults injected by rule into the commands a disk receives: the rule table's bookkeeping,
// what each kind of fault makes of a command on the machine, and the scenario line.
#include "platform/machine/FaultRules.h"
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using machine::FaultKind;
using machine::FaultRules;
using machine::Machine;
using Bytes = std::vector<std::uint8_t>;

// The scenario test spells these opcodes as text too: 0x75, 0 and 116, which is 0x74 in decimal.
// Changing a value here means changing those script lines and the transcript strings as well.
constexpr std::uint8_t kReadStatus = 0x75;
constexpr std::uint8_t kLogin = 0x74;
constexpr std::uint8_t kTestUnitReady = 0x00;

// What Take answers, one entry per command: a kind name, or "-" for no fault.
std::vector<std::string> Takes(FaultRules& rules, const std::string& disk, std::uint8_t opcode,
                               int commands) {
    std::vector<std::string> seen;
    for (int i = 0; i < commands; ++i) {
        // Take changes the table: each call uses up part of a rule's wait or count. A second Takes
        // on the same table therefore goes on where the first one stopped.
        auto kind = rules.Take(disk, opcode);
        seen.push_back(kind ? machine::FaultKindName(*kind) : "-");
    }
    return seen;
}

TEST(FaultRules, CountsRunOutInTheOrderTheRulesCame) {
    struct Rule {
        const char* disk;
        std::uint8_t opcode;
        int count;
        FaultKind kind;
        // How many matching commands pass untouched before the rule starts. Zero means it applies
        // from the next command on.
        int after = 0;
    };
    struct Case {
        const char* name;
        std::vector<Rule> rules;
        std::vector<std::string> seen; // four commands with 0x75 to d1
    };
    const Case cases[] = {
        {"one by default", {{"d1", kReadStatus, 1, FaultKind::Fail}}, {"fail", "-", "-", "-"}},
        {"two", {{"d1", kReadStatus, 2, FaultKind::Garbage}}, {"garbage", "garbage", "-", "-"}},
        {"every command",
         {{"d1", kReadStatus, -1, FaultKind::NoAnswer}},
         {"noanswer", "noanswer", "noanswer", "noanswer"}},
        {"in order",
         {{"d1", kReadStatus, 1, FaultKind::Fail}, {"d1", kReadStatus, 2, FaultKind::Unplug}},
         {"fail", "unplug", "unplug", "-"}},
        {"other disk and opcode untouched",
         {{"d2", kReadStatus, 1, FaultKind::Fail}, {"d1", kLogin, 1, FaultKind::Fail}},
         {"-", "-", "-", "-"}},
        {"count 0 clears",
         {{"d1", kReadStatus, -1, FaultKind::Fail},
          {"d1", kLogin, 1, FaultKind::Fail},
          {"d1", kReadStatus, 0, FaultKind::Fail}},
         {"-", "-", "-", "-"}},
        {"after two", {{"d1", kReadStatus, 1, FaultKind::Unplug, 2}}, {"-", "-", "unplug", "-"}},
        {"after one, then in order",
         {{"d1", kReadStatus, 1, FaultKind::Fail, 1}, {"d1", kReadStatus, 1, FaultKind::Garbage}},
         {"-", "fail", "garbage", "-"}},
    };
    // Take "after one, then in order": the first command passes, the second gets "fail" and the
    // third "garbage". The later rule does not step in while the earlier one is still waiting, so
    // the order of Add calls decides.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultRules rules;
        for (const auto& r : c.rules) {
            rules.Add(r.disk, r.opcode, r.count, r.kind, r.after);
        }
        // Four commands are one more than any finite case needs, since the longest ones use three.
        // The closing "-" shows that the rules ran out, while count -1 is still giving faults at
        // the fourth.
        EXPECT_EQ(Takes(rules, "d1", kReadStatus, 4), c.seen);
    }
    // A fresh table, so that Empty below tells whether a refused Add left anything behind.
    FaultRules rules;
    EXPECT_THROW(rules.Add("d1", kReadStatus, -2, FaultKind::Fail), std::invalid_argument);
    EXPECT_THROW(rules.Add("d1", kReadStatus, 1, FaultKind::Fail, -1), std::invalid_argument);
    EXPECT_TRUE(rules.Empty());
}

TEST(FaultRules, KindNames) {
    // Each name goes to a kind and back again, so a slip in either of the two mappings shows up
    // here.
    for (const char* name : {"fail", "noanswer", "garbage", "unplug"}) {
        auto kind = machine::FaultKindFromName(name);
        ASSERT_TRUE(kind) << name;
        EXPECT_STREQ(machine::FaultKindName(*kind), name);
    }
    // Names are matched with their case, and an unknown or empty name gives no value instead of a
    // default kind.
    EXPECT_FALSE(machine::FaultKindFromName("Fail"));
    EXPECT_FALSE(machine::FaultKindFromName(""));
}

// A machine with disk d1 (password "abcd", locked) plugged in, and a record of plugs.
struct Rig {
    Rig() {
        m = machine::BuildMachineFromScript(
            "disk d1 serial=1a2b3c4d password=abcd hint=cat\nplug d1\n");
        disk = m->FindDisk("d1");
        // The listener is added after the script has run, so the script's own "plug d1" is not in
        // plugs and a test sees just the changes it causes. It captures this, so a Rig must stay
        // where it was built for as long as its machine lives.
        m->AddPlugListener([this](machine::FlashDisk& d, bool plugged) {
            plugs.push_back(d.Name() + (plugged ? " in" : " out"));
        });
    }

    // Sends one command to unit 0. The data buffer is both input and output: for a read it comes
    // back with whatever the machine put there, and its size is the transfer length shown in the
    // transcript.
    machine::ScsiResult Run(std::initializer_list<std::uint8_t> cdb, machine::DataDirection dir,
                            Bytes& data) {
        Bytes bytes(cdb);
        // Callers give only the leading bytes. Padding to ten gives the transcript its fixed form,
        // so {0x75} is logged as 75 followed by nine 00.
        bytes.resize(10, 0);
        return m->ExecuteScsi(*disk, 0, bytes, dir, data);
    }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (const auto& e : m->Log().Entries()) {
            lines.push_back(e.text);
        }
        return lines;
    }

    std::unique_ptr<Machine> m;
    machine::FlashDisk* disk = nullptr;
    std::vector<std::string> plugs;
};

// Compares whole lines, not fragments, so an expected transcript line has to be spelled out to its
// last word.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(FaultInjection, EachKindOnAStatusRead) {
    struct Case {
        FaultKind kind;
        // False stands for a command that got no reply at all. Its status and sense are then
        // expected to stay zero, so status 0x00 alone does not mean success.
        bool answered;
        std::uint8_t status;
        std::uint8_t senseKey, asc;
        bool plugged;
        const char* outcome; // end of the transcript's scsi line
    };
    // NoAnswer and Unplug look alike to the sender and differ in whether the disk is still plugged
    // in. Garbage reports good status, so only the data gives it away.
    const Case cases[] = {
        {FaultKind::Fail, true, 0x02, 0x04, 0x44, true, "failed"},
        {FaultKind::NoAnswer, false, 0x00, 0x00, 0x00, true, "noanswer"},
        {FaultKind::Garbage, true, 0x00, 0x00, 0x00, true, "good"},
        {FaultKind::Unplug, false, 0x00, 0x00, 0x00, false, "noanswer"},
    };
    for (const auto& c : cases) {
        const std::string name = machine::FaultKindName(c.kind);
        SCOPED_TRACE(name);
        // Every kind gets its own machine, because Unplug leaves the disk out and the transcript
        // would otherwise hold lines from the case before.
        Rig rig;
        rig.m->Faults().Add("d1", kReadStatus, 1, c.kind);
        Bytes data(512, 0xEE);
        auto result = rig.Run({kReadStatus}, machine::DataDirection::In, data);
        EXPECT_EQ(result.answered, c.answered);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.sense.key, c.senseKey);
        EXPECT_EQ(result.sense.asc, c.asc);
        EXPECT_EQ(rig.disk->IsPlugged(), c.plugged);
        // The real answer of this locked disk is nearly all zeros: only the state byte, the hint
        // length and the three letters of "cat" are set, which leaves 507 zero bytes. Evenly
        // spread bytes would hold about 512 / 256 = 2. The bounds of more than 0 and fewer than 16
        // tell the two apart, and they hold on every run because the garbage is repeatable.
        if (c.kind == FaultKind::Garbage) {
            EXPECT_NE(data, Bytes(512, 0xEE)) << "the buffer holds new bytes";
            EXPECT_GT(std::count(data.begin(), data.end(), 0), 0);
            EXPECT_LT(std::count(data.begin(), data.end(), 0), 16) << "not the real answer";
        } else {
            EXPECT_EQ(data, Bytes(512, 0xEE)) << "the controller never answered";
        }
        // An injected unplug reaches plug listeners just as any other removal does. The other
        // kinds must not raise an event.
        EXPECT_EQ(rig.plugs, c.kind == FaultKind::Unplug ? std::vector<std::string>{"d1 out"}
                                                         : std::vector<std::string>{});
        const auto log = rig.Log();
        EXPECT_TRUE(Has(log, "fault d1 " + name + " opcode=0x75"));
        EXPECT_TRUE(
            Has(log, std::string("scsi d1 unit 0 cdb 75 00 00 00 00 00 00 00 00 00 in 512 ") +
                         c.outcome));

        // The fault is used up: the next read gets the controller's real answer.
        if (c.plugged) {
            // Unplug is skipped here since no disk is left to ask. For the others the buffer still
            // holds what the faulted read left, and 0xB0 at byte 128 is the controller's own mark
            // for a locked area.
            auto next = rig.Run({kReadStatus}, machine::DataDirection::In, data);
            EXPECT_TRUE(next.Good());
            EXPECT_EQ(data[128], 0xB0);
        }
    }
}

TEST(FaultInjection, GarbageIsTheSameOnEveryRun) {
    Bytes first(64), second(64);
    for (Bytes* data : {&first, &second}) {
        // Two separate machines, so equal bytes cannot come from shared state. They have to follow
        // from the setup and the command, not from a clock or a random seed.
        Rig rig;
        rig.m->Faults().Add("d1", kReadStatus, 1, FaultKind::Garbage);
        std::fill(data->begin(), data->end(), 0);
        rig.Run({kReadStatus}, machine::DataDirection::In, *data);
    }
    EXPECT_EQ(first, second);
}

TEST(FaultInjection, FaultedCommandsDoNotReachTheController) {
    // Seed 0, password "abcd": the right password, were it taken.
    Bytes block(512, 0);
    const Bytes fields = {0x00, 0x04, 'a', 'b', 'c', 'd', 0xAA, 0x55, 0x0A, 'V',  'L',
                          'T',  '-',  'F', 'D', '-', '8', '0',  '7',  0xAA, 0x55, 0x00};
    std::copy(fields.begin(), fields.end(), block.begin() + 128);
    // Unplug is left out because the second login below needs the disk still plugged in.
    for (FaultKind kind : {FaultKind::Fail, FaultKind::NoAnswer, FaultKind::Garbage}) {
        SCOPED_TRACE(machine::FaultKindName(kind));
        Rig rig;
        rig.m->Faults().Add("d1", kLogin, 1, kind);
        Bytes sent = block;
        rig.Run({kLogin}, machine::DataDirection::Out, sent);
        EXPECT_EQ(sent, block) << "data going out is never touched";
        // The lock is read straight from the controller, since a good status would prove nothing:
        // Garbage reports one as well. The same block then opens the area once the rule is used
        // up, which shows that the fault held the first login back and not a bad block.
        EXPECT_EQ(rig.disk->Controller().Lock(), machine::ControllerLock::Locked);
        EXPECT_TRUE(rig.Run({kLogin}, machine::DataDirection::Out, sent).Good());
        EXPECT_EQ(rig.disk->Controller().Lock(), machine::ControllerLock::Unlocked);
    }
}

TEST(FaultInjection, APulledDiskKeepsItsRulesForLater) {
    Rig rig;
    rig.m->Faults().Add("d1", kTestUnitReady, 1, FaultKind::Fail);
    // The rule is set before the disk is pulled. The command sent meanwhile gets no answer and
    // must leave the count at 1, so the fault turns up on the first command after the disk is
    // back.
    rig.m->Unplug("d1");
    Bytes none;
    EXPECT_FALSE(rig.Run({kTestUnitReady}, machine::DataDirection::None, none).answered);
    rig.m->Plug("d1");
    EXPECT_EQ(rig.Run({kTestUnitReady}, machine::DataDirection::None, none).status, 0x02)
        << "the command that never arrived used nothing up";
    EXPECT_TRUE(rig.Run({kTestUnitReady}, machine::DataDirection::None, none).Good());
}

TEST(FaultInjection, ScenarioLinesSetRulesAtAnyTime) {
    machine::MachineSetup setup;
    // The first rule comes before the plug line, so a disk need not be plugged in to be given
    // rules. It names no count and so stands for one command. Opcode 116 is 0x74, where count=0
    // takes back the three unplugs set just before.
    const char* script = "disk d1 serial=1a2b3c4d\n"
                         "fault d1 opcode=0x75 kind=fail\n"
                         "plug d1\n"
                         "fault d1 opcode=0x75 count=2 kind=garbage\n"
                         "fault d1 opcode=0 count=-1 kind=noanswer\n"
                         "fault d1 opcode=116 count=3 kind=unplug\n"
                         "fault d1 opcode=116 count=0 kind=fail\n"
                         "fault d1 opcode=0x71 after=1 kind=fail\n";
    for (const auto& line : machine::ParseScript(script)) {
        if (!line.IsEmpty()) {
            EXPECT_TRUE(setup.Apply(line)) << line.number;
        }
    }
    FaultRules& rules = setup.GetMachine().Faults();
    // No command is run here: the table is asked directly. One "fail" from before the plug and two
    // "garbage" from after it come out in script order, so plugging the disk in did not clear the
    // table.
    EXPECT_EQ(Takes(rules, "d1", kReadStatus, 4),
              (std::vector<std::string>{"fail", "garbage", "garbage", "-"}));
    EXPECT_EQ(Takes(rules, "d1", kTestUnitReady, 3),
              (std::vector<std::string>{"noanswer", "noanswer", "noanswer"}));
    EXPECT_EQ(Takes(rules, "d1", kLogin, 1), std::vector<std::string>{"-"});
    // after=1 lets the first command pass, the default count of 1 faults the second, and the third
    // passes again.
    EXPECT_EQ(Takes(rules, "d1", 0x71, 3), (std::vector<std::string>{"-", "fail", "-"}));
}

TEST(FaultInjection, MalformedFaultLines) {
    struct Case {
        const char* line;
        // Only a fragment that must occur in the reason, so the rest of the message can change
        // freely.
        const char* reason;
    };
    const Case cases[] = {
        {"fault", "usage: fault NAME"},
        {"fault opcode=0x75 kind=fail", "usage: fault NAME"},
        {"fault d1 kind=fail", "usage: fault NAME"},
        {"fault d1 opcode=0x75", "usage: fault NAME"},
        {"fault d1 opcode=0x100 kind=fail", "opcode must be from 0 to 255"},
        {"fault d1 opcode=0x75 kind=explode", "kind must be fail, noanswer, garbage or unplug"},
        {"fault d1 opcode=0x75 count=-2 kind=fail", "count must be from -1"},
        {"fault d1 opcode=0x75 count=many kind=fail", "count must be a number"},
        {"fault d1 opcode=0x75 after=-1 kind=fail", "after must be from 0"},
        {"fault d1 opcode=0x75 kind=fail when=now", "unknown option 'when' for fault"},
        {"fault d9 opcode=0x75 kind=fail", "no disk named d9"},
    };
    for (const auto& c : cases) {
        try {
            // The valid disk line comes first, so the bad line is number 2, which the handler
            // checks. It also makes d1 exist, so that an unknown disk is the complaint for d9
            // alone.
            machine::BuildMachineFromScript(std::string("disk d1 serial=1a2b3c4d\n") + c.line);
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const machine::ScriptError& e) {
            EXPECT_EQ(e.Line(), 2) << c.line;
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << c.line << ": " << e.what();
        }
    }
}

} // namespace
