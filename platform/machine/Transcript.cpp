/*
 * Keeps timed entries in order of arrival and shows each to the sink, if set.
 */
#include "platform/machine/Transcript.h"

namespace machine {

void Transcript::Add(std::uint64_t timeMs, std::string text) {
    m_entries.push_back({timeMs, std::move(text)});
    if (m_sink) {
        // The entry is stored first; the sink's reference may dangle after a later Add or Clear.
        m_sink(m_entries.back());
    }
}

std::string Transcript::Format(const Entry& entry) {
    return std::to_string(entry.timeMs) + " " + entry.text;
}

} // namespace machine
