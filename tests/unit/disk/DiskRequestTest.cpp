// The request blocks as they reach the carriers, byte for byte against the request tables.
// The 4-byte buffer field carries a 32-bit token of the machine, so it is skipped in the
// comparison ("??") and checked instead to name the caller's buffer while the request
// runs. The ASPI event field is skipped too and checked to name an open event.
#include "DiskTestSupport.h"

#include "platform/machine/KernelObjects.h"

using disktest::DiskRig;
using disktest::ExpectBlock;

namespace {

machine::MachineOptions On(machine::OsVersion os) {
    machine::MachineOptions options;
    options.os = os;
    return options;
}

// One row of sixteen zero bytes; five rows make up the 80 bytes compared for a request.
const std::string kZeros = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

} // namespace

// ---- NT family: pass-through requests ----

TEST(DiskRequestNt, TestUnitReadyAnnouncesDataInWithLengthZeroOverAScratchBuffer) {
    // The NT tests send straight to a unit's handle and do without InitTransport, unlike the 9x
    // tests below.
    DiskRig rig(On(machine::OsVersion::Win2000));
    DiskAddress unit = rig.Unit(0);
    EXPECT_EQ(rig.channel.TestUnitReady(unit), 1);
    auto r = rig.TakeOnly();
    EXPECT_EQ(r.carrier, "sptd");
    // This is the 32-bit SCSI_PASS_THROUGH_DIRECT: byte 8 is the direction (1 is in), 12 the
    // length, 16 the timeout in seconds, 20 the buffer, 24 the sense offset, and the CDB starts at
    // 28. CDB bytes 0 to 3 therefore end the second row and byte 4 opens the third. Numbers are
    // little-endian.
    ExpectBlock(r.block,
                {"2C 00 00 00 01 00 0A 08 01 00 00 00 00 00 00 00",
                 "02 00 00 00 ?? ?? ?? ?? 30 00 00 00 00 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_NE(r.buffer, nullptr); // the scratch buffer
}

TEST(DiskRequestNt, ReadVendorBlockReads512BytesInTwoSeconds) {
    DiskRig rig(On(machine::OsVersion::WinXP));
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.ReadVendorBlock(rig.Unit(0), 0x75, buffer), 1);
    auto r = rig.TakeOnly();
    // 00 02 00 00 is 0x200 = 512 bytes, and the opcode 75 is the first CDB byte.
    ExpectBlock(r.block,
                {"2C 00 00 00 01 00 0A 08 01 00 00 00 00 02 00 00",
                 "02 00 00 00 ?? ?? ?? ?? 30 00 00 00 75 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_EQ(r.buffer, buffer);
    EXPECT_EQ(buffer[128], 0xB0); // the answer landed in the caller's buffer
}

TEST(DiskRequestNt, WriteVendorBlockSendsExactlyTheLengthIn150Seconds) {
    DiskRig rig(On(machine::OsVersion::Win2000));
    DiskAddress unit = rig.Unit(0);
    BYTE buffer[1024] = {};

    // The controller rejects a block of zeros, but the request has already gone out and is
    // recorded, which is all this test needs.
    EXPECT_EQ(rig.channel.WriteVendorBlock(unit, 0x71, 512, buffer), 0); // not a valid block
    auto r = rig.TakeOnly();
    // Direction 0 is out, and 0x96 is 150 seconds.
    ExpectBlock(r.block,
                {"2C 00 00 00 01 00 0A 08 00 00 00 00 00 02 00 00",
                 "96 00 00 00 ?? ?? ?? ?? 30 00 00 00 71 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_EQ(r.buffer, buffer);

    // 700 bytes travel as 700 bytes: no rounding to sectors on this family.
    rig.channel.WriteVendorBlock(unit, 0x74, 700, buffer);
    r = rig.TakeOnly();
    // BC 02 is 0x2BC = 700.
    ExpectBlock(r.block,
                {"2C 00 00 00 01 00 0A 08 00 00 00 00 BC 02 00 00",
                 "96 00 00 00 ?? ?? ?? ?? 30 00 00 00 74 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_EQ(r.data.size(), 700u);
}

TEST(DiskRequestNt, ReadWithCdbKeepsByteEightZero) {
    DiskRig rig(On(machine::OsVersion::Win2000));
    DiskAddress unit = rig.Unit(0);
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.ReadWithCdb(unit, 0x9C, 0x09, 0x00, 0x00, 0x01, 0x00, 512, buffer), 1);
    auto r = rig.TakeOnly();
    // The six CDB arguments fill bytes 0 to 5: 9C 09 00 00 ends the second row and 01 00 opens the
    // third. Byte 8, the fifth of that row, stays zero; the 9x family puts a sector count there.
    ExpectBlock(r.block, {"2C 00 00 00 01 00 0A 08 01 00 00 00 00 02 00 00",
                          "96 00 00 00 ?? ?? ?? ?? 30 00 00 00 9C 09 00 00",
                          "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", kZeros, kZeros});
    EXPECT_EQ(r.buffer, buffer);

    EXPECT_EQ(rig.channel.SendPostLoginRequest(unit), 1);
    r = rig.TakeOnly();
    ExpectBlock(r.block,
                {"2C 00 00 00 01 00 0A 08 01 00 00 00 00 02 00 00",
                 "96 00 00 00 ?? ?? ?? ?? 30 00 00 00 F8 51 FF 00", kZeros, kZeros, kZeros});
    // The caller passes no buffer, so the one named here belongs to the request itself.
    EXPECT_NE(r.buffer, nullptr);
}

TEST(DiskRequestNt, InquiryOffers512BytesWithAllocationLengthZero) {
    DiskRig rig(On(machine::OsVersion::Win2000));
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.Inquiry(rig.Unit(1), buffer), 1);
    auto r = rig.TakeOnly();
    // The allocation length is CDB byte 4, the first byte of the third row; the 512 bytes offered
    // stand in the transfer length at byte 12.
    ExpectBlock(r.block,
                {"2C 00 00 00 01 00 0A 08 01 00 00 00 00 02 00 00",
                 "02 00 00 00 ?? ?? ?? ?? 30 00 00 00 12 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_EQ(r.buffer, buffer);
}

TEST(DiskRequestNt, ReadCapacityIsNotSentOnThisFamily) {
    DiskRig rig(On(machine::OsVersion::Win2000));
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.ReadCapacity(rig.Unit(0), buffer), 0);
    EXPECT_TRUE(rig.sent.empty());
}

TEST(DiskRequestNt, FailsOnABadHandleOrAPulledDisk) {
    DiskRig rig(On(machine::OsVersion::Win2000));
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.ReadVendorBlock(kNoUnitAddressNt, 0x75, buffer), 0);
    // The handle is taken while the disk is plugged, so the failure comes from the pull and not
    // from opening the unit.
    DiskAddress unit = rig.Unit(0);
    rig.m.Unplug("d");
    EXPECT_EQ(rig.channel.TestUnitReady(unit), 0);
    EXPECT_TRUE(rig.sent.empty());
}

// ---- 9x family: ASPI execute-command blocks ----

TEST(DiskRequest9x, TestUnitReadyIsASectorRequestWithoutBuffer) {
    DiskRig rig(On(machine::OsVersion::Win98));
    ASSERT_TRUE(rig.channel.InitTransport());
    EXPECT_EQ(rig.channel.TestUnitReady(rig.Unit(1)), 1);
    auto r = rig.TakeOnly();
    EXPECT_EQ(r.carrier, "aspi");
    // This is the ASPI execute-command block: byte 2 is the adapter, 3 the flags, 8 the target, 9
    // the LUN, 12 the length, 16 the buffer, 24 the event, and the CDB starts at 48. Flags 48 are
    // 40 (notify by event) plus 08 (data in), set here although length and buffer are zero.
    ExpectBlock(r.block,
                {"02 00 00 48 00 00 00 00 00 01 00 00 00 00 00 00",
                 "00 00 00 00 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_TRUE(r.postProcIsEvent);
    EXPECT_EQ(rig.m.Objects().OpenCountOf("event"), 0u); // closed after the request
}

TEST(DiskRequest9x, AddressBytesGoToAdapterTargetAndLun) {
    DiskRig rig(On(machine::OsVersion::WinMe));
    ASSERT_TRUE(rig.channel.InitTransport());
    // Nothing sits there: the manager refuses at once and no wait happens.
    const std::uint64_t before = rig.m.NowMs();
    EXPECT_EQ(rig.channel.TestUnitReady(MakeAspiAddress(3, 5, 2)), 0);
    EXPECT_EQ(rig.m.NowMs(), before);
    auto r = rig.TakeOnly();
    // Adapter 3 lands in byte 2, target 5 in byte 8 and LUN 2 in byte 9. The refused request is
    // recorded as well, since the refusal comes from the manager.
    ExpectBlock(r.block,
                {"02 00 03 48 00 00 00 00 05 02 00 00 00 00 00 00",
                 "00 00 00 00 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros, kZeros, kZeros});
    EXPECT_EQ(rig.m.Objects().OpenCountOf("event"), 0u);
}

TEST(DiskRequest9x, ReadVendorBlockAndReadCapacityAreOneSectorIn) {
    DiskRig rig(On(machine::OsVersion::Win98));
    ASSERT_TRUE(rig.channel.InitTransport());
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.ReadVendorBlock(rig.Unit(0), 0x9A, buffer), 1);
    auto r = rig.TakeOnly();
    // The sector count is CDB byte 8, so byte 56 of the block: 01 for 512 bytes.
    ExpectBlock(r.block, {"02 00 00 48 00 00 00 00 00 00 00 00 00 02 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "9A 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00", kZeros});
    EXPECT_EQ(r.buffer, buffer);
    EXPECT_TRUE(r.postProcIsEvent);

    EXPECT_EQ(rig.channel.ReadCapacity(rig.Unit(1), buffer), 1);
    r = rig.TakeOnly();
    ExpectBlock(r.block, {"02 00 00 48 00 00 00 00 00 01 00 00 00 02 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "25 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00", kZeros});
    EXPECT_EQ(r.buffer, buffer);
}

TEST(DiskRequest9x, WriteVendorBlockRoundsUpToWholeSectors) {
    DiskRig rig(On(machine::OsVersion::Win98));
    ASSERT_TRUE(rig.channel.InitTransport());
    // Writes are rounded up to whole sectors, so the buffer must cover the rounded length: the
    // 700-byte request below transfers 1024 bytes from it.
    BYTE buffer[1024] = {};

    rig.channel.WriteVendorBlock(rig.Unit(0), 0x71, 512, buffer);
    auto r = rig.TakeOnly();
    // Flags 50 are 40 (notify by event) plus 10 (data out).
    ExpectBlock(r.block, {"02 00 00 50 00 00 00 00 00 00 00 00 00 02 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "71 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00", kZeros});
    EXPECT_EQ(r.buffer, buffer);

    // 700 bytes become two sectors: 1024 bytes, sector count 2 in CDB byte 8.
    rig.channel.WriteVendorBlock(rig.Unit(0), 0x74, 700, buffer);
    r = rig.TakeOnly();
    // 00 04 00 00 is 0x400 = 1024.
    ExpectBlock(r.block, {"02 00 00 50 00 00 00 00 00 00 00 00 00 04 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "74 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00", kZeros});
}

TEST(DiskRequest9x, ReadWithCdbPutsTheSectorCountInByteEight) {
    DiskRig rig(On(machine::OsVersion::Win98));
    ASSERT_TRUE(rig.channel.InitTransport());
    EXPECT_EQ(rig.channel.SendPostLoginRequest(rig.Unit(0)), 1);
    auto r = rig.TakeOnly();
    // The same F8 51 FF as on the NT family, with a sector count of 1 for its 512 bytes.
    ExpectBlock(r.block, {"02 00 00 48 00 00 00 00 00 00 00 00 00 02 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "F8 51 FF 00 00 00 00 00 01 00 00 00 00 00 00 00", kZeros});

    // Reads round up too: a request for 1000 bytes transfers 1024, so the buffer has to hold two
    // whole sectors.
    BYTE buffer[1024] = {};
    EXPECT_EQ(
        rig.channel.ReadWithCdb(rig.Unit(1), 0x9C, 0x09, 0x00, 0x00, 0x01, 0x00, 1000, buffer), 1);
    r = rig.TakeOnly();
    // CDB byte 4 keeps the caller's 01 while byte 8 gets the sector count 2.
    ExpectBlock(r.block, {"02 00 00 48 00 00 00 00 00 01 00 00 00 04 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "9C 09 00 00 01 00 00 00 02 00 00 00 00 00 00 00", kZeros});
    EXPECT_EQ(r.buffer, buffer);
}

TEST(DiskRequest9x, InquiryAsksFor36Bytes) {
    DiskRig rig(On(machine::OsVersion::Win98));
    ASSERT_TRUE(rig.channel.InitTransport());
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.Inquiry(rig.Unit(0), buffer), 1);
    auto r = rig.TakeOnly();
    // An exact byte count instead of whole sectors: 0x24 = 36 stands both in the length field and
    // in CDB byte 4, and byte 8 stays zero.
    ExpectBlock(r.block, {"02 00 00 48 00 00 00 00 00 00 00 00 24 00 00 00",
                          "?? ?? ?? ?? 0E 0A 00 00 ?? ?? ?? ?? 00 00 00 00", kZeros,
                          "12 00 00 00 24 00 00 00 00 00 00 00 00 00 00 00", kZeros});
    EXPECT_EQ(r.buffer, buffer);
}

TEST(DiskRequest9x, AManagerThatFinishesAtOnceIsReadWithoutWaiting) {
    machine::MachineOptions options = On(machine::OsVersion::Win98);
    // Such a manager has the result ready when the send call returns; the good read and the
    // refused opcode below check that both outcomes are picked up.
    options.aspiCompletesAtOnce = true;
    DiskRig rig(options);
    ASSERT_TRUE(rig.channel.InitTransport());
    BYTE buffer[512] = {};
    EXPECT_EQ(rig.channel.ReadVendorBlock(rig.Unit(0), 0x75, buffer), 1);
    EXPECT_EQ(buffer[128], 0xB0);
    EXPECT_EQ(rig.channel.ReadVendorBlock(rig.Unit(0), 0x42, buffer), 0); // unknown opcode
    // The good and the failed request have both closed their events.
    EXPECT_EQ(rig.m.Objects().OpenCountOf("event"), 0u);
}

TEST(DiskRequest9x, NothingIsSentWithoutTheManagersEntryPoints) {
    DiskRig rig(On(machine::OsVersion::Win98));
    ASSERT_TRUE(rig.channel.InitTransport());
    // The transport was up and the unit is plugged, so the 0 below comes from the release alone.
    rig.channel.ReleaseTransport();
    EXPECT_EQ(rig.channel.TestUnitReady(rig.Unit(0)), 0);
    EXPECT_TRUE(rig.sent.empty());
}
