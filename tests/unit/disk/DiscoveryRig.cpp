/*
 * Builds set-up text for the tests' machines: the line naming the system, and numbered one-unit
 * disks, each plugged right after its definition.
 */
#include "DiscoveryRig.h"

#include <cstdio>

namespace discoverytest {

std::string SingleUnitDisks(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        char line[96];
        // Index 0 gives d01, serial 10000001 and letter D; index 16 gives letter T.
        std::snprintf(line, sizeof line, "disk d%02d serial=%08d units=1 letters=%c\nplug d%02d\n",
                      i + 1, 10000000 + i + 1, 'D' + i, i + 1);
        script += line;
    }
    return script;
}

std::string Os(const std::string& os) {
    return "machine os=" + os + "\n";
}

} // namespace discoverytest
