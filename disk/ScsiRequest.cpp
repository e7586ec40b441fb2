/*
 * Lays out the 80-byte blocks that the two carriers send, from a small shape struct that holds
 * what differs between commands. Both builders zero the block first and then write fields at named
 * offsets, so a field left out here goes out as zero. A sector-style ASPI request passes through
 * two steps before its builder: MakeSectorRequest gathers the parameters, and
 * AspiShapeFromSectorRequest derives flags, byte length and CDB from them.
 */
#include "disk/ScsiRequest.h"

#include "disk/ByteOrder.h"

#include <cstring>

Cdb MakeOpcodeCdb(BYTE opcode) {
    Cdb result{};
    result.bytes[cdb::kOpcode] = opcode;
    return result;
}

Cdb MakeCallerCdb(BYTE c0, BYTE c1, BYTE c2, BYTE c3, BYTE c4, BYTE c5) {
    Cdb result{};
    const BYTE caller[cdb::kCallerBytes] = {c0, c1, c2, c3, c4, c5};
    std::memcpy(result.bytes, caller, sizeof caller);
    return result;
}

// Dividing first and adding one for a remainder cannot overflow near the top of int: 0 gives 0,
// 512 gives 1 and 513 gives 2.
LONG SectorsForLength(int length) {
    return length / kSectorSize + (length % kSectorSize != 0 ? 1 : 0);
}

void BuildPassThroughRequest(PassThroughRequest& request, const PassThroughShape& shape,
                             ULONG dataBuffer) {
    BYTE* p = request.bytes;
    std::memset(p, 0, sizeof request.bytes);
    WriteLittleEndian16(p + sptd::kLength, static_cast<WORD>(sptd::kSize));
    p[sptd::kTargetId] = ptreq::kTargetId;
    p[sptd::kCdbLength] = static_cast<BYTE>(kCdbLength);
    p[sptd::kSenseInfoLength] = ptreq::kSenseInfoLength;
    p[sptd::kDataIn] = shape.dataIn;
    WriteLittleEndian32(p + sptd::kDataTransferLength, shape.dataTransferLength);
    WriteLittleEndian32(p + sptd::kTimeOutValue, shape.timeOutSeconds);
    WriteLittleEndian32(p + sptd::kDataBuffer, dataBuffer);
    // The offset counts from the start of the block, so the sense bytes land in its own tail and
    // need no second buffer.
    WriteLittleEndian32(p + sptd::kSenseInfoOffset, static_cast<DWORD>(ptreq::kSenseArea));
    std::memcpy(p + sptd::kCdb, shape.cdb.bytes, kCdbLength);
}

// Both tests are needed: the control call can go through while the device refuses the command, as
// with status 2, check condition.
bool PassThroughSucceeded(BOOL ioctlResult, const PassThroughRequest& request) {
    return ioctlResult != FALSE && request.bytes[sptd::kScsiStatus] == 0;
}

SectorRequest MakeSectorRequest(DiskAddress address, BYTE opcode, LONG sectorCount, int direction,
                                LPCVOID buffer) {
    return SectorRequest{AspiHostAdapter(address),
                         AspiTarget(address),
                         AspiLun(address),
                         opcode,
                         sectorCount,
                         0,
                         direction,
                         buffer};
}

AspiShape AspiShapeFromSectorRequest(const SectorRequest& request) {
    AspiShape shape{};
    shape.address = MakeAspiAddress(request.hostAdapter, request.target, request.lun);
    shape.flags = request.direction == 0 ? aspireq::kFlagsIn : aspireq::kFlagsOut;
    shape.bufferLength = static_cast<DWORD>(request.sectorCount) * kSectorSize;
    shape.cdb.bytes[cdb::kOpcode] = request.opcode;
    WriteBigEndian32(shape.cdb.bytes + cdb::kSectorAddress,
                     static_cast<DWORD>(request.sectorAddress));
    shape.cdb.bytes[cdb::kSectorCount] = LOBYTE(request.sectorCount);
    return shape;
}

void BuildAspiRequest(AspiRequest& request, const AspiShape& shape, ULONG bufferPointer,
                      HANDLE event) {
    BYTE* p = request.bytes;
    std::memset(p, 0, sizeof request.bytes);
    p[srb::kCmd] = SC_EXEC_SCSI_CMD;
    p[srb::kHaId] = AspiHostAdapter(shape.address);
    p[srb::kFlags] = shape.flags;
    p[srb_exec::kTarget] = AspiTarget(shape.address);
    p[srb_exec::kLun] = AspiLun(shape.address);
    WriteLittleEndian32(p + srb_exec::kBufLen, shape.bufferLength);
    WriteLittleEndian32(p + srb_exec::kBufPointer, bufferPointer);
    p[srb_exec::kSenseLen] = aspireq::kSenseLength;
    p[srb_exec::kCdbLen] = static_cast<BYTE>(kCdbLength);
    // Both flag values include SRB_EVENT_NOTIFY, which makes this field an event to signal and not
    // a routine to call. Win32 handles carry 32 significant bits, so the narrowing loses nothing.
    WriteLittleEndian32(p + srb_exec::kPostProc, static_cast<DWORD>(HandleToLong(event)));
    std::memcpy(p + srb_exec::kCdbByte, shape.cdb.bytes, kCdbLength);
}
