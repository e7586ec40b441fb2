/*
 * Carries text requests and answers over one loopback TCP connection, and converts between raw
 * bytes and the words of a line. Ask, Receive and Reply each go through Connect first, so the
 * socket is opened by whichever call comes first and kept afterwards. SendLine and ReadLine then
 * work on that socket, with m_buffer holding received bytes from one ReadLine to the next. Only
 * Ask takes m_lock, which keeps a request and its answer together when several threads share a
 * Link.
 */
#include "GroundLink.h"

#include <cstdio>
#include <cstdlib>

namespace ground {

std::string Hex(const void* data, std::size_t size) {
    if (size == 0) {
        return "-";
    }
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string Hex(const std::string& text) {
    return Hex(text.data(), text.size());
}

// Takes two digits at a time, so an odd last digit is dropped: "4f6" gives the single byte 0x4f.
std::vector<unsigned char> Unhex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    if (hex == "-") {
        return bytes;
    }
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

std::string UnhexText(const std::string& hex) {
    auto bytes = Unhex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// A run of blanks yields no empty word, which is why empty bytes are sent as "-": an empty word
// would vanish and shift the ones after it.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos) {
            end = line.size();
        }
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

// Base 0 lets the prefix decide: "16" and "0x10" both give 16. A word that is no number gives 0.
unsigned long Number(const std::string& word) {
    return std::strtoul(word.c_str(), nullptr, 0);
}

Link::Link() {
    InitializeCriticalSection(&m_lock);
}

Link::~Link() {
    if (m_socket != INVALID_SOCKET) {
        closesocket(m_socket);
    }
    DeleteCriticalSection(&m_lock);
}

bool Link::Connect() {
    if (m_socket != INVALID_SOCKET) {
        return true;
    }
    if (m_bFailed) {
        return false;
    }
    // Set before the attempt, so each early return below leaves it set and later calls give up at
    // once instead of trying again.
    m_bFailed = true;
    char port[16] = {};
    if (GetEnvironmentVariableA("OMBI_GROUND_PORT", port, sizeof port) == 0) {
        return false;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return false;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return false;
    }
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    m_socket = s;
    m_bFailed = false;
    return true;
}

bool Link::SendLine(const std::string& line) {
    std::string data = line + "\n";
    std::size_t sent = 0;
    // send may take only part of the data, so the rest is offered again from where it stopped.
    while (sent < data.size()) {
        int n = send(m_socket, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool Link::ReadLine(std::string* line) {
    for (;;) {
        std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            *line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        // One recv can bring half a line or several; what follows the first line end stays in
        // m_buffer for the next call.
        char chunk[4096];
        int n = recv(m_socket, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> Link::Ask(const std::string& request) {
    EnterCriticalSection(&m_lock);
    std::string answer;
    const bool ok = Connect() && SendLine(request) && ReadLine(&answer);
    LeaveCriticalSection(&m_lock);
    return ok ? Words(answer) : std::vector<std::string>{};
}

bool Link::Receive(std::string* line) {
    return Connect() && ReadLine(line);
}

bool Link::Reply(const std::string& line) {
    return Connect() && SendLine(line);
}

} // namespace ground
