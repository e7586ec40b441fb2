/*
 * Keeps drawing objects in a map keyed by handle value: adding takes a fresh number from the
 * desktop, and a pointer from Find stays good until that handle is forgotten or the map is
 * cleared.
 */
#include "platform/win32/gdi/DrawingObjects.h"

#include "platform/win32/user/Desktop.h"

namespace win32 {

GdiObject* DrawingObjects::Find(const void* handle) {
    auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_objects.end() ? nullptr : &it->second;
}

void* DrawingObjects::Add(GdiObject object) {
    std::uintptr_t value = Desktop::NewHandleValue();
    m_objects.emplace(value, std::move(object));
    return reinterpret_cast<void*>(value);
}

void DrawingObjects::Forget(const void* handle) {
    m_objects.erase(reinterpret_cast<std::uintptr_t>(handle));
}

// Matching the system flag too keeps a program icon apart from a system icon with the same number.
void* DrawingObjects::FindLoadedIcon(UINT resourceId, bool bSystem) const {
    for (const auto& [value, object] : m_objects) {
        if (object.kind == GdiObject::Kind::Icon && object.resourceId == resourceId &&
            object.bSystem == bSystem) {
            return reinterpret_cast<void*>(value);
        }
    }
    return nullptr;
}

} // namespace win32
