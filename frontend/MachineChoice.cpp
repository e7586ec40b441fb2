/*
 * Picks between two ways to a machine: the host's disks or a script. Host runs go through
 * HostMachineFor, where a desktop may get a fake host instead; the rest build from the --machine
 * file or the built-in text. A nullopt from either way ends the choice, with no fallback to
 * another machine.
 */
#include "frontend/MachineChoice.h"

#include "frontend/DefaultMachine.h"
#include "frontend/FakeHostDesktop.h"
#include "frontend/SettingsProfile.h"
#include "frontend/cli/CommandLineMachine.h"
#include "frontend/common/TextCodec.h"
#include "platform/host/HostMachine.h"
#include "platform/machine/MachineScript.h"
#include "platform/machine/NamedMutexes.h"
#include "platform/machine/RegistryFile.h"

namespace frontend {

namespace {

machine::MachineOptions OptionsFor(const CommandLine& cl, MachineUse use) {
    machine::MachineOptions options;
    // A listing, or a disk command on a machine file, keeps the defaults of MachineOptions; clock,
    // hive file and lock folder are set for the desktop only.
    if (use == MachineUse::Desktop) {
        options.clock = machine::Clock::Mode::Real;
        options.userHiveFile = machine::DefaultUserHivePath(SettingsProfileOf(cl));
        // Two desktops on one host are two processes of the same PC: the program's
        // single-instance mutex holds across them.
        options.hostLockFolder = machine::DefaultHostLockFolder(SettingsProfileOf(cl));
    }
    return options;
}

std::optional<ChosenMachine> HostMachineFor(MachineUse use, std::ostream& err) {
    ChosenMachine chosen;
    chosen.onHost = true;
    if (use == MachineUse::DiskCommand) {
        chosen.machine = MakeCommandLineMachine();
        return chosen;
    }
    bool failed = false;
    auto fake = FakeHostFromEnvironment(host::DesktopHostOptions().machine, err, &failed);
    // Test this before `fake`: an unset variable and an unusable file both give nullopt, and
    // without `failed` a bad file would end up on the real disks.
    if (failed) {
        return std::nullopt;
    }
    if (fake) {
        chosen.fakeHost = std::move(fake->scenario);
        chosen.machine = std::move(fake->machine);
    } else {
        chosen.machine = host::MakeHostMachine(host::DesktopHostOptions());
    }
    return chosen;
}

} // namespace

std::optional<ChosenMachine> MachineFromCommandLine(const CommandLine& cl, MachineUse use,
                                                    std::ostream& err) {
    // For `disks` without --machine this is true; for `--machine pc.txt disks` it is false and the
    // file is used. A listing never takes the host, even with --host.
    const bool host = use == MachineUse::Desktop
                          ? cl.host
                          : use == MachineUse::DiskCommand && cl.machineFile.empty();
    if (host) {
        return HostMachineFor(use, err);
    }
    std::string text(DefaultMachineScript());
    if (!cl.machineFile.empty()) {
        auto file = ReadScenarioFile(cl.machineFile, err);
        if (!file) {
            return std::nullopt;
        }
        text = std::move(*file);
    }
    ChosenMachine chosen;
    try {
        chosen.machine = machine::BuildMachineFromScript(text, OptionsFor(cl, use),
                                                         machine::OtherLines::Skip, FromUtf8);
    } catch (const machine::ScriptError& e) {
        err << "ombi: " << (cl.machineFile.empty() ? "built-in machine" : cl.machineFile) << ":"
            << e.Line() << ": " << e.Reason() << "\n";
        return std::nullopt;
    }
    return chosen;
}

} // namespace frontend
