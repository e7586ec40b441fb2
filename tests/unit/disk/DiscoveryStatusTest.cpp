// ReadStatus in its full form (password dialogs) and short form (main window), on both
// families: the status bytes, the hint, and what each form leaves behind on failure.
#include "DiscoveryRig.h"

namespace {

using discoverytest::Os;
using discoverytest::Rig;

struct StatusView {
    bool isLocked;
    bool hasPassword;
    int failedAttempts;
    std::string hint;
    bool operator==(const StatusView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StatusView& s) {
    return out << "{" << s.isLocked << ", " << s.hasPassword << ", " << s.failedAttempts << ", \""
               << s.hint << "\"}";
}

StatusView View(const DiskStatus& s) {
    return {s.isLocked, s.hasPassword, s.failedAttempts, s.hint.GetString()};
}

// What a window kept from an earlier read: the status of another disk, read before.
const StatusView kEarlier{true, true, 1, "earlier"};
constexpr const char* kEarlierDisk =
    "disk earlier serial=9e9e9e9e password=pw hint=\"earlier\" failed=1\nplug earlier\n";

// Reads the earlier disk's status, then turns to the disk under test (serial 1a2b3c4d)
// with no unit of it known yet.
void Preset(Rig& rig) {
    rig.discovery.ForgetAspiAddresses();
    rig.discovery.SelectSerial("9e9e9e9e");
    ASSERT_TRUE(rig.discovery.ReadStatus(StatusForm::Full));
    ASSERT_EQ(View(rig.channel.Status()), kEarlier);
    rig.discovery.ForgetOpenedUnits();
    rig.discovery.ForgetAspiAddresses();
    rig.discovery.SelectSerial("1a2b3c4d");
}

struct ByteCase {
    const char* status;
    bool good;
    bool isLocked;
    bool hasPassword;
};

const ByteCase kBytes[] = {
    {"0xC0", true, false, false},  {"0xB0", true, true, true},    {"0xA0", true, false, true},
    {"0x00", false, false, false}, {"0xFF", false, false, false},
};

class DiscoveryStatus : public ::testing::TestWithParam<const char*> {};

TEST_P(DiscoveryStatus, BothFormsOnEveryStatusByte) {
    for (const auto& c : kBytes) {
        for (auto form : {StatusForm::Full, StatusForm::Short}) {
            Rig rig(Os(GetParam()) + kEarlierDisk +
                        "disk d1 serial=1a2b3c4d password=pw hint=\"on disk\" "
                        "failed=2 status=" +
                        c.status + "\nplug d1\n",
                    form == StatusForm::Full ? DiscoveryRole::LoginDialog
                                             : DiscoveryRole::MainWindow);
            ASSERT_TRUE(rig.channel.InitTransport());
            Preset(rig);
            const bool full = form == StatusForm::Full;
            const std::string label = std::string(c.status) + (full ? " full" : " short");

            EXPECT_EQ(rig.discovery.ReadStatus(form), c.good) << label;
            StatusView expected = kEarlier;
            if (c.good) {
                expected = {c.isLocked, c.hasPassword, 2, full ? "on disk" : kEarlier.hint};
            } else if (!full) {
                expected.isLocked = expected.hasPassword = false;
            }
            EXPECT_EQ(View(rig.channel.Status()), expected) << label;
            // A good read releases the units; a failed one leaves them to the caller.
            if (!rig.channel.Is9x()) {
                EXPECT_EQ(rig.m->Objects().OpenCountOf("device"), c.good ? 0u : 2u) << label;
            }
        }
    }
}

TEST_P(DiscoveryStatus, HintsOfEveryLength) {
    const std::string longest(255, 'h');
    const std::string withZero = std::string("left", 4) + '\0' + "right";
    for (const std::string& hint : {std::string(), longest, withZero}) {
        Rig rig(Os(GetParam()) + kEarlierDisk, DiscoveryRole::ChangePasswordDialog);
        machine::DiskDescription description;
        description.name = "d1";
        description.secrets.password = "pw";
        description.secrets.hint = hint;
        rig.m->AddDisk(description);
        rig.m->Plug("d1");
        ASSERT_TRUE(rig.channel.InitTransport());
        Preset(rig);
        ASSERT_TRUE(rig.discovery.ReadStatus(StatusForm::Full));
        EXPECT_EQ(rig.channel.Status().hint, hint == withZero ? "left" : hint.c_str());
    }
}

TEST_P(DiscoveryStatus, NoUnitOfTheDiskLeavesBothFormsAlone) {
    for (auto form : {StatusForm::Full, StatusForm::Short}) {
        Rig rig(Os(GetParam()) + kEarlierDisk + "disk d1 serial=1a2b3c4d\n"); // never plugged
        ASSERT_TRUE(rig.channel.InitTransport());
        Preset(rig);
        EXPECT_FALSE(rig.discovery.ReadStatus(form));
        EXPECT_EQ(View(rig.channel.Status()), kEarlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, DiscoveryStatus, ::testing::Values("2000", "98", "me"),
                         [](const auto& info) { return std::string("os") + info.param; });

TEST(DiscoveryStatusOther, AFailedReadKeepsOrClearsAsTheFormSays) {
    // On the 9x family the addresses of a locate stay, so the read itself fails once the
    // disk is gone.
    for (auto form : {StatusForm::Full, StatusForm::Short}) {
        Rig rig(Os("98") + kEarlierDisk + "disk d1 serial=1a2b3c4d password=pw\nplug d1\n");
        ASSERT_TRUE(rig.channel.InitTransport());
        Preset(rig);
        ASSERT_EQ(rig.discovery.LocateDisk(), AspiWalkResult::Done);
        ASSERT_GT(rig.discovery.Units().unitCount, 0);
        rig.m->Unplug("d1");
        EXPECT_FALSE(rig.discovery.ReadStatus(form));
        StatusView expected = kEarlier;
        if (form == StatusForm::Short) {
            expected.isLocked = expected.hasPassword = false;
        }
        EXPECT_EQ(View(rig.channel.Status()), expected);
    }
}

} // namespace
