#include "disk/CDiskChannel.h"

#include "disk/ByteOrder.h"
#include "disk/PasswordBlock.h"
#include "disk/VendorCommands.h"

#include <cstring>

namespace {

constexpr DWORD kOsMajor9x = 4;
constexpr DWORD kOsMinor98 = 10;
constexpr DWORD kOsMinorMe = 90;

bool HasAspiManager(const OSVERSIONINFOA& version) {
    return version.dwMajorVersion == kOsMajor9x &&
           (version.dwMinorVersion == kOsMinor98 || version.dwMinorVersion == kOsMinorMe);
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
    ReleaseTransport();
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    GetVersionExA(&version);
    if (version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) {
        m_pTransport = std::make_unique<CPassThroughTransport>();
        m_pAspi = nullptr;
        m_addresses = AddressKind::Handle;
        return true;
    }
    auto aspi = std::make_unique<CAspiTransport>();
    m_pAspi = aspi.get();
    m_pTransport = std::move(aspi);
    m_addresses = AddressKind::AspiPlace;
    // Windows 95 has no ASPI manager of its own.
    return HasAspiManager(version) && m_pAspi->Load();
}

void CDiskChannel::ReleaseTransport() {
    if (m_pAspi != nullptr) {
        m_pAspi->Release();
    }
}

HMODULE CDiskChannel::AspiLibrary() const {
    return m_pAspi != nullptr ? m_pAspi->Library() : nullptr;
}

GETASPI32SUPPORTINFO CDiskChannel::AspiSupportInfoProc() const {
    return m_pAspi != nullptr ? m_pAspi->SupportInfoProc() : nullptr;
}

SENDASPI32COMMAND CDiskChannel::AspiCommandProc() const {
    return m_pAspi != nullptr ? m_pAspi->CommandProc() : nullptr;
}

// ---- commands ----

int CDiskChannel::TestUnitReady(DiskAddress address) {
    return m_pTransport->TestUnitReady(address);
}

int CDiskChannel::ReadVendorBlock(DiskAddress address, BYTE opcode, BYTE* buffer) {
    return m_pTransport->ReadVendorBlock(address, opcode, buffer);
}

int CDiskChannel::WriteVendorBlock(DiskAddress address, BYTE opcode, int length,
                                   const BYTE* buffer) {
    if (length < 0) {
        return 0;
    }
    return m_pTransport->WriteVendorBlock(address, opcode, length, buffer);
}

int CDiskChannel::ReadWithCdb(DiskAddress address, BYTE c0, BYTE c1, BYTE c2, BYTE c3, BYTE c4,
                              BYTE c5, int length, BYTE* buffer) {
    if (length < 0) {
        return 0;
    }
    return m_pTransport->ReadWithCdb(address, MakeCallerCdb(c0, c1, c2, c3, c4, c5), length,
                                     buffer);
}

int CDiskChannel::Inquiry(DiskAddress address, BYTE* buffer) {
    return m_pTransport->Inquiry(address, buffer);
}

int CDiskChannel::ReadCapacity(DiskAddress address, BYTE* buffer) {
    return m_pTransport->ReadCapacity(address, buffer);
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

bool CDiskChannel::ReadStatus(StatusForm form) {
    BYTE answer[status_answer::kSize] = {};
    if (!ReadVendorBlock(m_units.currentUnit, op::kReadStatus, answer)) {
        ApplyFailedStatusRead(m_status, form);
        return false;
    }
    return DecodeStatusAnswer(answer, m_status, form);
}
