/*
 * Owns the window objects by handle and keeps their z-order in separate lists of handles: a
 * parent's children, or the top-level list when no parent is found. Moves in the top-level list
 * first put owned windows back above their owner and then gather the topmost windows in front, so
 * the topmost rule wins where the two disagree. The window classes are a plain vector searched
 * from the front.
 */
#include "platform/win32/user/WindowTable.h"

#include "platform/machine/AsciiText.h"

#include <algorithm>
#include <iterator>

namespace win32 {

namespace {

void Remove(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

} // namespace

Window* WindowTable::Find(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

Window* WindowTable::FindLive(HWND hwnd) {
    Window* w = Find(hwnd);
    return w != nullptr && !w->bDestroying ? w : nullptr;
}

Window& WindowTable::Add(std::unique_ptr<Window> window) {
    const HWND hwnd = window->hwnd;
    auto& slot = m_windows[hwnd];
    slot = std::move(window);
    // A parent handle that is not in the table counts as no parent. SiblingList decides the same
    // way, so Unlink later looks in the list used here.
    if (Window* p = Find(slot->parent)) {
        p->children.push_back(hwnd);
    } else {
        m_topLevel.insert(m_topLevel.begin(), hwnd);
        KeepTopmostFirst();
    }
    return *slot;
}

void WindowTable::Forget(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    // Unlinking reads the window's parent and handle, so it has to come before the erase, which
    // destroys the object.
    Unlink(*w);
    m_windows.erase(hwnd);
}

void WindowTable::Clear() {
    m_windows.clear();
    m_topLevel.clear();
}

const std::vector<HWND>& WindowTable::SiblingsOf(const Window& window) {
    return SiblingList(window);
}

std::vector<HWND>& WindowTable::SiblingList(const Window& window) {
    if (window.parent != nullptr) {
        if (Window* parent = Find(window.parent)) {
            return parent->children;
        }
    }
    return m_topLevel;
}

void WindowTable::Unlink(const Window& window) {
    Remove(SiblingList(window), window.hwnd);
}

HWND WindowTable::RootOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w != nullptr && w->parent != nullptr) {
        Window* parent = Find(w->parent);
        if (parent == nullptr) {
            break;
        }
        w = parent;
    }
    return w != nullptr ? w->hwnd : nullptr;
}

HWND WindowTable::OwnerWindowOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w != nullptr && w->IsChildStyle()) {
        // The climb goes by WS_CHILD, not by the parent link as RootOf does. A child whose parent
        // is not in the table gives null.
        w = Find(w->parent);
    }
    return w != nullptr ? w->hwnd : nullptr;
}

bool WindowTable::IsOwnedBy(HWND hwnd, HWND owner) {
    std::size_t steps = m_topLevel.size(); // a chain longer than that is a loop
    for (Window* w = Find(hwnd); w != nullptr && w->owner != nullptr && steps > 0;
         w = Find(w->owner), --steps) {
        if (w->owner == owner) {
            return true;
        }
    }
    return false;
}

void WindowTable::PlaceAfter(Window& window, HWND insertAfter) {
    auto& list = SiblingList(window);
    // The window leaves the list before insertAfter is looked up, so a window placed after itself
    // is not found and goes to the top, as with an unknown handle.
    Remove(list, window.hwnd);
    if (insertAfter == HWND_BOTTOM) {
        list.push_back(window.hwnd);
    } else if (auto after = std::find(list.begin(), list.end(), insertAfter);
               insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
               insertAfter == HWND_NOTOPMOST || after == list.end()) {
        list.insert(list.begin(), window.hwnd);
    } else {
        list.insert(after + 1, window.hwnd);
    }
    if (window.parent == nullptr) {
        KeepOwnedAbove(window.hwnd);
        // The band comes from WS_EX_TOPMOST alone. HWND_TOPMOST does not set that bit here, so a
        // window without it drops back behind the topmost ones.
        KeepTopmostFirst();
    }
}

void WindowTable::BringToTop(HWND hwnd) {
    Remove(m_topLevel, hwnd);
    m_topLevel.insert(m_topLevel.begin(), hwnd);
    KeepOwnedAbove(hwnd);
    KeepTopmostFirst();
}

void WindowTable::Reparent(Window& window, HWND newParent) {
    // This must run while window.parent still names the old parent, because that is how the old
    // list is found.
    Unlink(window);
    window.parent = newParent;
    if (Window* p = Find(newParent)) {
        p->children.insert(p->children.begin(), window.hwnd);
    } else {
        m_topLevel.insert(m_topLevel.begin(), window.hwnd);
        KeepOwnedAbove(window.hwnd);
        KeepTopmostFirst();
    }
}

void WindowTable::KeepOwnedAbove(HWND owner) {
    auto& list = m_topLevel;
    auto owned = [&](HWND h) { return h != owner && IsOwnedBy(h, owner); };
    std::vector<HWND> above;
    std::copy_if(list.begin(), list.end(), std::back_inserter(above), owned);
    if (above.empty()) {
        return;
    }
    list.erase(std::remove_if(list.begin(), list.end(), owned), list.end());
    // With C owned by A, the list B, A, C becomes B, C, A. The owner is searched for after the
    // removal, since erasing invalidates earlier iterators.
    list.insert(std::find(list.begin(), list.end(), owner), above.begin(), above.end());
}

bool WindowTable::IsTopmost(HWND hwnd) {
    const Window* w = Find(hwnd);
    return w != nullptr && (w->exStyle & WS_EX_TOPMOST) != 0;
}

void WindowTable::KeepTopmostFirst() {
    std::stable_partition(m_topLevel.begin(), m_topLevel.end(),
                          [this](HWND h) { return IsTopmost(h); });
}

bool WindowTable::IsTopOfItsBand(HWND hwnd) {
    const bool topmost = IsTopmost(hwnd);
    const auto first = std::find_if(m_topLevel.begin(), m_topLevel.end(),
                                    [&](HWND h) { return IsTopmost(h) == topmost; });
    return first != m_topLevel.end() && *first == hwnd;
}

// Compares names without regard to ASCII case. The pointer leads into the vector, so it must not
// be kept across Register, Unregister or ForgetProgramClasses, which move or erase elements.
const WindowClass* WindowClasses::Find(const std::string& name) const {
    const std::string wanted = machine::ToUpperAscii(name);
    for (const auto& cls : m_classes) {
        if (machine::ToUpperAscii(cls.name) == wanted) {
            return &cls;
        }
    }
    return nullptr;
}

std::size_t WindowClasses::Register(WindowClass cls) {
    // A program's class of the same name as a system class hides it.
    m_classes.insert(m_classes.begin(), std::move(cls));
    return m_classes.size();
}

void WindowClasses::Unregister(const WindowClass* cls) {
    // The position is worked out by pointer subtraction, so cls must be a current pointer from
    // Find, not null and not the address of a copy.
    m_classes.erase(m_classes.begin() + (cls - m_classes.data()));
}

void WindowClasses::ForgetProgramClasses() {
    std::erase_if(m_classes, [](const WindowClass& c) { return !c.bSystem; });
}

} // namespace win32
