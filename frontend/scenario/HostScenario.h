// The `host` lines of scenario files: the program runs on the host machine over a fake
// host whose disks the scenario plugs and pulls, and checks what reached them.
//
//   host [lang=en|zh-tw|zh-cn]       the machine is the host machine (first set-up line)
//   host disk NAME serial=… [options of a disk line] [bus=usb|sata] [denied]
//                                    a disk of the fake host, not yet plugged in
//   host plug NAME / host unplug NAME
//   expect host NAME opcodes [0xNN …]
//                                    the distinct opcodes that reached the disk through
//                                    SG_IO, in the order first seen (none: nothing did)
#pragma once

#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "platform/machine/MachineScript.h"

#include <memory>
#include <string>

namespace frontend {

class HostScenario {
public:
    HostScenario() = default;

    // Carries out a `host` line. Throws machine::ScriptError.
    void Apply(const machine::ScriptLine& line, machine::MachineSetup& setup);
    // The controller of a fake host's disk, or null when there is no such disk.
    const machine::FlashController* Controller(const std::string& name) const;
    // What `expect host NAME opcodes …` compares: "12 9A 75", or "none".
    std::string OpcodesSeen(const std::string& name) const;

private:
    void Start(const machine::ScriptLine& line, machine::MachineSetup& setup);
    void Disk(const machine::ScriptLine& line, const machine::MachineSetup& setup);
    host::FakeHost& Fake(const machine::ScriptLine& line);

    std::unique_ptr<host::FakeHost> m_fake;
    host::HostMachine* m_pMachine = nullptr;
};

} // namespace frontend
