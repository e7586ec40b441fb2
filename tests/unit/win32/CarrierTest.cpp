// The carriers of SCSI commands (NT pass-through, the 9x ASPI manager) and the kernel and C
// run-time calls around them, each on a simulated machine. Request blocks are laid out here
// by hand, at the offsets a 32-bit program uses.
#include "platform/machine/Machine.h"
#include "platform/win32/crt.h"
#include "platform/win32/kernel.h"
#include "platform/win32/ntddscsi.h"
#include "platform/win32/wnaspi32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using machine::ControllerLock;
using machine::OsVersion;
using Bytes = std::vector<std::uint8_t>;

// The value is stored least significant byte first, as a 32-bit Windows program has it in memory:
// 512 (0x200) becomes 00 02 00 00. The caller must leave four bytes of room after `at`; indexing
// an array checks nothing.
template <std::size_t N> void Put32(std::array<std::uint8_t, N>& block, std::size_t at, DWORD v) {
    for (std::size_t i = 0; i < 4; ++i) {
        block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Copies just the bytes listed, so the rest of the command block keeps the zeros the request was
// created with. The length fields in the requests say 10 however short the list is: {0x75} goes
// out as 0x75 and nine zeros.
template <std::size_t N>
void PutCdb(std::array<std::uint8_t, N>& block, std::size_t at,
            std::initializer_list<std::uint8_t> cdb) {
    std::copy(cdb.begin(), cdb.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
}

// Returns a copy of the half-open range from `at` to `at + count`, which must lie inside the
// container. Having one result type lets arrays and vectors be compared with the same expected
// Bytes.
template <typename Container>
Bytes Slice(const Container& bytes, std::size_t at, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// A login block with seed 0 (nothing masked) and the password "secret12".
Bytes LoginBlock() {
    Bytes block(512, 0);
    // The first two bytes need the constructor with a length, since a plain literal would end at
    // the zero byte. The 8 and the later 0x0A equal the lengths of the texts that follow them.
    // With both AA 55 pairs the fields take 25 bytes, 128 to 152 of the block.
    const std::string fields =
        std::string("\x00\x08", 2) + "secret12\xAA\x55\x0AVLT-FD-807\xAA\x55";
    std::copy(fields.begin(), fields.end(), block.begin() + 128);
    return block;
}

// A PC with one two-unit disk "stick" plugged in: password "secret12", locked.
struct Pc {
    // The settings have to be filled in before AddDisk, and Plug comes last, so a test starts with
    // the disk already attached. notReadyAfterPowerOn is how many times the disk first answers
    // "not ready".
    explicit Pc(machine::MachineOptions options = {}, int notReadyAfterPowerOn = 0)
        : m(options), current(m) {
        machine::DiskDescription description;
        description.name = "stick";
        description.secrets = {"secret12", "my pet", 0, true};
        description.settings.notReadyAfterPowerOn = notReadyAfterPowerOn;
        disk = &m.AddDisk(description);
        m.Plug("stick");
    }

    // Members are built in this order and destroyed in reverse. The machine must therefore stand
    // before the scope that makes it current, or that scope would refer to a machine not yet
    // built.
    machine::Machine m;
    machine::ScopedCurrent current;
    // Points at the disk AddDisk returned and is not owned here; do not use it after the machine
    // is gone.
    machine::FlashDisk* disk = nullptr;
};

machine::MachineOptions On(OsVersion os) {
    machine::MachineOptions options;
    options.os = os;
    return options;
}

// --- NT: SCSI pass-through -------------------------------------------------------------------

using SptdRequest = std::array<std::uint8_t, 80>;

// SCSI_PASS_THROUGH_DIRECT (44 bytes), a filler and 32 bytes of sense area at 48.
SptdRequest Sptd(std::initializer_list<std::uint8_t> cdb, std::uint8_t dataIn, DWORD length,
                 DWORD timeoutSeconds, void* buffer) {
    // Zeroing comes first because several fields are left as they are: the high byte of the Length
    // word, the SCSI status at 2, the unit number at 5 and the unused tail of the command block.
    SptdRequest r{};
    r[0] = 44;
    r[4] = 1; // target id
    r[6] = 10;
    // SenseInfoLength is 8 although 32 bytes of room follow, which lets a test see that bytes 56
    // to 79 are left alone.
    r[7] = 8;
    r[8] = dataIn;
    Put32(r, 12, length);
    Put32(r, 16, timeoutSeconds);
    // The record holds the address and not the data, so the buffer has to outlive the call that
    // sends the request.
    Put32(r, 20, PtrToUlong(buffer));
    // The sense area is given as an offset from the start of the record: 44 bytes of structure
    // plus 4 of filler make 48.
    Put32(r, 24, 48);
    PutCdb(r, 28, cdb);
    return r;
}

// The unit is picked by the path opened here, not by the request, whose unit number stays 0.
// Failure is INVALID_HANDLE_VALUE, not null, and the caller closes the handle.
HANDLE OpenUnit(const machine::FlashDisk& disk, int unit) {
    return CreateFileA(disk.InterfacePath(unit).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// One array serves as input and output, so status and sense data come back inside `r`. TRUE says
// only that the request was carried; a command the disk rejects also gives TRUE and shows its
// failure in byte 2.
BOOL Send(HANDLE h, SptdRequest& r) {
    DWORD returned = 0;
    return DeviceIoControl(h, IOCTL_SCSI_PASS_THROUGH_DIRECT, r.data(), 80, r.data(), 80, &returned,
                           nullptr);
}

TEST(CarrierSptd, CommandsReachTheirUnitAndStatusComesBack) {
    Pc pc;
    struct Case {
        const char* name;
        int unit;
        // An initializer_list refers to a hidden array. That array lives as long as `cases`
        // because the table is brace-initialised directly; a Case built in a helper function and
        // returned would be left with a dangling list.
        std::initializer_list<std::uint8_t> cdb;
        std::uint8_t dataIn;
        DWORD length;
        std::uint8_t scsiStatus;
        Bytes sense; // bytes 48 to 55 of the request afterwards
        std::size_t at;
        Bytes data; // expected at `at` of the data buffer
    };
    const Bytes noSense(8, 0);
    // Status 2 is CHECK CONDITION, and its sense bytes carry key 5, illegal request, in the third
    // byte. Read capacity answers with the last block number, high byte first: 00 01 3F FF is
    // 81919, so the unit has 81920 blocks. An inquiry with allocation length 0 succeeds but moves
    // no data.
    const Case cases[] = {
        {"test unit ready", 0, {0x00}, 1, 0, 0, noSense, 0, {0xEE}},
        {"read status", 0, {0x75}, 1, 512, 0, noSense, 128, {0xB0}},
        {"read serial", 1, {0x9C, 0x09, 0, 0, 0x01}, 1, 512, 0, noSense, 130, {'1', 0, 'a'}},
        {"read capacity of unit 1", 1, {0x25}, 1, 512, 0, noSense, 0, {0x00, 0x01, 0x3F, 0xFF}},
        {"inquiry, allocation 0", 0, {0x12}, 1, 512, 0, noSense, 0, {0xEE}},
        {"unknown opcode",
         0,
         {0x28},
         1,
         512,
         2,
         {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A},
         0,
         {0xEE}},
        {"login sent as data in",
         0,
         {0x74},
         1,
         512,
         2,
         {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A},
         0,
         {0xEE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE h = OpenUnit(*pc.disk, c.unit);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The 0xEE filling marks bytes nobody wrote. Cases that expect 0xEE at their offset check
        // that the command left the buffer untouched there.
        Bytes data(512, 0xEE);
        SptdRequest r = Sptd(c.cdb, c.dataIn, c.length, 2, data.data());
        // This holds for the rejected commands as well, since their failure is reported in the
        // record and not by the call.
        ASSERT_EQ(Send(h, r), TRUE);
        EXPECT_EQ(r[2], c.scsiStatus);
        EXPECT_EQ(Slice(r, 48, 8), c.sense);
        EXPECT_EQ(Slice(r, 56, 24), Bytes(24, 0)) << "only SenseInfoLength bytes of sense";
        EXPECT_EQ(Slice(data, c.at, c.data.size()), c.data);
        EXPECT_EQ(CloseHandle(h), TRUE);
    }
    // Counts device handles still open after the loop; a case that failed to release its handle
    // would show here.
    EXPECT_EQ(pc.m.Objects().OpenCountOf("device"), 0u);
}

// With a count of 1 the first command after power-on fails and the second succeeds. The sense key
// is the third sense byte, at 48 + 2 = 50.
TEST(CarrierSptd, NotReadyUnitReportsSenseKeyTwo) {
    Pc pc({}, 1);
    HANDLE h = OpenUnit(*pc.disk, 0);
    Bytes scratch(512);
    SptdRequest r = Sptd({0x00}, 1, 0, 2, scratch.data());
    ASSERT_EQ(Send(h, r), TRUE);
    EXPECT_EQ(r[2], 2);
    EXPECT_EQ(r[50], 0x02);
    // The request is built afresh because the first Send wrote its answer into it; otherwise an
    // old status or old sense bytes could be mistaken for the second answer.
    r = Sptd({0x00}, 1, 0, 2, scratch.data());
    ASSERT_EQ(Send(h, r), TRUE);
    EXPECT_EQ(r[2], 0);
}

// Each case spoils one thing in a request that would otherwise go through, so the error code can
// be traced to it. A size of 40 is below the 44-byte record, while a Length field of 40
// contradicts the record in a buffer that is large enough.
TEST(CarrierSptd, RefusedRequests) {
    Pc pc;
    HANDLE h = OpenUnit(*pc.disk, 0);
    Bytes data(512);
    DWORD returned = 0;
    struct Case {
        const char* name;
        HANDLE handle;
        DWORD code;
        DWORD size;
        std::uint8_t lengthField;
        DWORD error;
    };
    // This is a live handle of the wrong kind, which separates the check of the object's type from
    // the check that the handle exists.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const Case cases[] = {
        {"invalid handle", INVALID_HANDLE_VALUE, IOCTL_SCSI_PASS_THROUGH_DIRECT, 80, 44,
         ERROR_INVALID_HANDLE},
        {"an event, not a device", event, IOCTL_SCSI_PASS_THROUGH_DIRECT, 80, 44,
         ERROR_INVALID_HANDLE},
        {"other control code", h, 0x0004D004, 80, 44, ERROR_INVALID_PARAMETER},
        {"buffer shorter than the record", h, IOCTL_SCSI_PASS_THROUGH_DIRECT, 40, 44,
         ERROR_INSUFFICIENT_BUFFER},
        {"wrong Length field", h, IOCTL_SCSI_PASS_THROUGH_DIRECT, 80, 40, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SptdRequest r = Sptd({0x75}, 1, 512, 2, data.data());
        r[0] = c.lengthField;
        // Clears the code left by the case before, so a call that fails without setting an error
        // cannot pass on a stale value.
        SetLastError(0);
        EXPECT_EQ(DeviceIoControl(c.handle, c.code, r.data(), c.size, r.data(), c.size, &returned,
                                  nullptr),
                  FALSE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(CarrierSptd, UnplugMakesHandlesStale) {
    Pc pc;
    HANDLE old = OpenUnit(*pc.disk, 0);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    Bytes data(512);
    // Unplugging has two different effects: a handle opened earlier reports that the device is not
    // connected, while opening the path again finds no such file. GetLastError is read straight
    // after the call it belongs to.
    pc.m.Unplug("stick");
    SptdRequest r = Sptd({0x75}, 1, 512, 2, data.data());
    EXPECT_EQ(Send(old, r), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(OpenUnit(*pc.disk, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Plugging in again brings the path back but does not revive the old handle, so a program has
    // to reopen the unit.
    pc.m.Plug("stick");
    r = Sptd({0x75}, 1, 512, 2, data.data());
    EXPECT_EQ(Send(old, r), FALSE) << "a handle from before the unplug stays stale";
    HANDLE fresh = OpenUnit(*pc.disk, 0);
    r = Sptd({0x75}, 1, 512, 2, data.data());
    EXPECT_EQ(Send(fresh, r), TRUE);
    EXPECT_EQ(r[2], 0);
    // A stale handle is still an open handle and closes normally. Closing `fresh` a second time
    // fails because the first close already released it.
    EXPECT_EQ(CloseHandle(old), TRUE);
    EXPECT_EQ(CloseHandle(fresh), TRUE);
    EXPECT_EQ(CloseHandle(fresh), FALSE);
}

// --- 9x: the ASPI manager --------------------------------------------------------------------

using ExecRequest = std::array<std::uint8_t, 80>;

// SRB_ExecSCSICmd.
ExecRequest Exec(std::uint8_t flags, std::uint8_t target, std::uint8_t lun, DWORD length,
                 void* buffer, HANDLE event, std::initializer_list<std::uint8_t> cdb) {
    // Status (1), adapter (2) and target status (23) stay zero. A zero status means pending in
    // ASPI, and adapter 0 is the one these tests use.
    ExecRequest r{};
    r[0] = 2;
    // In ASPI 0x08 means data in, 0x10 data out and 0x40 that an event is signalled on completion.
    // So 0x48 is a read and 0x50 a write, both with an event.
    r[3] = flags;
    r[8] = target;
    r[9] = lun;
    Put32(r, 12, length);
    Put32(r, 16, PtrToUlong(buffer));
    // 14 bytes of sense data are asked for, and they are returned from offset 64, right after the
    // 16-byte command block at 48.
    r[20] = 14;
    r[21] = 10;
    // This field is shared between a callback and an event handle; flag 0x40 says it is an event.
    // Windows handles fit in 32 bits, so the narrowing loses nothing.
    Put32(r, 24, static_cast<DWORD>(HandleToLong(event)));
    PutCdb(r, 48, cdb);
    return r;
}

// Loads the library on the current machine, so a Pc has to be declared before it. Being declared
// later it is also destroyed first, and the library is freed while its machine still exists.
struct Aspi {
    Aspi() {
        library = LoadLibraryA("WNASPI32.DLL");
        EXPECT_NE(library, nullptr);
        // The step through void (*)() avoids the compiler's warning about casting between unlike
        // function types. The call itself must go through the exact type with its calling
        // convention.
        support = reinterpret_cast<GETASPI32SUPPORTINFO>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "GetASPI32SupportInfo")));
        send = reinterpret_cast<SENDASPI32COMMAND>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "SendASPI32Command")));
        EXPECT_NE(support, nullptr);
        EXPECT_NE(send, nullptr);
    }
    ~Aspi() { FreeLibrary(library); }

    HMODULE library;
    GETASPI32SUPPORTINFO support;
    SENDASPI32COMMAND send;
};

TEST(CarrierAspi, BusWalkRequests) {
    Pc pc(On(OsVersion::Win98));
    Aspi aspi;
    // The low byte is the number of adapters and the byte above it the status: 0x0101 is one
    // adapter and status 1, completed.
    EXPECT_EQ(aspi.support(), 0x0101u) << "success, one host adapter";

    struct Case {
        std::uint8_t adapter;
        std::uint8_t status;
        std::uint8_t maxTargets;
    };
    for (const Case& c : {Case{0, 0x01, 8}, Case{1, 0x81, 0}}) {
        SCOPED_TRACE(c.adapter);
        // The command code at byte 0 stays 0, which is the host adapter inquiry. For adapter 1,
        // which does not exist, the answer is 0x81 and the target count keeps its zero.
        std::array<std::uint8_t, 60> inquiry{};
        inquiry[2] = c.adapter;
        aspi.send(inquiry.data());
        EXPECT_EQ(inquiry[1], c.status);
        EXPECT_EQ(inquiry[45], c.maxTargets);
    }

    struct Device {
        std::uint8_t target;
        std::uint8_t lun;
        DWORD status;
    };
    // The disk's two units are units 0 and 1 of target 0. Unit 2 and target 1 lie just past the
    // end and give 0x82, no device.
    for (const Device& d :
         {Device{0, 0, 0x01}, Device{0, 1, 0x01}, Device{0, 2, 0x82}, Device{1, 0, 0x82}}) {
        // The casts print numbers; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(d.target) << "/" << int(d.lun));
        std::array<std::uint8_t, 12> query{};
        query[0] = 1;
        query[8] = d.target;
        query[9] = d.lun;
        EXPECT_EQ(aspi.send(query.data()), d.status) << "answered at once";
        EXPECT_EQ(query[1], d.status);
    }
}

TEST(CarrierAspi, ExecuteCompletesLaterOrAtOnce) {
    struct Case {
        const char* name;
        std::uint8_t flags, target, lun;
        DWORD length;
        std::initializer_list<std::uint8_t> cdb;
        std::uint8_t status;
        std::size_t at;
        Bytes data;
        std::uint8_t senseKey;
    };
    // Status 0x01 is completion without error, 0x04 completion with an error and 0x82 no such
    // device. Inquiry asks for 0x24 = 36 bytes, and the product name begins at byte 16 of the
    // answer.
    const Case cases[] = {
        {"inquiry", 0x48, 0, 0, 36, {0x12, 0, 0, 0, 0x24}, 0x01, 16, {'F', 'l', 'a', 's', 'h'}, 0},
        {"test unit ready", 0x48, 0, 0, 0, {0x00}, 0x01, 0, {0xEE}, 0},
        {"read capacity of unit 1",
         0x48,
         0,
         1,
         512,
         {0x25, 0, 0, 0, 0, 0, 0, 0, 0x01},
         0x01,
         0,
         {0x00, 0x01, 0x3F, 0xFF},
         0},
        {"unknown opcode", 0x48, 0, 0, 512, {0x28}, 0x04, 0, {0xEE}, 0x05},
        {"no such unit", 0x48, 0, 2, 512, {0x75}, 0x82, 0, {0xEE}, 0},
    };
    // The same table runs in both completion modes, and the final results must agree. Only the
    // value returned by the send call, and the moment the status appears, may differ.
    for (bool atOnce : {false, true}) {
        machine::MachineOptions options = On(OsVersion::WinMe);
        options.aspiCompletesAtOnce = atOnce;
        Pc pc(options);
        Aspi aspi;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (atOnce ? ", at once" : ", later"));
            HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            Bytes data(512, 0xEE);
            ExecRequest r = Exec(c.flags, c.target, c.lun, c.length,
                                 c.length ? data.data() : nullptr, event, c.cdb);
            const std::uint64_t sent = pc.m.NowMs();
            const DWORD returned = aspi.send(r.data());
            if (atOnce) {
                EXPECT_EQ(returned, c.status);
            } else {
                // The status must be looked at before the wait, because waiting is what lets the
                // deferred completion run. Even the missing unit 2 is pending at first here,
                // whereas a target with nothing on it is refused at once.
                EXPECT_EQ(returned, 0u);
                EXPECT_EQ(r[1], 0) << "pending";
            }
            // Read as unsigned, 0xFFFFFF38 is 2^32 - 200 milliseconds, some 49 days but not
            // INFINITE. The virtual clock advances only to the completion, so the check below
            // still finds less than a second gone. The event must be set in the at-once mode too.
            EXPECT_EQ(WaitForSingleObject(event, 0xFFFFFF38), WAIT_OBJECT_0);
            EXPECT_LT(pc.m.NowMs() - sent, 1000u);
            EXPECT_EQ(r[1], c.status);
            EXPECT_EQ(Slice(data, c.at, c.data.size()), c.data);
            // The key is the third byte of the sense area, 64 + 2, and stays 0 when there was
            // nothing to report. Byte 12 of the area holds 0x20, the code for an invalid operation
            // code.
            EXPECT_EQ(r[64 + 2], c.senseKey);
            if (c.senseKey != 0) {
                EXPECT_EQ(r[23], 0x02) << "target status CHECK CONDITION";
                EXPECT_EQ(r[64 + 12], 0x20);
            }
            CloseHandle(event);
        }
    }
}

// Uses the default mode, in which other requests are left pending. Target 3 has no device, so the
// answer is final straight away and no event is needed to wait on.
TEST(CarrierAspi, RequestForAnEmptyTargetFailsAtOnce) {
    Pc pc(On(OsVersion::Win98));
    Aspi aspi;
    ExecRequest r = Exec(0x48, 3, 0, 0, nullptr, nullptr, {0x00});
    EXPECT_EQ(aspi.send(r.data()), 0x82u);
    EXPECT_EQ(r[1], 0x82);
}

TEST(CarrierDataOut, LoginBlockOpensTheDiskOnBothFamilies) {
    {
        Pc pc(On(OsVersion::WinXP));
        HANDLE h = OpenUnit(*pc.disk, 0);
        Bytes block = LoginBlock();
        // Direction 0 is data out. The same opcode marked as data in is rejected with CHECK
        // CONDITION in the table of pass-through commands above.
        SptdRequest r = Sptd({0x74}, 0, 512, 150, block.data());
        ASSERT_EQ(Send(h, r), TRUE);
        EXPECT_EQ(r[2], 0);
        EXPECT_EQ(pc.disk->Controller().Lock(), ControllerLock::Unlocked);
    }
    {
        Pc pc(On(OsVersion::Win98));
        Aspi aspi;
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        Bytes block = LoginBlock();
        ExecRequest r = Exec(0x50, 0, 0, 512, block.data(), event, {0x74, 0, 0, 0, 0, 0, 0, 0, 1});
        // Zero means accepted and still pending, so the status and the lock can be judged only
        // after the event is signalled.
        ASSERT_EQ(aspi.send(r.data()), 0u);
        ASSERT_EQ(WaitForSingleObject(event, 0xFFFFFC18), WAIT_OBJECT_0);
        EXPECT_EQ(r[1], 0x01);
        EXPECT_EQ(pc.disk->Controller().Lock(), ControllerLock::Unlocked);
    }
}

TEST(CarrierAspi, LibraryOnlyWhereTheManagerShips) {
    struct Case {
        OsVersion os;
        bool installed;
        bool loads;
    };
    // Needs both an installed library and a system that ships the manager: Windows 95 and the NT
    // family fail even with `installed` true, and Windows 98 fails without it.
    const Case cases[] = {
        {OsVersion::Win95, true, false},  {OsVersion::Win98, true, true},
        {OsVersion::WinMe, true, true},   {OsVersion::Win2000, true, false},
        {OsVersion::WinXP, true, false},  {OsVersion::WinVista, true, false},
        {OsVersion::Win98, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << machine::ProfileFor(c.os).name << " installed " << c.installed);
        machine::MachineOptions options = On(c.os);
        options.aspiLibraryInstalled = c.installed;
        machine::Machine m(options);
        machine::ScopedCurrent current(m);
        HMODULE library = LoadLibraryA("WNASPI32.DLL");
        if (!c.loads) {
            EXPECT_EQ(library, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            continue;
        }
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(GetProcAddress(library, "SendASPI32CommandEx"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(FreeLibrary(library), TRUE);
        // One load gives one reference; the first call used it up, so a second has nothing to
        // free.
        EXPECT_EQ(FreeLibrary(library), FALSE);
    }
}

// --- kernel and C run-time -------------------------------------------------------------------

TEST(KernelVersion, EachProfileAnswersBothRecordSizes) {
    struct Case {
        OsVersion os;
        DWORD major, minor, platform;
    };
    // Platform 1 is the Windows 95 family and 2 the NT family. Versions alone would not separate
    // them clearly, as 4.x could belong to either.
    const Case cases[] = {
        {OsVersion::Win95, 4, 0, 1},   {OsVersion::Win98, 4, 10, 1}, {OsVersion::WinMe, 4, 90, 1},
        {OsVersion::Win2000, 5, 0, 2}, {OsVersion::WinXP, 5, 1, 2},  {OsVersion::WinVista, 6, 0, 2},
    };
    auto get32 = [](const Bytes& b, std::size_t at) {
        return static_cast<DWORD>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    for (const auto& c : cases) {
        machine::Machine m(On(c.os));
        machine::ScopedCurrent current(m);
        // 148 bytes is OSVERSIONINFOA and 156 the longer OSVERSIONINFOEXA. The caller announces
        // which one it has in the first field.
        for (DWORD size : {148u, 156u}) {
            SCOPED_TRACE(testing::Message() << machine::ProfileFor(c.os).name << " size " << size);
            alignas(4) std::array<std::uint8_t, 160> record;
            // The order matters: everything is first marked 0xCC, then only the record is zeroed.
            // The marks left behind it, 12 bytes for size 148 and 4 for size 156, reveal a write
            // past the end.
            record.fill(0xCC);
            std::memset(record.data(), 0, size);
            record[0] = static_cast<std::uint8_t>(size);
            Bytes bytes;
            ASSERT_EQ(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(record.data())), TRUE);
            bytes.assign(record.begin(), record.end());
            EXPECT_EQ(get32(bytes, 0), size);
            EXPECT_EQ(get32(bytes, 4), c.major);
            EXPECT_EQ(get32(bytes, 8), c.minor);
            EXPECT_EQ(get32(bytes, 16), c.platform);
            EXPECT_EQ(Slice(bytes, 20, 128), Bytes(128, 0));
            EXPECT_EQ(Slice(bytes, size, 160 - size), Bytes(160 - size, 0xCC))
                << "nothing written past the record";
        }
        alignas(4) std::array<std::uint8_t, 160> small{};
        // 100 matches neither record size, so the call has to fail and leave the major version at
        // offset 4 untouched.
        small[0] = 100;
        EXPECT_EQ(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(small.data())), FALSE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(small[4], 0);
    }
}

TEST(KernelCrt, RandReproducesTheClassicSequence) {
    machine::Machine m;
    machine::ScopedCurrent current(m);
    msvcrt::srand(1);
    // These are the Microsoft run-time's numbers for seed 1: the state becomes state * 214013 +
    // 2531011, and bits 16 to 30 are returned. The first state is 2745024, and 2745024 / 65536
    // gives 41.
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}) {
        EXPECT_EQ(msvcrt::rand(), expected);
    }
    msvcrt::srand(1);
    EXPECT_EQ(msvcrt::rand(), 41) << "a seed starts the sequence again";
}

TEST(KernelCrt, MultibyteLengthFollowsTheCodePage) {
    struct Case {
        machine::Language language;
        // In the table one text is split into two literals because "b" is a hex digit and would be
        // swallowed by the \xA4 before it. A lead byte with nothing after it counts as one
        // character, so "ab\xA4" is 3.
        const char* text;
        std::size_t length;
    };
    // "\xA4\xA4\xA4\xE5" is two Big5 characters, "\xD6\xD0\xCE\xC4" two GBK characters.
    const Case cases[] = {
        {machine::Language::En, "secret12", 8},
        {machine::Language::En, "\xA4\xA4\xA4\xE5", 4},
        {machine::Language::En, "", 0},
        {machine::Language::ZhTw, "\xA4\xA4\xA4\xE5", 2},
        {machine::Language::ZhTw,
         "a\xA4\xA4"
         "b",
         3},
        {machine::Language::ZhTw, "ab\xA4", 3},
        {machine::Language::ZhCn, "\xD6\xD0\xCE\xC4", 2},
        {machine::Language::ZhCn, "pw\xD6\xD0", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << machine::LanguageFor(c.language).name << " " << c.text);
        machine::MachineOptions options;
        options.language = c.language;
        machine::Machine m(options);
        machine::ScopedCurrent current(m);
        EXPECT_EQ(msvcrt::_mbslen(reinterpret_cast<const unsigned char*>(c.text)), c.length);
    }
}

TEST(KernelWait, SleepAndWaitsMoveTheVirtualClock) {
    machine::Machine m;
    machine::ScopedCurrent current(m);
    const msvcrt::time_t boot = msvcrt::time(nullptr);
    Sleep(2000);
    EXPECT_EQ(m.NowMs(), 2000u);
    EXPECT_EQ(GetTickCount(), 2000u);
    EXPECT_EQ(msvcrt::time(nullptr), boot + 2);

    // The second argument chooses manual reset and the third the initial state: `manual` starts
    // unset, `automatic` starts set.
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    // Nothing sets the event, so the whole 300 ms pass and the clock goes from 2000 to 2300. The
    // satisfied waits and those with timeout 0 that follow do not move it.
    EXPECT_EQ(WaitForSingleObject(manual, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(m.NowMs(), 2300u);

    EXPECT_EQ(SetEvent(manual), TRUE);
    EXPECT_EQ(WaitForSingleObject(manual, 300), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 300), WAIT_OBJECT_0) << "manual reset stays set";
    EXPECT_EQ(ResetEvent(manual), TRUE);
    EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "auto reset clears on a satisfied wait";
    EXPECT_EQ(m.NowMs(), 2300u);

    // Work that completes later runs while the program waits, and the clock moves only
    // as far as it.
    m.Defer(150, [manual] { SetEvent(manual); });
    // The event was reset above, so only the deferred call can satisfy this wait. It ends at 2300
    // + 150 = 2450, not at the 1000 ms limit.
    EXPECT_EQ(WaitForSingleObject(manual, 1000), WAIT_OBJECT_0);
    EXPECT_EQ(m.NowMs(), 2450u);
    bool ran = false;
    m.Defer(100, [&ran] { ran = true; });
    // The work is due at 2550. This sleep ends at 2500, too early; the next one ends exactly on
    // the due time, which is enough for it to run.
    Sleep(50);
    EXPECT_FALSE(ran);
    Sleep(50);
    EXPECT_TRUE(ran);
    EXPECT_EQ(m.NowMs(), 2550u);

    EXPECT_EQ(CloseHandle(manual), TRUE);
    // A wait on a closed handle fails immediately and uses none of its 100 ms, as the unchanged
    // clock shows below.
    EXPECT_EQ(WaitForSingleObject(manual, 100), WAIT_FAILED);
    EXPECT_EQ(SetEvent(manual), FALSE);
    EXPECT_EQ(m.NowMs(), 2550u);
    CloseHandle(automatic);
}

} // namespace
