// The two carriers of SCSI commands with 10-byte CDBs: pass-through requests on unit
// handles (NT family) and the ASPI manager (9x family). A channel chooses one of them once,
// when its transport is initialised, and sends every command through it.
#pragma once

#include "disk/DiskAddress.h"
#include "disk/ScsiRequest.h"
#include "platform/win32/windows.h"

class CScsiTransport {
public:
    virtual ~CScsiTransport() = default;

    // How this carrier names a unit.
    virtual AddressKind Addresses() const = 0;

    // Every command reports success (1) or failure (0). `buffer` holds 512 bytes unless
    // said otherwise.
    virtual int TestUnitReady(DiskAddress address) = 0;
    virtual int ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) = 0;
    // `length` bytes go out; on the ASPI carrier whole sectors travel, so the buffer must
    // hold the length rounded up to a multiple of 512.
    virtual int WriteVendorBlock(DiskAddress address, BYTE opcode, int length,
                                 const BYTE* buffer) = 0;
    // Data in, with the caller's first six CDB bytes; the same rounding as above.
    virtual int ReadWithCdb(DiskAddress address, const Cdb& bytes, int length, BYTE* buffer) = 0;
    // 36 bytes suffice on the ASPI carrier.
    virtual int Inquiry(DiskAddress address, BYTE* buffer) = 0;
    // The ASPI carrier only (its bus walk); 0 on pass-through.
    virtual int ReadCapacity(DiskAddress address, BYTE* buffer) = 0;
};

// SCSI pass-through on the handle that discovery opened on the unit's disk interface.
class CPassThroughTransport : public CScsiTransport {
public:
    AddressKind Addresses() const override { return AddressKind::Handle; }
    int TestUnitReady(DiskAddress address) override;
    int ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) override;
    int WriteVendorBlock(DiskAddress address, BYTE opcode, int length, const BYTE* buffer) override;
    int ReadWithCdb(DiskAddress address, const Cdb& bytes, int length, BYTE* buffer) override;
    int Inquiry(DiskAddress address, BYTE* buffer) override;
    int ReadCapacity(DiskAddress, BYTE*) override { return 0; }

private:
    int Send(DiskAddress address, const PassThroughShape& shape, const void* buffer);
};

// The ASPI manager library of the 9x family, loaded by Load and freed by Release (or when
// the transport goes). Without its entry points every command fails.
class CAspiTransport : public CScsiTransport {
public:
    CAspiTransport() = default;
    ~CAspiTransport() override;
    CAspiTransport(const CAspiTransport&) = delete;
    CAspiTransport& operator=(const CAspiTransport&) = delete;

    // Loads the library and finds its two entry points; false when either is missing.
    bool Load();
    void Release();

    HMODULE Library() const { return m_hLibrary; }
    GETASPI32SUPPORTINFO SupportInfoProc() const { return m_pfnGetASPI32SupportInfo; }
    SENDASPI32COMMAND CommandProc() const { return m_pfnSendASPI32Command; }

    AddressKind Addresses() const override { return AddressKind::AspiPlace; }
    int TestUnitReady(DiskAddress address) override;
    int ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) override;
    int WriteVendorBlock(DiskAddress address, BYTE opcode, int length, const BYTE* buffer) override;
    int ReadWithCdb(DiskAddress address, const Cdb& bytes, int length, BYTE* buffer) override;
    int Inquiry(DiskAddress address, BYTE* buffer) override;
    int ReadCapacity(DiskAddress address, BYTE* buffer) override;

private:
    int Send(const AspiShape& shape, const void* buffer, DWORD waitMs);
    int SendSectorRequest(const SectorRequest& request);

    HMODULE m_hLibrary = nullptr;
    GETASPI32SUPPORTINFO m_pfnGetASPI32SupportInfo = nullptr;
    SENDASPI32COMMAND m_pfnSendASPI32Command = nullptr;
};
