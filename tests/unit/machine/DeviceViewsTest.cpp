// The views Windows keeps of plugged disks, on both families, and how plugging and
// unplugging change them. Expected names are written out here, not taken from the code.
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using machine::Hive;
using machine::Machine;

// Three units in all. The order of the plug lines matters: the tests expect paths, driver list
// entries and volume numbers 1 to 3 to follow it. With nofriendlyname on d2 there is one record
// that must lack a FriendlyName.
constexpr const char* kTwoDisks = "disk d1 serial=1a2b3c4d units=2 letters=E,F\n"
                                  "disk d2 serial=5e6f7a8b units=1 letters=G nofriendlyname\n"
                                  "plug d1\n"
                                  "plug d2\n";

// Puts the machine line in front, so one body can be built for several systems; kTwoDisks serves
// 2000, xp, 98 and me.
std::unique_ptr<Machine> Build(const std::string& os, const std::string& body) {
    return machine::BuildMachineFromScript("machine os=" + os + "\n" + body);
}

// Writes each character as two bytes, low byte first, with a zero high byte: "E:" becomes 45 00 3A
// 00. That holds for ASCII text, which is all the callers pass. No closing zero is added, so data
// compared with the result must end without one too.
std::vector<std::uint8_t> Utf16(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

// Keeps the order of the interface list, which callers compare as well as the names. The search
// for "usb" minds case and so relies on the paths being in lower case.
std::vector<std::string> UsbPaths(Machine& m) {
    std::vector<std::string> paths;
    for (const auto& i : m.Views().Interfaces()) {
        if (i.path.find("usb") != std::string::npos) {
            paths.push_back(i.path);
        }
    }
    return paths;
}

// Compares the path letter for letter. A missing one fails the test by name but does not stop it:
// the caller goes on with node 0, so later failures in the same test may just follow from this
// one.
machine::DeviceTree::Node NodeOf(Machine& m, const std::string& path) {
    for (const auto& i : m.Views().Interfaces()) {
        if (i.path == path) {
            return i.node;
        }
    }
    ADD_FAILURE() << "no interface " << path;
    return 0;
}

// The digit after the serial's & is the unit, and the closing identifier is the class of disk
// interfaces. Volumes carry another one, 53f5630d, in the mounted-device records below.
const std::string kD1Unit0 = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#1a2b3c4d&0#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
const std::string kD1Unit1 = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#1a2b3c4d&1#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
const std::string kD2Unit0 = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#5e6f7a8b&0#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

TEST(DeviceViews, NtListsEachUnitAsADiskInterface) {
    auto m = Build("2000", kTwoDisks);
    // The vector comparison fixes the order too: both units of d1 in unit order, then d2, as they
    // were plugged.
    EXPECT_EQ(UsbPaths(*m), (std::vector<std::string>{kD1Unit0, kD1Unit1, kD2Unit0}));
    // The fixed disk is listed too, without "usb".
    EXPECT_EQ(m->Views().Interfaces().size(), 4u);
    // The unit identifier starts one character after the revision.
    EXPECT_EQ(kD1Unit1.substr(kD1Unit1.find("8.07") + 5, 10), "1a2b3c4d&1");
}

TEST(DeviceViews, NtTreeGivesEachUnitItsVolumeAndUnit1AfterUnit0) {
    auto m = Build("xp", kTwoDisks);
    const auto& tree = m->Views().Tree();
    auto unit0 = NodeOf(*m, kD1Unit0);
    auto unit1 = NodeOf(*m, kD1Unit1);
    EXPECT_EQ(tree.InstanceId(unit0),
              "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\1A2B3C4D&0");
    // The sibling chain of a disk ends at its last unit. A walk along it from d1 does not run into
    // the unit of d2.
    EXPECT_EQ(tree.NextSibling(unit0), unit1);
    EXPECT_FALSE(tree.NextSibling(unit1));
    auto volume0 = tree.FirstChild(unit0);
    auto volume1 = tree.FirstChild(unit1);
    ASSERT_TRUE(volume0 && volume1);
    EXPECT_EQ(tree.InstanceId(*volume0), "STORAGE\\RemovableMedia\\7&00000001&0&RM");
    EXPECT_EQ(tree.InstanceId(*volume1), "STORAGE\\RemovableMedia\\7&00000002&0&RM");
    // Volume numbers run on across disks instead of starting again: d1 has 1 and 2, so the first
    // volume of d2 is 3.
    EXPECT_EQ(tree.InstanceId(*tree.FirstChild(NodeOf(*m, kD2Unit0))),
              "STORAGE\\RemovableMedia\\7&00000003&0&RM");
}

TEST(DeviceViews, NtMountedDevicesNameEachVolumeInUtf16) {
    auto m = Build("2000", kTwoDisks);
    const char* key = "SYSTEM\\MountedDevices";
    const auto* e = m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\E:");
    const auto* f = m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\F:");
    ASSERT_TRUE(e && f);
    EXPECT_EQ(e->type, machine::regtype::kBinary);
    EXPECT_EQ(e->data, Utf16("\\??\\STORAGE#RemovableMedia#7&00000001&0&RM#"
                             "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}"));
    EXPECT_EQ(f->data, Utf16("\\??\\STORAGE#RemovableMedia#7&00000002&0&RM#"
                             "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}"));
    // C: is a basic disk: signature and offset, not a text.
    EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\C:")->data.size(), 12u);
}

TEST(DeviceViews, NtDiskDriverListAndFriendlyNames) {
    auto m = Build("2000", kTwoDisks);
    const char* list = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
    // A four-byte number, low byte first. The fixed disk counts as well, so three units make 4,
    // and the units are found under "1" to "3".
    EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, list, "Count")->data,
              (std::vector<std::uint8_t>{4, 0, 0, 0}));
    // Ends right after the &, so adding "0" or "1" names the unit.
    const std::string d1 = "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\1A2B3C4D&";
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "1"), d1 + "0");
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "2"), d1 + "1");
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "3"),
              "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0");
    const std::string records = "SYSTEM\\CurrentControlSet\\Enum\\";
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, records + d1 + "0", "FriendlyName"),
              "VELTA FLASH DISK USB Device");
    // The record itself has to be there first. Otherwise the missing FriendlyName checked next
    // could just mean that the whole key is missing.
    EXPECT_TRUE(
        m->Reg().Open(Hive::LocalMachine,
                      records + "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0"));
    EXPECT_FALSE(m->Reg().GetValue(
        Hive::LocalMachine,
        records + "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0", "FriendlyName"));
    // The Config Manager list belongs to the 98 and Me family, whose tests read it further down.
    EXPECT_FALSE(m->Reg().Open(Hive::DynData, "Config Manager\\Enum"));
}

TEST(DeviceViews, NtUnplugTakesEveryViewAway) {
    auto m = Build("2000", kTwoDisks);
    // Taken before the unplug, because afterwards the path is no longer listed and NodeOf would
    // report a failure.
    auto oldUnit0 = NodeOf(*m, kD1Unit0);
    m->Unplug("d1");
    EXPECT_EQ(UsbPaths(*m), std::vector<std::string>{kD2Unit0});
    EXPECT_FALSE(m->Views().Tree().Exists(oldUnit0));
    const char* key = "SYSTEM\\MountedDevices";
    // The mounted-device records stay for the disk's return; E: itself is gone.
    EXPECT_TRUE(m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\E:"));
    EXPECT_TRUE(m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\G:"));
    const char* list = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
    // The list closes up: the fixed disk and one unit make 2, d2 moves from "3" to "1", and no
    // stale "2" is left behind.
    EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, list, "Count")->data[0], 2);
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "1"),
              "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0");
    EXPECT_FALSE(m->Reg().GetValue(Hive::LocalMachine, list, "2"));
    // Bit n stands for the letter n places after A, so bit 2 is C: and bit 6 is G:. After the
    // replug, bits 4 and 5 bring back E: and F:.
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), (1u << 2) | (1u << 6));

    // Back again: new nodes, so an old node stays unknown.
    m->Plug("d1");
    EXPECT_NE(NodeOf(*m, kD1Unit0), oldUnit0);
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6));
}

// With one letter for two units, unit 1 is still listed as a disk, or NodeOf would fail here, but
// has no child in the tree, and its letter is reported as 0.
TEST(DeviceViews, NtUnitWithoutLetterHasNoVolume) {
    auto m = Build("2000", "disk d1 serial=1a2b3c4d units=2 letters=E\nplug d1\n");
    EXPECT_TRUE(m->Views().Tree().FirstChild(NodeOf(*m, kD1Unit0)));
    EXPECT_FALSE(m->Views().Tree().FirstChild(NodeOf(*m, kD1Unit1)));
    EXPECT_EQ(m->DriveLetterOf(*m->FindDisk("d1"), 1), 0);
}

// The script leaves out the plug line so that the listing order can be set before the disk goes
// in. Just the interface list turns round; in the tree unit 0 is still followed by unit 1.
TEST(DeviceViews, ListingUnit1FirstKeepsTheTreeInUnitOrder) {
    auto m = Build("2000", "disk d1 serial=1a2b3c4d units=2 letters=E,F\n");
    m->Views().ListUnit1First("d1", true);
    m->Plug("d1");
    EXPECT_EQ(UsbPaths(*m), (std::vector<std::string>{kD1Unit1, kD1Unit0}));
    EXPECT_EQ(m->Views().Tree().NextSibling(NodeOf(*m, kD1Unit0)), NodeOf(*m, kD1Unit1));
}

TEST(DeviceViews, TakenLettersGoToTheFirstFreeOne) {
    auto m = Build("2000", "drive D: cdrom\n"
                           "disk d1 serial=1a2b3c4d units=2 letters=E,F\n"
                           "disk d2 serial=5e6f7a8b units=2 letters=E,C\n"
                           "plug d1\nplug d2\n");
    const auto& d2 = *m->FindDisk("d2");
    // E: is held by d1 and C: by the fixed disk, so neither wish of d2 can be met. D: is the
    // CD-ROM and F: is d1's second unit, which leaves G: and H:, given in unit order.
    EXPECT_EQ(m->DriveLetterOf(d2, 0), 'G');
    EXPECT_EQ(m->DriveLetterOf(d2, 1), 'H');
    EXPECT_EQ(m->GetDrives().KindOf('D'), machine::DriveKind::CdRom);
    EXPECT_EQ(m->GetDrives().KindOf('H'), machine::DriveKind::Removable);
    EXPECT_EQ(m->GetDrives().KindOf('C'), machine::DriveKind::Fixed);
    EXPECT_EQ(m->GetDrives().KindOf('Z'), machine::DriveKind::NoRootDir);
}

struct NineXCase {
    const char* os;
    // The HardWareKey expected for unit 1 of d1. It stands second in the list, after unit 0.
    const char* unit1Key;
    // How many characters at the end of the key hold the serial and unit: 10 for "1A2B3C4D&1", 12
    // for "1A2B3C4D&1&0".
    std::size_t idLength;
    // Whether this test compares RevisionLevel. The test of names further down does so on both
    // systems.
    bool revisionLevel;
};

class NineXViews : public ::testing::TestWithParam<NineXCase> {};

TEST_P(NineXViews, ConfigManagerEntriesAndDeviceRecords) {
    const NineXCase& c = GetParam();
    auto m = Build(c.os, kTwoDisks);
    // Kept open and read again after the unplug, where it has to show the entries of that moment
    // and not those from when it was opened.
    auto list = m->Reg().Open(Hive::DynData, "Config Manager\\Enum");
    ASSERT_TRUE(list);
    std::vector<std::string> disks;
    for (const auto& entry : list->Subkeys()) {
        // The name of an entry does not say which device it stands for; its HardWareKey value
        // does. That value is also the path of the device's record below Enum.
        auto key = m->Reg().GetString(Hive::DynData, "Config Manager\\Enum\\" + entry->Name(),
                                      "HardWareKey");
        ASSERT_TRUE(key);
        if (machine::ToLowerAscii(*key).find("flash_disk") != std::string::npos) {
            disks.push_back(*key);
        }
    }
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[1], c.unit1Key);
    for (const auto& key : disks) {
        std::string lower = machine::ToLowerAscii(key);
        EXPECT_NE(lower.find("scsi"), std::string::npos);
        // Cuts the serial and unit off the end. Eight characters of serial and the & put the unit
        // at index 9 on both systems, whether or not a further "&0" follows as in "1a2b3c4d&1&0".
        std::string id = lower.substr(lower.size() - c.idLength);
        EXPECT_TRUE(id.rfind("1a2b3c4d&", 0) == 0 || id.rfind("5e6f7a8b&", 0) == 0) << id;
        EXPECT_TRUE(id[9] == '0' || id[9] == '1') << id;
    }
    std::string record = std::string("Enum\\") + machine::ToLowerAscii(c.unit1Key);
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "CurrentDriveLetterAssignment"), "F");
    // The vendor filled with blanks to 8 characters, one blank, then the product filled to 16: 25
    // in all. The trailing blanks are part of the value.
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "DeviceDesc"),
              "VELTA    FLASH DISK      ");
    if (c.revisionLevel) {
        EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "RevisionLevel"), "8.07");
    }
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6));
    // This family has no list of device interfaces, so disks are found by the registry or the
    // drive letters.
    EXPECT_EQ(m->Views().Interfaces().size(), 0u);

    m->Unplug("d1");
    EXPECT_EQ(list->Subkeys().size(), 4u); // three of the machine's own, one of d2
    EXPECT_FALSE(m->Reg().Open(Hive::LocalMachine, record));
}

INSTANTIATE_TEST_SUITE_P(
    Families, NineXViews,
    ::testing::Values(NineXCase{"98", "SCSI\\VELTA___FLASH_DISK\\1A2B3C4D&1", 10, true},
                      NineXCase{"me", "SCSI\\VELTA___FLASH_DISK_____8.07\\1A2B3C4D&1&0", 12,
                                false}),
    [](const auto& info) { return std::string("os") + info.param.os; });

// --- two disks with one serial ----------------------------------------------------------------

constexpr const char* kTwins = "disk d1 serial=1a2b3c4d units=2 letters=E,F\n"
                               "disk d2 serial=1A2B3C4D units=2 letters=G,H\n"
                               "plug d1\n"
                               "plug d2\n";

// The serials of the two disks in kTwins differ in case alone and still count as one serial.
std::string Other(const std::string& name) {
    return name == "d1" ? "d2" : "d1";
}

// The disk's unit paths: those that open a unit of that disk.
std::vector<std::string> UsbPathsOf(Machine& m, const std::string& disk) {
    std::vector<std::string> paths;
    for (const auto& path : UsbPaths(m)) {
        // The text of a path does not say which twin it belongs to, so the unit is opened and the
        // disk behind the handle is compared by address.
        auto handle = m.OpenUnit(path);
        if (handle && &m.LiveDevice(*handle)->Disk() == m.FindDisk(disk)) {
            paths.push_back(path);
        }
        // Closes the handle for units of the other disk too, so a listing leaves nothing open that
        // could bear on the unplug that follows.
        if (handle) {
            m.Objects().Close(*handle);
        }
    }
    return paths;
}

TEST(DeviceViews, NtTwinGetsMadeUpIdentifiersOfItsOwn) {
    auto m = Build("2000", kTwins);
    // "\\?\usbstor#...#7&xxxxxxxx&0&N#{disk class}", the same start for both units.
    const std::string made =
        R"(\\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8\.07#(7&[0-9a-f]{8}&0)&)";
    const std::string diskClass = R"(#\{53f56307-b6bf-11d0-94f2-00a0c91efb8b\})";
    auto paths = UsbPaths(*m);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0], kD1Unit0);
    EXPECT_EQ(paths[1], kD1Unit1);
    // The matches point into the strings in paths instead of copying them. Since unit0 is read
    // again further down, paths must stay alive and unchanged until then.
    std::smatch unit0, unit1;
    // The whole path has to fit, with the unit digit set between the two pattern parts. Group 1
    // catches the made-up start, such as "7&0123abcd&0", which is then compared between the units.
    ASSERT_TRUE(std::regex_match(paths[2], unit0, std::regex(made + "0" + diskClass))) << paths[2];
    ASSERT_TRUE(std::regex_match(paths[3], unit1, std::regex(made + "1" + diskClass))) << paths[3];
    EXPECT_EQ(unit0[1], unit1[1]);

    // Its USB device is made up too, and its units sit below it.
    const auto& tree = m->Views().Tree();
    // The parent of a unit is its USB device. The first disk's carries the serial; the twin's
    // cannot carry the same one and has a made-up name starting with 6& instead.
    auto twinUsb = tree.Parent(NodeOf(*m, paths[2]));
    ASSERT_TRUE(twinUsb);
    EXPECT_TRUE(std::regex_match(tree.InstanceId(*twinUsb),
                                 std::regex(R"(USB\\VID_0D5A&PID_4F27\\6&[0-9A-F]{8}&0)")))
        << tree.InstanceId(*twinUsb);
    EXPECT_EQ(tree.InstanceId(*tree.Parent(NodeOf(*m, kD1Unit0))),
              "USB\\VID_0D5A&PID_4F27\\1A2B3C4D");

    // The disk driver lists five disks, each once, and each has its own record.
    const char* list = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
    EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, list, "Count")->data[0], 5);
    // Paths are in lower case and instance names in upper case, so the caught part is raised
    // before the unit is added. The result is looked up twice, as entry "3" behind the two units
    // of d1 and as the key of the twin's own record.
    const std::string twin0 = "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\" +
                              machine::ToUpperAscii(unit0[1].str()) + "&0";
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "3"), twin0);
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\" + twin0,
                                 "FriendlyName"),
              "VELTA FLASH DISK USB Device");

    // A unit opened by the twin's path is the twin's.
    auto handle = m->OpenUnit(paths[2]);
    ASSERT_TRUE(handle);
    EXPECT_EQ(&m->LiveDevice(*handle)->Disk(), m->FindDisk("d2"));
}

TEST(DeviceViews, NtUnplugOfOneTwinLeavesTheOtherWhole) {
    // Both directions count, because the twins are named differently: d1 by its serial, d2 by
    // made-up identifiers. When d1 leaves, d2 must not slip over to the serial that has become
    // free.
    for (const std::string leaving : {"d1", "d2"}) {
        auto m = Build("2000", kTwins);
        const std::string staying = Other(leaving);
        const auto* disk = m->FindDisk(staying);
        // Paths and letters are noted while both disks are in, so the checks after the unplug
        // compare with the state before it.
        const auto paths = UsbPathsOf(*m, staying);
        ASSERT_EQ(paths.size(), 2u) << leaving;
        const auto letters = std::make_pair(m->DriveLetterOf(*disk, 0), m->DriveLetterOf(*disk, 1));

        m->Unplug(leaving);
        // Compares the full list, so it shows two things at once: the leaving disk's paths are
        // gone and the other's are unchanged.
        EXPECT_EQ(UsbPaths(*m), paths) << leaving;
        const char* list = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
        EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, list, "Count")->data[0], 3) << leaving;
        for (int unit = 0; unit < 2; ++unit) {
            // The instance name is read from the tree through the old path, then looked for in the
            // driver list and the records. All three views therefore have to agree on one name for
            // the unit.
            const auto instance = m->Views().Tree().InstanceId(NodeOf(*m, paths[unit]));
            // The entries close up to "1" and "2" whichever twin left; for d2 they were "3" and
            // "4" before.
            EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, std::to_string(unit + 1)),
                      instance)
                << leaving;
            EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine,
                                         "SYSTEM\\CurrentControlSet\\Enum\\" + instance,
                                         "FriendlyName"),
                      "VELTA FLASH DISK USB Device")
                << leaving;
            EXPECT_TRUE(m->Views().Tree().FirstChild(NodeOf(*m, paths[unit]))) << leaving;
            EXPECT_TRUE(m->OpenUnit(paths[unit])) << leaving;
        }
        EXPECT_EQ(std::make_pair(m->DriveLetterOf(*disk, 0), m->DriveLetterOf(*disk, 1)), letters);

        // Back again beside its twin, the disk gets the same names as before.
        m->Plug(leaving);
        EXPECT_EQ(UsbPathsOf(*m, staying), paths) << leaving;
        EXPECT_EQ(UsbPaths(*m).size(), 4u) << leaving;
    }
}

class NineXTwins : public ::testing::TestWithParam<const char*> {};

TEST_P(NineXTwins, UnplugOfOneTwinLeavesTheOtherWhole) {
    for (const std::string leaving : {"d1", "d2"}) {
        auto m = Build(GetParam(), kTwins);
        auto list = m->Reg().Open(Hive::DynData, "Config Manager\\Enum");
        ASSERT_TRUE(list);
        // Reads the open list afresh on each call, so the same code serves before and after the
        // unplug. The search minds case and expects the keys in upper case.
        auto diskKeys = [&] {
            std::vector<std::string> keys;
            for (const auto& entry : list->Subkeys()) {
                auto key = m->Reg().GetString(
                    Hive::DynData, "Config Manager\\Enum\\" + entry->Name(), "HardWareKey");
                if (key && key->find("FLASH_DISK") != std::string::npos) {
                    keys.push_back(*key);
                }
            }
            return keys;
        };
        auto keys = diskKeys();
        ASSERT_EQ(keys.size(), 4u) << leaving;
        // A set drops doubles, so a size of four shows that no two units share a key although the
        // disks share a serial.
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 4u) << leaving;
        const auto& staying = *m->FindDisk(Other(leaving));
        // Asked for before the unplug. Afterwards the list must hold exactly these two keys, in
        // unit order.
        const std::vector<std::string> stayingKeys{m->Views().HardwareKey(staying, 0),
                                                   m->Views().HardwareKey(staying, 1)};

        m->Unplug(leaving);
        EXPECT_EQ(diskKeys(), stayingKeys) << leaving;
        for (int unit = 0; unit < 2; ++unit) {
            const std::string record = "Enum\\" + machine::ToLowerAscii(stayingKeys[unit]);
            EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "DeviceDesc"),
                      "VELTA    FLASH DISK      ")
                << leaving;
            // The record holds the bare letter without a colon, "F" for example, so the character
            // is turned into a one-letter string.
            EXPECT_EQ(
                m->Reg().GetString(Hive::LocalMachine, record, "CurrentDriveLetterAssignment"),
                std::string(1, m->DriveLetterOf(staying, unit)))
                << leaving;
        }
        // The staying twin keeps its place on the ASPI bus.
        EXPECT_EQ(m->Aspi().DiskAt(0, leaving == "d1" ? 1 : 0), &staying) << leaving;
        // d1 was plugged first and has target 0, d2 has target 1. Whichever leaves, its target
        // stays empty and the other disk does not move into it.
        EXPECT_EQ(m->Aspi().DiskAt(0, leaving == "d1" ? 0 : 1), nullptr) << leaving;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, NineXTwins, ::testing::Values("98", "me"),
                         [](const auto& info) { return std::string("os") + info.param; });

// --- names from the INQUIRY identification ----------------------------------------------------

struct NamesCase {
    const char* label;
    const char* options; // on the disk line
    // The same parts as in ntPath, but in upper case and with backslashes where the path has #.
    const char* ntInstance;
    const char* ntPath;
    const char* friendlyName;
    // Vendor, product and revision run together, filled up with underscores. The revision fills
    // four places, so "2" becomes "2___", whereas the instance name has plain "REV_2".
    const char* hardwareId;
    // Has no revision, and the product is not filled up; keyMe has both, and a further "&0" at the
    // end.
    const char* key98;
    const char* keyMe;
    const char* deviceDesc;
    const char* manufacturer;
    const char* revisionLevel;
};

// Letters are raised in every form but the path. Blanks turn into underscores in identifiers and
// stay blanks in the readable names, so "Pen Drive 2" gives PEN_DRIVE_2 and PEN DRIVE 2. The comma
// of the last row is handled the same way: A_B in identifiers, A,B in the readable names.
const NamesCase kNamesCases[] = {
    {"default", "", "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\1A2B3C4D&0",
     "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#1a2b3c4d&0#"
     "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}",
     "VELTA FLASH DISK USB Device", "USBSTOR\\DiskVELTA___FLASH_DISK_____8.07",
     "SCSI\\VELTA___FLASH_DISK\\1A2B3C4D&0", "SCSI\\VELTA___FLASH_DISK_____8.07\\1A2B3C4D&0&0",
     "VELTA    FLASH DISK      ", "VELTA", "8.07"},
    {"other", "vendor=Acme product=\"Pen Drive 2\" revision=1.00",
     "USBSTOR\\DISK&VEN_ACME&PROD_PEN_DRIVE_2&REV_1.00\\1A2B3C4D&0",
     "\\\\?\\usbstor#disk&ven_acme&prod_pen_drive_2&rev_1.00#1a2b3c4d&0#"
     "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}",
     "ACME PEN DRIVE 2 USB Device", "USBSTOR\\DiskACME____PEN_DRIVE_2____1.00",
     "SCSI\\ACME____PEN_DRIVE_2\\1A2B3C4D&0", "SCSI\\ACME____PEN_DRIVE_2____1.00\\1A2B3C4D&0&0",
     "ACME     PEN DRIVE 2     ", "ACME", "1.00"},
    // Padded with blanks instead of zero bytes, and a control byte inside the product.
    {"blanks", "vendor=\"velta   \" product=\"Flash\\nDisk  \" revision=\"8.1 \"",
     "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.1\\1A2B3C4D&0",
     "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.1#1a2b3c4d&0#"
     "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}",
     "VELTA FLASH DISK USB Device", "USBSTOR\\DiskVELTA___FLASH_DISK_____8.1_",
     "SCSI\\VELTA___FLASH_DISK\\1A2B3C4D&0", "SCSI\\VELTA___FLASH_DISK_____8.1_\\1A2B3C4D&0&0",
     "VELTA    FLASH DISK      ", "VELTA", "8.1"},
    // A full vendor field, and a comma, which no identifier may hold.
    {"full", "vendor=ABCDEFGH product=\"A,B\" revision=2",
     "USBSTOR\\DISK&VEN_ABCDEFGH&PROD_A_B&REV_2\\1A2B3C4D&0",
     "\\\\?\\usbstor#disk&ven_abcdefgh&prod_a_b&rev_2#1a2b3c4d&0#"
     "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}",
     "ABCDEFGH A,B USB Device", "USBSTOR\\DiskABCDEFGHA_B____________2___",
     "SCSI\\ABCDEFGHA_B\\1A2B3C4D&0", "SCSI\\ABCDEFGHA_B____________2___\\1A2B3C4D&0&0",
     "ABCDEFGH A,B             ", "ABCDEFGH", "2"},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// NamesCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NamesCase& c, std::ostream* out) {
    *out << c.label;
}

class DeviceNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(DeviceNames, NtNamesComeFromTheInquiryAnswer) {
    const NamesCase& c = GetParam();
    // The options go on the same script line as the disk, hence the blank before them and the line
    // break after. With one unit there is just one path to expect.
    auto m = Build("xp", std::string("disk d1 serial=1a2b3c4d units=1 letters=E ") + c.options +
                             "\nplug d1\n");
    ASSERT_EQ(UsbPaths(*m), std::vector<std::string>{c.ntPath});
    EXPECT_EQ(m->Views().Tree().InstanceId(NodeOf(*m, c.ntPath)), c.ntInstance);
    const std::string record = std::string("SYSTEM\\CurrentControlSet\\Enum\\") + c.ntInstance;
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "FriendlyName"), c.friendlyName);
    const auto* ids = m->Reg().GetValue(Hive::LocalMachine, record, "HardwareID");
    ASSERT_TRUE(ids);
    // A list of strings in which each ends with a zero byte and one more zero ends the list. The
    // zeros are added as single characters, because a literal with a zero inside would be cut off
    // there. The text is one byte per character, unlike the mounted-device records.
    const std::string multi = std::string(c.hardwareId) + '\0' + "GenDisk" + '\0' + '\0';
    EXPECT_EQ(std::string(ids->data.begin(), ids->data.end()), multi);
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine,
                                 "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum", "1"),
              c.ntInstance);
    EXPECT_TRUE(m->OpenUnit(c.ntPath));
}

TEST_P(DeviceNames, NineXNamesComeFromTheInquiryAnswer) {
    const NamesCase& c = GetParam();
    for (const char* os : {"98", "me"}) {
        auto m = Build(os, std::string("disk d1 serial=1a2b3c4d units=1 letters=E ") + c.options +
                               "\nplug d1\n");
        const std::string key = std::string(os) == "98" ? c.key98 : c.keyMe;
        EXPECT_EQ(m->Views().HardwareKey(*m->FindDisk("d1"), 0), key) << os;
        bool listed = false;
        // One matching entry is enough, and |= keeps it once found. An entry without the value
        // compares unequal and does no harm.
        for (const auto& entry : m->Reg().Open(Hive::DynData, "Config Manager\\Enum")->Subkeys()) {
            listed |= m->Reg().GetString(Hive::DynData, "Config Manager\\Enum\\" + entry->Name(),
                                         "HardWareKey") == key;
        }
        EXPECT_TRUE(listed) << os;
        // The record lies under the same key that the list entry names, so the three values below
        // also show that one leads to the other.
        const std::string record = "Enum\\" + machine::ToLowerAscii(key);
        EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "DeviceDesc"), c.deviceDesc) << os;
        EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "Manufacturer"), c.manufacturer)
            << os;
        EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "RevisionLevel"), c.revisionLevel)
            << os;
    }
}

INSTANTIATE_TEST_SUITE_P(Identities, DeviceNames, ::testing::ValuesIn(kNamesCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- mounted-device records -------------------------------------------------------------------

// A MountedDevices value's bytes, empty when it is not there.
std::vector<std::uint8_t> Mounted(Machine& m, const std::string& name) {
    const auto* value = m.Reg().GetValue(Hive::LocalMachine, "SYSTEM\\MountedDevices", name);
    return value ? value->data : std::vector<std::uint8_t>{};
}

// The number is the volume's, as eight digits: "00000002" is the second volume the machine has
// made. Letter records and volume names hold the same bytes, so one helper serves for both.
std::vector<std::uint8_t> RemovableRecord(const std::string& number) {
    return Utf16("\\??\\STORAGE#RemovableMedia#7&" + number +
                 "&0&RM#"
                 "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}");
}

TEST(DeviceViews, NtMountedRecordsOutliveTheDiskAndBringBackItsVolumeAndLetter) {
    // d2 wants E: too and gets D:, the first free letter.
    auto m = Build("2000", "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                           "disk d2 serial=5e6f7a8b units=1 letters=E\n"
                           "plug d1\nplug d2\n");
    // Looks the value up anew each time, so the same call shows the registry before and after the
    // disks leave.
    auto record = [&](const std::string& name) { return Mounted(*m, name); };
    const auto& d1 = *m->FindDisk("d1");
    const auto& d2 = *m->FindDisk("d2");
    ASSERT_EQ(m->DriveLetterOf(d2, 0), 'D');
    EXPECT_EQ(record("\\DosDevices\\E:"), RemovableRecord("00000001"));
    EXPECT_EQ(record("\\DosDevices\\D:"), RemovableRecord("00000002"));
    // The volume has a second record under a name of its own, which holds the same bytes as its
    // letter. Volume 2 has 6E0E5A33 here; volume 1 has 6E0E5A32 in the next test.
    EXPECT_EQ(record("\\??\\Volume{6E0E5A33-7C1B-11D9-A9C1-806D6172696F}"),
              RemovableRecord("00000002"));

    m->Unplug("d1");
    m->Unplug("d2");
    EXPECT_EQ(record("\\DosDevices\\E:"), RemovableRecord("00000001"));
    EXPECT_EQ(record("\\DosDevices\\D:"), RemovableRecord("00000002"));
    // Bit 2 alone is set: C: is the one drive left, while the records of D: and E: are still
    // there.
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), 1u << 2);

    // d2 comes back first: its old letter D:, not its own E:, and its old volume.
    m->Plug("d2");
    // E: is free at this point and is the letter the script asks for, yet the record of D: comes
    // first.
    EXPECT_EQ(m->DriveLetterOf(d2, 0), 'D');
    const std::string d2Unit = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#5e6f7a8b&0#"
                               "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
    // The number is 2 again and not 3: the volume is recognised as the old one instead of being
    // counted as new.
    EXPECT_EQ(m->Views().Tree().InstanceId(*m->Views().Tree().FirstChild(NodeOf(*m, d2Unit))),
              "STORAGE\\RemovableMedia\\7&00000002&0&RM");
    m->Plug("d1");
    EXPECT_EQ(m->DriveLetterOf(d1, 0), 'E');
    EXPECT_EQ(record("\\DosDevices\\E:"), RemovableRecord("00000001"));
}

TEST(DeviceViews, NtATakenLetterGoesToItsNewVolume) {
    auto m = Build("2000", "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                           "disk d2 serial=5e6f7a8b units=1 letters=E\n"
                           "disk d3 serial=99999999 units=1 letters=F\n"
                           "plug d1\n");
    // Frees the letter but leaves its record naming volume 1. That is the state in which d2 then
    // asks for E:.
    m->Unplug("d1");
    // E: is free, so d2 takes it and its record; d1's record of E: is gone with that.
    m->Plug("d2");
    ASSERT_EQ(m->DriveLetterOf(*m->FindDisk("d2"), 0), 'E');
    EXPECT_EQ(Mounted(*m, "\\DosDevices\\E:"), RemovableRecord("00000002"));
    // d1 back while d2 holds E: the first free letter; d3's own letter F: was free.
    m->Plug("d3");
    m->Plug("d1");
    EXPECT_EQ(m->DriveLetterOf(*m->FindDisk("d3"), 0), 'F');
    // d1 has no letter record left and its own E: is in use, so it is treated like any disk whose
    // wish is taken. C: is the fixed disk, which makes D: the first free letter.
    EXPECT_EQ(m->DriveLetterOf(*m->FindDisk("d1"), 0), 'D');
    // Its old volume name still knows it.
    EXPECT_EQ(Mounted(*m, "\\??\\Volume{6E0E5A32-7C1B-11D9-A9C1-806D6172696F}"),
              RemovableRecord("00000001"));
}

TEST(DeviceViews, NtAVolumeBackUnderAnotherLetterKeepsOneLetterRecord) {
    // The second drive line stands between unplug and plug on purpose: E: is taken while d1 is
    // away, though its record still names d1's volume. With D: in use as well, the disk comes back
    // as F:.
    auto m = Build("2000", "drive D: cdrom\n"
                           "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                           "plug d1\nunplug d1\n"
                           "drive E: cdrom\n"
                           "plug d1\n");
    ASSERT_EQ(m->DriveLetterOf(*m->FindDisk("d1"), 0), 'F');
    EXPECT_EQ(Mounted(*m, "\\DosDevices\\F:"), RemovableRecord("00000001"));
    // The record of E: has to go when F: is written, or the volume would be named by two letters
    // at once.
    EXPECT_EQ(Mounted(*m, "\\DosDevices\\E:"), std::vector<std::uint8_t>{});
}

TEST(DeviceViews, NineXLettersDoNotOutliveTheDisk) {
    auto m = Build("98", "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                         "disk d2 serial=5e6f7a8b units=1 letters=E\n"
                         "plug d1\nplug d2\nunplug d1\nunplug d2\nplug d2\n");
    // At its first plug d2 found E: taken by d1. On 2000 the letter it got then would come back
    // with it; here nothing is remembered, so it gets the E: it asks for.
    EXPECT_EQ(m->DriveLetterOf(*m->FindDisk("d2"), 0), 'E');
    EXPECT_FALSE(m->Reg().Open(Hive::LocalMachine, "SYSTEM\\MountedDevices"));
}

TEST(DeviceViews, FilesAndWorkingDirectoryLiveInHostFolders) {
    // The script writes a file to e: without plugging the disk, so the file belongs to the disk
    // and turns up under its letter later. Script and lookups spell the names in different case on
    // purpose, since the lookup must not depend on it.
    auto m = Build("2000", "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                           "file \"e:\\Stilvane.exe\" mtime=2024-05-01T12:30:00 text=\"v2\"\n"
                           "cwd \"C:\\Tools\"\n"
                           "file \"C:\\Tools\\Stilvane.exe\" text=\"v1\"\n");
    auto& drives = m->GetDrives();
    EXPECT_EQ(drives.WorkingDirectory(), "C:\\Tools");
    EXPECT_FALSE(drives.HostPath("E:\\Stilvane.exe")); // not plugged yet
    m->Plug("d1");
    auto onDisk = drives.HostPath("E:\\STILVANE.EXE");
    ASSERT_TRUE(onDisk);
    std::ifstream in(*onDisk);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "v2");
    auto time = std::filesystem::last_write_time(*onDisk);
    // The file clock may count from another start than the system clock, so the time is converted
    // before its seconds are compared with a Unix time.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::file_clock::to_sys(time).time_since_epoch())
                       .count();
    EXPECT_EQ(seconds, 1714566600); // 2024-05-01 12:30:00 UTC
    EXPECT_TRUE(std::filesystem::exists(*drives.HostPath("c:\\tools\\stilvane.exe")));
    // A path that climbs above the root of its drive has no host path, so the lookup does not lead
    // out of the folder behind the drive.
    EXPECT_FALSE(drives.HostPath("C:\\..\\escape"));
}

} // namespace
