// The request blocks that carry one SCSI command with a 10-byte CDB to a logical unit:
// the pass-through request of the NT family and the ASPI execute-command block of the 9x
// family, both 80 bytes. Each is laid out here and nowhere else.
#pragma once

#include "disk/DiskAddress.h"
#include "platform/win32/windows.h"

#include <cstddef>

constexpr std::size_t kCdbLength = 10;
constexpr int kSectorSize = 512;

// Fields of the CDBs we build.
namespace cdb {
constexpr std::size_t kOpcode = 0;
constexpr std::size_t kSectorAddress = 2; // 4 bytes, most significant first
constexpr std::size_t kInquiryAllocationLength = 4;
constexpr std::size_t kSectorCount = 8; // low byte only
// ReadWithCdb takes the caller's bytes 0 to 5.
constexpr std::size_t kCallerBytes = 6;
} // namespace cdb

struct Cdb {
    BYTE bytes[kCdbLength];
};

// Opcode in byte 0, all other bytes zero.
Cdb MakeOpcodeCdb(BYTE opcode);
// The caller's six bytes, then zeros.
Cdb MakeCallerCdb(BYTE c0, BYTE c1, BYTE c2, BYTE c3, BYTE c4, BYTE c5);

// Whole 512-byte sectors that hold `length` bytes.
LONG SectorsForLength(int length);

// ---- NT family: SCSI_PASS_THROUGH_DIRECT, a filler and a sense area ----

namespace ptreq {
constexpr std::size_t kSize = 80;
constexpr std::size_t kFiller = sptd::kSize; // 4 bytes
constexpr std::size_t kSenseArea = 48;       // 32 bytes, not examined
constexpr std::size_t kSenseAreaSize = 32;
constexpr BYTE kTargetId = 1;
constexpr BYTE kSenseInfoLength = 8;
constexpr DWORD kShortTimeOutSeconds = 2;
constexpr DWORD kLongTimeOutSeconds = 150;
} // namespace ptreq
static_assert(ptreq::kSenseArea + ptreq::kSenseAreaSize == ptreq::kSize);

struct PassThroughRequest {
    BYTE bytes[ptreq::kSize];
};

// The named offsets agree with SCSI_PASS_THROUGH_DIRECT as the platform declares it (on
// real Windows, the SDK's record).
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == sptd::kSize);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Length) == sptd::kLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, ScsiStatus) == sptd::kScsiStatus);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, PathId) == sptd::kPathId);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TargetId) == sptd::kTargetId);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Lun) == sptd::kLun);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, CdbLength) == sptd::kCdbLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoLength) == sptd::kSenseInfoLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataIn) == sptd::kDataIn);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == sptd::kDataTransferLength);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == sptd::kTimeOutValue);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == sptd::kDataBuffer);
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT::DataBuffer) == sizeof(ULONG));
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == sptd::kSenseInfoOffset);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == sptd::kCdb);
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT::Cdb) == sptd::kCdbSize);
static_assert(sizeof(PassThroughRequest) == ptreq::kSize);

// What differs between the NT requests.
struct PassThroughShape {
    Cdb cdb;
    BYTE dataIn; // SCSI_IOCTL_DATA_IN or SCSI_IOCTL_DATA_OUT
    DWORD dataTransferLength;
    DWORD timeOutSeconds;
};

// Clears the request and fills it; `dataBuffer` is the 32-bit name of the data buffer.
void BuildPassThroughRequest(PassThroughRequest& request, const PassThroughShape& shape,
                             ULONG dataBuffer);
// The control call went through and the device reported good status.
bool PassThroughSucceeded(BOOL ioctlResult, const PassThroughRequest& request);

// ---- 9x family: SRB_ExecSCSICmd ----

namespace aspireq {
constexpr BYTE kFlagsIn = SRB_EVENT_NOTIFY | SRB_DIR_IN;   // 0x48
constexpr BYTE kFlagsOut = SRB_EVENT_NOTIFY | SRB_DIR_OUT; // 0x50
constexpr BYTE kSenseLength = 14;
// Wait limits, close to 49.7 days but not INFINITE: one for the sector-style requests,
// one for the requests built directly.
constexpr DWORD kSectorRequestWaitMs = 0xFFFFFC18;
constexpr DWORD kDirectRequestWaitMs = 0xFFFFFF38;
constexpr BYTE kInquiryLength = 36;
} // namespace aspireq

struct AspiRequest {
    BYTE bytes[srb_exec::kSize];
};

// The named offsets agree with the ASPI manager's SRB_ExecSCSICmd record.
static_assert(sizeof(SRB_ExecSCSICmd) == srb_exec::kSize);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_Cmd) == srb::kCmd);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_Status) == srb::kStatus);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_HaId) == srb::kHaId);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_Flags) == srb::kFlags);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_Target) == srb_exec::kTarget);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_Lun) == srb_exec::kLun);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufLen) == srb_exec::kBufLen);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == srb_exec::kBufPointer);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == srb_exec::kSenseLen);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_CDBLen) == srb_exec::kCdbLen);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_HaStat) == srb_exec::kHaStat);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_TargStat) == srb_exec::kTargStat);
static_assert(offsetof(SRB_ExecSCSICmd, SRB_PostProc) == srb_exec::kPostProc);
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == srb_exec::kCdbByte);
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == srb_exec::kSenseArea);
static_assert(sizeof(SRB_ExecSCSICmd::SenseArea) == srb_exec::kSenseAreaSize);
static_assert(sizeof(AspiRequest) == srb_exec::kSize);

// What differs between the 9x requests.
struct AspiShape {
    DiskAddress address;
    BYTE flags;
    DWORD bufferLength;
    Cdb cdb;
};

// The parameters of the sector-style requests (test unit ready, vendor block read and
// write, read capacity).
struct SectorRequest {
    BYTE hostAdapter;
    BYTE target;
    BYTE lun;
    BYTE opcode;
    LONG sectorCount;
    LONG sectorAddress; // always 0 here
    int direction;      // 0 from the device, non-zero to the device
    LPCVOID buffer;
};

SectorRequest MakeSectorRequest(DiskAddress address, BYTE opcode, LONG sectorCount, int direction,
                                LPCVOID buffer);
AspiShape AspiShapeFromSectorRequest(const SectorRequest& request);

// Clears the block and fills it; `bufferPointer` is the 32-bit name of the data buffer.
void BuildAspiRequest(AspiRequest& request, const AspiShape& shape, ULONG bufferPointer,
                      HANDLE event);
