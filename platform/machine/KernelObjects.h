// The machine's handle table: events, opened devices, loaded modules and whatever else a
// handle can name. Handles are small numbers, so they fit 32-bit fields.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace machine {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual const char* Kind() const = 0;
};

class EventObject : public KernelObject {
public:
    explicit EventObject(bool manualReset, bool signalled)
        : m_bManualReset(manualReset), m_bSignalled(signalled) {}
    const char* Kind() const override { return "event"; }

    bool m_bManualReset;
    bool m_bSignalled;
};

class ModuleObject : public KernelObject {
public:
    explicit ModuleObject(std::string name) : m_name(std::move(name)) {}
    const char* Kind() const override { return "module"; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

class KernelObjects {
public:
    using Handle = std::uint32_t;

    Handle Add(std::unique_ptr<KernelObject> object);
    KernelObject* Get(Handle handle) const;
    template <typename T> T* GetAs(Handle handle) const { return dynamic_cast<T*>(Get(handle)); }
    // False when the handle names nothing (already closed, never opened).
    bool Close(Handle handle);
    // The program's process ended: every handle it held goes.
    void CloseAll() { m_objects.clear(); }
    std::size_t OpenCount() const { return m_objects.size(); }
    // Look-ups of a handle that was handed out and closed since: a program that still
    // talks to a closed handle could reach whatever the number names next on a real system.
    std::size_t ClosedHandleUses() const { return m_nClosedUses; }
    std::size_t OpenCountOf(const char* kind) const;

private:
    static constexpr Handle kFirstHandle = 0x100;
    static constexpr Handle kHandleStep = 4;

    bool WasHandedOut(Handle handle) const {
        return handle >= kFirstHandle && handle < m_next &&
               (handle - kFirstHandle) % kHandleStep == 0;
    }

    std::map<Handle, std::unique_ptr<KernelObject>> m_objects;
    Handle m_next = kFirstHandle;
    mutable std::size_t m_nClosedUses = 0;
};

} // namespace machine
