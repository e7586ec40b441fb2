#include "frontend/cli/TerminalInput.h"

#include "disk/PasswordBlock.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace frontend {

namespace {

constexpr int kSignalExitBase = 128;
// The signals whose default action ends the program: while echo is off each of them gives
// the terminal back first. Ctrl+Z is ignored meanwhile, so the shell never gets a terminal
// that hides what is typed.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR};

// What the signal handler needs to give the terminal back. Set only while echo is off.
int g_nTerminalFd = -1;
struct termios g_savedTerminal {};

extern "C" void RestoreTerminalAndEnd(int signal) {
    if (g_nTerminalFd >= 0) {
        ::tcsetattr(g_nTerminalFd, TCSAFLUSH, &g_savedTerminal);
        const char newline = '\n';
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, &newline, 1);
    }
    ::_exit(kSignalExitBase + signal);
}

bool EchoIsOff(int fd) {
    struct termios now {};
    return ::tcgetattr(fd, &now) == 0 && (now.c_lflag & ECHO) == 0;
}

// Echo off for its lifetime, with the signal handlers that undo it.
class CHiddenEcho {
public:
    explicit CHiddenEcho(int fd) : m_fd(fd) {
        if (::tcgetattr(fd, &m_saved) != 0) {
            m_fd = -1;
            return;
        }
        g_savedTerminal = m_saved;
        g_nTerminalFd = fd;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &action, &m_previous[i]);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGTSTP, &ignore, &m_previousStop);
        struct termios hidden = m_saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The Enter that ends the line still moves the cursor on.
        hidden.c_lflag |= ECHONL;
        // tcsetattr succeeds when any of the changes was made: the echo itself is checked.
        m_bHidden = ::tcsetattr(fd, TCSAFLUSH, &hidden) == 0 && EchoIsOff(fd);
    }
    // False when the terminal would have shown what is typed.
    bool IsHidden() const { return m_fd >= 0 && m_bHidden; }
    ~CHiddenEcho() {
        if (m_fd < 0) {
            return;
        }
        ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        g_nTerminalFd = -1;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        }
        ::sigaction(SIGTSTP, &m_previousStop, nullptr);
    }
    CHiddenEcho(const CHiddenEcho&) = delete;
    CHiddenEcho& operator=(const CHiddenEcho&) = delete;

private:
    int m_fd;
    bool m_bHidden = false;
    struct termios m_saved {};
    struct sigaction m_previous[std::size(kEndingSignals)]{};
    struct sigaction m_previousStop {};
};

// How a line read ended: nothing read at all, too long (what was read is wiped), or a line.
LineRead EndLine(bool bAny, bool bTooLong, CInputLine& line) {
    if (bTooLong) {
        line.Clear();
        return LineRead::TooLong;
    }
    if (!bAny) {
        return LineRead::End;
    }
    // A script written on another system may end its lines with CR LF.
    if (!line.IsEmpty() && line.Text().back() == '\r') {
        line.SetLength(line.Text().size() - 1);
    }
    return LineRead::Line;
}

// Reads to the end of the line one byte at a time from `next` (false at the end of the
// input). A line that does not fit ends the reading there: an input that never ends (a
// device of zeros) is not read on for ever.
template <typename NextByte> LineRead ReadLineFrom(NextByte next, CInputLine& line) {
    bool bAny = false;
    bool bTooLong = false;
    char c = 0;
    while (next(c)) {
        bAny = true;
        if (c == '\n') {
            break;
        }
        if (!line.Append(c)) {
            bTooLong = true;
            break;
        }
    }
    c = 0;
    return EndLine(bAny, bTooLong, line);
}

LineRead ReadFromFd(int fd, CInputLine& line) {
    return ReadLineFrom(
        [fd](char& c) {
            for (;;) {
                const ssize_t n = ::read(fd, &c, 1);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                // A descriptor left non-blocking by whoever started the program: no data yet
                // is not the end of the input.
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    struct pollfd wait {
                        fd, POLLIN, 0
                    };
                    ::poll(&wait, 1, -1);
                    continue;
                }
                return n > 0;
            }
        },
        line);
}

} // namespace

CInputLine::~CInputLine() {
    Clear();
}

bool CInputLine::Append(char c) {
    if (m_nLength >= kCapacity) {
        return false;
    }
    m_szText[m_nLength++] = c;
    return true;
}

void CInputLine::Clear() {
    WipeBytes(m_szText, sizeof m_szText);
    m_nLength = 0;
}

LineRead CStreamInput::ReadLine(std::string_view, Echo, CInputLine& line) {
    line.Clear();
    return ReadLineFrom([this](char& c) { return static_cast<bool>(m_in.get(c)); }, line);
}

LineRead CTerminalInput::ReadLine(std::string_view prompt, Echo echo, CInputLine& line) {
    line.Clear();
    if (!::isatty(m_fd)) {
        return ReadFromFd(m_fd, line);
    }
    m_prompts << prompt << std::flush;
    if (echo == Echo::Shown) {
        return ReadFromFd(m_fd, line);
    }
    const CHiddenEcho hidden(m_fd);
    if (!hidden.IsHidden()) {
        return LineRead::NoHiddenEcho;
    }
    return ReadFromFd(m_fd, line);
}

bool CTerminalInput::IsInteractive() const {
    return ::isatty(m_fd) != 0;
}

} // namespace frontend
