/*
 * Hands out 32-bit tokens for host pointers and turns them back. Two maps hold the pairs, one for
 * each direction, so Map and Release must update both.
 */
#include "platform/machine/AddressTokens.h"

namespace machine {

std::uint32_t AddressTokens::Map(const void* pointer) {
    if (pointer == nullptr) {
        return 0;
    }
    if (auto it = m_byPointer.find(pointer); it != m_byPointer.end()) {
        return it->second;
    }
    if (m_byToken.size() >= kMaxMapped) {
        // The map is ordered, so this is the lowest token, the oldest until the numbers wrap.
        Release(m_byToken.begin()->first);
    }
    std::uint32_t token = m_next;
    m_next += 0x1000;
    // 0xFFFFF000 + 0x1000 wraps to 0, which stands for null.
    if (m_next < kFirstToken) {
        m_next = kFirstToken; // wrapped after four billion bytes of tokens
    }
    m_byToken[token] = const_cast<void*>(pointer);
    m_byPointer[pointer] = token;
    return token;
}

void* AddressTokens::Resolve(std::uint32_t token) const {
    auto it = m_byToken.find(token);
    return it == m_byToken.end() ? nullptr : it->second;
}

void AddressTokens::Release(std::uint32_t token) {
    auto it = m_byToken.find(token);
    if (it == m_byToken.end()) {
        return;
    }
    m_byPointer.erase(it->second);
    m_byToken.erase(it);
}

} // namespace machine
