// The Linux end of the Wine ground's link: a TCP socket on the loopback interface that the
// pieces inside Wine connect to (the stand-in libraries in each Ombi.exe, the driver
// program). Requests from the libraries are answered by a handler as they come, whenever
// the scenario waits; the driver is the one connection that answers our requests instead.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

class GroundServer {
public:
    // The handler's answer to one request line; nullopt parks the request until Answer().
    using Handler = std::function<std::optional<std::string>(int client, const std::string& line)>;

    GroundServer();
    ~GroundServer();
    GroundServer(const GroundServer&) = delete;
    GroundServer& operator=(const GroundServer&) = delete;

    int Port() const { return m_nPort; }
    bool HasDriver() const { return m_driver >= 0; }
    bool IsAsking() const { return m_nAsking > 0; }
    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // Work to do once a request is answered, outside any handler (what the program must
    // not wait for, as the system's broadcasts).
    void SetAfterRequest(std::function<void()> work) { m_afterRequest = std::move(work); }

    // Serves requests until `until` has passed.
    void ServeUntil(std::chrono::steady_clock::time_point until);
    void ServeFor(std::chrono::milliseconds time) {
        ServeUntil(std::chrono::steady_clock::now() + time);
    }
    // Waits, serving, until the driver program has connected; false after `limit`.
    bool WaitForDriver(std::chrono::milliseconds limit);
    // One request to the driver and its answer (nullopt: it did not answer in `limit`).
    std::optional<std::string>
    AskDriver(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Answers a parked request.
    void Answer(int client, const std::string& line);

private:
    struct Client {
        int fd;
        std::string buffer;
    };
    void ServeOnce(std::chrono::steady_clock::time_point until);
    void Accept();
    bool ReadFrom(Client& client);
    void Send(int fd, const std::string& line);

    int m_listen = -1;
    int m_nPort = 0;
    std::vector<Client> m_clients;
    int m_driver = -1;
    std::vector<std::string> m_driverAnswers;
    Handler m_handler;
    std::function<void()> m_afterRequest;
    int m_nHandling = 0;
    int m_nAsking = 0;
};

// Hexadecimal as the link carries bytes ("-": none), and the words of a line.
std::string LinkHex(const std::string& bytes);
std::string LinkUnhex(const std::string& hex);
std::vector<std::string> LinkWords(const std::string& line);

} // namespace frontend
