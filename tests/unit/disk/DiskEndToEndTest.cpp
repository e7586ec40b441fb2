// Logins, lockout and password changes against the controller model, on both families.
// The disk starts locked with password "secret1" and hint "my cat".
#include "DiskTestSupport.h"

#include "disk/DiskStatus.h"
#include "disk/VendorCommands.h"
#include "disk/VendorSecrets.h"

namespace machine {
// Names the family in test listings.
void PrintTo(OsVersion os, std::ostream* out) {
    *out << ProfileFor(os).name;
}
} // namespace machine

namespace {

// Each test gets a new machine and disk of the family it runs for. Commands go through channel()
// to the current unit, and their effect is judged by reading the status back into the shared
// status member.
class DiskEndToEnd : public ::testing::TestWithParam<machine::OsVersion> {
protected:
    static machine::MachineOptions Options() {
        machine::MachineOptions options;
        options.os = GetParam();
        return options;
    }

    // The transport comes first because on the 9x family nothing can be sent without the ASPI
    // entry points. A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(channel().InitTransport());
        Locate();
    }

    CDiskChannel& channel() { return rig.channel; }

    // What discovery will do: commands go to unit 0. NT handles die with a replug.
    void Locate() { channel().SetCurrentUnit(rig.Unit(0)); }

    // A failed read returns before the decoder runs, so status keeps what the last good read put
    // there.
    bool ReadStatus() {
        BYTE answer[512] = {};
        if (!channel().ReadVendorBlock(channel().Units().currentUnit, op::kReadStatus, answer)) {
            return false;
        }
        return DecodeStatusAnswer(answer, status, StatusForm::Full);
    }

    int Login(const char* password) {
        return channel().SendPasswordBlock(password, secrets.strSignature, "", op::kLogin);
    }

    disktest::DiskRig rig{Options()};
    DiskStatus status;
    VendorSecrets secrets = LoadVendorSecrets();
};

} // namespace

TEST_P(DiskEndToEnd, WrongThenRightPassword) {
    ASSERT_TRUE(ReadStatus());
    EXPECT_TRUE(status.isLocked);
    EXPECT_TRUE(status.hasPassword);
    EXPECT_EQ(status.hint, "my cat");

    // A wrong password also gives 1: the result says only that the block was delivered, so
    // acceptance has to be read from the status.
    EXPECT_EQ(Login("secret2"), 1);
    ASSERT_TRUE(ReadStatus());
    EXPECT_TRUE(status.isLocked);
    EXPECT_EQ(status.failedAttempts, 1);

    EXPECT_EQ(Login("secret1"), 1);
    EXPECT_EQ(channel().SendPostLoginRequest(channel().Units().currentUnit), 1);
    ASSERT_TRUE(ReadStatus());
    EXPECT_FALSE(status.isLocked);
    EXPECT_TRUE(status.hasPassword);
}

TEST_P(DiskEndToEnd, ThreeWrongPasswordsLockOutUntilReplug) {
    for (int i = 0; i < 3; ++i) {
        Login("nope");
    }
    ASSERT_TRUE(ReadStatus());
    EXPECT_EQ(status.failedAttempts, 3);

    Login("secret1"); // refused during the lockout
    ASSERT_TRUE(ReadStatus());
    EXPECT_TRUE(status.isLocked);

    rig.m.Replug("d");
    Locate();
    EXPECT_EQ(channel().TestUnitReady(channel().Units().currentUnit), 1);
    EXPECT_EQ(Login("secret1"), 1);
    ASSERT_TRUE(ReadStatus());
    EXPECT_FALSE(status.isLocked);
    // Read only after the good login, so the 0 covers the replug and the login together and does
    // not tell which of them reset the 3.
    EXPECT_EQ(status.failedAttempts, 0);
}

TEST_P(DiskEndToEnd, SetPasswordAndHintThenLockWithTheDummy) {
    ASSERT_EQ(Login("secret1"), 1);
    EXPECT_EQ(
        channel().SendPasswordBlock("n3w", secrets.strSignature, "blue door", op::kSetPassword), 1);
    ASSERT_TRUE(ReadStatus());
    EXPECT_EQ(status.hint, "blue door");
    EXPECT_TRUE(status.hasPassword);

    // The dummy goes out as an ordinary login on the open disk and closes it. With the old
    // password tried next, at most two mismatches precede the right one, below the three that lock
    // out.
    EXPECT_EQ(Login(secrets.strLockPassword), 1);
    ASSERT_TRUE(ReadStatus());
    EXPECT_TRUE(status.isLocked);

    EXPECT_EQ(Login("secret1"), 1); // the old one no longer opens it
    ASSERT_TRUE(ReadStatus());
    EXPECT_TRUE(status.isLocked);
    EXPECT_EQ(Login("n3w"), 1);
    ASSERT_TRUE(ReadStatus());
    EXPECT_FALSE(status.isLocked);
}

TEST_P(DiskEndToEnd, FailedStatusReadKeepsThePreviousStatus) {
    ASSERT_TRUE(ReadStatus());
    rig.m.Unplug("d");
    EXPECT_FALSE(ReadStatus());
    EXPECT_TRUE(status.isLocked);
    EXPECT_EQ(status.hint, "my cat");
}

INSTANTIATE_TEST_SUITE_P(Families, DiskEndToEnd,
                         ::testing::Values(machine::OsVersion::Win2000, machine::OsVersion::Win98),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ within the suite.
                             return std::string("Win") + machine::ProfileFor(info.param).name;
                         });
