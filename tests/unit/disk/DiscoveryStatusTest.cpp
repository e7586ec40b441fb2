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

// What a window kept from an earlier read.
const StatusView kEarlier{true, true, 7, "earlier"};

void Preset(CDiskChannel& channel) {
    channel.m_status.isLocked = kEarlier.isLocked;
    channel.m_status.hasPassword = kEarlier.hasPassword;
    channel.m_status.failedAttempts = kEarlier.failedAttempts;
    channel.m_status.hint = kEarlier.hint.c_str();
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
            Rig rig(Os(GetParam()) +
                        "disk d1 serial=1a2b3c4d password=pw hint=\"on disk\" "
                        "failed=2 status=" +
                        c.status + "\nplug d1\n",
                    form == StatusForm::Full ? DiscoveryRole::LoginDialog
                                             : DiscoveryRole::MainWindow);
            ASSERT_TRUE(rig.channel.InitTransport());
            ResetDiskUnits(rig.discovery.Units(), rig.channel.Is9x());
            rig.discovery.m_strSerial = "1a2b3c4d";
            Preset(rig.channel);
            const bool full = form == StatusForm::Full;
            const std::string label = std::string(c.status) + (full ? " full" : " short");

            EXPECT_EQ(rig.discovery.ReadStatus(form), c.good) << label;
            StatusView expected = kEarlier;
            if (c.good) {
                expected = {c.isLocked, c.hasPassword, 2, full ? "on disk" : kEarlier.hint};
            } else if (!full) {
                expected.isLocked = expected.hasPassword = false;
            }
            EXPECT_EQ(View(rig.channel.m_status), expected) << label;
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
        Rig rig(Os(GetParam()), DiscoveryRole::ChangePasswordDialog);
        machine::DiskSpec description;
        description.name = "d1";
        description.secrets.password = "pw";
        description.secrets.hint = hint;
        rig.m->AddDisk(description);
        rig.m->Plug("d1");
        ASSERT_TRUE(rig.channel.InitTransport());
        ResetDiskUnits(rig.discovery.Units(), rig.channel.Is9x());
        rig.discovery.m_strSerial = "1a2b3c4d";
        Preset(rig.channel);
        ASSERT_TRUE(rig.discovery.ReadStatus(StatusForm::Full));
        EXPECT_EQ(rig.channel.m_status.hint, hint == withZero ? "left" : hint.c_str());
    }
}

TEST_P(DiscoveryStatus, NoUnitOfTheDiskLeavesBothFormsAlone) {
    for (auto form : {StatusForm::Full, StatusForm::Short}) {
        Rig rig(Os(GetParam()) + "disk d1 serial=1a2b3c4d\n"); // never plugged
        ASSERT_TRUE(rig.channel.InitTransport());
        ResetDiskUnits(rig.discovery.Units(), rig.channel.Is9x());
        rig.discovery.m_strSerial = "1a2b3c4d";
        Preset(rig.channel);
        EXPECT_FALSE(rig.discovery.ReadStatus(form));
        EXPECT_EQ(View(rig.channel.m_status), kEarlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, DiscoveryStatus, ::testing::Values("2000", "98", "me"),
                         [](const auto& info) { return std::string("os") + info.param; });

TEST(DiscoveryStatusOther, AFailedReadKeepsOrClearsAsTheFormSays) {
    // On the 9x family the addresses of a locate stay, so the read itself fails once the
    // disk is gone.
    for (auto form : {StatusForm::Full, StatusForm::Short}) {
        Rig rig(Os("98") + "disk d1 serial=1a2b3c4d password=pw\nplug d1\n");
        ASSERT_TRUE(rig.channel.InitTransport());
        ResetDiskUnits(rig.discovery.Units(), true);
        rig.discovery.m_strSerial = "1a2b3c4d";
        ASSERT_TRUE(rig.discovery.ReadStatus(form));
        Preset(rig.channel);
        rig.m->Unplug("d1");
        EXPECT_FALSE(rig.discovery.ReadStatus(form));
        StatusView expected = kEarlier;
        if (form == StatusForm::Short) {
            expected.isLocked = expected.hasPassword = false;
        }
        EXPECT_EQ(View(rig.channel.m_status), expected);
    }
}

} // namespace
