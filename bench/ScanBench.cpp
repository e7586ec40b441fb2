// The cost of a main-window disk scan with 1 and with 16 disks, on the NT family (device
// tree) and on Windows 98 (registry). A scan reads the registry once per unit of the kind,
// so its cost should grow no faster than the number of units.
#include "disk/CDiskDiscovery.h"
#include "platform/machine/MachineScript.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Single-unit disks with letters from D on: 16 of them fit the alphabet.
std::string Disks(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "disk d%02d serial=%08d units=1 letters=%c\nplug d%02d\n",
                      i + 1, 20000000 + i + 1, 'D' + i, i + 1);
        script += line;
    }
    return script;
}

void ScanForDisks(benchmark::State& state, const char* os) {
    const int disks = static_cast<int>(state.range(0));
    auto m = machine::BuildMachineFromScript("machine os=" + std::string(os) + "\n" + Disks(disks));
    machine::ScopedCurrent current(*m);
    CDiskChannel channel;
    CDiskDiscovery discovery(channel, DiscoveryRole::MainWindow);
    for (auto _ : state) {
        if (discovery.ScanForDisks() != disks) {
            state.SkipWithError("the scan did not find every disk");
            break;
        }
        m->Log().Clear(); // each scan writes the setting; keep the transcript small
    }
    state.SetComplexityN(disks);
}

} // namespace

BENCHMARK_CAPTURE(ScanForDisks, nt, "2000")->Arg(1)->Arg(16)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ScanForDisks, win98, "98")->Arg(1)->Arg(16)->Complexity(benchmark::oN);
