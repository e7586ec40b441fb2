// The disk commands on the host machine over a fake host: the disks named by their nodes,
// where their volumes are mounted, a login and a lock carried over SG_IO, and a USB disk
// of another kind that is named on the command line but never sent a vendor command.
#include "platform/display/CommandLineMachine.h"
#include "platform/display/DiskCommands.h"
#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "unit/FakeHostSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using display::DiskCommand;

constexpr char kPassword[] = "Qx7#Lm2z";

// A disk with the test's password and a hint.
host::FakeHost::DiskPlan Plan(const std::string& name, const std::string& serial,
                              const std::string& product, int units,
                              const std::string& revision = "8.07") {
    host::FakeHost::DiskPlan plan = fakehost::Plan(name, serial, units, product, revision);
    plan.secrets.password = kPassword;
    plan.secrets.hint = "pet";
    return plan;
}

struct FakeHostCommandLine : ::testing::Test {
    void SetUp() override {
        fake.AddDisk(Plan("stick", "1a2b3c4d", "Flash Disk", 2));
        // A card reader that shares the revision text: the lookups take it for a disk of
        // the kind, and only its INQUIRY answer tells it apart.
        fake.AddDisk(Plan("reader", "5e6f7a8b", "Card Reader", 1));
        fake.AddDisk(Plan("camera", "9c0d1e2f", "Camera", 1, "1.00"));
        for (const char* name : {"stick", "reader", "camera"}) {
            fake.Attach(name);
        }
        m = fakehost::MachineOn(fake);
    }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    Result Run(DiskCommand command, std::vector<std::string> args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        display::CStreamInput lines(in);
        display::DiskCommandIo io{out, err, lines, display::HostDiskPlace};
        const int status = display::RunDiskCommand(*m, command, args, io);
        return {status, out.str(), err.str()};
    }
    std::vector<std::uint8_t> Opcodes(const std::string& disk) const {
        return fake.OpcodesSentTo(disk);
    }

    host::FakeHost fake;
    std::unique_ptr<host::HostMachine> m;
};

TEST_F(FakeHostCommandLine, ListsTheDiskOfTheKindByItsNodesAndMountPoints) {
    const Result listed = Run(DiskCommand::Disks, {});
    EXPECT_EQ(listed.status, display::kExitDone) << listed.err;
    EXPECT_NE(listed.out.find("serial 1a2b3c4d\n  device: /dev/sdb /dev/sdc\n  drives: D: E:\n"
                              "  mount points: /media/stick-0\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("state: locked"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("9c0d1e2f"), std::string::npos) << "the camera is not listed";
}

TEST_F(FakeHostCommandLine, UnlockAndLockByEitherUnitsNodeOverSgIo) {
    const Result wrong = Run(DiskCommand::Unlock, {"/dev/sdc"}, "Zr5%Hn8c\n");
    EXPECT_EQ(wrong.status, display::kExitRefused);
    EXPECT_NE(wrong.err.find("Incorrect password !"), std::string::npos) << wrong.err;

    const Result unlocked = Run(DiskCommand::Unlock, {"/dev/sdc"}, std::string(kPassword) + "\n");
    EXPECT_EQ(unlocked.status, display::kExitDone) << unlocked.err;
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Unlocked);
    // The protected unit's new medium is mounted and listed.
    const Result listed = Run(DiskCommand::Disks, {});
    EXPECT_NE(listed.out.find("mount points: /media/stick-0 /media/stick-1\n"), std::string::npos)
        << listed.out;

    const Result locked = Run(DiskCommand::Lock, {"/dev/sdb"});
    EXPECT_EQ(locked.status, display::kExitDone) << locked.err;
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);

    for (const Result* result : {&wrong, &unlocked, &listed, &locked}) {
        EXPECT_EQ(result->out.find(kPassword), std::string::npos);
        EXPECT_EQ(result->err.find(kPassword), std::string::npos);
    }
    // The vendor commands went to the generic node, opened for writing.
    for (const auto& sent : fake.Commands()) {
        if (sent.disk == "stick" && (sent.cdb[0] == 0x74 || sent.cdb[0] == 0x71)) {
            EXPECT_TRUE(sent.bWritable);
            EXPECT_EQ(sent.node.rfind("/dev/sg", 0), 0u) << sent.node;
        }
    }
}

TEST_F(FakeHostCommandLine, ADiskOfAnotherKindIsRefusedAndNeverSentAVendorCommand) {
    for (const char* device : {"/dev/sdd", "5e6f7a8b", "F:"}) {
        const Result result = Run(DiskCommand::Unlock, {device}, std::string(kPassword) + "\n");
        EXPECT_EQ(result.status, display::kExitRefused) << device;
    }
    EXPECT_EQ(Run(DiskCommand::Lock, {"/dev/sdd"}).status, display::kExitRefused);
    EXPECT_EQ(Run(DiskCommand::Unlock, {"/dev/sde"}, "x\n").status, display::kExitBadUsage)
        << "the camera is no disk of the kind";
    EXPECT_EQ(Opcodes("reader"), std::vector<std::uint8_t>{0x12}) << "INQUIRY only";
    EXPECT_EQ(Opcodes("camera"), std::vector<std::uint8_t>{0x12}) << "INQUIRY only";
}

TEST_F(FakeHostCommandLine, APulledDiskIsAMissingDevice) {
    for (const char* name : {"stick", "reader"}) {
        fake.Detach(name);
    }
    m->Rescan();
    const Result result = Run(DiskCommand::Unlock, {"/dev/sdb"}, std::string(kPassword) + "\n");
    EXPECT_EQ(result.status, display::kExitBadUsage);
    EXPECT_EQ(Run(DiskCommand::Disks, {}).out, "No disk of the supported kind is attached.\n");
}

} // namespace
