// Helpers for tests of the window layer, in the manner of message-sequence tests: a log of
// the messages chosen windows receive (sent, or taken from the queue), compared with an
// expected table; a script of driver steps run each time the program's thread goes idle;
// and small dialog templates.
#pragma once

#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"
#include "platform/win32/kernel.h"
#include "platform/win32/restable.h"
#include "platform/win32/winuser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wintest {

enum Flags : unsigned {
    kSent = 1,   // delivered by SendMessage (or a broadcast)
    kPosted = 2, // taken from the queue: posted, input, timer, paint
    kWParam = 4, // compare the word parameter
    kLParam = 8, // compare the long parameter
};

struct Seen {
    std::string window;
    UINT message;
    bool bSent;
    WPARAM wParam;
    LPARAM lParam;
    std::uint64_t timeMs;
};

struct Step {
    std::string window;
    UINT message;
    unsigned flags;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

inline std::string MessageName(UINT message) {
    static const std::map<UINT, const char*> names{{WM_CREATE, "WM_CREATE"},
                                                   {WM_DESTROY, "WM_DESTROY"},
                                                   {WM_MOVE, "WM_MOVE"},
                                                   {WM_SIZE, "WM_SIZE"},
                                                   {WM_ACTIVATE, "WM_ACTIVATE"},
                                                   {WM_SETFOCUS, "WM_SETFOCUS"},
                                                   {WM_KILLFOCUS, "WM_KILLFOCUS"},
                                                   {WM_ENABLE, "WM_ENABLE"},
                                                   {WM_PAINT, "WM_PAINT"},
                                                   {WM_CLOSE, "WM_CLOSE"},
                                                   {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
                                                   {WM_DRAWITEM, "WM_DRAWITEM"},
                                                   {WM_NCCREATE, "WM_NCCREATE"},
                                                   {WM_NCDESTROY, "WM_NCDESTROY"},
                                                   {WM_KEYDOWN, "WM_KEYDOWN"},
                                                   {WM_KEYUP, "WM_KEYUP"},
                                                   {WM_CHAR, "WM_CHAR"},
                                                   {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
                                                   {WM_INITDIALOG, "WM_INITDIALOG"},
                                                   {WM_COMMAND, "WM_COMMAND"},
                                                   {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
                                                   {WM_TIMER, "WM_TIMER"},
                                                   {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
                                                   {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
                                                   {WM_LBUTTONUP, "WM_LBUTTONUP"},
                                                   {WM_DEVICECHANGE, "WM_DEVICECHANGE"},
                                                   {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"}};
    auto it = names.find(message);
    if (it != names.end()) {
        return it->second;
    }
    std::ostringstream text;
    text << "0x" << std::hex << message;
    return text.str();
}

// Records, through the message hooks, what the named windows receive. Only the messages
// asked for are kept, so each test states the part of the traffic it is about.
class MessageLog {
public:
    explicit MessageLog(std::vector<UINT> messages) : m_messages(std::move(messages)) {
        s_current = this;
        m_callHook = SetWindowsHookExA(WH_CALLWNDPROC, CallHook, nullptr, GetCurrentThreadId());
        m_getHook = SetWindowsHookExA(WH_GETMESSAGE, GetHook, nullptr, GetCurrentThreadId());
    }
    ~MessageLog() {
        UnhookWindowsHookEx(m_callHook);
        UnhookWindowsHookEx(m_getHook);
        s_current = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void Watch(HWND hwnd, const std::string& name) { m_names[hwnd] = name; }
    // Every window of a class, also those not made yet.
    void WatchClass(const std::string& className, const std::string& name) {
        m_classes[className] = name;
    }
    std::vector<Seen> Take() { return std::exchange(m_seen, {}); }

private:
    void Add(HWND hwnd, UINT message, bool sent, WPARAM wParam, LPARAM lParam) {
        if (m_names.find(hwnd) == m_names.end()) {
            char className[64] = "";
            GetClassNameA(hwnd, className, sizeof className);
            if (auto cls = m_classes.find(className); cls != m_classes.end()) {
                m_names[hwnd] = cls->second;
            }
        }
        auto name = m_names.find(hwnd);
        if (name == m_names.end() ||
            std::find(m_messages.begin(), m_messages.end(), message) == m_messages.end()) {
            return;
        }
        m_seen.push_back(
            Seen{name->second, message, sent, wParam, lParam, machine::Current().NowMs()});
    }
    static LRESULT CallHook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (s_current != nullptr) {
            s_current->Add(call->hwnd, call->message, true, call->wParam, call->lParam);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT GetHook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (s_current != nullptr && wParam == PM_REMOVE) {
            s_current->Add(msg->hwnd, msg->message, false, msg->wParam, msg->lParam);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    inline static MessageLog* s_current = nullptr;
    std::vector<UINT> m_messages;
    std::map<HWND, std::string> m_names;
    std::map<std::string, std::string> m_classes;
    std::vector<Seen> m_seen;
    HHOOK m_callHook;
    HHOOK m_getHook;
};

inline std::string Describe(const Seen& s) {
    std::ostringstream text;
    text << (s.bSent ? "sent " : "posted ") << MessageName(s.message) << "(0x" << std::hex
         << s.wParam << ",0x" << s.lParam << std::dec << ") to " << s.window;
    return text.str();
}

inline std::string Describe(const Step& s) {
    std::ostringstream text;
    text << ((s.flags & kSent) != 0 ? "sent " : "posted ") << MessageName(s.message) << "(";
    text << std::hex;
    if ((s.flags & kWParam) != 0) {
        text << "0x" << s.wParam;
    } else {
        text << "*";
    }
    text << ",";
    if ((s.flags & kLParam) != 0) {
        text << "0x" << s.lParam;
    } else {
        text << "*";
    }
    text << std::dec << ") to " << s.window;
    return text.str();
}

inline bool Matches(const Seen& seen, const Step& step) {
    return seen.window == step.window && seen.message == step.message &&
           seen.bSent == ((step.flags & kSent) != 0) &&
           ((step.flags & kWParam) == 0 || seen.wParam == step.wParam) &&
           ((step.flags & kLParam) == 0 || seen.lParam == step.lParam);
}

// Compares a sequence with its table and shows both when they differ.
inline void ExpectSequence(const std::vector<Seen>& seen, const std::vector<Step>& expected) {
    bool same = seen.size() == expected.size();
    for (std::size_t i = 0; same && i < seen.size(); ++i) {
        same = Matches(seen[i], expected[i]);
    }
    if (same) {
        return;
    }
    std::ostringstream text;
    text << "expected:\n";
    for (const auto& step : expected) {
        text << "  " << Describe(step) << "\n";
    }
    text << "seen:\n";
    for (const auto& s : seen) {
        text << "  " << Describe(s) << " at " << s.timeMs << "\n";
    }
    ADD_FAILURE() << text.str();
}

// Steps run one by one each time the program's thread goes idle. Running out of steps
// while the program still waits is a test failure that ends the run.
class IdleScript {
public:
    struct OutOfSteps : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit IdleScript(std::vector<std::function<void()>> steps)
        : m_steps(std::move(steps)), m_handler([this] { Next(); }) {}

    std::size_t StepsRun() const { return m_next; }
    bool Finished() const { return m_next == m_steps.size(); }

private:
    void Next() {
        if (m_next == m_steps.size()) {
            ADD_FAILURE() << "the program went idle again after the last scripted step";
            throw OutOfSteps("script ran out");
        }
        m_steps[m_next++]();
    }

    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    win32::driver::ScopedIdleHandler m_handler;
};

// A dialog template in dialog units, MS Sans Serif 8.
inline win32::res::DialogTemplate Dialog(const std::string& caption, DWORD style, short cx,
                                         short cy, std::vector<win32::res::DialogItem> items = {}) {
    win32::res::DialogTemplate t{};
    t.style = style | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.caption = caption;
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    t.items = std::move(items);
    return t;
}

inline win32::res::DialogItem Control(const char* className, const std::string& text, int id,
                                      DWORD style, short x, short y, short cx, short cy) {
    return win32::res::DialogItem{className, text, id, style | WS_CHILD | WS_VISIBLE, 0, x,
                                  y,         cx,   cy};
}

// A visible pop-up window of a class made for the test, with the given procedure: the owner
// of the pop-up menus a test opens.
inline HWND MakeMenuOwner(WNDPROC proc) {
    WNDCLASSA cls{};
    cls.lpfnWndProc = proc;
    cls.lpszClassName = "MenuOwner";
    RegisterClassA(&cls);
    return CreateWindowExA(0, "MenuOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// A machine that is current for the test's lifetime.
struct MachineFixture : ::testing::Test {
    machine::Machine m_machine;
    machine::ScopedCurrent m_current{m_machine};
};

} // namespace wintest
