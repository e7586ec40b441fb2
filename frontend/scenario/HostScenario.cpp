/*
 * Turns `host` lines into actions on a fake host and on the host machine that runs over its
 * kernel. The opening line creates both and hands the machine to the set-up, which owns it from
 * then on, while this class keeps the fake host and a plain pointer to the machine. Later lines
 * add disks or plug and pull them, and each plug or pull is followed by a rescan so that the
 * machine notices. The two query methods serve the checks and also work when no host line was
 * given.
 */
#include "frontend/scenario/HostScenario.h"

#include <cstdio>
#include <set>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;

// The second word picks the action. If it is missing or carries a value, as in `host lang=en`, the
// line is the opening one; `host disk` and `host plug` go by their plain word.
void HostScenario::Apply(const ScriptLine& line, machine::MachineSetup& setup) {
    const std::string what = line.words.size() > 1 && !machine::SplitOption(line.words[1]).hasValue
                                 ? line.words[1].text
                                 : "";
    if (what.empty()) {
        Start(line, setup);
    } else if (what == "disk") {
        Disk(line, setup);
    } else if (what == "plug" || what == "unplug") {
        if (line.words.size() != 3) {
            throw ScriptError(line.number, "usage: host " + what + " NAME");
        }
        host::FakeHost& fake = Fake(line);
        const std::string& name = line.words[2].text;
        // Checked here so that a wrong name is reported with its script line.
        if (!fake.HasDisk(name)) {
            throw ScriptError(line.number, "the host has no disk named " + name);
        }
        if (what == "plug") {
            fake.Attach(name);
        } else {
            fake.Detach(name);
        }
        // What udev would tell the host machine.
        m_pMachine->Rescan();
    } else {
        throw ScriptError(line.number, "host takes disk, plug or unplug, not '" + what + "'");
    }
}

host::FakeHost& HostScenario::Fake(const ScriptLine& line) {
    if (!m_fake) {
        throw ScriptError(line.number, "a `host` line must come first");
    }
    return *m_fake;
}

void HostScenario::Start(const ScriptLine& line, machine::MachineSetup& setup) {
    if (m_fake) {
        throw ScriptError(line.number, "only one `host` line is allowed");
    }
    host::HostOptions options;
    options.machine = setup.CurrentOptions();
    // The machine does not watch for devices itself; Apply and the change listener call Rescan
    // instead, which ties each change to a moment of the scenario.
    options.bWatchDevices = false;
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        const machine::ScriptOption option = machine::SplitOption(line.words[i]);
        auto language = machine::LanguageFromName(option.value);
        // An unknown language or any other option is refused. If lang is given twice, the later
        // one holds.
        if (option.name != "lang" || !language) {
            throw ScriptError(line.number, "usage: host [lang=en|zh-tw|zh-cn]");
        }
        options.language = *language;
    }
    // Tested before the fake host is made, so a refused line leaves m_fake empty.
    if (setup.HasMachine()) {
        throw ScriptError(line.number, "the host line must come before every other set-up line");
    }
    m_fake = std::make_unique<host::FakeHost>();
    options.kernel = m_fake->Kernel();
    auto hostMachine = std::make_unique<host::HostMachine>(options);
    // Taken before the move below, after which hostMachine is empty. The pointer is valid only as
    // long as the set-up keeps the machine.
    m_pMachine = hostMachine.get();
    // A medium that comes or goes by itself is news udev would bring.
    m_fake->SetChangeListener([machine = m_pMachine] { machine->Rescan(); });
    setup.Adopt(std::move(hostMachine), line.number);
}

void HostScenario::Disk(const ScriptLine& line, const machine::MachineSetup& setup) {
    host::FakeHost& fake = Fake(line);
    // The words of a disk line, without those only a host disk has.
    ScriptLine diskLine{line.number, {}};
    host::FakeHost::DiskPlan plan;
    // Starts after `host`, so that what is left reads as an ordinary disk line: `host disk A
    // bus=usb denied serial=1` leaves `disk A serial=1` for ReadDisk. A `bus` without a value or a
    // `denied` with one is passed on as well.
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        const machine::ScriptOption option = machine::SplitOption(line.words[i]);
        if (option.name == "bus" && option.hasValue) {
            if (option.value != "usb" && option.value != "sata") {
                throw ScriptError(line.number,
                                  "bus must be usb or sata, not '" + option.value + "'");
            }
            plan.bUsb = option.value == "usb";
        } else if (option.name == "denied" && !option.hasValue) {
            plan.bDenied = true;
        } else {
            diskLine.words.push_back(line.words[i]);
        }
    }
    machine::DiskDescription description = setup.ReadDisk(diskLine);
    plan.name = description.name;
    plan.settings = description.settings;
    plan.secrets = description.secrets;
    // AddDisk knows nothing of scripts, so its complaint about the plan is given the line number
    // here.
    try {
        fake.AddDisk(std::move(plan));
    } catch (const std::invalid_argument& e) {
        throw ScriptError(line.number, e.what());
    }
}

const machine::FlashController* HostScenario::Controller(const std::string& name) const {
    return m_fake ? m_fake->Controller(name) : nullptr;
}

std::string HostScenario::OpcodesSeen(const std::string& name) const {
    std::string seen;
    std::set<std::uint8_t> listed;
    for (std::uint8_t opcode : m_fake ? m_fake->OpcodesSentTo(name) : std::vector<std::uint8_t>{}) {
        // The set only remembers what has been listed, while the order comes from the recorded
        // sequence: 12 12 9A 12 gives "12 9A".
        if (!listed.insert(opcode).second) {
            continue;
        }
        // Room for a space, two digits and the closing zero.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%02X", seen.empty() ? "" : " ", opcode);
        seen += hex;
    }
    return seen.empty() ? "none" : seen;
}

} // namespace frontend
