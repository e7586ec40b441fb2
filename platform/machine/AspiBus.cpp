/*
 * Maps adapter and target numbers to attached disks through one flat list of borrowed pointers.
 * Detach empties a slot instead of erasing it, so the other disks keep their addresses, and Attach
 * fills the first gap.
 */
#include "platform/machine/AspiBus.h"

#include <algorithm>

namespace machine {

void AspiBus::Attach(FlashDisk& disk) {
    auto free = std::find(m_slots.begin(), m_slots.end(), nullptr);
    if (free == m_slots.end()) {
        m_slots.push_back(&disk);
    } else {
        *free = &disk;
    }
}

void AspiBus::Detach(const FlashDisk& disk) {
    std::replace_if(
        m_slots.begin(), m_slots.end(), [&disk](const FlashDisk* d) { return d == &disk; },
        nullptr);
}

int AspiBus::AdapterCount() const {
    auto used = std::find_if(m_slots.rbegin(), m_slots.rend(),
                             [](const FlashDisk* d) { return d != nullptr; });
    // One past the last used slot: with slots 0 and 2 taken, 3.
    const auto slots = static_cast<std::size_t>(m_slots.rend() - used);
    return std::max<int>(1,
                         static_cast<int>((slots + kTargetsPerAdapter - 1) / kTargetsPerAdapter));
}

FlashDisk* AspiBus::DiskAt(int adapter, int target) const {
    // A target beyond the range would land on the next adapter's disks.
    if (adapter < 0 || target < 0 || target >= kTargetsPerAdapter) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(adapter * kTargetsPerAdapter + target);
    return index < m_slots.size() ? m_slots[index] : nullptr;
}

} // namespace machine
