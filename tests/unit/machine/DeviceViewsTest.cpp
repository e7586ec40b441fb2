// The views Windows keeps of plugged disks, on both families, and how plugging and
// unplugging change them. Expected names are written out here, not taken from the code.
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using machine::Hive;
using machine::Machine;

constexpr const char* kTwoDisks = "disk d1 serial=1a2b3c4d units=2 letters=E,F\n"
                                  "disk d2 serial=5e6f7a8b units=1 letters=G nofriendlyname\n"
                                  "plug d1\n"
                                  "plug d2\n";

std::unique_ptr<Machine> Build(const std::string& os, const std::string& body) {
    return machine::BuildMachineFromScript("machine os=" + os + "\n" + body);
}

std::vector<std::uint8_t> Utf16(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

std::vector<std::string> UsbPaths(Machine& m) {
    std::vector<std::string> paths;
    for (const auto& i : m.Views().Interfaces()) {
        if (i.path.find("usb") != std::string::npos) {
            paths.push_back(i.path);
        }
    }
    return paths;
}

machine::DeviceTree::Node NodeOf(Machine& m, const std::string& path) {
    for (const auto& i : m.Views().Interfaces()) {
        if (i.path == path) {
            return i.node;
        }
    }
    ADD_FAILURE() << "no interface " << path;
    return 0;
}

const std::string kD1Unit0 = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#1a2b3c4d&0#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
const std::string kD1Unit1 = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#1a2b3c4d&1#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
const std::string kD2Unit0 = "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#5e6f7a8b&0#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";

TEST(DeviceViews, NtListsEachUnitAsADiskInterface) {
    auto m = Build("2000", kTwoDisks);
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
    EXPECT_EQ(tree.NextSibling(unit0), unit1);
    EXPECT_FALSE(tree.NextSibling(unit1));
    auto volume0 = tree.FirstChild(unit0);
    auto volume1 = tree.FirstChild(unit1);
    ASSERT_TRUE(volume0 && volume1);
    EXPECT_EQ(tree.InstanceId(*volume0), "STORAGE\\RemovableMedia\\7&00000001&0&RM");
    EXPECT_EQ(tree.InstanceId(*volume1), "STORAGE\\RemovableMedia\\7&00000002&0&RM");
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
    EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, list, "Count")->data,
              (std::vector<std::uint8_t>{4, 0, 0, 0}));
    const std::string d1 = "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\1A2B3C4D&";
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "1"), d1 + "0");
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "2"), d1 + "1");
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "3"),
              "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0");
    const std::string records = "SYSTEM\\CurrentControlSet\\Enum\\";
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, records + d1 + "0", "FriendlyName"),
              "VELTA FLASH DISK USB Device");
    EXPECT_TRUE(
        m->Reg().Open(Hive::LocalMachine,
                      records + "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0"));
    EXPECT_FALSE(m->Reg().GetValue(
        Hive::LocalMachine,
        records + "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0", "FriendlyName"));
    EXPECT_FALSE(m->Reg().Open(Hive::DynData, "Config Manager\\Enum"));
}

TEST(DeviceViews, NtUnplugTakesEveryViewAway) {
    auto m = Build("2000", kTwoDisks);
    auto oldUnit0 = NodeOf(*m, kD1Unit0);
    m->Unplug("d1");
    EXPECT_EQ(UsbPaths(*m), std::vector<std::string>{kD2Unit0});
    EXPECT_FALSE(m->Views().Tree().Exists(oldUnit0));
    const char* key = "SYSTEM\\MountedDevices";
    EXPECT_FALSE(m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\E:"));
    EXPECT_TRUE(m->Reg().GetValue(Hive::LocalMachine, key, "\\DosDevices\\G:"));
    const char* list = "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum";
    EXPECT_EQ(m->Reg().GetValue(Hive::LocalMachine, list, "Count")->data[0], 2);
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, list, "1"),
              "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\5E6F7A8B&0");
    EXPECT_FALSE(m->Reg().GetValue(Hive::LocalMachine, list, "2"));
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), (1u << 2) | (1u << 6));

    // Back again: new nodes, so an old node stays unknown.
    m->Plug("d1");
    EXPECT_NE(NodeOf(*m, kD1Unit0), oldUnit0);
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6));
}

TEST(DeviceViews, NtUnitWithoutLetterHasNoVolume) {
    auto m = Build("2000", "disk d1 serial=1a2b3c4d units=2 letters=E\nplug d1\n");
    EXPECT_TRUE(m->Views().Tree().FirstChild(NodeOf(*m, kD1Unit0)));
    EXPECT_FALSE(m->Views().Tree().FirstChild(NodeOf(*m, kD1Unit1)));
    EXPECT_EQ(m->DriveLetterOf(*m->FindDisk("d1"), 1), 0);
}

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
    EXPECT_EQ(m->DriveLetterOf(d2, 0), 'G');
    EXPECT_EQ(m->DriveLetterOf(d2, 1), 'H');
    EXPECT_EQ(m->GetDrives().KindOf('D'), machine::DriveKind::CdRom);
    EXPECT_EQ(m->GetDrives().KindOf('H'), machine::DriveKind::Removable);
    EXPECT_EQ(m->GetDrives().KindOf('C'), machine::DriveKind::Fixed);
    EXPECT_EQ(m->GetDrives().KindOf('Z'), machine::DriveKind::NoRootDir);
}

struct NineXCase {
    const char* os;
    const char* unit1Key;
    std::size_t idLength;
    bool revisionLevel;
};

class NineXViews : public ::testing::TestWithParam<NineXCase> {};

TEST_P(NineXViews, ConfigManagerEntriesAndDeviceRecords) {
    const NineXCase& c = GetParam();
    auto m = Build(c.os, kTwoDisks);
    auto list = m->Reg().Open(Hive::DynData, "Config Manager\\Enum");
    ASSERT_TRUE(list);
    std::vector<std::string> disks;
    for (const auto& entry : list->Subkeys()) {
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
        std::string id = lower.substr(lower.size() - c.idLength);
        EXPECT_TRUE(id.rfind("1a2b3c4d&", 0) == 0 || id.rfind("5e6f7a8b&", 0) == 0) << id;
        EXPECT_TRUE(id[9] == '0' || id[9] == '1') << id;
    }
    std::string record = std::string("Enum\\") + machine::ToLowerAscii(c.unit1Key);
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "CurrentDriveLetterAssignment"), "F");
    EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "DeviceDesc"),
              "VELTA    FLASH DISK      ");
    if (c.revisionLevel) {
        EXPECT_EQ(m->Reg().GetString(Hive::LocalMachine, record, "RevisionLevel"), "8.07");
    }
    EXPECT_EQ(m->GetDrives().LogicalDriveMask(), (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6));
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

TEST(DeviceViews, FilesAndWorkingDirectoryLiveInHostFolders) {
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
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::file_clock::to_sys(time).time_since_epoch())
                       .count();
    EXPECT_EQ(seconds, 1714566600); // 2024-05-01 12:30:00 UTC
    EXPECT_TRUE(std::filesystem::exists(*drives.HostPath("c:\\tools\\stilvane.exe")));
    EXPECT_FALSE(drives.HostPath("C:\\..\\escape"));
}

} // namespace
