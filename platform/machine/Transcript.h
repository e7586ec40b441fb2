// What happened on the machine, one line per observable event, stamped with the clock.
// Secrets (typed passwords, password blocks) never go in here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace machine {

class Transcript {
public:
    struct Entry {
        std::uint64_t timeMs;
        std::string text;
    };

    void Add(std::uint64_t timeMs, std::string text);
    const std::vector<Entry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }
    // Called for every new entry, e.g. to print the transcript as it grows.
    void SetSink(std::function<void(const Entry&)> sink) { m_sink = std::move(sink); }

    static std::string Format(const Entry& entry);

private:
    std::vector<Entry> m_entries;
    std::function<void(const Entry&)> m_sink;
};

} // namespace machine
