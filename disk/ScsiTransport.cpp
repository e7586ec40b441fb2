/*
 * Sends a command by reducing it to a shape and handing that to the class's own Send, which builds
 * the request block on its stack, passes it on and turns the outcome into 1 or 0. Pass-through
 * gets its answer from the control call and carries exact byte lengths; ASPI waits on an event
 * when the manager reports the request pending, and carries whole sectors except for the inquiry.
 * CAspiTransport needs a successful Load before its commands; Release clears its entry points,
 * after which Send returns 0.
 */
#include "disk/ScsiTransport.h"

#include "disk/LibraryProc.h"
#include "disk/VendorCommands.h"

namespace {

constexpr LPCSTR kAspiLibraryName = "WNASPI32.DLL";

PassThroughShape NtShape(const Cdb& cdbBytes, BYTE dataIn, DWORD length, DWORD timeOutSeconds) {
    return PassThroughShape{cdbBytes, dataIn, length, timeOutSeconds};
}

} // namespace

// ---- pass-through ----

int CPassThroughTransport::Send(DiskAddress address, const PassThroughShape& shape,
                                const void* buffer) {
    PassThroughRequest request;
    BuildPassThroughRequest(request, shape, PtrToUlong(buffer));
    DWORD returned = 0;
    // The same block is input and output: the driver writes the SCSI status back into it, which
    // PassThroughSucceeded then reads.
    BOOL ok = DeviceIoControl(HandleFromAddress(address), IOCTL_SCSI_PASS_THROUGH_DIRECT,
                              request.bytes, sizeof request.bytes, request.bytes,
                              sizeof request.bytes, &returned, nullptr);
    return PassThroughSucceeded(ok, request) ? 1 : 0;
}

int CPassThroughTransport::TestUnitReady(DiskAddress address) {
    // The request announces data from the device with length 0 over a scratch buffer.
    HLOCAL scratch = LocalAlloc(LPTR, kVendorBlockSize);
    // Running out of memory ends the process with exit code 1; it is not reported as a failed
    // command.
    if (scratch == nullptr) {
        ExitProcess(1);
    }
    int result = Send(address,
                      NtShape(MakeOpcodeCdb(op::kTestUnitReady), SCSI_IOCTL_DATA_IN, 0,
                              ptreq::kShortTimeOutSeconds),
                      scratch);
    LocalFree(scratch);
    return result;
}

int CPassThroughTransport::ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) {
    return Send(address,
                NtShape(MakeOpcodeCdb(opcode), SCSI_IOCTL_DATA_IN, kVendorBlockSize,
                        ptreq::kShortTimeOutSeconds),
                buffer);
}

// The length goes out as given, unrounded, and the write gets 150 seconds where a vendor block
// read gets 2.
int CPassThroughTransport::WriteVendorBlock(DiskAddress address, BYTE opcode, int length,
                                            const BYTE* buffer) {
    return Send(address,
                NtShape(MakeOpcodeCdb(opcode), SCSI_IOCTL_DATA_OUT, static_cast<DWORD>(length),
                        ptreq::kLongTimeOutSeconds),
                buffer);
}

int CPassThroughTransport::ReadWithCdb(DiskAddress address, const Cdb& bytes, int length,
                                       BYTE* buffer) {
    return Send(
        address,
        NtShape(bytes, SCSI_IOCTL_DATA_IN, static_cast<DWORD>(length), ptreq::kLongTimeOutSeconds),
        buffer);
}

int CPassThroughTransport::Inquiry(DiskAddress address, BYTE* buffer) {
    // Allocation length 0 in the CDB while 512 bytes are offered: the controllers we serve
    // answer their standard data all the same.
    return Send(address,
                NtShape(MakeOpcodeCdb(op::kInquiry), SCSI_IOCTL_DATA_IN, kVendorBlockSize,
                        ptreq::kShortTimeOutSeconds),
                buffer);
}

// ---- ASPI ----

CAspiTransport::~CAspiTransport() {
    Release();
}

bool CAspiTransport::Load() {
    // One library reference at most, and never entry points of a library no longer held.
    Release();
    m_hLibrary = LoadLibraryA(kAspiLibraryName);
    if (m_hLibrary == nullptr) {
        return false;
    }
    m_pfnGetASPI32SupportInfo =
        GetLibraryProc<GETASPI32SUPPORTINFO>(m_hLibrary, "GetASPI32SupportInfo");
    m_pfnSendASPI32Command = GetLibraryProc<SENDASPI32COMMAND>(m_hLibrary, "SendASPI32Command");
    // After a false return the library may still be held; Release, the next Load or the destructor
    // frees it.
    return m_pfnGetASPI32SupportInfo != nullptr && m_pfnSendASPI32Command != nullptr;
}

// Repeated calls do no harm: a null handle skips FreeLibrary, and clearing the pointers makes Send
// fail early and not jump into an unloaded library.
void CAspiTransport::Release() {
    if (m_hLibrary != nullptr) {
        FreeLibrary(m_hLibrary);
        m_hLibrary = nullptr;
    }
    m_pfnGetASPI32SupportInfo = nullptr;
    m_pfnSendASPI32Command = nullptr;
}

int CAspiTransport::Send(const AspiShape& shape, const void* buffer, DWORD waitMs) {
    // Never call through an entry point that was not found.
    if (m_pfnSendASPI32Command == nullptr) {
        return 0;
    }
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Without an event the request could finish after this frame is gone.
    if (event == nullptr) {
        return 0;
    }
    AspiRequest request;
    BuildAspiRequest(request, shape, PtrToUlong(buffer), event);
    ResetEvent(event);
    if (m_pfnSendASPI32Command(request.bytes) == SS_PENDING) {
        WaitForSingleObject(event, waitMs);
    }
    CloseHandle(event);
    // The verdict comes from the status byte that the manager writes into the block, not from what
    // the call or the wait returned; anything but SS_COMP is a failure.
    return request.bytes[srb::kStatus] == SS_COMP ? 1 : 0;
}

int CAspiTransport::SendSectorRequest(const SectorRequest& request) {
    return Send(AspiShapeFromSectorRequest(request), request.buffer, aspireq::kSectorRequestWaitMs);
}

int CAspiTransport::TestUnitReady(DiskAddress address) {
    return SendSectorRequest(MakeSectorRequest(address, op::kTestUnitReady, 0, 0, nullptr));
}

int CAspiTransport::ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) {
    return SendSectorRequest(MakeSectorRequest(address, opcode, 1, 0, buffer));
}

int CAspiTransport::WriteVendorBlock(DiskAddress address, BYTE opcode, int length,
                                     const BYTE* buffer) {
    // The 1 marks data to the device. A length of 513 becomes 2 sectors, so 1024 bytes are taken
    // from the buffer.
    return SendSectorRequest(
        MakeSectorRequest(address, opcode, SectorsForLength(length), 1, buffer));
}

int CAspiTransport::ReadWithCdb(DiskAddress address, const Cdb& callerBytes, int length,
                                BYTE* buffer) {
    // Works on a copy, because byte 8 is replaced by the sector count: a length of 1000 gives 2
    // there and a transfer of 1024 bytes, which the buffer must hold.
    Cdb bytes = callerBytes;
    const LONG sectors = SectorsForLength(length);
    bytes.bytes[cdb::kSectorCount] = LOBYTE(sectors);
    AspiShape shape{address, aspireq::kFlagsIn, static_cast<DWORD>(sectors) * kSectorSize, bytes};
    return Send(shape, buffer, aspireq::kDirectRequestWaitMs);
}

int CAspiTransport::Inquiry(DiskAddress address, BYTE* buffer) {
    Cdb bytes = MakeOpcodeCdb(op::kInquiry);
    // CDB and block both say 36 bytes, the length of standard inquiry data, so this is the one
    // ASPI command not sized in sectors.
    bytes.bytes[cdb::kInquiryAllocationLength] = aspireq::kInquiryLength;
    AspiShape shape{address, aspireq::kFlagsIn, aspireq::kInquiryLength, bytes};
    return Send(shape, buffer, aspireq::kDirectRequestWaitMs);
}

int CAspiTransport::ReadCapacity(DiskAddress address, BYTE* buffer) {
    return SendSectorRequest(MakeSectorRequest(address, op::kReadCapacity, 1, 0, buffer));
}
