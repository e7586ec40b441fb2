// The ASPI manager of the 9x family ("WNASPI32.DLL"): entry points, commands, status
// values and the byte layouts of its request blocks as a 32-bit program lays them out.
// Ours on both grounds: no SDK header declares the ASPI manager.
#pragma once

#include "platform/win32/windef.h"

// The two exports, looked up with GetProcAddress; they take the C calling convention.
typedef DWORD (*GETASPI32SUPPORTINFO)();
typedef DWORD (*SENDASPI32COMMAND)(LPVOID srb);

#define SC_HA_INQUIRY 0x00
#define SC_GET_DEV_TYPE 0x01
#define SC_EXEC_SCSI_CMD 0x02

#define SS_PENDING 0x00
#define SS_COMP 0x01
#define SS_ABORTED 0x02
#define SS_ERR 0x04
#define SS_INVALID_CMD 0x80
#define SS_INVALID_HA 0x81
#define SS_NO_DEVICE 0x82
#define SS_NO_ADAPTERS 0xE8

#define SRB_DIR_IN 0x08
#define SRB_DIR_OUT 0x10
#define SRB_EVENT_NOTIFY 0x40

// Offsets shared by every request block.
namespace srb {
constexpr std::size_t kCmd = 0;
constexpr std::size_t kStatus = 1;
constexpr std::size_t kHaId = 2;
constexpr std::size_t kFlags = 3;
} // namespace srb

// SRB_HAInquiry, 60 bytes.
namespace srb_ha {
constexpr std::size_t kSize = 60;
constexpr std::size_t kHaCount = 8;
constexpr std::size_t kManagerId = 10;  // 16 characters
constexpr std::size_t kIdentifier = 26; // 16 characters
constexpr std::size_t kUnique = 42;     // 16 bytes of adapter parameters
constexpr std::size_t kMaxTargets = 45; // inside the unique area
} // namespace srb_ha

// SRB_GDEVBlock, 12 bytes.
namespace srb_gdev {
constexpr std::size_t kSize = 12;
constexpr std::size_t kTarget = 8;
constexpr std::size_t kLun = 9;
constexpr std::size_t kDeviceType = 10;
} // namespace srb_gdev

// SRB_ExecSCSICmd, 80 bytes.
namespace srb_exec {
constexpr std::size_t kSize = 80;
constexpr std::size_t kTarget = 8;
constexpr std::size_t kLun = 9;
constexpr std::size_t kBufLen = 12;     // DWORD
constexpr std::size_t kBufPointer = 16; // 32-bit address
constexpr std::size_t kSenseLen = 20;
constexpr std::size_t kCdbLen = 21;
constexpr std::size_t kHaStat = 22;
constexpr std::size_t kTargStat = 23;
constexpr std::size_t kPostProc = 24; // event handle, 32 bits
constexpr std::size_t kCdbByte = 48;  // 16 bytes
constexpr std::size_t kCdbSize = 16;
constexpr std::size_t kSenseArea = 64; // 16 bytes
constexpr std::size_t kSenseAreaSize = 16;
} // namespace srb_exec

// SRB_ExecSCSICmd as a record, packed as the manager reads it. The buffer and the event are
// 32-bit names: the program fills the block byte by byte through the offsets above, which
// are checked against this declaration.
#pragma pack(push, 1)
struct SRB_ExecSCSICmd {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    DWORD SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    DWORD SRB_PostProc;
    BYTE SRB_Rsvd2[20];
    BYTE CDBByte[16];
    BYTE SenseArea[16];
};
#pragma pack(pop)
