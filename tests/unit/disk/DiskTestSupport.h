// A machine with one flash disk, a channel on it, and a record of every request block the
// channel sends, for the disk-layer tests.
#pragma once

#include "disk/CDiskChannel.h"
#include "platform/machine/Machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace disktest {

// Offsets used to follow a block's buffer and event, from the request tables.
constexpr std::size_t kPtDataIn = 8;
constexpr std::size_t kPtDataTransferLength = 12;
constexpr std::size_t kPtDataBuffer = 20;
constexpr std::size_t kAspiCmd = 0;
constexpr std::size_t kAspiFlags = 3;
constexpr std::size_t kAspiBufLen = 12;
constexpr std::size_t kAspiBufPointer = 16;
constexpr std::size_t kAspiPostProc = 24;

struct SentRequest {
    std::string carrier; // "sptd" or "aspi"
    std::vector<std::uint8_t> block;
    // What the block's buffer field named while the request was on its way.
    const void* buffer = nullptr;
    // Outgoing data (data-out requests only), copied as the device would take it.
    std::vector<std::uint8_t> data;
    // ASPI: whether SRB_PostProc named an open event.
    bool postProcIsEvent = false;
};

inline machine::DiskDescription TestDisk(std::string name = "d") {
    machine::DiskDescription description;
    description.name = std::move(name);
    description.settings.serial = "1a2b3c4d";
    description.secrets.password = "secret1";
    description.secrets.hint = "my cat";
    description.secrets.locked = true;
    return description;
}

class DiskRig {
public:
    explicit DiskRig(machine::MachineOptions options,
                     machine::DiskDescription description = TestDisk());

    bool Is9x() const { return m.Os().Is9x(); }
    // NT: a handle opened on the unit's interface path. 9x: the unit's place on the bus.
    DiskAddress Unit(int unit);
    // The one request sent since the last call; fails the test when there was not exactly
    // one.
    SentRequest TakeOnly();

    machine::Machine m;
    machine::ScopedCurrent current{m};
    machine::FlashDisk* disk = nullptr;
    std::vector<SentRequest> sent;
    CDiskChannel channel; // last, so it goes while the machine is still current
};

// Compares an 80-byte block with hand-written hex, 16 bytes a row; "??" skips a byte.
void ExpectBlock(const std::vector<std::uint8_t>& actual, const std::vector<std::string>& rows);

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at);

} // namespace disktest
