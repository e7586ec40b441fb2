// Sense data as every device of the machine writes it and as the host reads a real disk's:
// the bytes are written out here, in the fixed format of 18 bytes (additional length 10).
#include "platform/machine/Scsi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using machine::SenseData;

void ExpectSense(const SenseData& got, const SenseData& want) {
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.asc, want.asc);
    EXPECT_EQ(got.ascq, want.ascq);
}

// Built and read back: what a carrier writes is what the host side reads.
TEST(ScsiSense, FixedFormatBuiltAndRead) {
    struct Case {
        const char* what;
        SenseData sense;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no sense", {}, {0x70, 0, 0x00, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0}},
        {"not ready, becoming ready",
         {0x02, 0x04, 0x01},
         {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0}},
        {"illegal request, invalid opcode",
         {0x05, 0x20, 0x00},
         {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0}},
        {"data protect, access not authorized",
         {0x07, 0x74, 0x71},
         {0x70, 0, 0x07, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x74, 0x71, 0, 0, 0, 0}},
        {"hardware error, internal target failure",
         {0x04, 0x44, 0x00},
         {0x70, 0, 0x04, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x44, 0x00, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const machine::FixedSense built = machine::BuildFixedSense(c.sense);
        EXPECT_EQ(Bytes(built.begin(), built.end()), c.bytes);
        ExpectSense(machine::ParseSense(c.bytes), c.sense);
    }
}

// A carrier's sense area takes as much as it has room for, and nothing past it is touched.
TEST(ScsiSense, WrittenUpToTheRoomGiven) {
    const SenseData notReady{0x02, 0x3A, 0x00};
    struct Case {
        std::size_t room;
        Bytes area; // the area after writing, with two bytes past the room
    };
    const Case cases[] = {
        {0, {0xEE, 0xEE}},
        {8, {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0xEE, 0xEE}},
        {14, {0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0x00, 0xEE, 0xEE}},
        {32, {0x70, 0,    0x02, 0,    0,    0,    0,    0x0A, 0,    0,    0,    0,
              0x3A, 0x00, 0,    0,    0,    0,    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
              0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        Bytes area(c.room + 2, 0xEE);
        const std::size_t written =
            machine::WriteFixedSense(std::span<std::uint8_t>(area.data(), c.room), notReady);
        EXPECT_EQ(written, std::min<std::size_t>(c.room, 18));
        EXPECT_EQ(area, c.area);
    }
}

// What a real disk may answer: either format, current or deferred, with the flag bits
// beside the key; anything too short for its format or of another kind reads as no sense.
TEST(ScsiSense, EitherFormatIsRead) {
    struct Case {
        const char* what;
        Bytes bytes;
        SenseData want;
    };
    const Case cases[] = {
        {"fixed, valid bit set",
         {0xF0, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0x00},
         {5, 0x24, 0}},
        {"fixed, deferred",
         {0x71, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x11, 0x00},
         {3, 0x11, 0}},
        {"fixed, filemark and ILI bits beside the key",
         {0x70, 0, 0xE6, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x28, 0x00},
         {6, 0x28, 0}},
        {"fixed, 13 bytes: no room for the qualifier",
         {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24},
         {}},
        {"descriptor, current", {0x72, 0x05, 0x20, 0x00}, {5, 0x20, 0}},
        {"descriptor, deferred", {0x73, 0x02, 0x04, 0x01, 0, 0, 0, 0}, {2, 0x04, 0x01}},
        {"descriptor, 3 bytes", {0x72, 0x05, 0x20}, {}},
        {"vendor-specific response code",
         {0x7F, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x24, 0},
         {}},
        {"nothing written", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSense(machine::ParseSense(c.bytes), c.want);
    }
}

} // namespace
