/*
 * Joins a disk's description, controller and command target into one pluggable disk, carries its
 * plug state over to the controller's power, and builds the system names of its units.
 */
#include "platform/machine/FlashDisk.h"

#include "platform/machine/DeviceNames.h"
#include "platform/machine/Registry.h"

namespace machine {

// Members are initialised in declaration order, so the description must stay first: the
// controller, the target and both names read it.
FlashDisk::FlashDisk(DiskDescription description)
    : m_description(std::move(description)),
      m_controller(m_description.settings, m_description.secrets),
      m_pTarget(m_description.backend ? m_description.backend.get() : &m_model), m_names{Serial(),
                                                                                         Serial()} {
}

void FlashDisk::Plug() {
    // A repeated call must not raise the generation, or open handles would go stale without a
    // replug.
    if (m_bPlugged) {
        return;
    }
    m_bPlugged = true;
    ++m_generation;
    m_controller.PowerOn();
}

void FlashDisk::Unplug() {
    if (!m_bPlugged) {
        return;
    }
    m_bPlugged = false;
    m_controller.PowerOff();
}

InquiryIdentity FlashDisk::Identity() const {
    return ReadInquiryIdentity(m_controller.StandardInquiry());
}

std::string FlashDisk::UnitId(int unit) const {
    // One digit is enough, as a disk has at most two units: unit 1 ends in "&1".
    return m_names.unitIdBase + "&" + static_cast<char>('0' + unit);
}

std::string FlashDisk::InstanceId(int unit) const {
    return ToUpperAscii(names::UsbstorDeviceId(Identity()) + "\\" + UnitId(unit));
}

std::string FlashDisk::InterfacePath(int unit) const {
    return names::InterfacePath(InstanceId(unit), kDiskInterfaceClassText);
}

} // namespace machine
