// The setup library Ombi.exe loads under the Wine ground (setupapi.dll beside it, preferred
// to Wine's own): the device interfaces and device nodes of the disks come from the machine
// in the Linux-side `ombi` process, which the calls ask over the ground's link. The records
// are the SDK's, checked as Windows checks them. Loading it also puts the program's hooks
// in place (ProgramHooks.cpp).
#define _SETUPAPI_
#define _CFGMGR32_
#include "GroundLink.h"
#include "ProgramHooks.h"

#include <cfgmgr32.h>
#include <devguid.h>
#include <initguid.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The disk interface class.
const GUID kDiskInterface = {
    0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

// What an HDEVINFO points to here: a list taken once by SetupDiGetClassDevsA and owned by the
// caller until SetupDiDestroyDeviceInfoList deletes it. Members keep their places meanwhile,
// because interface records refer to them by position.
struct InterfaceSet {
    DWORD magic = 0x4f6d6269;
    GUID guid = {};
    struct Member {
        DWORD node;
        std::string path; // empty: its detail cannot be read
    };
    std::vector<Member> members;
};

// Null and INVALID_HANDLE_VALUE are ruled out before magic is read, as neither points to a set. A
// null result makes the callers fail with ERROR_INVALID_HANDLE.
InterfaceSet* SetOf(HDEVINFO handle) {
    auto* set = static_cast<InterfaceSet*>(handle);
    return set != nullptr && handle != INVALID_HANDLE_VALUE && set->magic == 0x4f6d6269 ? set
                                                                                        : nullptr;
}

// Serves the child and sibling queries alike: for node 5 it sends "child 5" and expects "ok" with
// a node number, or "cr" with the code to return. Any other answer, including the empty one of a
// missing link, becomes CR_NO_SUCH_DEVNODE. *out is written only on success.
CONFIGRET NodeQuery(const char* what, DEVINST node, DEVINST* out) {
    if (out == nullptr) {
        return CR_INVALID_POINTER;
    }
    auto answer = ground::ProgramLink().Ask(std::string(what) + " " + std::to_string(node));
    if (answer.size() < 2 || answer[0] != "ok") {
        return answer.size() >= 2 && answer[0] == "cr"
                   ? static_cast<CONFIGRET>(ground::Number(answer[1]))
                   : CR_NO_SUCH_DEVNODE;
    }
    *out = static_cast<DEVINST>(ground::Number(answer[1]));
    return CR_SUCCESS;
}

} // namespace

extern "C" {

// Returns a set in each case, also for a class it does not serve or when the link gives no answer.
// The caller then sees an empty list, and its first enumeration call ends with
// ERROR_NO_MORE_ITEMS.
HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* guid, PCSTR, HWND, DWORD flags) {
    auto* set = new InterfaceSet;
    if (guid != nullptr) {
        set->guid = *guid;
    }
    // Only present disk interfaces are the machine's; any other class is empty here.
    if (guid != nullptr && (flags & DIGCF_DEVICEINTERFACE) != 0 &&
        IsEqualGUID(*guid, kDiskInterface)) {
        auto answer = ground::ProgramLink().Ask("interfaces");
        // After the first word come pairs of node number and path in hexadecimal. The bound skips
        // an incomplete last pair: with four words, only words 1 and 2 make a member. A path sent
        // as "-" becomes empty, which marks a member without readable detail.
        for (std::size_t i = 1; i + 1 < answer.size(); i += 2) {
            set->members.push_back(
                {static_cast<DWORD>(ground::Number(answer[i])), ground::UnhexText(answer[i + 1])});
        }
    }
    return set;
}

WINBOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    InterfaceSet* set = SetOf(handle);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    set->magic = 0;
    delete set;
    return TRUE;
}

// The caller raises index from 0 until ERROR_NO_MORE_ITEMS. A class other than the one the set was
// made for ends the list in the same way.
WINBOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA, const GUID* guid,
                                           DWORD index, PSP_DEVICE_INTERFACE_DATA data) {
    InterfaceSet* set = SetOf(handle);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (guid == nullptr || !IsEqualGUID(*guid, set->guid) || index >= set->members.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = set->guid;
    data->Flags = SPINT_ACTIVE;
    // Carries the position on to SetupDiGetDeviceInterfaceDetailA, counted from 1 so that a zeroed
    // record is not mistaken for the first member: index 0 is stored as 1 and read back as
    // members[0].
    data->Reserved = index + 1;
    return TRUE;
}

// Usually called twice: with no buffer and size 0 to learn the length, which fails with
// ERROR_INSUFFICIENT_BUFFER, then with a buffer of that length. The order of the checks decides
// which error a caller sees.
WINBOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail,
                                                DWORD size, PDWORD required,
                                                PSP_DEVINFO_DATA info) {
    InterfaceSet* set = SetOf(handle);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (data == nullptr || data->Reserved == 0 || data->Reserved > set->members.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const InterfaceSet::Member& member = set->members[data->Reserved - 1];
    if (member.path.empty()) {
        SetLastError(ERROR_NO_SUCH_DEVINST);
        return FALSE;
    }
    // Counted from where DevicePath starts, plus the path and its terminating zero: a path of 40
    // characters at offset 4 needs 45 bytes.
    const DWORD needed = static_cast<DWORD>(
        offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + member.path.size() + 1);
    // Stored before the buffer is checked, so that a call failing for lack of room still learns
    // the length.
    if (required != nullptr) {
        *required = needed;
    }
    if (detail == nullptr && size != 0) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (detail != nullptr && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // needed is above 0, so a null detail, which can only get here with size 0, returns at this
    // point; the copy below has a buffer.
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (info != nullptr && info->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, member.path.c_str(), member.path.size() + 1);
    if (info != nullptr) {
        info->ClassGuid = GUID_DEVCLASS_DISKDRIVE;
        info->DevInst = member.node;
        info->Reserved = 0;
    }
    return TRUE;
}

CONFIGRET WINAPI CM_Get_Child(PDEVINST child, DEVINST node, ULONG) {
    return NodeQuery("child", node, child);
}

CONFIGRET WINAPI CM_Get_Sibling(PDEVINST sibling, DEVINST node, ULONG) {
    return NodeQuery("sibling", node, sibling);
}

CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST node, PSTR buffer, ULONG length, ULONG) {
    if (buffer == nullptr) {
        return CR_INVALID_POINTER;
    }
    auto answer = ground::ProgramLink().Ask("deviceid " + std::to_string(node));
    if (answer.size() < 2 || answer[0] != "ok") {
        return CR_NO_SUCH_DEVNODE;
    }
    const std::string id = ground::UnhexText(answer[1]);
    // The identifier needs one byte more for its terminating zero. When cut, it gets none:
    // "ABCDEF" with length 4 leaves just "ABCD" in the buffer.
    if (id.size() + 1 > length) {
        // The identifier cut to the room there is, as the call does.
        if (length > 0) {
            std::memcpy(buffer, id.c_str(), length);
        }
        return CR_BUFFER_SMALL;
    }
    std::memcpy(buffer, id.c_str(), id.size() + 1);
    return CR_SUCCESS;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Thread notifications must not patch again: PatchImport would then return the hooks
    // themselves as the originals, and each hook would call itself without end.
    if (reason == DLL_PROCESS_ATTACH) {
        ground::InstallProgramHooks();
    }
    return TRUE;
}

} // extern "C"
