// The 9x family's way to the selected disk's units: every target of every host adapter on
// the ASPI bus is asked who it is, and the units of the supported kind are asked for
// their serial and size.
#include "disk/CDiskDiscovery.h"
#include "disk/DiscoveryText.h"
#include "disk/VendorCommands.h"

#include <cstring>

namespace {

constexpr int kDefaultTargets = 8;
constexpr int kWideTargets = 16;
constexpr BYTE kLunsPerTarget = 3;
constexpr DiskAddress kAddressBytes = 0x00FFFFFF; // adapter, target, logical unit

} // namespace

AspiWalkResult CDiskDiscovery::ScanAspiBus(LPCSTR model, LPCSTR revision, LPCSTR serial) {
    const bool replaced = m_pfnSupportInfo != nullptr && m_pfnSendCommand != nullptr;
    GETASPI32SUPPORTINFO supportInfo =
        replaced ? m_pfnSupportInfo : m_channel.AspiSupportInfoProc();
    SENDASPI32COMMAND sendCommand = replaced ? m_pfnSendCommand : m_channel.AspiCommandProc();
    // Without the library there is no bus to walk.
    if (supportInfo == nullptr || sendCommand == nullptr) {
        return AspiWalkResult::ResourceError;
    }
    const DWORD support = supportInfo();
    const BYTE status = HIBYTE(LOWORD(support));
    if (status != SS_COMP && status != SS_NO_ADAPTERS) {
        return AspiWalkResult::ResourceError;
    }
    DiskUnits& u = MutableUnits();
    const int adapters = LOBYTE(LOWORD(support));
    for (int adapter = 0; adapter < adapters; ++adapter) {
        BYTE inquiry[srb_ha::kSize] = {};
        inquiry[srb::kCmd] = SC_HA_INQUIRY;
        inquiry[srb::kHaId] = static_cast<BYTE>(adapter);
        sendCommand(inquiry);
        if (inquiry[srb::kStatus] != SS_COMP) {
            return AspiWalkResult::ReaderError;
        }
        const BYTE maxTargets = inquiry[srb_ha::kMaxTargets];
        const int targets = maxTargets == kDefaultTargets || maxTargets == kWideTargets
                                ? maxTargets
                                : kDefaultTargets;
        for (int target = 0; target < targets; ++target) {
            BYTE query[srb_gdev::kSize] = {};
            query[srb::kCmd] = SC_GET_DEV_TYPE;
            query[srb::kHaId] = static_cast<BYTE>(adapter);
            query[srb_gdev::kTarget] = static_cast<BYTE>(target);
            query[srb_gdev::kLun] = 0;
            sendCommand(query);
            if (query[srb::kStatus] != SS_COMP) {
                continue;
            }
            for (BYTE lun = 0; lun < kLunsPerTarget; ++lun) {
                const DiskAddress address =
                    MakeAspiAddress(static_cast<BYTE>(adapter), static_cast<BYTE>(target), lun);
                // Room for the whole 512-byte block the channel may offer, and a terminator
                // after the 36 answer bytes.
                BYTE answer[kVendorBlockSize + 1] = {};
                if (!m_channel.Inquiry(address, answer)) {
                    continue;
                }
                if (!InquiryAnswerMatches(answer, model, revision)) {
                    continue;
                }
                const int which = m_channel.IdentifyUnit(address, serial);
                if (which == 0 || which == 1) {
                    u.units[which] = (u.units[which] & ~kAddressBytes) | address;
                    ++u.unitCount;
                }
                if (IsMainWindow()) {
                    ++u.kindUnitCount;
                }
            }
        }
    }
    return AspiWalkResult::Done;
}
