// SCSI pass-through on the NT family: the control code and the 44-byte
// SCSI_PASS_THROUGH_DIRECT record as a 32-bit program lays it out.
#pragma once

#include "platform/win32/windef.h"

#define IOCTL_SCSI_PASS_THROUGH_DIRECT 0x0004D014

#define SCSI_IOCTL_DATA_OUT 0
#define SCSI_IOCTL_DATA_IN 1
#define SCSI_IOCTL_DATA_UNSPECIFIED 2

// The record of a 32-bit program. Its data buffer is a 32-bit name here (PtrToUlong): a
// pointer of the 64-bit host would not fit the 32-bit layout. The program fills the record
// byte by byte through the offsets of sptd.h, which are checked against this declaration.
struct SCSI_PASS_THROUGH_DIRECT {
    USHORT Length;
    UCHAR ScsiStatus;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR CdbLength;
    UCHAR SenseInfoLength;
    UCHAR DataIn;
    ULONG DataTransferLength;
    ULONG TimeOutValue;
    ULONG DataBuffer;
    ULONG SenseInfoOffset;
    UCHAR Cdb[16];
};
typedef SCSI_PASS_THROUGH_DIRECT* PSCSI_PASS_THROUGH_DIRECT;

#include "platform/win32/sptd.h"
