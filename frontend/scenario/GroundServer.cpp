/*
 * Serves the link without threads: sockets are read only while some caller waits in ServeUntil,
 * WaitForDriver or AskDriver, which all come down to ServeOnce. That polls the sockets, accepts a
 * newcomer and has ReadFrom cut the input into lines. A connection counts as a library until it
 * sends the line "driver"; after that its lines are queued as answers for AskDriver, while other
 * clients' lines go to the handler. Two counters record how deep handling and asking are nested,
 * and the after-request work runs only when both are zero.
 */
#include "frontend/scenario/GroundServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace frontend {

// Writes two lower-case digits per byte, so "A\n" becomes 410a. Empty input becomes a dash,
// because LinkWords drops empty words and the value would vanish from the line.
std::string LinkHex(const std::string& bytes) {
    if (bytes.empty()) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Taken as unsigned, since a plain char may be negative from 0x80 up and would index before
    // the table. 0xE9 gives positions 14 and 9, hence e9.
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The reverse of LinkHex. Digits are taken in pairs and a last single one is ignored; a pair that
// does not start with a hexadecimal digit makes std::stoi throw.
std::string LinkUnhex(const std::string& hex) {
    std::string bytes;
    if (hex == "-") {
        return bytes;
    }
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::vector<std::string> LinkWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) {
            end = line.size();
        }
        // Two spaces in a row, or one at either end, give an empty stretch that is skipped, so "a
        // b" yields two words.
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

GroundServer::GroundServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        throw std::runtime_error("cannot make a socket for the Wine ground");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the kernel pick a free one, and getsockname then tells which. On failure the
    // socket is closed here by hand, since no destructor runs for an object whose constructor
    // throws.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(m_listen);
        throw std::runtime_error("cannot listen on the loopback interface for the Wine ground");
    }
    m_nPort = ntohs(address.sin_port);
}

GroundServer::~GroundServer() {
    for (const auto& client : m_clients) {
        ::close(client.fd);
    }
    ::close(m_listen);
}

void GroundServer::Accept() {
    int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        // Requests and answers are short lines that the other end waits for, so they must not be
        // held back to be merged with later data.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_clients.push_back({fd, {}});
    }
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE that would end the process; the rest of the line is then dropped
// without telling the caller.
void GroundServer::Send(int fd, const std::string& line) {
    std::string data = line + "\n";
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

void GroundServer::Answer(int client, const std::string& line) {
    Send(client, line);
}

// Takes what came from a client and handles its complete lines; false when it is gone.
bool GroundServer::ReadFrom(Client& client) {
    char chunk[65536];
    ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        // An interrupted read keeps the client. Zero bytes (the peer closed) or another error
        // returns false, and ServeOnce then closes and removes it.
        return n < 0 && errno == EINTR;
    }
    client.buffer.append(chunk, static_cast<std::size_t>(n));
    // One read may bring several lines or part of one: "ab\ncd" handles ab and leaves cd in the
    // buffer until its newline comes.
    for (std::size_t end; (end = client.buffer.find('\n')) != std::string::npos;) {
        std::string line = client.buffer.substr(0, end);
        client.buffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (client.fd == m_driver) {
            m_driverAnswers.push_back(line);
        } else if (line == "driver") {
            m_driver = client.fd;
        } else if (m_handler) {
            ++m_nHandling;
            auto answer = m_handler(client.fd, line);
            --m_nHandling;
            if (answer) {
                Send(client.fd, *answer);
            }
            // Runs after the answer has been sent, and also when the request was parked. If this
            // request came in while AskDriver was waiting, the work is left to the end of
            // AskDriver.
            if (m_nHandling == 0 && m_nAsking == 0 && m_afterRequest) {
                m_afterRequest();
            }
        }
    }
    return true;
}

void GroundServer::ServeOnce(std::chrono::steady_clock::time_point until) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
        return;
    }
    std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
    for (const auto& client : m_clients) {
        fds.push_back({client.fd, POLLIN, 0});
    }
    // The milliseconds are rounded down, so one is added: with 0.4 ms left, poll would otherwise
    // get 0 and the callers would spin. The wait is capped at a second; with 2500 ms left the
    // caller's loop simply comes back.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left + 1, 1000))) <=
        0) {
        return;
    }
    if (fds[0].revents & POLLIN) {
        Accept();
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        // Looked up again by descriptor because `fds` is a snapshot: accepting or removing clients
        // has since changed the vector. A client accepted in this round is first polled in the
        // next one.
        auto it = std::find_if(m_clients.begin(), m_clients.end(),
                               [fd = fds[i].fd](const Client& c) { return c.fd == fd; });
        if (it != m_clients.end() && !ReadFrom(*it)) {
            if (it->fd == m_driver) {
                // Ends the wait in AskDriver at once, and lets a later connection take the
                // driver's place.
                m_driver = -1;
            }
            ::close(it->fd);
            m_clients.erase(it);
        }
    }
}

void GroundServer::ServeUntil(std::chrono::steady_clock::time_point until) {
    while (std::chrono::steady_clock::now() < until) {
        ServeOnce(until);
    }
}

bool GroundServer::WaitForDriver(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_driver < 0 && std::chrono::steady_clock::now() < until) {
        // Serves in slices of 50 ms, so the driver is noticed at the end of a slice and the limit
        // can be passed by about that much.
        ServeFor(std::chrono::milliseconds(50));
    }
    return m_driver >= 0;
}

std::optional<std::string> GroundServer::AskDriver(const std::string& line,
                                                   std::chrono::milliseconds limit) {
    if (m_driver < 0) {
        return std::nullopt;
    }
    // One request to the driver at a time: what a request's handling wants to ask the
    // driver waits until this answer is in.
    ++m_nAsking;
    // Drops a late answer to an earlier request that had timed out, which would otherwise be taken
    // for the answer to this one.
    m_driverAnswers.clear();
    Send(m_driver, line);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_driverAnswers.empty() && m_driver >= 0 && std::chrono::steady_clock::now() < until) {
        ServeOnce(until);
    }
    --m_nAsking;
    std::optional<std::string> answer;
    if (!m_driverAnswers.empty()) {
        answer = m_driverAnswers.front();
    }
    m_driverAnswers.clear();
    // Does the work that requests served during the wait had to put off, unless this call was
    // itself made from a handler or from within another question.
    if (m_nAsking == 0 && m_nHandling == 0 && m_afterRequest) {
        m_afterRequest();
    }
    return answer;
}

} // namespace frontend
