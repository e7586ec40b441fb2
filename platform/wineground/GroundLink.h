// The line protocol between the pieces of the Wine ground that run inside Wine (the stand-in
// libraries loaded into Ombi.exe, the driver program) and the `ombi` process on the Linux
// side that keeps the machine: one request line, one answer line, over a local TCP socket
// whose port the Linux side puts in OMBI_GROUND_PORT. Words are separated by one blank;
// bytes and texts travel as hexadecimal ("-" when empty).
#pragma once

// Winsock first: <windows.h> would bring the old one.
#include <winsock2.h>

#include <windows.h>

#include <string>
#include <vector>

namespace ground {

std::string Hex(const void* data, std::size_t size);
std::string Hex(const std::string& text);
std::vector<unsigned char> Unhex(const std::string& hex);
std::string UnhexText(const std::string& hex);
std::vector<std::string> Words(const std::string& line);
unsigned long Number(const std::string& word);

class Link {
public:
    Link();
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Sends one request and returns the words of its answer; empty when the Linux side is
    // not there (the link is made on first use and kept).
    std::vector<std::string> Ask(const std::string& request);
    // For the driver: the next request from the Linux side, and its answer.
    bool Receive(std::string* line);
    bool Reply(const std::string& line);

private:
    bool Connect();
    bool SendLine(const std::string& line);
    bool ReadLine(std::string* line);

    CRITICAL_SECTION m_lock;
    SOCKET m_socket = INVALID_SOCKET;
    bool m_bFailed = false;
    std::string m_buffer;
};

} // namespace ground
