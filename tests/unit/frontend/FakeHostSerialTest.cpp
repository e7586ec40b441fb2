// Host disks by their USB serials: whatever the device gives (nothing, too short, too long,
// separators, bytes above 0x7F), the disk is listed once under a serial the lookups take
// and is reached by its node, that serial, its own USB serial and its letter; disks the
// lookups cannot tell apart, and disks beyond a scan's table, are named in a message and
// never sent a password.
#include "frontend/cli/CommandLineMachine.h"
#include "frontend/cli/DiskCommands.h"
#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "unit/FakeHostSupport.h"
#include "unit/frontend/FakeHostCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

using frontend::DiskCommand;

// The password the unlocks here type, with a newline added to end the line read from the terminal.
// It has to match the one `fakehost::Plan` gives a disk, since the unlocks expected to succeed
// rely on it.
constexpr char kPassword[] = "secret";
// Counted by `Logins` among the opcodes a disk received. The tests expect a count of zero, so a
// value that no longer matched the login command would let those checks pass without proving
// anything.
constexpr std::uint8_t kLoginOpcode = 0x71;

using Result = fakehost::CommandResult;

// Passes the host's refusal lookup in place of the null default of `RunOnHost`, so the question
// whether a disk may be locked now does get asked.
Result RunOn(host::HostMachine& m, DiskCommand command, std::vector<std::string> args,
             const std::string& input = "") {
    return fakehost::RunOnHost(m, command, std::move(args), input, frontend::HostDiskRefusal);
}

// The serials of the listing's "serial …" lines.
std::vector<std::string> ListedSerials(const std::string& listing) {
    std::vector<std::string> serials;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Searching with `rfind` from position 0 matches only at the start of a line, so indented
        // lines such as the `device:` one are passed over. The 7 is the length of `serial ` with
        // its space: `serial 1a2b3c4d` gives `1a2b3c4d`.
        if (line.rfind("serial ", 0) == 0) {
            serials.push_back(line.substr(7));
        }
    }
    return serials;
}

bool IsLookupSerial(const std::string& serial) {
    // Exactly eight letters or digits. The cast matters: `std::isalnum` is undefined for negative
    // values, which bytes above 0x7F become where `char` is signed.
    return serial.size() == 8 && std::all_of(serial.begin(), serial.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

std::size_t Logins(const host::FakeHost& fake, const std::string& disk) {
    const auto opcodes = fake.OpcodesSentTo(disk);
    return static_cast<std::size_t>(std::count(opcodes.begin(), opcodes.end(), kLoginOpcode));
}

TEST(FakeHostSerial, EveryUsbSerialGivesOneListedDiskReachedByEachOfItsNames) {
    // Only the last entry is already eight letters or digits. `1a2b3c4` is one short and
    // `1a2b3c4d5` one long, while `ab,cd,12` has the right length but holds separators, so length
    // and character set are tried apart.
    const std::vector<std::string> usbSerials = {
        "",          "1a2b3c4",  "1a2b3c4d5", "AA0123456789012345678901", "ab,cd,12", "ab cd 12",
        "abc\\1234", "ab\ncd12", "ab#cd&12",  "\xc3\xa9t\xc3\xa9-2026",   "1A2B3C4D",
    };
    for (const std::string& usbSerial : usbSerials) {
        SCOPED_TRACE("USB serial '" + usbSerial + "'");
        // A new host for each serial, so the disk gets the same nodes and letters every time and
        // no earlier serial can affect the next.
        host::FakeHost fake;
        fake.AddDisk(fakehost::Plan("stick", usbSerial, 2));
        fake.Attach("stick");
        auto m = fakehost::MachineOn(fake);

        const Result listed = RunOn(*m, DiskCommand::Disks, {});
        EXPECT_EQ(listed.status, frontend::kExitDone) << listed.err;
        const auto serials = ListedSerials(listed.out);
        ASSERT_EQ(serials.size(), 1u) << listed.out;
        const std::string serial = serials.front();
        EXPECT_TRUE(IsLookupSerial(serial)) << serial;
        // The disk has two units, and both show up in its single entry: `/dev/sdb` goes with `D:`
        // and `/dev/sdc` with `E:`.
        EXPECT_NE(listed.out.find("  device: /dev/sdb /dev/sdc\n  drives: D: E:\n"),
                  std::string::npos)
            << listed.out;
        EXPECT_NE(listed.out.find("state: locked"), std::string::npos) << listed.out;
        EXPECT_EQ(listed.err, "");

        // The node and the letter are those of the second unit, which shows that naming either
        // unit's place reaches the whole disk. An empty USB serial is left out below because it
        // names nothing.
        std::vector<std::string> names = {"/dev/sdc", serial, "E:"};
        if (!usbSerial.empty()) {
            names.push_back(usbSerial);
        }
        for (const std::string& name : names) {
            SCOPED_TRACE("named '" + name + "'");
            const Result unlocked =
                RunOn(*m, DiskCommand::Unlock, {name}, std::string(kPassword) + "\n");
            EXPECT_EQ(unlocked.status, frontend::kExitDone) << unlocked.err;
            EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Unlocked);
            // Locking by the same name also restores the locked state, so the next name's unlock
            // starts from a closed disk.
            const Result locked = RunOn(*m, DiskCommand::Lock, {name});
            EXPECT_EQ(locked.status, frontend::kExitDone) << locked.err;
            EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);
        }
        // The same disk has the same serial on the next plug.
        fake.Detach("stick");
        // One rescan with the disk gone and another with it back, so the machine sees a removal
        // and a new plug.
        m->Rescan();
        fake.Attach("stick");
        m->Rescan();
        EXPECT_EQ(ListedSerials(RunOn(*m, DiskCommand::Disks, {}).out),
                  std::vector<std::string>{serial});
    }
}

TEST(FakeHostSerial, DisksWhoseSerialsDifferOnlyInCaseAreNamedAndNeverSentAPassword) {
    host::FakeHost fake;
    fake.AddDisk(fakehost::Plan("upper", "ABCD1234", 1));
    fake.AddDisk(fakehost::Plan("lower", "abcd1234", 1));
    fake.Attach("upper");
    fake.Attach("lower");
    auto m = fakehost::MachineOn(fake);

    const Result listed = RunOn(*m, DiskCommand::Disks, {});
    EXPECT_EQ(listed.status, frontend::kExitDone);
    const std::string message = "/dev/sdb (serial ABCD1234) and /dev/sdc (serial abcd1234) have "
                                "serials that differ only in case";
    EXPECT_NE(listed.err.find("ombi disks: " + message), std::string::npos) << listed.err;

    // Every way to name either disk: nodes, serials in both cases, and letters. None may settle on
    // one of the two, not even a node, which by itself points at a single disk.
    for (const char* name : {"/dev/sdb", "/dev/sdc", "abcd1234", "ABCD1234", "D:", "E:"}) {
        SCOPED_TRACE(name);
        const Result result = RunOn(*m, DiskCommand::Unlock, {name}, std::string(kPassword) + "\n");
        EXPECT_EQ(result.status, frontend::kExitRefused);
        EXPECT_NE(result.err.find("ombi unlock: " + message), std::string::npos) << result.err;
        // The user must get the look-alike reason, not the generic message that no such disk
        // exists.
        EXPECT_EQ(result.err.find("no disk of the supported kind"), std::string::npos);
    }
    EXPECT_EQ(RunOn(*m, DiskCommand::Lock, {"/dev/sdc"}).status, frontend::kExitRefused);
    // The refused status alone would not show that nothing was sent, so the commands that reached
    // the disks are counted as well.
    EXPECT_EQ(Logins(fake, "upper") + Logins(fake, "lower"), 0u);
    EXPECT_EQ(fake.Controller("upper")->Lock(), machine::ControllerLock::Locked);
    EXPECT_EQ(fake.Controller("lower")->Lock(), machine::ControllerLock::Locked);

    // The one left is served once it is plugged in again alone.
    fake.Detach("upper");
    m->Rescan();
    // Removing the other disk is not enough: the one left is still refused, with a message of its
    // own, until it has been unplugged and plugged in again.
    const Result stale = RunOn(*m, DiskCommand::Unlock, {"/dev/sdc"}, "secret\n");
    EXPECT_EQ(stale.status, frontend::kExitRefused);
    EXPECT_NE(stale.err.find("ombi unlock: /dev/sdc (serial abcd1234) was plugged in while a disk "
                             "whose serial differs only in case was"),
              std::string::npos)
        << stale.err;
    fake.Detach("lower");
    m->Rescan();
    fake.Attach("lower");
    m->Rescan();
    // Named by its serial, which does not depend on the node the disk gets on this plug.
    EXPECT_EQ(RunOn(*m, DiskCommand::Unlock, {"abcd1234"}, "secret\n").status, frontend::kExitDone);
    EXPECT_EQ(fake.Controller("lower")->Lock(), machine::ControllerLock::Unlocked);
}

// On a Chinese machine the refusal is Chinese throughout: only the nodes and serials stay.
TEST(FakeHostSerial, AChineseMachineRefusesLookAlikeSerialsInChinese) {
    host::FakeHost fake;
    fake.AddDisk(fakehost::Plan("upper", "ABCD1234", 1));
    fake.AddDisk(fakehost::Plan("lower", "abcd1234", 1));
    fake.Attach("upper");
    fake.Attach("lower");
    auto m = fakehost::MachineOn(fake, machine::Language::ZhTw);
    const Result result =
        RunOn(*m, DiskCommand::Unlock, {"/dev/sdb"}, std::string(kPassword) + "\n");
    EXPECT_EQ(result.status, frontend::kExitRefused);
    // Compared as a whole, unlike the English message, which is searched for a part: any stray
    // English wording would make this fail.
    EXPECT_EQ(result.err, "ombi unlock: /dev/sdb (序號 ABCD1234) 和 /dev/sdc (序號 abcd1234) "
                          "的序號只有大小寫不同, Ombi 無法分辨這些隨身碟: 它們同時插著時不會對任何"
                          "一個下指令 (請一次只插一個)\n");
    EXPECT_EQ(Logins(fake, "upper") + Logins(fake, "lower"), 0u);
}

TEST(FakeHostSerial, DisksBeyondTheScansTableAreNamedAndTheOthersServed) {
    host::FakeHost fake;
    constexpr int kDisks = 17;
    for (int i = 0; i < kDisks; ++i) {
        char serial[9];
        // Four fixed characters and four digits make a serial of eight, and the buffer's ninth
        // byte holds the terminating null. The last disk, `i` = 16, becomes `5e6f0016`.
        std::snprintf(serial, sizeof serial, "5e6f%04d", i);
        const std::string name = "d" + std::to_string(i);
        fake.AddDisk(fakehost::Plan(name, serial, 1));
        fake.Attach(name);
    }
    auto m = fakehost::MachineOn(fake);

    const Result listed = RunOn(*m, DiskCommand::Disks, {});
    EXPECT_EQ(ListedSerials(listed.out).size(), 16u);
    const std::string message = "17 disks of the supported kind are plugged in, and Ombi handles "
                                "16 at a time: /dev/sdr (serial 5e6f0016) is left out";
    EXPECT_NE(listed.err.find("ombi disks: " + message), std::string::npos) << listed.err;
    // The seventeenth disk by each of its names. Nodes count up from `/dev/sdb` and letters from
    // `D:`, one unit per disk, so sixteen steps further are `/dev/sdr` and `T:`.
    for (const char* name : {"/dev/sdr", "5e6f0016", "T:"}) {
        SCOPED_TRACE(name);
        const Result result = RunOn(*m, DiskCommand::Unlock, {name}, std::string(kPassword) + "\n");
        EXPECT_EQ(result.status, frontend::kExitRefused);
        EXPECT_NE(result.err.find("ombi unlock: " + message), std::string::npos) << result.err;
    }
    EXPECT_EQ(Logins(fake, "d16"), 0u);
    // One disk too many must not stop the sixteen in the table from being served.
    const Result first =
        RunOn(*m, DiskCommand::Unlock, {"/dev/sdb"}, std::string(kPassword) + "\n");
    EXPECT_EQ(first.status, frontend::kExitDone) << first.err;
}

} // namespace
