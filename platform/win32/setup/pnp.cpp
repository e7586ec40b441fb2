// What the system tells every top-level window when a flash disk comes or goes, or when
// its protected area opens or closes: device interface and volume broadcasts.
#include "platform/machine/AsciiText.h"
#include "platform/machine/Machine.h"
#include "platform/win32/dbt.h"
#include "platform/win32/setupapi.h"
#include "platform/win32/user/Desktop.h"

#include <map>
#include <memory>
#include <string>

namespace win32 {

namespace {

// The USB device of the supported controller: vendor 0D5A, product 4F27.
const GUID kUsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// Named by the instance the system gave the disk's USB device (its serial when unique).
std::string UsbDeviceName(const machine::FlashDisk& disk) {
    return "\\\\?\\USB#VID_0D5A&PID_4F27#" + machine::ToUpperAscii(disk.Names().usbInstance) +
           "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
}

DWORD LetterBit(char letter) {
    return letter >= 'A' && letter <= 'Z' ? 1u << (letter - 'A') : 0;
}

DWORD VolumeMask(machine::Machine& m, const machine::FlashDisk& disk) {
    DWORD mask = 0;
    for (int unit = 0; unit < disk.UnitCount(); ++unit) {
        mask |= LetterBit(m.Views().LetterOf(disk, unit));
    }
    return mask;
}

// The letters each plugged disk got, so its removal names them after the views forgot.
using LetterMasks = std::map<const machine::FlashDisk*, DWORD>;

void Announce(machine::Machine& m, LetterMasks& masks, machine::FlashDisk& disk, bool plugged) {
    const bool nt = !m.Os().Is9x();
    if (plugged) {
        if (nt) {
            BroadcastInterfaceChange(DBT_DEVICEARRIVAL, kUsbDeviceInterface,
                                     UsbDeviceName(disk).c_str());
            for (int unit = 0; unit < disk.UnitCount(); ++unit) {
                BroadcastInterfaceChange(DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_DISK,
                                         disk.InterfacePath(unit).c_str());
            }
        }
        masks[&disk] = VolumeMask(m, disk);
        if (masks[&disk] != 0) {
            BroadcastVolumeChange(DBT_DEVICEARRIVAL, masks[&disk]);
        }
        return;
    }
    const DWORD mask = masks[&disk];
    masks.erase(&disk);
    if (mask != 0) {
        BroadcastVolumeChange(DBT_DEVICEREMOVECOMPLETE, mask);
    }
    if (nt) {
        for (int unit = 0; unit < disk.UnitCount(); ++unit) {
            BroadcastInterfaceChange(DBT_DEVICEREMOVECOMPLETE, GUID_DEVINTERFACE_DISK,
                                     disk.InterfacePath(unit).c_str());
        }
        BroadcastInterfaceChange(DBT_DEVICEREMOVECOMPLETE, kUsbDeviceInterface,
                                 UsbDeviceName(disk).c_str());
    }
}

void AnnounceMediaChange(machine::Machine& m, machine::FlashDisk& disk, int unit) {
    if (DWORD mask = LetterBit(m.Views().LetterOf(disk, unit))) {
        BroadcastVolumeChange(DBT_DEVICEREMOVECOMPLETE, mask, DBTF_MEDIA);
        BroadcastVolumeChange(DBT_DEVICEARRIVAL, mask, DBTF_MEDIA);
    }
}

} // namespace

void ConnectPlugAndPlay(machine::Machine& m) {
    auto masks = std::make_shared<LetterMasks>();
    for (const auto& disk : m.Disks()) {
        if (disk->IsPlugged()) {
            (*masks)[disk.get()] = VolumeMask(m, *disk);
        }
    }
    m.AddPlugListener([&m, masks](machine::FlashDisk& disk, bool plugged) {
        Announce(m, *masks, disk, plugged);
    });
    m.AddMediaChangeListener(
        [&m](machine::FlashDisk& disk, int unit) { AnnounceMediaChange(m, disk, unit); });
}

} // namespace win32
