/*
 * Keeps one list of hooks of all types, searched from the newest on; a call enters through First
 * and is passed along by After. The pointers returned point into the list, so installing or
 * removing a hook makes them unusable.
 */
#include "platform/win32/user/HookChain.h"

#include <algorithm>
#include <iterator>

namespace win32 {

void HookChain::Install(Hook hook) {
    m_hooks.insert(m_hooks.begin(), hook);
}

bool HookChain::Remove(HHOOK handle) {
    auto it = std::find_if(m_hooks.begin(), m_hooks.end(),
                           [handle](const Hook& h) { return h.handle == handle; });
    if (it == m_hooks.end()) {
        return false;
    }
    m_hooks.erase(it);
    return true;
}

const Hook* HookChain::First(int type) const {
    auto it = std::find_if(m_hooks.begin(), m_hooks.end(),
                           [type](const Hook& h) { return h.type == type; });
    return it != m_hooks.end() ? &*it : nullptr;
}

// A handle no longer in the list falls back to the innermost running hook, and to null if that one
// is gone too. With hooks of types 2, 7, 2 in the list, the first one's successor is the third.
const Hook* HookChain::After(HHOOK handle) const {
    auto byHandle = [](HHOOK h) { return [h](const Hook& hook) { return hook.handle == h; }; };
    auto it = std::find_if(m_hooks.begin(), m_hooks.end(), byHandle(handle));
    if (it == m_hooks.end() && !m_running.empty()) {
        it = std::find_if(m_hooks.begin(), m_hooks.end(), byHandle(m_running.back()));
    }
    if (it == m_hooks.end()) {
        return nullptr;
    }
    const int type = it->type;
    auto next = std::find_if(std::next(it), m_hooks.end(),
                             [type](const Hook& h) { return h.type == type; });
    return next != m_hooks.end() ? &*next : nullptr;
}

void HookChain::Clear() {
    m_hooks.clear();
    m_running.clear();
}

} // namespace win32
