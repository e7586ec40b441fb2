// Locking a host disk whose protected area is mounted: `lock` and `passwd` sync the file
// system and unmount it before the area closes, so nothing written there is lost; while a
// program has something open there, the area stays open and the message names the mount
// point.
#include "frontend/cli/CommandLineMachine.h"
#include "frontend/cli/DiskCommands.h"
#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "unit/FakeHostSupport.h"
#include "unit/frontend/FakeHostCommands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using frontend::DiskCommand;

constexpr int kProtectedUnit = 1;

struct FakeHostLockMounted : ::testing::Test {
    void SetUp() override {
        fake.AddDisk(fakehost::Plan("stick", "1a2b3c4d", 2));
        fake.Attach("stick");
        m = fakehost::MachineOn(fake);
    }
    using Result = fakehost::CommandResult;
    Result Run(DiskCommand command, std::vector<std::string> args, const std::string& input = "") {
        return fakehost::RunOnHost(*m, command, std::move(args), input, frontend::HostDiskRefusal);
    }
    // Unlocks the disk; its protected area is mounted and holds data not yet written.
    void UnlockAndWrite() {
        ASSERT_EQ(Run(DiskCommand::Unlock, {"/dev/sdb"}, "secret\n").status, frontend::kExitDone);
        ASSERT_TRUE(fake.IsMounted("stick", kProtectedUnit));
        fake.LeaveUnwritten("stick", kProtectedUnit);
    }
    std::vector<std::string> Notices() const {
        std::vector<std::string> notices;
        for (const auto& entry : m->Log().Entries()) {
            if (entry.text.rfind("notice ", 0) == 0) {
                notices.push_back(entry.text.substr(7));
            }
        }
        return notices;
    }

    host::FakeHost fake;
    std::unique_ptr<host::HostMachine> m;
};

TEST_F(FakeHostLockMounted, LockAndPasswdUnmountTheAreaBeforeItClosesAndLoseNothing) {
    UnlockAndWrite();
    const Result locked = Run(DiskCommand::Lock, {"D:"});
    EXPECT_EQ(locked.status, frontend::kExitDone) << locked.err;
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);
    EXPECT_FALSE(fake.IsMounted("stick", kProtectedUnit));
    EXPECT_TRUE(fake.IsMounted("stick", 0)) << "the public area stays";

    // passwd on a locked disk opens it (the desktop mounts it) and closes it again.
    const Result changed = Run(DiskCommand::Passwd, {"/dev/sdb"}, "secret\nnew1\nnew1\n\n");
    EXPECT_EQ(changed.status, frontend::kExitDone) << changed.err;
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);

    EXPECT_EQ(fake.ClosesUnderMount("stick"), 0);
    EXPECT_EQ(fake.LostWrites("stick"), 0);
    EXPECT_TRUE(Notices().empty());
}

TEST_F(FakeHostLockMounted, AnAreaInUseStaysOpenAndTheMessageNamesItsMountPoint) {
    UnlockAndWrite();
    fake.SetInUse("stick", kProtectedUnit, true);
    const Result refused = Run(DiskCommand::Lock, {"/dev/sdc"});
    EXPECT_EQ(refused.status, frontend::kExitNotReady);
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Unlocked);
    EXPECT_TRUE(fake.IsMounted("stick", kProtectedUnit));
    EXPECT_FALSE(fake.HasUnwritten("stick", kProtectedUnit)) << "synced all the same";
    EXPECT_EQ(Notices(), std::vector<std::string>{host::InUseMessage("/media/stick-1")});
    EXPECT_EQ(host::InUseMessage("/media/stick-1"),
              "ombi: /media/stick-1 is in use (a program has a file or folder open there), so "
              "the disk is not locked and nothing written there is lost; close what is open "
              "there and lock it again");

    // Once the program lets go, the lock goes through.
    fake.SetInUse("stick", kProtectedUnit, false);
    EXPECT_EQ(Run(DiskCommand::Lock, {"/dev/sdc"}).status, frontend::kExitDone);
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);
    EXPECT_EQ(fake.ClosesUnderMount("stick"), 0);
    EXPECT_EQ(fake.LostWrites("stick"), 0);
}

TEST(FakeHostLockMountPoint, ControlCharactersInTheMountPointAreShownEscaped) {
    EXPECT_EQ(
        host::InUseMessage("/media/a\nb\x1b[2J").rfind("ombi: /media/a\\x0ab\\x1b[2J is in use", 0),
        0u);
}

} // namespace
