// 32-bit names for host buffers. Request blocks of a 32-bit program carry buffer addresses
// in 4-byte fields; on this 64-bit host the machine hands out a token instead and resolves
// it while the request runs. This is the only place that maps between the two.
#pragma once

#include <cstdint>
#include <map>

namespace machine {

class AddressTokens {
public:
    // Zero stays the null pointer. The same pointer gets the same token while mapped.
    std::uint32_t Map(const void* pointer);
    // Null for an unknown token.
    void* Resolve(std::uint32_t token) const;
    // A request is over: its buffer's token is no longer valid.
    void Release(std::uint32_t token);
    std::size_t MappedCount() const { return m_byToken.size(); }

private:
    // Tokens that are never released (a request built but not sent) are dropped oldest
    // first, so the table cannot grow without end.
    static constexpr std::size_t kMaxMapped = 1024;
    static constexpr std::uint32_t kFirstToken = 0x00400000;

    std::map<std::uint32_t, void*> m_byToken;
    std::map<const void*, std::uint32_t> m_byPointer;
    std::uint32_t m_next = kFirstToken;
};

} // namespace machine
