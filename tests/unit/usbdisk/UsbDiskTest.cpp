// The software USB disk of the virtual-machine tests: the Bulk-Only wrappers against bytes
// written out by hand, and what the drive adds around the controller model (no medium on
// the closed protected unit, sense kept for REQUEST SENSE, sectors from the image files).
#include "tools/usbdisk/BulkOnly.h"
#include "tools/usbdisk/DiskDrive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using machine::DataDirection;
using Bytes = std::vector<std::uint8_t>;

// The wrapper is 31 bytes with its numbers low byte first: signature at 0, tag at 4, data length
// at 8 (00 02 00 00 is 0x200, or 512), flags at 12, LUN at 13, command length at 14, and the
// command from 15, padded with zeros to 16 bytes.
TEST(UsbDiskBulkOnly, ACommandBlockIsReadFieldByField) {
    // "USBC", tag 0x12345678, 512 bytes, data in, LUN 1, a 10-byte READ(10).
    const Bytes cbw{0x55, 0x53, 0x42, 0x43, 0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00,
                    0x00, 0x80, 0x01, 0x0A, 0x28, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    auto block = usbdisk::ParseCommandBlock(cbw);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->tag, 0x12345678u);
    EXPECT_EQ(block->dataLength, 512u);
    EXPECT_TRUE(block->bDataIn);
    EXPECT_EQ(block->lun, 1);
    // The length byte 0x0A cuts the command to 10 bytes, so the six padding bytes must not appear
    // here.
    EXPECT_EQ(block->cdb, (Bytes{0x28, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00}));

    // Each bad copy breaks a single rule: a wrong last signature byte, a command length of 0 or 17
    // where 1 to 16 fit, and a wrapper of 30 bytes instead of 31.
    Bytes badSignature = cbw;
    badSignature[3] = 0x44;
    Bytes noCdb = cbw;
    noCdb[14] = 0;
    Bytes longCdb = cbw;
    longCdb[14] = 17;
    for (const Bytes& bad : {badSignature, noCdb, longCdb, Bytes(cbw.begin(), cbw.end() - 1)}) {
        EXPECT_FALSE(usbdisk::ParseCommandBlock(bad));
    }
}

// The residue 0x200 is written low byte first as 00 02 00 00, and the last byte, 1, is the failed
// status. The signature ends in 0x53, where a command's ends in 0x43.
TEST(UsbDiskBulkOnly, TheStatusCarriesTagResidueAndStatus) {
    EXPECT_EQ(usbdisk::BuildStatus(0x12345678, 0x200, usbdisk::CswStatus::Failed),
              (std::array<std::uint8_t, 13>{0x55, 0x53, 0x42, 0x53, 0x78, 0x56, 0x34, 0x12, 0x00,
                                            0x02, 0x00, 0x00, 0x01}));
}

struct UsbDiskDrive : ::testing::Test {
    void SetUp() override {
        // A folder of each test's own: ctest runs the tests side by side.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ombi-usbdisk-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs a writable string, and
        // the folder can be taken from the pattern only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        for (int unit = 0; unit < 2; ++unit) {
            Bytes sectors(4 * 512, 0);
            // Byte 512 begins sector 1 and holds 0xA0 for unit 0 and 0xA1 for unit 1, so one byte
            // read back proves both the image and the block address.
            sectors[512] = static_cast<std::uint8_t>(0xA0 + unit); // sector 1
            const auto path = folder / ("unit" + std::to_string(unit) + ".img");
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the drive is given the path.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(sectors.data()),
                       static_cast<std::streamsize>(sectors.size()));
            images.push_back(path.string());
        }
        machine::FlashController::Secrets secrets;
        secrets.password = "secret";
        drive = std::make_unique<usbdisk::DiskDrive>("stick", machine::FlashController::Settings{},
                                                     secrets, images, machine::FaultRules{});
        drive->Controller().PowerOn();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The caller sizes the buffer before the call: 18 bytes for sense, 8 for capacity, 512 for
    // each sector, and empty for a command without data.
    usbdisk::DiskDrive::Answer Run(int lun, Bytes cdb, Bytes& data,
                                   DataDirection direction = DataDirection::In) {
        return drive->Execute(lun, cdb, direction, data);
    }

    std::filesystem::path folder;
    std::vector<std::string> images;
    std::unique_ptr<usbdisk::DiskDrive> drive;
};

TEST_F(UsbDiskDrive, TheClosedProtectedUnitHasNoMediumAndSaysSoInItsSense) {
    Bytes none;
    EXPECT_TRUE(Run(0, {0x00, 0, 0, 0, 0, 0}, none, DataDirection::None).result.Good());
    // This failed command leaves the sense that the next command on the same unit collects, so
    // nothing else may be sent to unit 1 in between.
    const auto answer = Run(1, {0x00, 0, 0, 0, 0, 0}, none, DataDirection::None);
    EXPECT_EQ(answer.result.status, machine::scsi::kStatusCheckCondition);
    Bytes sense(18);
    const auto read = Run(1, {0x03, 0, 0, 0, 18, 0}, sense);
    ASSERT_TRUE(read.result.Good());
    EXPECT_EQ(read.length, 18u);
    // Fixed format, current error: NOT READY, MEDIUM NOT PRESENT.
    EXPECT_EQ(sense, (Bytes{0x70, 0, 0x02, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x3A, 0, 0, 0, 0, 0}));
    // The buffer still holds the first answer, so the key at byte 2 turns from 2 to 0 only if the
    // drive writes fresh sense over it.
    Run(1, {0x03, 0, 0, 0, 18, 0}, sense);
    EXPECT_EQ(sense[2], 0x00) << "REQUEST SENSE takes the sense away";
}

TEST_F(UsbDiskDrive, SectorsComeFromTheImagesAndCapacityFromTheirSize) {
    Bytes capacity(8);
    ASSERT_TRUE(Run(0, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, capacity).result.Good());
    EXPECT_EQ(capacity, (Bytes{0, 0, 0, 3, 0, 0, 2, 0})); // last block 3, 512 bytes
    Bytes sector(512);
    // Command numbers are high byte first: bytes 2 to 5 give block 1, and bytes 7 and 8 give a
    // count of one.
    const auto read = Run(0, {0x28, 0, 0, 0, 0, 1, 0, 0, 1, 0}, sector);
    ASSERT_TRUE(read.result.Good());
    EXPECT_EQ(read.length, 512u);
    EXPECT_EQ(sector[0], 0xA0);
    // Two blocks from block 3 would need block 4, but the image ends at 3. The buffer has room for
    // both, so its size is not what fails the read.
    Bytes beyond(1024);
    EXPECT_FALSE(Run(0, {0x28, 0, 0, 0, 0, 3, 0, 0, 2, 0}, beyond).result.Good());
}

TEST_F(UsbDiskDrive, AnOpenAreaGivesTheProtectedUnitItsMedium) {
    // How a login opens the area is the controller's business (and its tests'); here the
    // area is open from the start.
    machine::FlashController::Secrets open;
    open.password = "secret";
    open.locked = false;
    // A second drive is built over the fixture's images, because the fixture's own drive keeps its
    // protected unit closed.
    usbdisk::DiskDrive unlocked("stick", machine::FlashController::Settings{}, open, images,
                                machine::FaultRules{});
    unlocked.Controller().PowerOn();
    Bytes sector(512);
    const Bytes read10{0x28, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    ASSERT_TRUE(unlocked.Execute(1, read10, DataDirection::In, sector).result.Good());
    EXPECT_EQ(sector[0], 0xA1);
}

TEST_F(UsbDiskDrive, AFaultRuleMeetsTheCommandFirst) {
    machine::FaultRules faults;
    // Rules are keyed by the drive's name and the command's first byte, so the name here must
    // match the one given to the drive below.
    faults.Add("stick", 0x75, 1, machine::FaultKind::Fail);
    faults.Add("stick", 0x9A, 1, machine::FaultKind::Unplug);
    usbdisk::DiskDrive faulty("stick", machine::FlashController::Settings{}, {}, images, faults);
    faulty.Controller().PowerOn();
    Bytes block(512);
    const Bytes status{0x75, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(faulty.Execute(0, status, DataDirection::In, block).result.Good());
    // The same command now succeeds, which shows that the first failure came from the rule, and
    // that the rule was spent after one use.
    EXPECT_TRUE(faulty.Execute(0, status, DataDirection::In, block).result.Good());
    const Bytes geometry{0x9A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(faulty.Execute(0, geometry, DataDirection::In, block).bUnplug);
}

} // namespace
