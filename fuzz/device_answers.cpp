// What a disk answers, on any bytes: the program's discovery, unit identification and
// status read on both families take the serial text, geometry, READ CAPACITY, INQUIRY and
// status answers, and on the 9x family the ASPI manager's own blocks (support information,
// host adapter inquiry, device type query), from the input. Nothing crashes, nothing is
// written past a table, and what the program keeps stays within its bounds.
#include "disk/CDiskDiscovery.h"
#include "disk/VendorCommands.h"
#include "fuzz/FuzzCheck.h"
#include "platform/machine/MachineScript.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The input as a stream of answer bytes; zeros once it runs out.
struct AnswerStream {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

AnswerStream g_stream; // the fake ASPI manager's functions are plain C entry points

DWORD FakeSupportInfo() {
    const DWORD status = g_stream.Next();
    const DWORD adapters = g_stream.Next() % 4;
    return (status << 8) | adapters;
}

DWORD FakeSendCommand(LPVOID request) {
    auto* bytes = static_cast<BYTE*>(request);
    bytes[srb::kStatus] = g_stream.Next();
    if (bytes[srb::kCmd] == SC_HA_INQUIRY) {
        for (std::size_t i = srb::kStatus + 1; i < srb_ha::kSize; ++i) {
            bytes[i] = g_stream.Next();
        }
    }
    return bytes[srb::kStatus];
}

const std::uint8_t kAnsweredOpcodes[] = {op::kInquiry, op::kReadCapacity, op::kReadStatus,
                                         op::kReadGeometry, op::kReadSerial};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool is9x = (data[0] & 1) != 0;
    const bool fakeAspi = (data[0] & 2) != 0;
    g_stream = {data + 1, size - 1, 0};
    std::string script = std::string("machine os=") + (is9x ? "98" : "2000") +
                         "\ndisk d serial=1a2b3c4d units=2 letters=E,F password=\"pw\" "
                         "hint=\"h\"\nplug d\n";
    auto m = machine::BuildMachineFromScript(script);
    machine::ScopedCurrent current(*m);
    for (std::uint8_t opcode : kAnsweredOpcodes) {
        m->Faults().Add("d", opcode, machine::FaultRules::kEveryCommand,
                        machine::FaultKind::Garbage);
    }
    m->Faults().SetGarbageSource([] { return g_stream.Next(); });
    {
        CDiskChannel channel;
        channel.InitTransport();
        CDiskDiscovery discovery(channel, DiscoveryRole::MainWindow);
        if (is9x && fakeAspi) {
            discovery.SetAspiManager(FakeSupportInfo, FakeSendCommand);
        }
        discovery.ForgetAspiAddresses();
        const int disks = discovery.ScanForDisks();
        FUZZ_REQUIRE(disks >= 0 && disks <= kDiskTableSize);
        discovery.LocateDisk();
        FUZZ_REQUIRE(discovery.Units().unitCount >= 0 &&
                     discovery.Units().unitCount <= kMaxDiskUnits);
        discovery.ReadStatus(StatusForm::Full);
        FUZZ_REQUIRE(channel.Status().hint.GetLength() <= 255);
        FUZZ_REQUIRE(channel.Status().failedAttempts >= 0);
        BYTE answer[kVendorBlockSize + 1] = {};
        channel.IdentifyUnit(channel.Units().currentUnit, "1a2b3c4d");
        channel.Inquiry(channel.Units().currentUnit, answer);
        discovery.ReleaseAll();
    }
    return 0;
}
