// The controller's answers as the host machine reads them from a real disk: the INQUIRY it
// sends itself, whether an answer is of the kind, and the lock it notes from the status
// answers that go by. Bytes and values are written out here.
#include "platform/host/DiskKind.h"
#include "unit/FakeHostSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using fakehost::MachineOn;
using fakehost::Plan;

// The test sends no command of its own, so the first one the fake has recorded is the one the host
// sent while MachineOn built the machine.
TEST(HostAnswers, TheInquiryTheHostSendsItselfAsksForTheWholeAnswer) {
    host::FakeHost fake;
    fake.AddDisk(Plan("stick", "1a2b3c4d", 1));
    fake.Attach("stick");
    const auto m = MachineOn(fake);
    ASSERT_FALSE(fake.Commands().empty());
    const auto& first = fake.Commands().front();
    EXPECT_EQ(first.node, "/dev/sdb");
    EXPECT_FALSE(first.bWritable);
    // In this six-byte command, byte 4 is the room offered for the answer: 0x24 is 36, the size
    // the next test takes as a whole answer.
    EXPECT_EQ(first.cdb, (Bytes{0x12, 0x00, 0x00, 0x00, 0x24, 0x00}));
}

TEST(HostAnswers, AnInquiryAnswerIsOfTheKindByItsTexts) {
    // The answer of a disk of the kind: direct access, removable, "Velta", "Flash Disk",
    // "8.07", padded with zero bytes.
    const Bytes kind = {0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00, 'V', 'e', 'l', 't',
                        'a',  0x00, 0x00, 0x00, 'F',  'l',  'a',  's',  'h', ' ', 'D', 'i',
                        's',  'k',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, '8', '.', '0', '7'};
    ASSERT_EQ(kind.size(), 36u);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t byte;
        bool ofTheKind;
    };
    const Case cases[] = {
        {"as it is", 0, 0x00, true},
        {"peripheral qualifier bits beside a direct-access type", 0, 0x20, true},
        {"a CD-ROM", 0, 0x05, false},
        {"another revision", 35, '8', false},
        {"another product", 16, 'C', false},
        {"product in capitals", 17, 'L', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row leaves one byte changed. Offset 35 ends the revision, so '8' makes
        // it "8.08" and the answer is refused; offset 17 is the product's second letter, so 'L'
        // makes "FLash Disk", which still matches. 0x20 sets a bit above the low five that hold
        // the device type, so the type stays 0.
        Bytes answer = kind;
        answer[c.at] = c.byte;
        EXPECT_EQ(host::InquiryMatchesKind(answer), c.ofTheKind);
    }
    EXPECT_FALSE(host::InquiryMatchesKind(Bytes(kind.begin(), kind.end() - 1))) << "35 bytes";
}

TEST(HostAnswers, TheLockIsNotedFromTheStatusAnswers) {
    struct Case {
        const char* what;
        std::string password;
        bool locked;
        int failed;
        std::optional<std::uint8_t> statusOverride;
        std::uint8_t statusByte;
        int failedAttempts;
    };
    // Without an override the byte follows password and lock: 0xB0 locked, 0xA0 open, and 0xC0 for
    // an empty password even though that row sets locked. In the last row the override comes
    // through unchanged, beside a failed count that is still noted.
    const Case cases[] = {
        {"locked, two wrong", "secret", true, 2, std::nullopt, 0xB0, 2},
        {"open", "secret", false, 0, std::nullopt, 0xA0, 0},
        {"no password", "", true, 0, std::nullopt, 0xC0, 0},
        {"a byte of the firmware's own", "secret", true, 1, 0x5A, 0x5A, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::FakeHost fake;
        auto plan = Plan("stick", "1a2b3c4d", 2);
        plan.secrets.password = c.password;
        plan.secrets.locked = c.locked;
        plan.secrets.failedAttempts = c.failed;
        plan.settings.statusByteOverride = c.statusOverride;
        fake.AddDisk(plan);
        fake.Attach("stick");
        const auto m = MachineOn(fake);
        machine::FlashDisk& stick = *m->FindDisk("sdb");
        EXPECT_FALSE(stick.Backend()->LastReported()) << "nothing asked yet";
        std::uint8_t cdb[10] = {0x75};
        Bytes answer(512);
        // The test does not look into the answer buffer. What it checks next was noted by the host
        // itself while this ordinary command went through.
        ASSERT_TRUE(m->ExecuteScsi(stick, 0, cdb, machine::DataDirection::In, answer, 2).Good());
        const auto reported = stick.Backend()->LastReported();
        ASSERT_TRUE(reported);
        EXPECT_EQ(reported->statusByte, c.statusByte);
        EXPECT_EQ(reported->failedAttempts, c.failedAttempts);
    }
}

} // namespace
