// ScanForDisks on the NT family (device tree) and on 98 and Me (registry): the table, the
// selection it makes, the setting it writes and the names it gives.
#include "DiscoveryRig.h"

#include "disk/SelectedSerial.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using discoverytest::Os;
using discoverytest::Rig;

// One row for each system the shared tests run on. What differs between the families is kept here,
// so a test body can state one expectation for all of them.
struct Family {
    const char* os;
    const char* idTail;         // what follows "&0" in a unit identifier
    bool seesUnitWithoutVolume; // NT lists a unit's interface even without a volume
    const char* name;           // the display name of a disk of the kind
};

// GoogleTest calls this to show the parameter in its messages; without it a row would be printed
// as raw bytes.
void PrintTo(const Family& family, std::ostream* out) {
    *out << family.os;
}

const Family kFamilies[] = {
    {"2000", "", true, "VELTA FLASH DISK USB Device"},
    {"98", "", false, "VELTA    FLASH DISK"},
    {"me", "&0", false, "VELTA    FLASH DISK"},
};

class DiscoveryScan : public ::testing::TestWithParam<Family> {
protected:
    // For serial 1a2b3c4d and unit 1 this gives "1a2b3c4d&1" on 2000 and 98, and "1a2b3c4d&1&0" on
    // Me. The unit becomes a single digit, so it must stay below 10.
    std::string Id(const char* serial, int unit) const {
        return std::string(serial) + "&" + static_cast<char>('0' + unit) + GetParam().idTail;
    }
    std::string Script(const std::string& body) const { return Os(GetParam().os) + body; }
};

// A copy of the slot fields that can be compared and printed, so one EXPECT_EQ checks the whole
// slot and a failure shows both sides. The display name is not part of it, and tests that care
// about the name check it separately.
struct SlotView {
    std::string unit0Id, unit1Id, letters;
    // 1 when the letter of unit 1 sorts before that of unit 0, otherwise 0.
    int unit1LetterFirst;
    bool operator==(const SlotView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SlotView& s) {
    return out << "{" << s.unit0Id << ", " << s.unit1Id << ", " << s.letters << ", "
               << s.unit1LetterFirst << "}";
}

// The letters are read with a bound of four, so the copy stops there even if no zero byte comes
// earlier.
SlotView View(const DiskSlot& slot) {
    return {slot.unit0Id, slot.unit1Id,
            std::string(slot.driveLetters, strnlen(slot.driveLetters, 4)), slot.unit1LetterFirst};
}

constexpr const char* kD1 = "disk d1 serial=1a2b3c4d units=2 letters=E,F\n";
constexpr const char* kD2 = "disk d2 serial=5e6f7a8b units=2 letters=G,H\n";

TEST_P(DiscoveryScan, OneDiskWithTwoUnits) {
    Rig rig(Script(std::string(kD1) + "plug d1\n"));
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 1);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), Id("1a2b3c4d", 1), "EF", 0}));
    EXPECT_FALSE(d.Table()[1].IsUsed());
    EXPECT_EQ(d.DiskCount(), 1);
    EXPECT_EQ(d.LetterCount(), 2);
    // Letter gives lower case, while the slot keeps the same letters in upper case.
    EXPECT_EQ(d.Letter(0), 'e');
    EXPECT_EQ(d.Letter(1), 'f');
    EXPECT_FALSE(d.IsUnit1LetterFirst());
    EXPECT_EQ(d.Serial(), "1a2b3c4d");
    // The rig's default role is the main window, whose scan stores the serial it selected.
    EXPECT_EQ(rig.Setting(), "1a2b3c4d");
    EXPECT_EQ(d.Table()[0].displayName, GetParam().name);
}

TEST_P(DiscoveryScan, OneDiskWithOneUnit) {
    Rig rig(Script("disk d1 serial=1a2b3c4d units=1 letters=E\nplug d1\n"));
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 1);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), "", "E", 0}));
    EXPECT_EQ(d.LetterCount(), 1);
    // An index past the last letter reads as 0.
    EXPECT_EQ(d.Letter(1), 0);
    EXPECT_FALSE(d.IsUnit1LetterFirst());
}

TEST_P(DiscoveryScan, TwoDisksInTheOrderMet) {
    Rig rig(Script(std::string(kD1) + kD2 + "plug d1\nplug d2\n"));
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 2);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), Id("1a2b3c4d", 1), "EF", 0}));
    EXPECT_EQ(View(d.Table()[1]), (SlotView{Id("5e6f7a8b", 0), Id("5e6f7a8b", 1), "GH", 0}));
    // With nothing selected beforehand, the first disk met becomes the selection.
    EXPECT_EQ(d.Serial(), "1a2b3c4d");
    EXPECT_EQ(rig.Setting(), "1a2b3c4d");
}

TEST_P(DiscoveryScan, NoDiskWritesAnEmptySettingAndKeepsTheSelection) {
    // Unit 0 has H: and unit 1 has G:, so the unit-order flag is set and a scan that wrongly
    // cleared it would be noticed.
    Rig rig(Script("disk d2 serial=5e6f7a8b units=2 letters=H,G\nplug d2\n"));
    auto& d = rig.discovery;
    ASSERT_EQ(d.ScanForDisks(), 1);
    rig.m->Unplug("d2");
    EXPECT_EQ(d.ScanForDisks(), 0);
    EXPECT_EQ(d.DiskCount(), 0);
    // The stored setting is emptied, but the serial, letters and flag in memory stay as the last
    // successful scan left them.
    EXPECT_EQ(rig.Setting(), "");
    EXPECT_EQ(d.Serial(), "5e6f7a8b");
    EXPECT_EQ(d.Letter(0), 'g');
    EXPECT_EQ(d.LetterCount(), 2);
    EXPECT_TRUE(d.IsUnit1LetterFirst());
}

TEST_P(DiscoveryScan, SeventeenDisksFillSixteenSlots) {
    Rig rig(Script(discoverytest::SingleUnitDisks(17)));
    auto& d = rig.discovery;
    // The disk in the seventeenth place, with letter T, is dropped without disturbing the others,
    // and the return value counts filled slots, not disks present.
    EXPECT_EQ(d.ScanForDisks(), 16);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("10000001", 0), "", "D", 0}));
    EXPECT_EQ(View(d.Table()[15]), (SlotView{Id("10000016", 0), "", "S", 0}));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(d.Table()[i].displayName, GetParam().name) << i;
    }
}

// Unit 1 has to open the slot and unit 0 has to join it later. If unit 0 opened a slot of its own,
// the scan would return 3 instead of 2.
TEST_P(DiscoveryScan, Unit1MetBeforeUnit0EndsInOneSlot) {
    for (const char* letters : {"E,F", "F,E"}) {
        Rig rig(
            Script(std::string("disk d1 serial=1a2b3c4d units=2 letters=") + letters + "\n" + kD2));
        // The listing order is set before Plug because a disk's interfaces are listed when it is
        // plugged. That is why the script only defines the disks and leaves the plugging to the
        // calls here.
        rig.m->Views().ListUnit1First("d1", true);
        rig.m->Plug("d1");
        rig.m->Plug("d2");
        auto& d = rig.discovery;
        EXPECT_EQ(d.ScanForDisks(), 2) << letters;
        // With "F,E" unit 0 has F: and unit 1 has E:, so the flag is 1, while the slot's letters
        // read "EF" in both cases.
        const int flag = letters[0] == 'F' ? 1 : 0;
        EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), Id("1a2b3c4d", 1), "EF", flag}))
            << letters;
        EXPECT_EQ(View(d.Table()[1]), (SlotView{Id("5e6f7a8b", 0), Id("5e6f7a8b", 1), "GH", 0}));
        EXPECT_EQ(rig.Setting(), "1a2b3c4d");
        EXPECT_EQ(d.IsUnit1LetterFirst(), flag == 1);
    }
}

// Disks as the system lists them: each disk's interfaces come together when it is plugged,
// unit 0 first or unit 1 first. Whatever the order, every family gives each disk one slot,
// in the order the disks came, with its own units, letters and unit-order flag.
struct ListedDisk {
    const char* serial;
    int units;
    const char* letters; // unit 0's, then unit 1's
    bool unit1First;
};

// The disks are plugged in the order given, which is also the order of the slots expected.
struct ListingCase {
    const char* name;
    std::vector<ListedDisk> disks;
};

TEST_P(DiscoveryScan, EveryListingOrderGivesEachDiskItsOwnSlot) {
    const ListingCase cases[] = {
        {"one-unit disk, then unit 1 first",
         {{"10000001", 1, "D", false}, {"20000002", 2, "F,E", true}}},
        {"one-unit disk, then unit 1 first, letters in order",
         {{"10000001", 1, "D", false}, {"20000002", 2, "E,F", true}}},
        {"unit 1 first, then one-unit disk",
         {{"20000002", 2, "F,E", true}, {"10000001", 1, "G", false}}},
        {"two disks with unit 1 first",
         {{"20000002", 2, "E,F", true}, {"30000003", 2, "H,G", true}}},
        {"one-unit disks around a disk with unit 1 first",
         {{"10000001", 1, "D", false},
          {"20000002", 2, "F,E", true},
          {"40000004", 1, "G", false},
          {"30000003", 2, "H,I", false}}},
    };
    for (const auto& c : cases) {
        // The script only defines the disks; they are plugged one by one below, after the listing
        // order of each has been set.
        std::string script;
        for (const auto& disk : c.disks) {
            script += std::string("disk d") + disk.serial + " serial=" + disk.serial +
                      " units=" + std::to_string(disk.units) + " letters=" + disk.letters + "\n";
        }
        Rig rig(Script(script));
        for (const auto& disk : c.disks) {
            rig.m->Views().ListUnit1First(std::string("d") + disk.serial, disk.unit1First);
            rig.m->Plug(std::string("d") + disk.serial);
        }
        auto& d = rig.discovery;
        ASSERT_EQ(d.ScanForDisks(), static_cast<int>(c.disks.size())) << c.name;
        for (std::size_t i = 0; i < c.disks.size(); ++i) {
            const ListedDisk& disk = c.disks[i];
            std::string letters = disk.letters;
            letters.erase(std::remove(letters.begin(), letters.end(), ','), letters.end());
            // Worked out before the sort, which loses the order of the units: "F,E" becomes "FE",
            // E is below F, so the flag is 1, and sorting then gives "EF". A one-unit disk has a
            // single letter and always gets 0.
            const int flag = letters.size() == 2 && letters[1] < letters[0] ? 1 : 0;
            std::sort(letters.begin(), letters.end());
            const std::string unit1 = disk.units == 2 ? Id(disk.serial, 1) : "";
            EXPECT_EQ(View(d.Table()[static_cast<int>(i)]),
                      (SlotView{Id(disk.serial, 0), unit1, letters, flag}))
                << c.name << ", slot " << i;
        }
        // The selected disk is the one in slot 0, so the flag of the whole discovery has to agree
        // with that slot's, whatever the later disks have.
        EXPECT_EQ(d.IsUnit1LetterFirst(), d.Table()[0].unit1LetterFirst == 1) << c.name;
    }
}

// Unit 0 is listed first here, so the flag has to come from comparing the letters and not from the
// order in which the units are met.
TEST_P(DiscoveryScan, LettersFThenEReadEThenFWithUnit1First) {
    Rig rig(Script("disk d1 serial=1a2b3c4d units=2 letters=F,E\nplug d1\n"));
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 1);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), Id("1a2b3c4d", 1), "EF", 1}));
    EXPECT_EQ(d.Letter(0), 'e');
    EXPECT_TRUE(d.IsUnit1LetterFirst());
}

TEST_P(DiscoveryScan, Unit1WithoutAVolume) {
    // Two units but one letter, which leaves unit 1 without a volume.
    Rig rig(Script("disk d1 serial=1a2b3c4d units=2 letters=E\nplug d1\n"));
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 1);
    // The NT family still fills in the identifier of unit 1, while 98 and Me leave it empty. The
    // letter count is 1 either way.
    std::string unit1 = GetParam().seesUnitWithoutVolume ? Id("1a2b3c4d", 1) : "";
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), unit1, "E", 0}));
    EXPECT_EQ(d.LetterCount(), 1);
}

TEST_P(DiscoveryScan, ADialogScanSkipsTheOtherDisks) {
    for (auto role : {DiscoveryRole::LoginDialog, DiscoveryRole::ChangePasswordDialog}) {
        // The serial is in upper case here but selected and expected in lower case, so both the
        // match and the stored identifier must not depend on the case of the disk's text. The
        // setting starts as "untouched" so that any write by a dialog's scan would show.
        Rig rig(Script(std::string(kD1) + "disk d2 serial=5E6F7A8B units=2 letters=G,H\n" +
                       "reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"untouched\"\n" +
                       "plug d1\nplug d2\n"),
                role);
        auto& d = rig.discovery;
        d.SelectSerial("5e6f7a8b");
        EXPECT_EQ(d.ScanForDisks(), 1);
        // d2 is met second but takes slot 0, because a skipped disk uses up no slot.
        EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("5e6f7a8b", 0), Id("5e6f7a8b", 1), "GH", 0}));
        EXPECT_FALSE(d.Table()[1].IsUsed());
        // A dialog's scan leaves the display name empty even for the disk it finds.
        EXPECT_EQ(d.Table()[0].displayName, "");
        EXPECT_EQ(d.LetterCount(), 2);
        EXPECT_EQ(d.Letter(0), 'g');
        EXPECT_EQ(rig.Setting(), "untouched");
    }
}

TEST_P(DiscoveryScan, EachDiskGetsItsOwnName) {
    Rig rig(Script(std::string(kD1) + kD2 + "plug d1\nplug d2\n"));
    // The second disk describes itself differently, with trailing blanks.
    const auto& d2 = *rig.m->FindDisk("d2");
    // 2000 is the only NT row in the table of families, so this test tells the families apart.
    const bool nt = std::string(GetParam().os) == "2000";
    // The name is kept in a different place in each family: FriendlyName in the unit's instance
    // record on NT, DeviceDesc in its hardware key on 98 and Me. Changing the record of unit 0
    // alone is enough to rename the disk.
    std::string record =
        nt ? "SYSTEM\\CurrentControlSet\\Enum\\" + machine::DeviceViews::UnitInstanceId(d2, 0)
           : "Enum\\" + rig.m->Views().HardwareKey(d2, 0);
    rig.m->Reg().SetString(machine::Hive::LocalMachine, record, nt ? "FriendlyName" : "DeviceDesc",
                           "Other Disk USB Device  ");
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 2);
    EXPECT_EQ(d.Table()[0].displayName, GetParam().name);
    // Stored as read on the NT family, trimmed on the 9x family.
    EXPECT_EQ(d.Table()[1].displayName, nt ? "Other Disk USB Device  " : "Other Disk USB Device");
}

// Both disks have the same serial, so removing d2 must not take away the records that d1 is still
// found and named by. A lost FriendlyName would close the main window on the NT family, which is
// why IsClosing is checked too.
TEST_P(DiscoveryScan, ADiskOutlivesTheUnplugOfAnotherWithItsSerial) {
    Rig rig(Script(std::string(kD1) + "disk d2 serial=1a2b3c4d units=2 letters=G,H\n" +
                   "plug d1\nplug d2\nunplug d2\n"));
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 1);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{Id("1a2b3c4d", 0), Id("1a2b3c4d", 1), "EF", 0}));
    EXPECT_EQ(d.Table()[0].displayName, GetParam().name);
    EXPECT_FALSE(d.IsClosing());
}

// Each test runs once for each row and is named after its system, such as os2000. GoogleTest
// accepts only letters, digits and underscores in such names, so a new row's system text has to
// keep to them.
INSTANTIATE_TEST_SUITE_P(Families, DiscoveryScan, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string("os") + info.param.os; });

// Neither system belongs to a family that the scan handles, so a plugged disk goes unseen and the
// setting is written empty.
TEST(DiscoveryScanOther, Windows95AndVistaFindNothingAndNameNothing) {
    for (const char* os : {"95", "vista"}) {
        Rig rig(Os(os) + kD1 + "plug d1\n");
        auto& d = rig.discovery;
        EXPECT_EQ(d.ScanForDisks(), 0) << os;
        EXPECT_EQ(rig.Setting(), "") << os;
        // Even a slot handed in by hand gets no name.
        DiskSlot slot;
        // The scan fills no slot on these systems, so one is made here to reach LookUpDisplayName
        // directly.
        std::strcpy(slot.unit0Id, "1a2b3c4d&0");
        d.LookUpDisplayName(slot.displayName, "usb", "8.07", slot);
        d.LookUpDisplayName(slot.displayName, "flash_disk", "8.07", slot);
        EXPECT_EQ(slot.displayName, "") << os;
    }
}

TEST(DiscoveryScanOther, Windows98NeedsTheRevisionInTheDeviceRecord) {
    Rig rig(Os("98") + kD1 + kD2 + "plug d1\nplug d2\n");
    const auto& d1 = *rig.m->FindDisk("d1");
    // The revision is changed for both units, so neither of them can bring d1 into the table. d2
    // keeps its own and moves up to slot 0.
    for (int unit = 0; unit < 2; ++unit) {
        rig.m->Reg().SetString(machine::Hive::LocalMachine,
                               "Enum\\" + rig.m->Views().HardwareKey(d1, unit), "RevisionLevel",
                               "1.00");
    }
    EXPECT_EQ(rig.discovery.ScanForDisks(), 1);
    EXPECT_EQ(std::string(rig.discovery.Table()[0].unit0Id), "5e6f7a8b&0");
}

TEST(DiscoveryScanOther, ADeviceRecordWithoutFriendlyNameClosesTheMainWindow) {
    Rig rig(Os("xp") + "disk d1 serial=1a2b3c4d nofriendlyname\nplug d1\n");
    int calls = 0;
    rig.discovery.SetNotReadyHandler([&] {
        // The handler runs before the closing state is set, so code called from it still sees an
        // open window. It must run once only.
        EXPECT_FALSE(rig.discovery.IsClosing());
        ++calls;
    });
    EXPECT_EQ(rig.discovery.ScanForDisks(), 1); // the scan still finishes
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(rig.discovery.IsClosing());
    EXPECT_EQ(rig.discovery.Table()[0].displayName, "");
    // The missing name costs neither the slot nor the selection, so the serial is still stored.
    EXPECT_EQ(rig.Setting(), "1a2b3c4d");
}

// This count belongs to the name lookup alone, so at 0 the disk is still found and given its slot,
// only without a name.
TEST(DiscoveryScanOther, ACountOfZeroReadsNoFurtherValue) {
    Rig rig(Os("2000") + kD1 + "plug d1\n");
    rig.m->Reg().SetDword(machine::Hive::LocalMachine,
                          "SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum", "Count", 0);
    EXPECT_EQ(rig.discovery.ScanForDisks(), 1);
    EXPECT_EQ(rig.discovery.Table()[0].displayName, "");
}

TEST(DiscoveryScanOther, ADiskBackGetsItsOldLetterAndAnOldRecordNamesNoOtherDisk) {
    // d2 wants E: as d1 does, and gets D:.
    Rig rig(Os("2000") + "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                         "disk d2 serial=5e6f7a8b units=1 letters=E\n"
                         "plug d1\nplug d2\nunplug d1\n");
    auto& d = rig.discovery;
    // E:'s record outlives d1, but E: is no drive now.
    EXPECT_EQ(d.ScanForDisks(), 1);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{"5e6f7a8b&0", "", "D", 0}));
    // Back alone, d2 gets D: again, not its own E:.
    rig.m->Unplug("d2");
    rig.m->Plug("d2");
    EXPECT_EQ(d.ScanForDisks(), 1);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{"5e6f7a8b&0", "", "D", 0}));
    // The record of E: still names d1, so d1 returns to E: although D: and E: were both handed out
    // earlier. It was plugged last, so it now takes the second slot.
    rig.m->Plug("d1");
    EXPECT_EQ(d.ScanForDisks(), 2);
    EXPECT_EQ(View(d.Table()[0]), (SlotView{"5e6f7a8b&0", "", "D", 0}));
    EXPECT_EQ(View(d.Table()[1]), (SlotView{"1a2b3c4d&0", "", "E", 0}));
}

TEST(DiscoveryScanOther, ADiskBackWhileItsOldLetterIsAnotherDrivesHasOneLetter) {
    // E: has become a CD-ROM drive while d1 was away, so d1 gets F:, and the record of E:
    // that named d1's volume must not make the lookup see d1 behind E:.
    Rig rig(Os("2000") + "drive D: cdrom\n"
                         "disk d1 serial=1a2b3c4d units=1 letters=E\n"
                         "plug d1\nunplug d1\n"
                         "drive E: cdrom\n"
                         "plug d1\n");
    auto& d = rig.discovery;
    EXPECT_EQ(d.ScanForDisks(), 1);
    // D: and E: are both CD-ROM drives by now, so F: is the next free letter. Trusting the old
    // record of E: would have added a second letter to the slot.
    EXPECT_EQ(View(d.Table()[0]), (SlotView{"1a2b3c4d&0", "", "F", 0}));
}

TEST(DiscoveryScanOther, AMountedRecordIsMatchedOnItsFirst199Characters) {
    // No padding is the plain case, and 157 and 158 lie on either side of the limit: 157 + 42 =
    // 199 fits and 158 + 42 = 200 does not.
    for (std::size_t padding : {std::size_t{0}, std::size_t{157}, std::size_t{158}}) {
        Rig rig(Os("2000") + "disk d1 serial=1a2b3c4d units=1 letters=E\nplug d1\n");
        // A long record: the volume's name, then padding that runs past 199 characters.
        const char* key = "SYSTEM\\MountedDevices";
        auto* value = rig.m->Reg().GetValue(machine::Hive::LocalMachine, key, "\\DosDevices\\E:");
        ASSERT_NE(value, nullptr);
        std::vector<std::uint8_t> data = value->data;
        std::vector<std::uint8_t> prefix;
        for (std::size_t i = 0; i < padding; ++i) {
            // The record is UTF-16 text with the low byte first, so each padding character takes
            // two bytes and the padding counts characters, not bytes.
            prefix.push_back('x');
            prefix.push_back(0);
        }
        // The padding goes in front so that it pushes the volume's name towards the limit; behind
        // the name it would test nothing.
        data.insert(data.begin(), prefix.begin(), prefix.end());
        rig.m->Reg().SetBinary(machine::Hive::LocalMachine, key, "\\DosDevices\\E:", data);
        // The volume's name ends 42 characters into the record, so with 157 characters
        // before it, it ends at the 199th and is still found; one more and it is cut.
        EXPECT_EQ(rig.discovery.ScanForDisks(), padding <= 157 ? 1 : 0) << padding;
    }
}

} // namespace
