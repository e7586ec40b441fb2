// Unit identification on the 9x bus walk, serial comparison and the byte-order readers.
#include "DiskTestSupport.h"

#include "disk/ByteOrder.h"
#include "disk/VendorCommands.h"

namespace {

machine::MachineOptions Win98() {
    machine::MachineOptions options;
    options.os = machine::OsVersion::Win98;
    return options;
}

// Sets the two unit sizes in sectors and keeps the rest of the standard test disk, including its
// serial 1a2b3c4d.
machine::DiskDescription Sized(std::uint32_t unit0Sectors, std::uint32_t unit1Sectors) {
    machine::DiskDescription description = disktest::TestDisk();
    description.settings.unitSectors = {unit0Sectors, unit1Sectors};
    return description;
}

} // namespace

TEST(DiskIdentifyUnit, UnitWhoseCapacityMatchesTheGeometryIsTheFirst) {
    // Geometry gives 0x3C000; unit 0 answers last sector 0x3BFFF, unit 1 0x13FFF.
    disktest::DiskRig rig(Win98(), Sized(0x3C000, 0x14000));
    ASSERT_TRUE(rig.channel.InitTransport());
    // The last sector plus one is the capacity: 0x3BFFF + 1 = 0x3C000 equals the geometry, so the
    // answer is 0. Unit 1 gives 0x14000, which differs, so it is 1.
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(0), "1a2b3c4d"), 0);
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(1), "1a2b3c4d"), 1);
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(1), "1A2B3C4D"), 1); // other letter case
}

TEST(DiskIdentifyUnit, NoSizeInTheGeometryMakesEveryUnitTheFirst) {
    disktest::DiskRig rig(Win98(), Sized(0, 0x14000));
    ASSERT_TRUE(rig.channel.InitTransport());
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(0), "1a2b3c4d"), 0);
    // Unit 1 is reported as 0 here, so without a geometry size the result does not tell the units
    // apart.
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(1), "1a2b3c4d"), 0);
}

TEST(DiskIdentifyUnit, OtherDiskOrNoAnswerIsMinusOne) {
    disktest::DiskRig rig(Win98());
    ASSERT_TRUE(rig.channel.InitTransport());
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(0), "1a2b3c4e"), -1);
    // Seven matching characters are not enough: a shorter text is no match for the eight-character
    // serial.
    EXPECT_EQ(rig.channel.IdentifyUnit(rig.Unit(0), "1a2b3c4"), -1);
    // The serial read fails (no device there): -1, and nothing more is asked.
    rig.sent.clear();
    EXPECT_EQ(rig.channel.IdentifyUnit(MakeAspiAddress(0, 4, 0), ""), -1);
    // The list was cleared just before, so the one entry is the failed serial read, with no
    // capacity query after it.
    EXPECT_EQ(rig.sent.size(), 1u);
}

TEST(DiskIdentifyUnit, SerialComparison) {
    struct Case {
        const char* serial;
        const char* text;
        bool match;
    } cases[] = {
        {"1a2b3c4d", "1A2B3C4D", true},
        {"1a2b3c4d", "1a2b3c4e", false},
        {"1a2b3c4dXYZ", "1a2b3c4d", true}, // only eight characters count
        {"1a2b", "1a2b", true},
        {"1a2b", "1a2b3c4d", false},
        {"1a2b3c4d", "1a2b", false},
        {"", "", true},
        {"ab[d", "AB{D", false}, // only letters fold
    };
    // Below eight characters both ends must fall together, so "1a2b" fails against "1a2b3c4d"
    // either way round. '[' and '{' differ by 0x20, just as 'A' and 'a' do, so folding by that bit
    // alone would wrongly match the last row.
    for (const auto& c : cases) {
        EXPECT_EQ(SerialMatches(c.serial, c.text), c.match) << c.serial << " / " << c.text;
    }
}

TEST(DiskByteOrder, BothReadersOnAnyOffset) {
    // Reading starts at an odd offset, past the 0x77. The bytes 00 00 01 00 are 0x00000100 = 256
    // read big-endian and 0x00010000 = 65536 read little-endian.
    const BYTE bytes[] = {0x77, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(ReadBigEndian32(bytes + 1), 256u);
    EXPECT_EQ(ReadLittleEndian32(bytes + 1), 65536u);
}
