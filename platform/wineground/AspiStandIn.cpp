// The ASPI manager Ombi.exe loads under the Wine ground as Windows 98 or Me (wnaspi32.dll
// beside it, preferred to Wine's own): the bus and its disks are the machine's in the
// Linux-side `ombi` process, asked over the ground's link. The request blocks are laid out
// as the program lays them out (platform/win32/wnaspi32.h, shared with the product). The
// machine keeps the disks, so this library may come and go with the program's teardowns.
#include "GroundLink.h"

#include "platform/win32/wnaspi32.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

ground::Link& AspiLink() {
    static ground::Link link;
    return link;
}

DWORD Get32(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void PutText(BYTE* dest, std::size_t size, const char* text) {
    std::memset(dest, ' ', size);
    std::memcpy(dest, text, std::min(size, std::strlen(text)));
}

int AdapterCount() {
    auto answer = AspiLink().Ask("aspi adapters");
    return answer.size() >= 2 && answer[0] == "ok" ? static_cast<int>(ground::Number(answer[1]))
                                                   : 0;
}

DWORD Finish(BYTE* block, BYTE status) {
    block[srb::kStatus] = status;
    return status;
}

DWORD Execute(BYTE* block) {
    const DWORD length = Get32(block + srb_exec::kBufLen);
    auto* buffer =
        reinterpret_cast<BYTE*>(static_cast<ULONG_PTR>(Get32(block + srb_exec::kBufPointer)));
    const BYTE cdbLength = block[srb_exec::kCdbLen];
    if (cdbLength == 0 || cdbLength > srb_exec::kCdbSize || (length > 0 && buffer == nullptr)) {
        return Finish(block, SS_ERR);
    }
    const BYTE flags = block[srb::kFlags];
    const char* direction = (flags & SRB_DIR_OUT) ? "out" : (flags & SRB_DIR_IN) ? "in" : "none";
    std::string line = "aspi exec " + std::to_string(block[srb::kHaId]) + " " +
                       std::to_string(block[srb_exec::kTarget]) + " " +
                       std::to_string(block[srb_exec::kLun]) + " " + direction + " " +
                       std::to_string(length) + " " +
                       ground::Hex(block + srb_exec::kCdbByte, cdbLength) + " " +
                       ((flags & SRB_DIR_OUT) ? ground::Hex(buffer, length) : "-");
    // ok SRB-STATUS HOST-STATUS TARGET-STATUS SENSE DATA
    auto answer = AspiLink().Ask(line);
    BYTE status = SS_ERR;
    if (answer.size() >= 6 && answer[0] == "ok") {
        status = static_cast<BYTE>(ground::Number(answer[1]));
        block[srb_exec::kHaStat] = static_cast<BYTE>(ground::Number(answer[2]));
        block[srb_exec::kTargStat] = static_cast<BYTE>(ground::Number(answer[3]));
        auto sense = ground::Unhex(answer[4]);
        const std::size_t room = std::min<std::size_t>(
            {sense.size(), block[srb_exec::kSenseLen], srb_exec::kSenseAreaSize});
        std::memcpy(block + srb_exec::kSenseArea, sense.data(), room);
        auto data = ground::Unhex(answer[5]);
        if ((flags & SRB_DIR_IN) && buffer != nullptr) {
            std::memcpy(buffer, data.data(), std::min<std::size_t>(data.size(), length));
        }
    }
    // The request completes before the call returns; the event says so as it would later.
    block[srb::kStatus] = status;
    HANDLE event =
        reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(Get32(block + srb_exec::kPostProc)));
    if ((flags & SRB_EVENT_NOTIFY) && event != nullptr) {
        SetEvent(event);
    }
    return status;
}

} // namespace

extern "C" {

__declspec(dllexport) DWORD GetASPI32SupportInfo() {
    const int adapters = AdapterCount();
    if (adapters == 0) {
        return static_cast<DWORD>(SS_NO_ADAPTERS) << 8;
    }
    return (static_cast<DWORD>(SS_COMP) << 8) | static_cast<DWORD>(adapters);
}

__declspec(dllexport) DWORD SendASPI32Command(LPVOID request) {
    auto* block = static_cast<BYTE*>(request);
    if (block == nullptr) {
        return SS_INVALID_CMD;
    }
    switch (block[srb::kCmd]) {
    case SC_HA_INQUIRY: {
        const int adapters = AdapterCount();
        if (block[srb::kHaId] >= adapters) {
            return Finish(block, SS_INVALID_HA);
        }
        block[srb_ha::kHaCount] = static_cast<BYTE>(adapters);
        PutText(block + srb_ha::kManagerId, 16, "ASPI for WIN32");
        PutText(block + srb_ha::kIdentifier, 16, "USB Storage");
        auto answer = AspiLink().Ask("aspi targets");
        block[srb_ha::kMaxTargets] =
            answer.size() >= 2 ? static_cast<BYTE>(ground::Number(answer[1])) : 8;
        return Finish(block, SS_COMP);
    }
    case SC_GET_DEV_TYPE: {
        auto answer = AspiLink().Ask("aspi device " + std::to_string(block[srb::kHaId]) + " " +
                                     std::to_string(block[srb_gdev::kTarget]) + " " +
                                     std::to_string(block[srb_gdev::kLun]));
        if (answer.size() < 2 || answer[0] != "ok") {
            return Finish(block, SS_NO_DEVICE);
        }
        block[srb_gdev::kDeviceType] = static_cast<BYTE>(ground::Number(answer[1]));
        return Finish(block, SS_COMP);
    }
    case SC_EXEC_SCSI_CMD:
        return Execute(block);
    default:
        return Finish(block, SS_INVALID_CMD);
    }
}

} // extern "C"
