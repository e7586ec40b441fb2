// What a channel request makes of each injected fault on both families: the answer it
// returns, how much (virtual) time it takes, and that nothing is left waiting.
#include "DiskTestSupport.h"

#include "disk/VendorCommands.h"
#include "platform/machine/FaultRules.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace machine {
// Names the family in test listings (defined with the end-to-end tests).
void PrintTo(OsVersion os, std::ostream* out);
} // namespace machine

namespace {

using machine::FaultKind;

// The carriers' own limits: the NT request's TimeOutValue (2 s for reads and TEST UNIT
// READY, 150 s for a block written), the ASPI manager's wait for a silent device (10 s).
constexpr std::uint64_t kNtShortTimeoutMs = 2000;
constexpr std::uint64_t kNtLongTimeoutMs = 150000;
constexpr std::uint64_t kAspiTimeoutMs = 10000;
// Anything the bus takes on top of that.
constexpr std::uint64_t kSlackMs = 100;

class DiskFault : public ::testing::TestWithParam<machine::OsVersion> {
protected:
    static machine::MachineOptions Options() {
        machine::MachineOptions options;
        options.os = GetParam();
        return options;
    }

    void SetUp() override {
        ASSERT_TRUE(rig.channel.InitTransport());
        unit = rig.Unit(0);
    }

    disktest::DiskRig rig{Options()};
    DiskAddress unit = 0;
};

struct Request {
    const char* name;
    BYTE opcode;
    bool longTimeout; // NT: the write's 150 s
    std::function<int(CDiskChannel&, DiskAddress, BYTE*)> send;
};

const Request kRequests[] = {
    {"test unit ready", op::kTestUnitReady, false,
     [](CDiskChannel& c, DiskAddress a, BYTE*) { return c.TestUnitReady(a); }},
    {"status read", op::kReadStatus, false,
     [](CDiskChannel& c, DiskAddress a, BYTE* buffer) {
         return c.ReadVendorBlock(a, op::kReadStatus, buffer);
     }},
    {"block written", op::kLogin, true,
     [](CDiskChannel& c, DiskAddress a, BYTE* buffer) {
         return c.WriteVendorBlock(a, op::kLogin, kVendorBlockSize, buffer);
     }},
};

TEST_P(DiskFault, EachKindOnEachRequest) {
    struct Expect {
        FaultKind kind;
        int result;
        bool waitsForTimeout;
        bool plugged;
    };
    const Expect expects[] = {
        {FaultKind::Fail, 0, false, true},
        {FaultKind::NoAnswer, 0, true, true},
        {FaultKind::Garbage, 1, false, true},
        {FaultKind::Unplug, 0, false, false},
    };
    for (const auto& request : kRequests) {
        for (const auto& e : expects) {
            SCOPED_TRACE(testing::Message()
                         << request.name << ", " << machine::FaultKindName(e.kind));
            if (!rig.disk->IsPlugged()) {
                rig.m.Plug(rig.disk->Name());
                unit = rig.Unit(0);
            }
            rig.m.Faults().Add(rig.disk->Name(), request.opcode, 1, e.kind);
            BYTE buffer[kVendorBlockSize];
            std::fill(std::begin(buffer), std::end(buffer), BYTE{0xEE});
            const std::uint64_t sent = rig.m.NowMs();
            EXPECT_EQ(request.send(rig.channel, unit, buffer), e.result);
            const std::uint64_t took = rig.m.NowMs() - sent;
            if (e.waitsForTimeout) {
                const std::uint64_t limit = rig.Is9x()            ? kAspiTimeoutMs
                                            : request.longTimeout ? kNtLongTimeoutMs
                                                                  : kNtShortTimeoutMs;
                EXPECT_GE(took, limit);
                EXPECT_LE(took, limit + kSlackMs);
            } else {
                EXPECT_LE(took, kSlackMs);
            }
            EXPECT_EQ(rig.disk->IsPlugged(), e.plugged);
            if (e.kind == FaultKind::Garbage && request.opcode == op::kReadStatus) {
                EXPECT_NE(std::count(std::begin(buffer), std::end(buffer), BYTE{0xEE}), 512)
                    << "random bytes came in";
            }
            EXPECT_EQ(rig.disk->Controller().Lock(), machine::ControllerLock::Locked)
                << "a faulted login block never reaches the controller";
            EXPECT_EQ(rig.m.Objects().OpenCountOf("event"), 0u) << "every request completed";
            EXPECT_FALSE(rig.m.HasDeferred()) << "nothing left waiting";
        }
    }
}

// After a pull in the middle of a command, the unit stays gone: later requests fail at
// once, as for any pulled disk, and never wait for a timeout.
TEST_P(DiskFault, RequestsAfterAPullFailAtOnce) {
    rig.m.Faults().Add(rig.disk->Name(), op::kReadStatus, 1, FaultKind::Unplug);
    BYTE buffer[kVendorBlockSize] = {};
    EXPECT_EQ(rig.channel.ReadVendorBlock(unit, op::kReadStatus, buffer), 0);
    const std::uint64_t pulled = rig.m.NowMs();
    EXPECT_EQ(rig.channel.TestUnitReady(unit), 0);
    EXPECT_EQ(rig.channel.ReadVendorBlock(unit, op::kReadStatus, buffer), 0);
    EXPECT_LE(rig.m.NowMs() - pulled, kSlackMs);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, DiskFault,
                         ::testing::Values(machine::OsVersion::Win98, machine::OsVersion::WinMe,
                                           machine::OsVersion::Win2000, machine::OsVersion::WinXP));

} // namespace
