/*
 * Holds what waits for the thread in separate queues for posted messages, input events and outside
 * sends, with a quit flag, a time budget and the idle handler beside them. It sets no order
 * between these sources; the caller chooses which to take from. Posted messages can be taken out
 * of turn by a filter, while input and sends leave strictly from the front.
 */
#include "platform/win32/user/MessageQueue.h"

#include <algorithm>
#include <utility>

namespace win32 {

// Both bounds zero mean no range; otherwise both ends count. A message without a window fails
// every window filter.
bool MessageMatches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax) {
    if (filter != nullptr && msg.hwnd != filter) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool MessageQueue::HasMessages() const {
    return !m_incoming.empty() || !m_posted.empty() || !m_input.empty() || m_bQuitPosted;
}

void MessageQueue::Post(const MSG& msg) {
    m_posted.push_back(msg);
}

void MessageQueue::PutBack(const MSG& msg) {
    m_posted.push_front(msg);
}

bool MessageQueue::TakePosted(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (MessageMatches(*it, filter, filterMin, filterMax)) {
            *msg = *it;
            if (remove) {
                m_posted.erase(it);
            }
            return true;
        }
    }
    return false;
}

void MessageQueue::ForgetWindow(HWND hwnd) {
    std::erase_if(m_posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void MessageQueue::QueueInput(const InputEvent& event) {
    m_input.push_back(event);
}

std::optional<InputEvent> MessageQueue::TakeInput() {
    if (m_input.empty()) {
        return std::nullopt;
    }
    InputEvent event = m_input.front();
    m_input.pop_front();
    return event;
}

void MessageQueue::SendFromOutside(IncomingSend send) {
    m_incoming.push_back(std::move(send));
}

std::optional<IncomingSend> MessageQueue::TakeIncoming() {
    if (m_incoming.empty()) {
        return std::nullopt;
    }
    IncomingSend send = std::move(m_incoming.front());
    m_incoming.pop_front();
    return send;
}

void MessageQueue::PostQuit(int exitCode) {
    m_bQuitPosted = true;
    m_nQuitCode = exitCode;
}

driver::IdleHandler MessageQueue::ReplaceIdleHandler(driver::IdleHandler handler) {
    return std::exchange(m_idleHandler, std::move(handler));
}

// A shorter grant never cuts a longer one: 500 and then 300 leaves 500.
void MessageQueue::GrantTimeUntil(std::uint64_t end) {
    m_budgetEndMs = m_budgetEndMs ? std::max(*m_budgetEndMs, end) : end;
}

// The idle handler is kept, and the old quit code has no effect while the flag is clear.
void MessageQueue::Clear() {
    m_posted.clear();
    m_input.clear();
    m_incoming.clear();
    m_bQuitPosted = false;
    m_budgetEndMs.reset();
}

} // namespace win32
