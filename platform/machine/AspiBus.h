// The ASPI bus of the 9x family: the plugged disks on the USB storage adapters, eight
// targets per adapter, a disk's unit n at logical unit n. A disk takes the first free
// target when it is plugged in and leaves it when it is pulled out, so the others keep
// theirs.
#pragma once

#include <vector>

namespace machine {

class FlashDisk;

class AspiBus {
public:
    static constexpr int kTargetsPerAdapter = 8;

    void Attach(FlashDisk& disk);
    void Detach(const FlashDisk& disk);

    // The USB storage adapter is there even with no disk on it.
    int AdapterCount() const;
    // Null when no disk sits at that place.
    FlashDisk* DiskAt(int adapter, int target) const;

private:
    std::vector<FlashDisk*> m_slots; // index = adapter * targets + target
};

} // namespace machine
