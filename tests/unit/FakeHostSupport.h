// What the tests on a fake host share: a disk plan in one line, and the host machine over
// the fake, told of the fake's own changes as udev would tell it.
#pragma once

#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"

#include <memory>
#include <string>

namespace fakehost {

// A disk with the password "secret" and no hint, of the kind unless told otherwise.
inline host::FakeHost::DiskPlan Plan(const std::string& name, const std::string& serial, int units,
                                     const std::string& product = "Flash Disk",
                                     const std::string& revision = "8.07") {
    host::FakeHost::DiskPlan plan;
    plan.name = name;
    plan.settings.serial = serial;
    plan.settings.unitCount = units;
    plan.settings.product = product;
    plan.settings.revision = revision;
    plan.secrets.password = "secret";
    return plan;
}

inline std::unique_ptr<host::HostMachine>
MachineOn(host::FakeHost& fake, machine::Language language = machine::Language::En) {
    host::HostOptions options;
    options.kernel = fake.Kernel();
    options.language = language;
    options.bWatchDevices = false;
    auto m = std::make_unique<host::HostMachine>(options);
    fake.SetChangeListener([p = m.get()] { p->Rescan(); });
    return m;
}

} // namespace fakehost
