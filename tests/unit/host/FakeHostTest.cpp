// The host machine over a fake host: what it finds, what it sends and to whom, how SG_IO
// answers map, and what it says when the host refuses.
#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "platform/host/SgIoCommand.h"
#include "platform/host/SysfsDisks.h"
#include "unit/FakeHostSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using machine::DataDirection;
using machine::ScsiResult;

using fakehost::MachineOn;
using fakehost::Plan;

// A kind disk, a USB disk of another product with the same revision, a SATA disk named
// like the kind.
struct FakeHostThreeDisks : ::testing::Test {
    void SetUp() override {
        fake.AddDisk(Plan("stick", "1a2b3c4d", 2));
        fake.AddDisk(Plan("reader", "5e6f7a8b", 1, "Card Reader"));
        auto sata = Plan("sata", "00000001", 1);
        sata.bUsb = false;
        fake.AddDisk(sata);
        for (const char* name : {"stick", "reader", "sata"}) {
            fake.Attach(name);
        }
        m = MachineOn(fake);
    }
    std::vector<std::uint8_t> Opcodes(const std::string& disk) const {
        return fake.OpcodesSentTo(disk);
    }
    host::FakeHost fake;
    std::unique_ptr<host::HostMachine> m;
};

TEST_F(FakeHostThreeDisks, TheUsbDisksAreTheMachinesDisksAsWindows2000ShowsThem) {
    EXPECT_EQ(m->Os().version, machine::OsVersion::Win2000);
    ASSERT_EQ(m->Disks().size(), 2u);
    machine::FlashDisk* stick = m->FindDisk("sdb");
    machine::FlashDisk* reader = m->FindDisk("sdd");
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(stick->IsPlugged());
    EXPECT_EQ(stick->InterfacePath(1), "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#"
                                       "1a2b3c4d&1#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}");
    EXPECT_EQ(m->DriveLetterOf(*stick, 0), 'D');
    EXPECT_EQ(m->DriveLetterOf(*stick, 1), 'E');
    EXPECT_EQ(m->DriveLetterOf(*reader, 0), 'F');
    EXPECT_EQ(m->GetDrives().KindOf('E'), machine::DriveKind::Removable);
    // Unit 0 is mounted; the closed protected unit has no medium, so no root.
    EXPECT_EQ(m->GetDrives().HostDir('D'), fake.UnitFolder("stick", 0));
    EXPECT_FALSE(m->GetDrives().StatFile("E:\\"));
    EXPECT_TRUE(Opcodes("sata").empty()) << "the SATA disk is never sent anything";
}

TEST_F(FakeHostThreeDisks, NoVendorCommandReachesADiskThatIsNotOfTheKind) {
    machine::FlashDisk& reader = *m->FindDisk("sdd");
    machine::FlashDisk& stick = *m->FindDisk("sdb");
    // Every opcode the program knows, and a few it does not.
    for (std::uint8_t opcode : {0x00, 0x25, 0x71, 0x74, 0x75, 0x9A, 0x9C, 0xF8, 0x2A, 0x35}) {
        std::uint8_t cdb[10] = {opcode};
        std::vector<std::uint8_t> data(512);
        const auto direction = opcode == 0x71 || opcode == 0x74 || opcode == 0x2A
                                   ? DataDirection::Out
                                   : DataDirection::In;
        const ScsiResult result = m->ExecuteScsi(reader, 0, cdb, direction, data, 2);
        EXPECT_FALSE(result.sent) << "opcode " << int(opcode);
    }
    std::uint8_t status[10] = {0x75};
    std::vector<std::uint8_t> answer(512);
    EXPECT_TRUE(m->ExecuteScsi(stick, 0, status, DataDirection::In, answer, 2).Good());
    // The record of every CDB: the other disk got its one INQUIRY, read-only, and nothing
    // else; the disk of the kind got its vendor command on the generic node, opened for
    // writing.
    EXPECT_EQ(Opcodes("reader"), std::vector<std::uint8_t>{0x12});
    for (const auto& sent : fake.Commands()) {
        if (sent.disk == "reader") {
            EXPECT_FALSE(sent.bWritable);
            EXPECT_EQ(sent.node, "/dev/sdd");
        }
        if (sent.disk == "stick" && sent.cdb[0] == 0x75) {
            EXPECT_TRUE(sent.bWritable);
            EXPECT_EQ(sent.node, "/dev/sg1");
        }
    }
    // Nothing was ever written to a node.
    for (const char* node : {"sdb", "sdc", "sdd", "sg1", "sg2", "sg3"}) {
        EXPECT_EQ(std::filesystem::file_size(fake.Root() / "dev" / node), 0u) << node;
    }
}

TEST_F(FakeHostThreeDisks, RemovalUnplugsAndTheSameDiskComesBackUnderItsName) {
    fake.Detach("stick");
    m->Rescan();
    machine::FlashDisk* stick = m->FindDisk("sdb");
    ASSERT_NE(stick, nullptr);
    EXPECT_FALSE(stick->IsPlugged());
    EXPECT_EQ(m->GetDrives().KindOf('D'), machine::DriveKind::NoRootDir);
    fake.Attach("stick");
    m->Rescan();
    EXPECT_TRUE(stick->IsPlugged());
    EXPECT_EQ(m->Disks().size(), 2u);
    EXPECT_EQ(m->DriveLetterOf(*stick, 0), 'D');
    EXPECT_EQ(m->DriveLetterOf(*stick, 1), 'E');
}

// The program's handle on a unit (CreateFile to CloseHandle) is one open of each node its
// commands need, however many commands it carries; a command without a handle opens and
// closes its node. A pulled disk's nodes are closed at once, and only once.
TEST_F(FakeHostThreeDisks, AHandleOpensEachNodeOnceForAllItsCommands) {
    machine::FlashDisk& stick = *m->FindDisk("sdb");
    std::uint8_t status[10] = {0x75};
    std::vector<std::uint8_t> answer(512);
    auto readStatus = [&] {
        return m->ExecuteScsi(stick, 0, status, DataDirection::In, answer, 2).Good();
    };
    EXPECT_EQ(fake.OpenNodeCount(), 0) << "the look at the plugged disk keeps nothing open";

    const auto first = m->OpenUnit(stick.InterfacePath(0));
    const auto second = m->OpenUnit(stick.InterfacePath(0));
    ASSERT_TRUE(first && second);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(readStatus());
    }
    EXPECT_EQ(fake.OpensOf("/dev/sg1"), 1);
    EXPECT_EQ(fake.OpenNodeCount(), 1);
    m->Objects().Close(*first);
    EXPECT_TRUE(readStatus());
    EXPECT_EQ(fake.OpensOf("/dev/sg1"), 1) << "still held by the second handle";
    m->Objects().Close(*second);
    EXPECT_EQ(fake.OpenNodeCount(), 0);

    EXPECT_TRUE(readStatus());
    EXPECT_TRUE(readStatus());
    EXPECT_EQ(fake.OpensOf("/dev/sg1"), 3) << "without a handle, one open per command";
    EXPECT_EQ(fake.OpenNodeCount(), 0);

    const auto held = m->OpenUnit(stick.InterfacePath(0));
    ASSERT_TRUE(held);
    EXPECT_TRUE(readStatus());
    fake.Detach("stick");
    m->Rescan();
    EXPECT_EQ(fake.OpenNodeCount(), 0) << "a pulled disk's nodes are let go at once";
    fake.Attach("stick");
    m->Rescan();
    ASSERT_TRUE(stick.IsPlugged());
    EXPECT_EQ(m->LiveDevice(*held), nullptr) << "the handle of the pulled disk stays dead";
    m->Objects().Close(*held);
    EXPECT_EQ(fake.StrayCloses(), 0);
    EXPECT_EQ(fake.OpenNodeCount(), 0);
    for (const auto& sent : fake.Commands()) {
        if (sent.cdb[0] == 0x75) {
            EXPECT_EQ(sent.node, "/dev/sg1");
            EXPECT_TRUE(sent.bWritable);
        }
    }
}

// A host without a running udev (no /run/udev/control, as in a container or a small
// system): udev's monitor opens all the same but never hears of anything, so sysfs is
// looked at every two seconds.
TEST(FakeHostEvents, WithoutARunningUdevSysfsIsPolled) {
    host::FakeHost fake;
    fake.AddDisk(Plan("stick", "1a2b3c4d", 2));
    host::HostOptions options;
    options.kernel = fake.Kernel();
    options.bWatchDevices = true;
    host::HostMachine m(options);
    fake.Attach("stick");
    m.GetClock().Advance(2000);
    m.PollDeviceEvents(false);
    const machine::FlashDisk* stick = m.FindDisk("sdb");
    ASSERT_NE(stick, nullptr) << "the disk plugged in was not seen";
    EXPECT_TRUE(stick->IsPlugged());
    fake.Detach("stick");
    m.GetClock().Advance(2000);
    m.PollDeviceEvents(false);
    EXPECT_FALSE(stick->IsPlugged());
}

TEST(FakeHostPermissions, ADiskTheUserMayNotUseGivesOneMessageAndNoRetries) {
    host::FakeHost fake;
    auto plan = Plan("stick", "1a2b3c4d", 2);
    plan.bDenied = true;
    fake.AddDisk(plan);
    fake.Attach("stick");
    auto m = MachineOn(fake);
    machine::FlashDisk& stick = *m->FindDisk("sdb");
    std::uint8_t cdb[10] = {0x75};
    std::vector<std::uint8_t> data(512);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(m->ExecuteScsi(stick, 0, cdb, DataDirection::In, data, 2).sent);
    }
    int notices = 0;
    for (const auto& entry : m->Log().Entries()) {
        if (entry.text.rfind("notice ", 0) == 0) {
            ++notices;
            EXPECT_NE(entry.text.find("/dev/sdb"), std::string::npos) << entry.text;
            EXPECT_NE(entry.text.find("60-ombi-flash-disk.rules"), std::string::npos);
            // The kernel refuses to open the node, before any SG_IO.
            EXPECT_NE(entry.text.find("(Permission denied)"), std::string::npos) << entry.text;
        }
    }
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(fake.Commands().empty()) << "nothing gets as far as SG_IO";
    EXPECT_EQ(stick.Backend()->Problem().empty(), false);
}

// The rule gives access to disks of the kind only, and a user may open no other disk: a
// USB disk of another product is passed over without a word.
TEST(FakeHostPermissions, NobodyIsToldToGetAccessToADiskOfAnotherKind) {
    host::FakeHost fake;
    auto plan = Plan("reader", "5e6f7a8b", 1, "Card Reader");
    plan.bDenied = true;
    fake.AddDisk(plan);
    fake.Attach("reader");
    auto m = MachineOn(fake);
    for (const auto& entry : m->Log().Entries()) {
        EXPECT_NE(entry.text.rfind("notice ", 0), 0u) << entry.text;
    }
    const machine::FlashDisk* reader = m->FindDisk("sdb");
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->Backend()->Problem().empty());
}

TEST(FakeHostPermissions, TheMessageNamesTheNodeTheAccessAndTheFix) {
    const std::string text = host::DeniedMessage("/dev/sg2", host::NodeAccess::ReadWrite, EACCES);
    EXPECT_EQ(text, "ombi: no access to /dev/sg2 for reading and writing (Permission denied); "
                    "install the udev rule docs/60-ombi-flash-disk.rules in /etc/udev/rules.d/ "
                    "and plug the disk in again (see docs/host-disks.md)");
}

// SG_IO answers, each mapped once: the call's result, the adapter's and driver's status,
// the SCSI status and the sense bytes as a device writes them.
TEST(FakeHostSgIo, AnswersMapToTheMachinesResult) {
    struct Case {
        const char* what;
        int call;
        unsigned short hostStatus;
        unsigned short driverStatus;
        unsigned char status;
        std::vector<std::uint8_t> sense;
        bool sent, answered;
        std::uint8_t wantStatus, key, asc, ascq;
    };
    const std::vector<Case> cases{
        {"good", 0, 0, 0, 0x00, {}, true, true, 0x00, 0, 0, 0},
        {"check, fixed sense",
         0,
         0,
         0x08,
         0x02,
         {0x70, 0x00, 0x07, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x74, 0x71, 0, 0, 0, 0},
         true,
         true,
         0x02,
         0x07,
         0x74,
         0x71},
        {"check, descriptor sense",
         0,
         0,
         0x08,
         0x02,
         {0x72, 0x05, 0x20, 0x00, 0, 0, 0, 0},
         true,
         true,
         0x02,
         0x05,
         0x20,
         0x00},
        {"check, no sense", 0, 0, 0, 0x02, {}, true, true, 0x02, 0, 0, 0},
        {"device gone (adapter)", 0, 0x01, 0, 0x00, {}, true, false, 0, 0, 0, 0},
        {"timed out (driver)", 0, 0, 0x06, 0x00, {}, true, false, 0, 0, 0, 0},
        {"no such device", -ENODEV, 0, 0, 0x00, {}, true, false, 0, 0, 0, 0},
        {"refused by the kernel", -EPERM, 0, 0, 0x00, {}, false, false, 0, 0, 0, 0},
        {"not allowed to open", -EACCES, 0, 0, 0x00, {}, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        sg_io_hdr_t answered{};
        std::vector<std::uint8_t> sense = c.sense;
        answered.host_status = c.hostStatus;
        answered.driver_status = c.driverStatus;
        answered.status = c.status;
        answered.sbp = sense.empty() ? nullptr : sense.data();
        // The buffer the request gave, all of it written.
        answered.mx_sb_len = static_cast<unsigned char>(sense.size());
        answered.sb_len_wr = static_cast<unsigned char>(sense.size());
        const ScsiResult r = host::MapSgIoResult(c.call, answered);
        EXPECT_EQ(r.sent, c.sent) << c.what;
        EXPECT_EQ(r.answered, c.answered) << c.what;
        if (c.answered) {
            EXPECT_EQ(r.status, c.wantStatus) << c.what;
            EXPECT_EQ(r.sense.key, c.key) << c.what;
            EXPECT_EQ(r.sense.asc, c.asc) << c.what;
            EXPECT_EQ(r.sense.ascq, c.ascq) << c.what;
        }
    }
    // A driver that says it wrote more than the buffer holds: only the buffer is read, and
    // 8 bytes are too few for fixed-format codes.
    std::vector<std::uint8_t> shortSense{0x70, 0x00, 0x07, 0, 0, 0, 0, 0x0A};
    sg_io_hdr_t overlong{};
    overlong.status = 0x02;
    overlong.sbp = shortSense.data();
    overlong.mx_sb_len = static_cast<unsigned char>(shortSense.size());
    overlong.sb_len_wr = 18;
    const ScsiResult r = host::MapSgIoResult(0, overlong);
    EXPECT_EQ(r.status, 0x02);
    EXPECT_EQ(r.sense.key, 0);
}

TEST(FakeHostSgIo, RequestsCarryTheCommandDirectionLengthAndTimeout) {
    std::array<std::uint8_t, host::kSenseBufferSize> sense{};
    const std::uint8_t tur[10] = {};
    std::vector<std::uint8_t> none;
    // Announced as data in, but with no bytes: no transfer at all.
    sg_io_hdr_t r = host::BuildSgIoRequest(tur, DataDirection::In, none, 2, sense);
    EXPECT_EQ(r.interface_id, 'S');
    EXPECT_EQ(r.cmd_len, 10);
    EXPECT_EQ(r.dxfer_direction, SG_DXFER_NONE);
    EXPECT_EQ(r.dxfer_len, 0u);
    EXPECT_EQ(r.timeout, 2000u);
    EXPECT_EQ(r.mx_sb_len, host::kSenseBufferSize);
    const std::uint8_t login[10] = {0x74};
    std::vector<std::uint8_t> block(512);
    r = host::BuildSgIoRequest(login, DataDirection::Out, block, 150, sense);
    EXPECT_EQ(r.dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(r.dxfer_len, 512u);
    EXPECT_EQ(r.dxferp, block.data());
    EXPECT_EQ(r.cmdp[0], 0x74);
    EXPECT_EQ(r.timeout, 150000u);
    r = host::BuildSgIoRequest(login, DataDirection::In, block, 0, sense);
    EXPECT_EQ(r.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(r.timeout, host::kDefaultTimeoutSeconds * 1000);
}

TEST(FakeHostLocale, TheLanguageFollowsTheLocale) {
    const struct {
        const char* locale;
        machine::Language language;
    } cases[] = {
        {"zh_TW.UTF-8", machine::Language::ZhTw},
        {"zh_TW", machine::Language::ZhTw},
        {"zh_CN.GB18030", machine::Language::ZhCn},
        {"zh_HK.UTF-8", machine::Language::En},
        {"de_DE.UTF-8", machine::Language::En},
        {"C", machine::Language::En},
        {"", machine::Language::En},
        {nullptr, machine::Language::En},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::LanguageFromLocale(c.locale), c.language)
            << (c.locale != nullptr ? c.locale : "(none)");
    }
}

TEST(FakeHostMounts, MountPointsAreReadAsTheKernelWritesThem) {
    EXPECT_EQ(host::UnescapeMountPath("/media/me/MY\\040STICK"), "/media/me/MY STICK");
    EXPECT_EQ(host::UnescapeMountPath("/media/a\\011b\\134c"), "/media/a\tb\\c");
    EXPECT_EQ(host::UnescapeMountPath("/media/trail\\04"), "/media/trail\\04");
    host::FakeHost fake;
    std::filesystem::path table = fake.Root() / "proc/self/mountinfo";
    std::ofstream(table) << "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "30 20 8:17 / /media/me/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
                            "31 20 8:17 /sub /mnt/bound rw - vfat /dev/sdb1 rw\n"
                            "32 20 8:33 /sub /mnt/only-part rw - vfat /dev/sdc1 rw\n";
    const host::MountTable mounts = host::ReadMounts(*fake.Kernel());
    EXPECT_EQ(mounts.at("8:17"), "/media/me/MY STICK");
    EXPECT_EQ(mounts.count("8:33"), 0u) << "a folder of a file system is not its root";
    host::HostUnit unit;
    unit.deviceNumbers = {"8:16", "8:17"};
    EXPECT_EQ(host::MountPointOf(unit, mounts), "/media/me/MY STICK");
}

} // namespace

namespace {

// The lock's flushes come unit by unit in the order the disk's units were found: a busy
// protected area holds back the closing command whichever unit is flushed last.
TEST(FakeHostLockHold, ABusyAreaHoldsBackTheNextDataOutWhateverTheFlushOrder) {
    host::FakeHost fake;
    auto plan = Plan("stick", "1a2b3c4d", 2);
    plan.secrets.locked = false;
    fake.AddDisk(plan);
    fake.Attach("stick");
    auto m = MachineOn(fake);
    machine::FlashDisk& stick = *m->FindDisk("sdb");
    ASSERT_TRUE(fake.IsMounted("stick", 1));
    fake.SetInUse("stick", 1, true);
    EXPECT_FALSE(m->FlushUnit(stick, 1));
    EXPECT_TRUE(m->FlushUnit(stick, 0));
    std::uint8_t cdb[10] = {0x74};
    std::vector<std::uint8_t> block(512);
    EXPECT_FALSE(m->ExecuteScsi(stick, 1, cdb, DataDirection::Out, block, 2).sent);
    EXPECT_TRUE(fake.IsMounted("stick", 1));
    // Held once: the next command goes.
    std::uint8_t status[10] = {0x75};
    EXPECT_TRUE(m->ExecuteScsi(stick, 1, status, DataDirection::In, block, 2).Good());
    fake.SetInUse("stick", 1, false);
    EXPECT_TRUE(m->FlushUnit(stick, 1));
    EXPECT_FALSE(fake.IsMounted("stick", 1));
}

} // namespace
