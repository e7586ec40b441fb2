// Device-interface enumeration over the machine's device views. A device-info set is a
// snapshot taken when it is made, as the setup library's is.
#include "platform/win32/setupapi.h"

#include "platform/machine/Machine.h"
#include "platform/win32/kernel.h"

#include <cstdio>
#include <cstring>
#include <vector>

const GUID GUID_DEVINTERFACE_DISK = {
    0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

namespace {

// The device setup class of disk drives, {4D36E967-E325-11CE-BFC1-08002BE10318}.
constexpr GUID kDiskDriveClass = {
    0x4D36E967, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Callers must set cbSize to exactly this value: 4 bytes of size, 16 of GUID, 4 of flags and 4
// reserved.
constexpr DWORD kInterfaceDataSize = 28;
constexpr DWORD kDevInfoDataSize = 28;
constexpr DWORD kDetailDataSize = 5;
// The path text starts right after the 4-byte cbSize, as the detail record is packed.
constexpr DWORD kDetailPathOffset = 4;

// The handle's object holds copies of the interfaces it matched, so an index given out by the
// enumeration keeps naming the same interface until the set is closed.
class DeviceInfoSet : public machine::KernelObject {
public:
    DeviceInfoSet(GUID guid, std::vector<machine::DeviceInterface> interfaces)
        : m_guid(guid), m_interfaces(std::move(interfaces)) {}
    const char* Kind() const override { return "devinfo"; }

    GUID m_guid;
    std::vector<machine::DeviceInterface> m_interfaces;
};

// Gives lower-case text of 38 characters: 32 hex digits, 4 dashes and 2 braces. With the
// terminator that is 39 bytes, which fits the buffer.
std::string GuidText(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Sets ERROR_INVALID_HANDLE itself when it finds no set, so callers just return FALSE and must not
// overwrite the error.
DeviceInfoSet* FindSet(HDEVINFO set) {
    auto handle = static_cast<machine::KernelObjects::Handle>(HandleToLong(set));
    auto* object = machine::Current().Objects().GetAs<DeviceInfoSet>(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return object;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace

// Failure is INVALID_HANDLE_VALUE, not null. When no interface matches, the caller still gets a
// set, and its enumeration ends at index 0.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR, LPVOID, DWORD flags) {
    auto& m = machine::Current();
    if ((flags & DIGCF_DEVICEINTERFACE) == 0 || classGuid == nullptr) {
        SetLastError(ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    const std::string wanted = GuidText(*classGuid);
    std::vector<machine::DeviceInterface> found;
    for (const auto& i : m.Views().Interfaces()) {
        // GuidText writes lower-case digits, so the comparison ignores case to accept a view whose
        // GUID text is in capitals.
        if (machine::EqualsNoCase(i.classGuid, wanted)) {
            found.push_back(i);
        }
    }
    auto handle = m.Objects().Add(std::make_unique<DeviceInfoSet>(*classGuid, std::move(found)));
    return LongToHandle(static_cast<LONG>(handle));
}

// Callers ask for index 0, 1, 2 and so on until ERROR_NO_MORE_ITEMS. With two interfaces in the
// set, 0 and 1 succeed and 2 ends the loop.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID* interfaceClass,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData) {
    DeviceInfoSet* s = FindSet(set);
    if (s == nullptr) {
        return FALSE;
    }
    if (interfaceData == nullptr || interfaceClass == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (interfaceData->cbSize != kInterfaceDataSize) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // A class other than the one the set was made for reads as an empty list, not as a bad
    // parameter.
    if (GuidText(*interfaceClass) != GuidText(s->m_guid) || memberIndex >= s->m_interfaces.size()) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    interfaceData->InterfaceClassGuid = *interfaceClass;
    interfaceData->Flags = SPINT_ACTIVE;
    // The index travels in the caller's record; SetupDiGetDeviceInterfaceDetailA uses it to find
    // the interface again.
    interfaceData->Reserved = memberIndex;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      LPDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) {
    DeviceInfoSet* s = FindSet(set);
    if (s == nullptr) {
        return FALSE;
    }
    // Reserved comes back from the caller's memory, so it is checked against the list before it is
    // used as an index.
    if (interfaceData == nullptr || interfaceData->cbSize != kInterfaceDataSize ||
        interfaceData->Reserved >= s->m_interfaces.size()) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const machine::DeviceInterface& i = s->m_interfaces[interfaceData->Reserved];
    // Offset, text and terminator: a path of 10 characters needs 4 + 10 + 1 = 15 bytes.
    const DWORD needed = kDetailPathOffset + static_cast<DWORD>(i.path.size()) + 1;
    // Written ahead of the buffer checks, because a caller first asks for the size with no buffer
    // and reads it here although the call returns FALSE.
    if (requiredSize != nullptr) {
        *requiredSize = needed;
    }
    if (detail == nullptr) {
        return Fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
    }
    // This is the fixed size of the record, 5, and not the size of the allocation, which comes in
    // detailSize.
    if (detail->cbSize != kDetailDataSize) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (detailSize < needed) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // Checked before the path is copied, so a refused call leaves the detail record untouched.
    if (deviceInfo != nullptr && deviceInfo->cbSize != kDevInfoDataSize) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // Comes after the size checks, so the size of an unreadable interface can still be asked for.
    if (!i.detailReadable) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    std::memcpy(detail->DevicePath, i.path.c_str(), i.path.size() + 1);
    if (deviceInfo != nullptr) {
        deviceInfo->ClassGuid = kDiskDriveClass;
        deviceInfo->DevInst = i.node;
        deviceInfo->Reserved = 0;
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    // Looking the set up first refuses a handle that names no device-info set before anything is
    // closed.
    if (FindSet(set) == nullptr) {
        return FALSE;
    }
    machine::Current().Objects().Close(
        static_cast<machine::KernelObjects::Handle>(HandleToLong(set)));
    return TRUE;
}
