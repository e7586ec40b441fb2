// A machine built from set-up lines, with one window's channel and discovery state on it,
// for the discovery tests.
#pragma once

#include "disk/CDiskDiscovery.h"
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace discoverytest {

struct Rig {
    explicit Rig(const std::string& script, DiscoveryRole role = DiscoveryRole::MainWindow,
                 machine::MachineOptions options = {})
        : m(machine::BuildMachineFromScript(script, options)), current(*m),
          discovery(channel, role) {}

    std::vector<std::string> Transcript() const {
        std::vector<std::string> lines;
        for (const auto& e : m->Log().Entries()) {
            lines.push_back(e.text);
        }
        return lines;
    }
    // Transcript lines that start with `prefix`.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const auto& line : Transcript()) {
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    std::string Setting() const {
        auto value =
            m->Reg().GetString(machine::Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey");
        return value ? *value : "(none)";
    }

    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
    CDiskChannel channel;
    CDiskDiscovery discovery; // goes first, closing its units while the machine is current
};

// "disk dN serial=... units=1 letters=X" for `count` disks with letters from D on, plugged.
std::string SingleUnitDisks(int count);

std::string Os(const std::string& os);

} // namespace discoverytest
