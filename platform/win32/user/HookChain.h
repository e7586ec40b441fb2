// The program's hooks, newest first, and the ones running now, innermost last, so that a
// hook passing a call on reaches the next one of its type.
#pragma once

#include "platform/win32/winuser.h"

#include <vector>

namespace win32 {

struct Hook {
    HHOOK handle;
    int type;
    HOOKPROC proc;
};

class HookChain {
public:
    // A new hook is called before the ones set earlier.
    void Install(Hook hook);
    bool Remove(HHOOK handle);
    // The hook called first for a type; null when none is set.
    const Hook* First(int type) const;
    // The hook of the same type after the given one, or after the one running now when the
    // handle is not a hook's; null at the chain's end.
    const Hook* After(HHOOK handle) const;

    void BeginRunning(HHOOK handle) { m_running.push_back(handle); }
    void EndRunning() { m_running.pop_back(); }
    void Clear();

private:
    std::vector<Hook> m_hooks; // newest first
    std::vector<HHOOK> m_running;
};

} // namespace win32
