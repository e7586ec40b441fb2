/*
 * Goes through the interfaces of one device class and hands the path and device node of those it
 * can read to a callback. Each interface's detail is asked for twice, first for its size and then
 * for its content. The path points into a buffer that is freed right after the callback returns,
 * so a callback that needs it later must copy it.
 */
#include "disk/DiskInterfaces.h"

#include <cstddef>

namespace {

constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
// The 32-bit record sizes of the setup library.
constexpr DWORD kInterfaceRecordSize = 28;
constexpr DWORD kDeviceInfoRecordSize = 28;
constexpr DWORD kDetailRecordSize = 5;
// The setup library checks each size field against its own record.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == kInterfaceRecordSize);
static_assert(sizeof(SP_DEVINFO_DATA) == kDeviceInfoRecordSize);
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + 1 == kDetailRecordSize);

} // namespace

void WalkDeviceInterfaces(const GUID& interfaceClass, UnreadableInterface onUnreadable,
                          const std::function<void(LPCSTR path, DEVINST node)>& visit) {
    HDEVINFO set = SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, kPresentInterfaces);
    if (set == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = kInterfaceRecordSize;
    for (DWORD member = 0;
         SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, member, &data); ++member) {
        DWORD size = 0;
        // Without a buffer this call only reports how many bytes are needed. If it reports
        // nothing, size stays 0 and detail becomes null.
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
        // A size that cannot even hold the record's size field is a failed allocation.
        auto* detail = size >= sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
                           ? static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(LocalAlloc(LPTR, size))
                           : nullptr;
        SP_DEVINFO_DATA info = {};
        info.cbSize = kDeviceInfoRecordSize;
        bool read = false;
        if (detail != nullptr) {
            detail->cbSize = kDetailRecordSize;
            read =
                SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, &info) != FALSE;
        }
        if (read) {
            visit(detail->DevicePath, info.DevInst);
        }
        if (detail != nullptr) {
            LocalFree(detail);
        }
        // StopWalk leaves the loop but still reaches the release of the device list below; Skip
        // goes on with the next member.
        if (!read && onUnreadable == UnreadableInterface::StopWalk) {
            break;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
}
