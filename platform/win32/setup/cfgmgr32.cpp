// The configuration manager's walk over the machine's device tree.
#include "platform/win32/cfgmgr32.h"

#include "platform/machine/Machine.h"

#include <cstring>

namespace {

// Shared by the child and sibling calls. The output is zeroed before the other checks, so after
// any failure except a null pointer the caller holds 0 and not an old node.
CONFIGRET Step(PDEVINST out, DEVINST node, ULONG flags, bool child) {
    if (out == nullptr) {
        return CR_INVALID_POINTER;
    }
    *out = 0;
    if (flags != 0) {
        return CR_INVALID_FLAG;
    }
    const auto& tree = machine::Current().Views().Tree();
    if (!tree.Exists(node)) {
        return CR_INVALID_DEVNODE;
    }
    auto next = child ? tree.FirstChild(node) : tree.NextSibling(node);
    // The normal end of a walk: the node exists but has no child or no further sibling.
    if (!next) {
        return CR_NO_SUCH_DEVNODE;
    }
    *out = *next;
    return CR_SUCCESS;
}

} // namespace

CONFIGRET CM_Get_Child(PDEVINST child, DEVINST node, ULONG flags) {
    return Step(child, node, flags, true);
}

CONFIGRET CM_Get_Sibling(PDEVINST sibling, DEVINST node, ULONG flags) {
    return Step(sibling, node, flags, false);
}

CONFIGRET CM_Get_Device_IDA(DEVINST node, LPSTR buffer, ULONG bufferLen, ULONG flags) {
    if (buffer == nullptr || bufferLen == 0) {
        return CR_INVALID_POINTER;
    }
    if (flags != 0) {
        return CR_INVALID_FLAG;
    }
    const auto& tree = machine::Current().Views().Tree();
    if (!tree.Exists(node)) {
        return CR_INVALID_DEVNODE;
    }
    std::string id = tree.InstanceId(node);
    // The identifier needs its length plus one. A 5-character one in a buffer of 5 is copied whole
    // but gets no terminator, so after CR_BUFFER_SMALL the buffer must not be read as a string.
    if (bufferLen < id.size() + 1) {
        std::memcpy(buffer, id.data(), bufferLen);
        return CR_BUFFER_SMALL;
    }
    std::memcpy(buffer, id.c_str(), id.size() + 1);
    return CR_SUCCESS;
}
