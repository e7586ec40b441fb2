#include "disk/CDiskChannel.h"

#include "disk/ByteOrder.h"
#include "disk/PasswordBlock.h"
#include "disk/VendorCommands.h"

#include <cstring>

namespace {

constexpr DWORD kOsMajor9x = 4;
constexpr DWORD kOsMinor98 = 10;
constexpr DWORD kOsMinorMe = 90;
constexpr LPCSTR kAspiLibraryName = "WNASPI32.DLL";

bool HasAspiManager(const OSVERSIONINFOA& version) {
    return version.dwMajorVersion == kOsMajor9x &&
           (version.dwMinorVersion == kOsMinor98 || version.dwMinorVersion == kOsMinorMe);
}

PassThroughShape NtShape(const Cdb& cdbBytes, BYTE dataIn, DWORD length, DWORD timeOutSeconds) {
    return PassThroughShape{cdbBytes, dataIn, length, timeOutSeconds};
}

// A cleared 512-byte answer buffer.
struct AnswerBuffer {
    BYTE bytes[kVendorBlockSize] = {};
    void Clear() { std::memset(bytes, 0, sizeof bytes); }
};

} // namespace

CDiskChannel::~CDiskChannel() {
    ReleaseTransport();
}

bool CDiskChannel::InitTransport() {
    // A channel holds one library reference at most, and never keeps entry points of a
    // library it no longer holds.
    ReleaseTransport();

    std::memset(&m_osVersion, 0, sizeof m_osVersion);
    m_osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    GetVersionExA(&m_osVersion);
    m_bIs9x = m_osVersion.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;

    if (HasAspiManager(m_osVersion)) {
        m_hAspiLibrary = LoadLibraryA(kAspiLibraryName);
        if (m_hAspiLibrary == nullptr) {
            return false;
        }
        m_pfnGetASPI32SupportInfo = reinterpret_cast<GETASPI32SUPPORTINFO>(
            GetProcAddress(m_hAspiLibrary, "GetASPI32SupportInfo"));
        m_pfnSendASPI32Command = reinterpret_cast<SENDASPI32COMMAND>(
            GetProcAddress(m_hAspiLibrary, "SendASPI32Command"));
    }
    if (m_bIs9x && (m_pfnGetASPI32SupportInfo == nullptr || m_pfnSendASPI32Command == nullptr)) {
        return false;
    }
    return true;
}

void CDiskChannel::ReleaseTransport() {
    if (m_hAspiLibrary != nullptr) {
        FreeLibrary(m_hAspiLibrary);
        m_hAspiLibrary = nullptr;
    }
    m_pfnGetASPI32SupportInfo = nullptr;
    m_pfnSendASPI32Command = nullptr;
}

// ---- carriers ----

int CDiskChannel::SendPassThrough(DiskAddress address, const PassThroughShape& shape,
                                  const void* buffer) {
    PassThroughRequest request;
    BuildPassThroughRequest(request, shape, PtrToUlong(buffer));
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(HandleFromAddress(address), IOCTL_SCSI_PASS_THROUGH_DIRECT,
                              request.bytes, sizeof request.bytes, request.bytes,
                              sizeof request.bytes, &returned, nullptr);
    return PassThroughSucceeded(ok, request) ? 1 : 0;
}

int CDiskChannel::SendAspi(const AspiShape& shape, const void* buffer, DWORD waitMs) {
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
    return request.bytes[srb::kStatus] == SS_COMP ? 1 : 0;
}

int CDiskChannel::SendSectorRequest(const SectorRequest& request) {
    return SendAspi(AspiShapeFromSectorRequest(request), request.buffer,
                    aspireq::kSectorRequestWaitMs);
}

// ---- commands ----

int CDiskChannel::TestUnitReady(DiskAddress address) {
    if (m_bIs9x) {
        return SendSectorRequest(MakeSectorRequest(address, op::kTestUnitReady, 0, 0, nullptr));
    }
    // The request announces data from the device with length 0 over a scratch buffer.
    HLOCAL scratch = LocalAlloc(LPTR, kVendorBlockSize);
    if (scratch == nullptr) {
        ExitProcess(1);
    }
    int result = SendPassThrough(address,
                                 NtShape(MakeOpcodeCdb(op::kTestUnitReady), SCSI_IOCTL_DATA_IN, 0,
                                         ptreq::kShortTimeOutSeconds),
                                 scratch);
    LocalFree(scratch);
    return result;
}

int CDiskChannel::ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) {
    if (m_bIs9x) {
        return SendSectorRequest(MakeSectorRequest(address, opcode, 1, 0, buffer));
    }
    return SendPassThrough(address,
                           NtShape(MakeOpcodeCdb(opcode), SCSI_IOCTL_DATA_IN, kVendorBlockSize,
                                   ptreq::kShortTimeOutSeconds),
                           buffer);
}

int CDiskChannel::WriteVendorBlock(DiskAddress address, BYTE opcode, int length,
                                   const BYTE* buffer) {
    if (length < 0) {
        return 0;
    }
    if (m_bIs9x) {
        return SendSectorRequest(
            MakeSectorRequest(address, opcode, SectorsForLength(length), 1, buffer));
    }
    return SendPassThrough(address,
                           NtShape(MakeOpcodeCdb(opcode), SCSI_IOCTL_DATA_OUT,
                                   static_cast<DWORD>(length), ptreq::kLongTimeOutSeconds),
                           buffer);
}

int CDiskChannel::ReadWithCdb(DiskAddress address, BYTE c0, BYTE c1, BYTE c2, BYTE c3, BYTE c4,
                              BYTE c5, int length, BYTE* buffer) {
    if (length < 0) {
        return 0;
    }
    Cdb bytes = MakeCallerCdb(c0, c1, c2, c3, c4, c5);
    if (m_bIs9x) {
        const LONG sectors = SectorsForLength(length);
        bytes.bytes[cdb::kSectorCount] = LOBYTE(sectors);
        AspiShape shape{address, aspireq::kFlagsIn, static_cast<DWORD>(sectors) * kSectorSize,
                        bytes};
        return SendAspi(shape, buffer, aspireq::kDirectRequestWaitMs);
    }
    return SendPassThrough(
        address,
        NtShape(bytes, SCSI_IOCTL_DATA_IN, static_cast<DWORD>(length), ptreq::kLongTimeOutSeconds),
        buffer);
}

int CDiskChannel::Inquiry(DiskAddress address, BYTE* buffer) {
    Cdb bytes = MakeOpcodeCdb(op::kInquiry);
    if (m_bIs9x) {
        bytes.bytes[cdb::kInquiryAllocationLength] = aspireq::kInquiryLength;
        AspiShape shape{address, aspireq::kFlagsIn, aspireq::kInquiryLength, bytes};
        return SendAspi(shape, buffer, aspireq::kDirectRequestWaitMs);
    }
    // Allocation length 0 in the CDB while 512 bytes are offered: the controllers we serve
    // answer their standard data all the same.
    return SendPassThrough(
        address, NtShape(bytes, SCSI_IOCTL_DATA_IN, kVendorBlockSize, ptreq::kShortTimeOutSeconds),
        buffer);
}

int CDiskChannel::ReadCapacity(DiskAddress address, BYTE* buffer) {
    if (!m_bIs9x) {
        return 0;
    }
    return SendSectorRequest(MakeSectorRequest(address, op::kReadCapacity, 1, 0, buffer));
}

// ---- vendor operations ----

int CDiskChannel::IdentifyUnit(DiskAddress address, LPCSTR serial) {
    AnswerBuffer answer;
    if (!ReadWithCdb(address, kReadSerialCdb[0], kReadSerialCdb[1], kReadSerialCdb[2],
                     kReadSerialCdb[3], kReadSerialCdb[4], kReadSerialCdb[5], kVendorBlockSize,
                     answer.bytes)) {
        return -1;
    }
    char text[serial_answer::kSerialLength + 1];
    SerialTextFromAnswer(answer.bytes, text);
    if (!SerialMatches(serial, text)) {
        return -1;
    }

    answer.Clear();
    DWORD size = 0;
    if (ReadVendorBlock(address, op::kReadGeometry, answer.bytes)) {
        size = ReadLittleEndian32(answer.bytes + geometry_answer::kFirstUnitSectors);
    }
    answer.Clear();
    DWORD capacity = 0;
    if (ReadCapacity(address, answer.bytes)) {
        capacity = ReadBigEndian32(answer.bytes + capacity_answer::kLastSector) + 1;
    }
    return (size != 0 && capacity != size) ? 1 : 0;
}

int CDiskChannel::SendPostLoginRequest(DiskAddress address) {
    AnswerBuffer answer;
    return ReadWithCdb(address, kPostLoginCdb[0], kPostLoginCdb[1], kPostLoginCdb[2],
                       kPostLoginCdb[3], kPostLoginCdb[4], kPostLoginCdb[5], kVendorBlockSize,
                       answer.bytes);
}

int CDiskChannel::SendPasswordBlock(LPCSTR password, LPCSTR signature, LPCSTR hint, BYTE opcode) {
    PasswordBlock block; // wiped when it goes
    if (!BuildPasswordBlock(block, DrawPasswordSeed(), password, signature, hint)) {
        return 0;
    }
    return WriteVendorBlock(m_units.currentUnit, opcode, static_cast<int>(pwblock::kSize),
                            block.bytes);
}
