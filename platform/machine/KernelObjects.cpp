/*
 * Keeps kernel objects under numbers from a counter that Close does not turn back, so a missed
 * look-up or close can tell a handle that was issued and closed since, which it counts, from a
 * number that was not handed out.
 */
#include "platform/machine/KernelObjects.h"

#include <cstring>

namespace machine {

KernelObjects::Handle KernelObjects::Add(std::unique_ptr<KernelObject> object) {
    Handle handle = m_next;
    // Handles run 0x100, 0x104, 0x108; WasHandedOut relies on this start and step, so 0x102 is not
    // taken for a closed handle.
    m_next += kHandleStep;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

KernelObject* KernelObjects::Get(Handle handle) const {
    auto it = m_objects.find(handle);
    if (it == m_objects.end()) {
        if (WasHandedOut(handle)) {
            ++m_nClosedUses;
        }
        return nullptr;
    }
    return it->second.get();
}

bool KernelObjects::Close(Handle handle) {
    if (m_objects.erase(handle) > 0) {
        return true;
    }
    if (WasHandedOut(handle)) {
        ++m_nClosedUses;
    }
    return false;
}

std::size_t KernelObjects::OpenCountOf(const char* kind) const {
    std::size_t count = 0;
    for (const auto& [handle, object] : m_objects) {
        if (std::strcmp(object->Kind(), kind) == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace machine
