/*
 * Runs a simulated machine with one plugged-in disk and keeps a copy of what the channel sends to
 * it. The constructor installs an observer that turns each request block into a SentRequest and
 * appends it to the shared list. A test gets an address from Unit, makes the channel act on it,
 * then takes the recorded request with TakeOnly and compares its bytes through ExpectBlock.
 */
#include "DiskTestSupport.h"

#include "platform/machine/KernelObjects.h"

#include <sstream>

namespace disktest {

// Lowest byte first: 4D 3C 2B 1A gives 0x1A2B3C4D. A block too short for the field throws from
// at().
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at)) |
           (static_cast<std::uint32_t>(bytes.at(at + 1)) << 8) |
           (static_cast<std::uint32_t>(bytes.at(at + 2)) << 16) |
           (static_cast<std::uint32_t>(bytes.at(at + 3)) << 24);
}

DiskRig::DiskRig(machine::MachineOptions options, machine::DiskDescription description)
    : m(options) {
    disk = &m.AddDisk(std::move(description));
    m.Plug(disk->Name());
    // The span is only a view, so the block is copied. The lambda holds the rig's own address, so
    // the rig must not be moved.
    m.SetRequestObserver([this](const char* carrier, std::span<const std::uint8_t> block) {
        SentRequest r;
        r.carrier = carrier;
        r.block.assign(block.begin(), block.end());
        std::uint32_t length = 0;
        bool out = false;
        if (r.carrier == "sptd") {
            r.buffer = m.Tokens().Resolve(Le32(r.block, kPtDataBuffer));
            length = Le32(r.block, kPtDataTransferLength);
            out = r.block[kPtDataIn] == 0;
        } else if (r.block[kAspiCmd] == 2) {
            // Buffer, length and event are read only for command 2; other ASPI commands are
            // recorded with the block alone.
            r.buffer = m.Tokens().Resolve(Le32(r.block, kAspiBufPointer));
            length = Le32(r.block, kAspiBufLen);
            out = (r.block[kAspiFlags] & 0x10) != 0;
            r.postProcIsEvent =
                m.Objects().GetAs<machine::EventObject>(Le32(r.block, kAspiPostProc)) != nullptr;
        }
        if (out && r.buffer != nullptr) {
            const auto* data = static_cast<const std::uint8_t*>(r.buffer);
            r.data.assign(data, data + length);
        }
        sent.push_back(std::move(r));
    });
}

DiskAddress DiskRig::Unit(int unit) {
    if (Is9x()) {
        // The only disk on the bus sits at adapter 0, target 0.
        return MakeAspiAddress(0, 0, static_cast<BYTE>(unit));
    }
    HANDLE h = CreateFileA(disk->InterfacePath(unit).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // This check does not stop the test: after a failed open the caller gets the NT no-unit
    // address.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return AddressFromHandle(h);
}

// With no request a blank one is returned, with several the last; the list is emptied either way,
// so the next call starts afresh.
SentRequest DiskRig::TakeOnly() {
    EXPECT_EQ(sent.size(), 1u);
    SentRequest r = sent.empty() ? SentRequest{} : sent.back();
    sent.clear();
    return r;
}

void ExpectBlock(const std::vector<std::uint8_t>& actual, const std::vector<std::string>& rows) {
    std::vector<int> expected; // -1: any byte
    for (const auto& row : rows) {
        std::istringstream in(row);
        std::string token;
        while (in >> token) {
            expected.push_back(token == "??" ? -1 : std::stoi(token, nullptr, 16));
        }
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] >= 0) {
            EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
        }
    }
}

} // namespace disktest
