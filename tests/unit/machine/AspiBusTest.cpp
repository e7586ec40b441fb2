// The ASPI bus: eight targets per adapter, the first free target for each disk plugged in,
// and at least the one USB storage adapter.
#include "platform/machine/AspiBus.h"
#include "platform/machine/FlashDisk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using machine::AspiBus;
using machine::FlashDisk;

// Each disk sits behind its own pointer, so its address holds while the vector grows and is
// returned; the tests compare those addresses with what the bus hands back.
std::vector<std::unique_ptr<FlashDisk>> Disks(int count) {
    std::vector<std::unique_ptr<FlashDisk>> disks;
    for (int i = 0; i < count; ++i) {
        machine::DiskDescription description;
        description.name = "d" + std::to_string(i + 1);
        disks.push_back(std::make_unique<FlashDisk>(description));
    }
    return disks;
}

TEST(AspiBus, AdaptersGrowByEightTargets) {
    const auto disks = Disks(9);
    AspiBus bus;
    EXPECT_EQ(bus.AdapterCount(), 1) << "the adapter is there with no disk";
    EXPECT_EQ(bus.DiskAt(0, 0), nullptr);
    for (int i = 0; i < 8; ++i) {
        bus.Attach(*disks[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(bus.AdapterCount(), 1);
    EXPECT_EQ(bus.DiskAt(0, 7), disks[7].get());
    // With targets 0 to 7 taken, the ninth disk opens a second adapter: index 8 becomes adapter 1,
    // target 0.
    bus.Attach(*disks[8]);
    EXPECT_EQ(bus.AdapterCount(), 2);
    EXPECT_EQ(bus.DiskAt(1, 0), disks[8].get());
    EXPECT_EQ(bus.DiskAt(0, 8), nullptr) << "target past the adapter's eight";
    EXPECT_EQ(bus.DiskAt(-1, 0), nullptr);
    EXPECT_EQ(bus.DiskAt(2, 0), nullptr);
    bus.Detach(*disks[8]);
    EXPECT_EQ(bus.AdapterCount(), 1) << "the last disk gone takes its adapter";
}

TEST(AspiBus, APluggedDiskTakesTheFirstFreeTarget) {
    const auto disks = Disks(3);
    AspiBus bus;
    for (const auto& disk : disks) {
        bus.Attach(*disk);
    }
    // Detaching leaves a gap instead of moving the others down. The returning disk then fills
    // target 0, the first free one, and not target 3 behind the last disk.
    bus.Detach(*disks[0]);
    EXPECT_EQ(bus.DiskAt(0, 0), nullptr);
    EXPECT_EQ(bus.DiskAt(0, 1), disks[1].get()) << "the others keep their targets";
    bus.Attach(*disks[0]);
    EXPECT_EQ(bus.DiskAt(0, 0), disks[0].get());
    EXPECT_EQ(bus.DiskAt(0, 2), disks[2].get());
}

} // namespace
