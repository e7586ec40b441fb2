#include "platform/display/CommandLineMachine.h"

#include "platform/display/DefaultMachine.h"
#include "platform/display/TextCodec.h"
#include "platform/machine/MachineScript.h"

namespace display {

std::unique_ptr<machine::Machine> MakeCommandLineMachine() {
    return machine::BuildMachineFromScript(DefaultMachineScript(), {}, machine::OtherLines::Skip,
                                           FromUtf8);
}

} // namespace display
