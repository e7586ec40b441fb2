// LocateDisk and ReleaseDisk on both families, the ASPI bus walk and its two failures,
// and RefreshDrives.
#include "DiscoveryRig.h"

#include "platform/win32/aspi/aspimanager.h"

namespace {

using discoverytest::Os;
using discoverytest::Rig;

// Two units on d1 and one on d2 make three in all, so a count of 3 means both disks were taken and
// a count of 2 means d1 alone.
constexpr const char* kTwoDisks = "disk d1 serial=1a2b3c4d units=2 letters=E,F\n"
                                  "disk d2 serial=5e6f7a8b units=1 letters=G\n"
                                  "plug d1\nplug d2\n";

// Asks the machine rather than the unit table, so a handle left open shows up even when the table
// has already been cleared.
std::size_t OpenDevices(Rig& rig) {
    return rig.m->Objects().OpenCountOf("device");
}

TEST(DiscoveryLocate, AnEmptySerialOpensEveryUnitOfTheKindOnNt) {
    Rig rig(Os("2000") + kTwoDisks);
    ASSERT_TRUE(rig.channel.InitTransport());
    auto& d = rig.discovery;
    auto& u = d.Units();
    // No serial has been selected, so nothing is filtered out and the units of both disks are
    // opened, 2 + 1 = 3.
    d.LocateDisk();
    EXPECT_EQ(u.unitCount, 3);
    EXPECT_EQ(u.kindUnitCount, 3);
    EXPECT_EQ(OpenDevices(rig), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsUnitAddress(u.units[i], AddressKind::Handle)) << i;
    }
    EXPECT_EQ(u.currentUnit, u.units[0]);

    d.ReleaseDisk();
    EXPECT_EQ(OpenDevices(rig), 0u);
    EXPECT_EQ(u.unitCount, 0);
    EXPECT_EQ(u.currentUnit, kNoUnitAddressNt);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u.units[i], kNoUnitAddressNt) << i;
    }
    d.ReleaseDisk(); // nothing left to close
    EXPECT_EQ(u.unitCount, 0);
}

// The second LocateDisk has to close what the first opened, or the machine would count 4 open
// devices instead of 2. Only the main window also counts the units of the disks it did not select,
// so kindUnitCount is 3 there and 0 in the login dialog.
TEST(DiscoveryLocate, ASerialOpensThatDiskOnlyAndALocateReleasesFirst) {
    for (auto role : {DiscoveryRole::MainWindow, DiscoveryRole::LoginDialog}) {
        Rig rig(Os("xp") + kTwoDisks, role);
        ASSERT_TRUE(rig.channel.InitTransport());
        auto& d = rig.discovery;
        d.SelectSerial("1a2b3c4d");
        d.LocateDisk();
        d.LocateDisk();
        EXPECT_EQ(d.Units().unitCount, 2);
        EXPECT_EQ(d.Units().kindUnitCount, role == DiscoveryRole::MainWindow ? 3 : 0);
        EXPECT_EQ(OpenDevices(rig), 2u);
        // The current unit is unit 0, so the vendor commands reach the disk.
        BYTE answer[512] = {};
        EXPECT_EQ(rig.channel.ReadVendorBlock(d.Units().currentUnit, 0x75, answer), 1);
    }
}

// Every disk interface path ends with the class GUID, so a serial equal to a run of its
// text must not make every disk the selected one.
TEST(DiscoveryLocate, ASerialIsMatchedOnTheUnitIdentifierOnly) {
    // Each serial is eight characters of the disk class GUID: the start of its last group, its
    // first group, and its two middle groups without their hyphen. d1 is plugged first, so a match
    // on the whole path would put d1 in slot 0.
    for (const char* serial : {"00a0c91e", "53f56307", "b6bf11d0"}) {
        Rig rig(Os("2000") + "disk d1 serial=1a2b3c4d units=2 letters=E,F\n" +
                    "disk d2 serial=" + serial + " units=2 letters=G,H\nplug d1\nplug d2\n",
                DiscoveryRole::LoginDialog);
        ASSERT_TRUE(rig.channel.InitTransport());
        auto& d = rig.discovery;
        d.SelectSerial(serial);
        EXPECT_EQ(d.ScanForDisks(), 1) << serial;
        EXPECT_EQ(std::string(d.Table()[0].unit0Id), std::string(serial) + "&0") << serial;
        EXPECT_EQ(d.Letter(0), 'g') << serial;
        d.LocateDisk();
        EXPECT_EQ(d.Units().unitCount, 2) << serial;
        EXPECT_EQ(OpenDevices(rig), 2u) << serial;
        // A shorter serial is not a disk's serial either.
        d.SelectSerial(CString(serial, 6));
        d.LocateDisk();
        EXPECT_EQ(d.Units().unitCount, 0) << serial;
    }
}

TEST(DiscoveryLocate, AClosingWindowKeepsItsUnitsUntilItGoes) {
    Rig rig(Os("2000") + kTwoDisks);
    ASSERT_TRUE(rig.channel.InitTransport());
    // Held by pointer so that it can be destroyed while the rig's channel and machine live on, and
    // the handles its destructor closes can be counted. The rig's own discovery opens nothing
    // here, so all three handles belong to this one.
    auto window = std::make_unique<CDiskDiscovery>(rig.channel, DiscoveryRole::LoginDialog);
    window->LocateDisk();
    window->BeginClosing();
    // Once closing has begun this call leaves the units open; only the destructor closes them.
    window->ReleaseDisk();
    EXPECT_EQ(OpenDevices(rig), 3u);
    window.reset();
    EXPECT_EQ(OpenDevices(rig), 0u);
}

TEST(DiscoveryLocate, NineXFindsUnitsOnTheBusOnceAndKeepsThem) {
    Rig rig(Os("98") + kTwoDisks);
    ASSERT_TRUE(rig.channel.InitTransport());
    auto& d = rig.discovery;
    auto& u = d.Units();
    // LocateDisk answers from addresses it already holds without walking the bus, so they are
    // dropped before requests are counted.
    d.ForgetAspiAddresses();
    int requests = 0;
    rig.m->SetRequestObserver([&](const char*, std::span<const std::uint8_t>) { ++requests; });
    d.SelectSerial("1A2B3C4D"); // the disk's own text matches in any case
    EXPECT_EQ(d.LocateDisk(), AspiWalkResult::Done);
    // The last number is the unit on the disk, so the two units of d1 differ only there. The
    // middle one is the target, which is 1 for d2 below.
    EXPECT_EQ(u.units[0], MakeAspiAddress(0, 0, 0));
    EXPECT_EQ(u.units[1], MakeAspiAddress(0, 0, 1));
    EXPECT_EQ(u.currentUnit, u.units[0]);
    EXPECT_EQ(u.unitCount, 2);
    EXPECT_EQ(u.kindUnitCount, 3);
    EXPECT_GT(requests, 0);

    // Neither a repeated locate nor a release may send a request, and the release keeps the
    // current unit, where on NT it resets it.
    requests = 0;
    EXPECT_EQ(d.LocateDisk(), AspiWalkResult::Done);
    d.ReleaseDisk();
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(u.currentUnit, MakeAspiAddress(0, 0, 0));

    // The second disk, after a reset, sits at the next target.
    d.ForgetAspiAddresses();
    d.SelectSerial("5e6f7a8b");
    d.LocateDisk();
    EXPECT_EQ(u.currentUnit, MakeAspiAddress(0, 1, 0));
    // d2 has one unit, so the second entry must be empty again and not still hold unit 1 of d1.
    EXPECT_EQ(u.units[1], kNoUnitAddress9x);
}

// A stand-in ASPI manager in front of the machine's, for the walk's failures.
DWORD g_supportInfo = 0;
// Compared with a byte from the request, so -1 equals no adapter number and lets every inquiry
// through.
int g_failingAdapter = -1;

DWORD FakeSupportInfo() {
    return g_supportInfo;
}

// Fails only the host adapter inquiry of the chosen adapter and passes all else to the machine's
// manager, so disks on earlier adapters are really found. The error is put in both the block's
// status and the return value.
DWORD FakeSend(LPVOID request) {
    auto* block = static_cast<BYTE*>(request);
    if (block[srb::kCmd] == SC_HA_INQUIRY && block[srb::kHaId] == g_failingAdapter) {
        block[srb::kStatus] = SS_ERR;
        return SS_ERR;
    }
    return SendASPI32Command(request);
}

TEST(DiscoveryLocate, TheWalksTwoFailuresStopItAndFindNoDisk) {
    struct Case {
        DWORD supportInfo;
        int failingAdapter;
        AspiWalkResult result;
        const char* text;
        int unitsFiledBefore;
    };
    // The low byte of supportInfo is the adapter count and the next byte the status, so 0x0102 is
    // success with two adapters, while 0x0402 is an error even though it also counts two. When
    // adapter 1 fails, adapter 0 has already given the two units of d1, and they stay counted
    // although no current unit is set.
    const Case cases[] = {
        {0x0000, -1, AspiWalkResult::ResourceError, "Windows resource error", 0},
        {0x0402, -1, AspiWalkResult::ResourceError, "Windows resource error", 0},
        {0xE800, -1, AspiWalkResult::Done, "", 0}, // no adapters: nothing to walk
        {0x0102, 1, AspiWalkResult::ReaderError, "Can't access the reader", 2},
        {0x0102, 0, AspiWalkResult::ReaderError, "Can't access the reader", 0},
    };
    for (const auto& c : cases) {
        Rig rig(Os("me") + kTwoDisks);
        ASSERT_TRUE(rig.channel.InitTransport());
        auto& d = rig.discovery;
        auto& u = d.Units();
        d.ForgetAspiAddresses();
        g_supportInfo = c.supportInfo;
        g_failingAdapter = c.failingAdapter;
        d.SetAspiManager(&FakeSupportInfo, &FakeSend);
        d.SelectSerial("1a2b3c4d");
        EXPECT_EQ(d.LocateDisk(), c.result) << c.supportInfo;
        EXPECT_STREQ(AspiWalkErrorText(c.result), c.text);
        EXPECT_EQ(d.LastWalkResult(), c.result);
        EXPECT_EQ(u.currentUnit, kNoUnitAddress9x) << c.supportInfo;
        EXPECT_EQ(u.unitCount, c.unitsFiledBefore) << c.supportInfo;
        EXPECT_EQ(rig.Lines("reg set"), std::vector<std::string>{});
    }
}

TEST(DiscoveryLocate, RefreshDrivesNotifiesEachRemovableDriveInLetterOrder) {
    Rig rig(Os("2000") + "drive D: cdrom\ndrive K: network\ndrive R: removable\n" + kTwoDisks);
    // Clearing the log leaves only the lines that RefreshDrives itself causes.
    rig.m->Log().Clear();
    rig.discovery.RefreshDrives(SHCNE_UPDATEDIR);
    // D: and K: are missing because a CD-ROM and a network drive are not removable drives, while
    // R: is listed although it belongs to neither scripted disk.
    EXPECT_EQ(rig.Lines("shell"), (std::vector<std::string>{
                                      "shell notify updatedir e:\\",
                                      "shell notify updatedir f:\\",
                                      "shell notify updatedir g:\\",
                                      "shell notify updatedir r:\\",
                                  }));
    EXPECT_EQ(rig.m->Objects().OpenCountOf("volume"), 0u);
}

} // namespace
