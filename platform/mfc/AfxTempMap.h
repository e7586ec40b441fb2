// Wrapper objects the class library hands out for handles it does not own (a control with
// no member object, a device context of WM_DRAWITEM). As with the class library, such a
// pointer is good while the current message is handled; the oldest are dropped once there
// are many.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>

// Objects are detached before they go, so dropping one never destroys the handle.
template <class Object, class Handle> class CTempMap {
public:
    CTempMap() = default;
    ~CTempMap() {
        for (auto& entry : m_objects) {
            entry.second->Detach();
        }
    }
    CTempMap(const CTempMap&) = delete;
    CTempMap& operator=(const CTempMap&) = delete;

    template <class Attach> Object* Get(Handle handle, Attach attach) {
        auto it = m_objects.find(handle);
        if (it != m_objects.end()) {
            return it->second.get();
        }
        if (m_order.size() >= kMaxObjects) {
            auto oldest = m_objects.find(m_order.front());
            oldest->second->Detach();
            m_objects.erase(oldest);
            m_order.pop_front();
        }
        auto object = std::make_unique<Object>();
        attach(*object, handle);
        Object* raw = object.get();
        m_objects.emplace(handle, std::move(object));
        m_order.push_back(handle);
        return raw;
    }

private:
    static constexpr std::size_t kMaxObjects = 1024;
    std::map<Handle, std::unique_ptr<Object>> m_objects;
    std::deque<Handle> m_order;
};
