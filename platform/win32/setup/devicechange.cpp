// Device-change broadcasts to every top-level window. They come from outside the program's
// thread (the machine's plug and unplug), so they are queued and sent when the thread next
// looks for messages, the records copied.
#include "platform/win32/user/Desktop.h"

#include "platform/win32/dbt.h"

#include <algorithm>
#include <cstring>
#include <string>

using win32::Desktop;

namespace {

// Where the name starts within the record. The declared array is only a placeholder, so sizes are
// reckoned from this offset and not from the size of the structure.
constexpr std::size_t kInterfaceNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);

std::string EventName(WPARAM event) {
    switch (event) {
    case DBT_DEVICEARRIVAL:
        return "arrival";
    case DBT_DEVICEQUERYREMOVE:
        return "queryremove";
    case DBT_DEVICEQUERYREMOVEFAILED:
        return "queryremovefailed";
    case DBT_DEVICEREMOVEPENDING:
        return "removepending";
    case DBT_DEVICEREMOVECOMPLETE:
        return "removecomplete";
    case DBT_DEVNODES_CHANGED:
        return "devnodeschanged";
    default:
        return "event " + std::to_string(event);
    }
}

// Builds the tail of the recorded line, with its own leading space so that a null record adds
// nothing. The device type in the header decides which full structure the record is read as.
std::string Describe(const DEV_BROADCAST_HDR* record) {
    if (record == nullptr) {
        return "";
    }
    switch (record->dbch_devicetype) {
    case DBT_DEVTYP_VOLUME: {
        const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(record);
        std::string text = " volume";
        for (int bit = 0; bit < 26; ++bit) {
            // Bit 0 is drive A, so a mask of 0x5 gives " volume A: C:".
            if ((volume->dbcv_unitmask & (1u << bit)) != 0) {
                text += std::string(" ") + static_cast<char>('A' + bit) + ":";
            }
        }
        return text;
    }
    case DBT_DEVTYP_DEVICEINTERFACE: {
        const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(record);
        return " interface " + win32::Quote(device->dbcc_name);
    }
    default:
        return " type " + std::to_string(record->dbch_devicetype);
    }
}

} // namespace

namespace win32 {

// Both helpers below end here. The queued message owns a copy of the record's bytes, so the
// caller's record may go as soon as this returns. A null record sends no data.
void BroadcastDeviceChange(WPARAM event, const DEV_BROADCAST_HDR* record) {
    auto& desk = Desktop::Current();
    IncomingSend send{WM_DEVICECHANGE, event, {}};
    if (record != nullptr) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
        // The record's own size field says how much is copied, and at least a full header is taken
        // even if that field is smaller. Callers must therefore set the size to cover everything
        // they filled in.
        send.data.assign(
            bytes, bytes + std::max<std::size_t>(record->dbch_size, sizeof(DEV_BROADCAST_HDR)));
    }
    desk.Record("devicechange " + EventName(event) + Describe(record));
    desk.Queue().SendFromOutside(std::move(send));
}

// One broadcast can cover several drives, one bit each. The record is a local, which is enough
// because its bytes are copied before the call returns.
void BroadcastVolumeChange(WPARAM event, DWORD unitMask, WORD flags) {
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = unitMask;
    volume.dbcv_flags = flags;
    BroadcastDeviceChange(event, reinterpret_cast<const DEV_BROADCAST_HDR*>(&volume));
}

void BroadcastInterfaceChange(WPARAM event, const GUID& interfaceClass, const char* name) {
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // Counts the name and its terminator: with the name at offset 28, a 10-character name makes 39
    // bytes. A null name is sent as an empty one.
    const std::size_t size = kInterfaceNameOffset + length + 1;
    // Room for the whole record even when the name is short, zeroed.
    std::vector<std::uint8_t> buffer(std::max(size, sizeof(DEV_BROADCAST_DEVICEINTERFACE_A)));
    auto* device = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(buffer.data());
    // The reckoned size is stored, not the buffer's, which can be larger for a very short name.
    device->dbcc_size = static_cast<DWORD>(size);
    device->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    device->dbcc_reserved = 0;
    device->dbcc_classguid = interfaceClass;
    // Only the characters are copied; the terminator is the zero byte already in the buffer after
    // them.
    if (length != 0) {
        std::memcpy(buffer.data() + kInterfaceNameOffset, name, length);
    }
    BroadcastDeviceChange(event, reinterpret_cast<const DEV_BROADCAST_HDR*>(buffer.data()));
}

} // namespace win32
