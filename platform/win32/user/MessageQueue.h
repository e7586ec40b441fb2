// The program thread's queue: messages posted to it, a person's input waiting to become
// messages, messages sent from outside the thread, WM_QUIT, and what the thread does when
// it waits (the driver's idle handler and the time it granted).
#pragma once

#include "platform/win32/driver.h"
#include "platform/win32/winuser.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace win32 {

// A person's action, turned into a message when the thread looks for one.
struct InputEvent {
    enum class Kind {
        MouseMove,
        MouseButton,
        Key,
        Char,
        Tray,
        MenuChoose,
        MenuDismiss,
        ComboPick,
        Activate
    };
    Kind kind;
    POINT pt{};
    UINT message = 0; // the mouse message; for the tray, the mouse message the icon reports
    UINT vk = 0;
    bool bDown = false;
    BYTE ch = 0;
    HWND hwnd = nullptr;
    UINT id = 0;
    int index = -1;
};

// A message from outside the program's thread (a system broadcast), sent when the thread
// next looks for messages.
struct IncomingSend {
    UINT message;
    WPARAM wParam;
    std::vector<std::uint8_t> data; // what the long parameter points to, if anything
    LPARAM lParam = 0;              // the long parameter when there is no data
    HWND target = nullptr;          // null: every top-level window
};

// Message filter test of GetMessage and PeekMessage.
bool MessageMatches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax);

class MessageQueue {
public:
    // Whether a posted, input, incoming or quit message waits.
    bool HasMessages() const;

    void Post(const MSG& msg);
    // A message looked at and left for later, ahead of anything posted since.
    void PutBack(const MSG& msg);
    // The first posted message that passes the filter.
    bool TakePosted(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove);
    // Posted messages to a destroyed window go with it.
    void ForgetWindow(HWND hwnd);

    void QueueInput(const InputEvent& event);
    std::optional<InputEvent> TakeInput();

    void SendFromOutside(IncomingSend send);
    std::optional<IncomingSend> TakeIncoming();

    void PostQuit(int exitCode);
    bool QuitPosted() const { return m_bQuitPosted; }
    int QuitCode() const { return m_nQuitCode; }
    void TakeQuit() { m_bQuitPosted = false; }

    // The message the thread took last (GetMessageTime, GetMessagePos).
    void NoteTaken(const MSG& msg) { m_lastMessage = msg; }
    const MSG& LastTaken() const { return m_lastMessage; }

    const driver::IdleHandler& IdleHandler() const { return m_idleHandler; }
    // Returns the handler it replaces.
    driver::IdleHandler ReplaceIdleHandler(driver::IdleHandler handler);
    // Waiting may let the clock run up to end (or a later end granted before).
    void GrantTimeUntil(std::uint64_t end);
    std::optional<std::uint64_t> BudgetEnd() const { return m_budgetEndMs; }
    void EndBudget() { m_budgetEndMs.reset(); }

    // What the program's process left waits no more.
    void Clear();

private:
    std::deque<MSG> m_posted;
    std::deque<InputEvent> m_input;
    std::deque<IncomingSend> m_incoming;
    bool m_bQuitPosted = false;
    int m_nQuitCode = 0;
    MSG m_lastMessage{};
    driver::IdleHandler m_idleHandler;
    std::optional<std::uint64_t> m_budgetEndMs;
};

} // namespace win32
