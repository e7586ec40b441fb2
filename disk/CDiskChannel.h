// The device-access component: one per window. It carries SCSI commands with 10-byte CDBs
// to one logical unit of a flash disk, through SCSI pass-through on the NT family and the
// ASPI manager on the 9x family, and holds the window's located units and last status.
// Every operation reports success (1 or true) or failure (0 or false); none shows a
// message and none retries.
#pragma once

#include "disk/DiskAddress.h"
#include "disk/DiskStatus.h"
#include "disk/ScsiRequest.h"
#include "disk/ScsiTransport.h"
#include "platform/win32/windows.h"

#include <memory>

class CDiskChannel {
public:
    CDiskChannel() = default;
    ~CDiskChannel();
    CDiskChannel(const CDiskChannel&) = delete;
    CDiskChannel& operator=(const CDiskChannel&) = delete;

    // Transport. InitTransport decides the family once: pass-through on the NT family, the
    // ASPI manager on the 9x family (loaded on 98 and Me); false when the transport cannot
    // be prepared. ReleaseTransport frees the ASPI library; the family stays.
    bool InitTransport();
    void ReleaseTransport();

    bool Is9x() const { return m_addresses == AddressKind::AspiPlace; }
    AddressKind Addresses() const { return m_addresses; }
    // The ASPI manager's library and entry points; null unless InitTransport found them.
    HMODULE AspiLibrary() const;
    GETASPI32SUPPORTINFO AspiSupportInfoProc() const;
    SENDASPI32COMMAND AspiCommandProc() const;
    // The no-unit address of the current family.
    DiskAddress NoUnit() const { return NoUnitAddress(m_addresses); }

    // Commands, through the transport (pass-through until InitTransport decides). `buffer`
    // holds 512 bytes unless said otherwise.
    int TestUnitReady(DiskAddress address);
    int ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer);
    // On the 9x family whole sectors travel: the buffer must hold the length rounded up to
    // a multiple of 512.
    int WriteVendorBlock(DiskAddress address, BYTE opcode, int length, const BYTE* buffer);
    // Same rounding as WriteVendorBlock on the 9x family.
    int ReadWithCdb(DiskAddress address, BYTE c0, BYTE c1, BYTE c2, BYTE c3, BYTE c4, BYTE c5,
                    int length, BYTE* buffer);
    // 36 bytes suffice on the 9x family.
    int Inquiry(DiskAddress address, BYTE* buffer);
    // 9x family only (the bus walk); 0 on NT.
    int ReadCapacity(DiskAddress address, BYTE* buffer);

    // Vendor operations. IdentifyUnit: -1 the unit is not the given disk's, 0 it is its
    // first unit, 1 its second.
    int IdentifyUnit(DiskAddress address, LPCSTR serial);
    int SendPostLoginRequest(DiskAddress address);
    // Builds a password block and writes it to the current unit. 0, with nothing sent,
    // when the password, signature or hint do not fit the block.
    int SendPasswordBlock(LPCSTR password, LPCSTR signature, LPCSTR hint, BYTE opcode);

    // The window's located units and last status read.
    const DiskUnits& Units() const { return m_units; }
    const DiskStatus& Status() const { return m_status; }
    // Where the window's CDiskDiscovery files the units it locates, opens and releases.
    DiskUnits& MutableUnits() { return m_units; }
    // Reads the status block from the current unit and decodes it into Status(). False when
    // the read or its decoding failed: the full form then leaves the status alone, the
    // short form clears both lock flags.
    bool ReadStatus(StatusForm form);
    // The unit that SendPasswordBlock writes to; LocateDisk sets it to the disk's first unit.
    void SetCurrentUnit(DiskAddress address) { m_units.currentUnit = address; }

private:
    std::unique_ptr<CScsiTransport> m_pTransport = std::make_unique<CPassThroughTransport>();
    CAspiTransport* m_pAspi = nullptr; // the transport, when it is the ASPI manager
    AddressKind m_addresses = AddressKind::Handle;
    DiskUnits m_units;
    DiskStatus m_status;
};
