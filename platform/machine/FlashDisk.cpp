#include "platform/machine/FlashDisk.h"

#include <cctype>

namespace machine {

FlashDisk::FlashDisk(DiskSpec description)
    : m_spec(std::move(description)), m_controller(m_spec.settings, m_spec.secrets) {
}

void FlashDisk::Plug() {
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

std::string FlashDisk::UnitId(int unit) const {
    return Serial() + "&" + static_cast<char>('0' + unit);
}

std::string FlashDisk::InterfacePath(int unit) const {
    std::string path = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#" + UnitId(unit) +
                       "#" + kDiskInterfaceClassText;
    for (char& c : path) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return path;
}

} // namespace machine
