// Choosing the transport by the OS version, and the ASPI library's lifetime.
#include "DiskTestSupport.h"

#include "platform/machine/KernelObjects.h"

namespace {

// The family is expected apart from success, because a 9x system is still reported as 9x when its
// transport fails to start.
struct InitCase {
    machine::OsVersion os;
    bool libraryInstalled;
    bool ok;
    bool is9x;
    bool libraryLoaded;
};

} // namespace

TEST(DiskTransport, InitTransportByVersion) {
    // Win95 fails even with the library installed and loads nothing; Win98 fails without it. The
    // NT systems succeed and never load it, although it is installed there.
    const InitCase cases[] = {
        {machine::OsVersion::Win95, true, false, true, false},
        {machine::OsVersion::Win98, true, true, true, true},
        {machine::OsVersion::WinMe, true, true, true, true},
        {machine::OsVersion::Win2000, true, true, false, false},
        {machine::OsVersion::WinXP, true, true, false, false},
        {machine::OsVersion::Win98, false, false, true, false},
    };
    for (const auto& c : cases) {
        // The " bare" suffix tells the two Win98 rows apart in a failure message.
        SCOPED_TRACE(machine::ProfileFor(c.os).name +
                     std::string(c.libraryInstalled ? "" : " bare"));
        machine::MachineOptions options;
        options.os = c.os;
        options.aspiLibraryInstalled = c.libraryInstalled;
        machine::Machine m(options);
        // Declared before the channel, so the channel is destroyed first, while its machine is
        // still the current one.
        machine::ScopedCurrent current(m);
        CDiskChannel channel;
        EXPECT_FALSE(channel.Is9x()); // until the transport is initialised
        EXPECT_EQ(channel.InitTransport(), c.ok);
        EXPECT_EQ(channel.Is9x(), c.is9x);
        EXPECT_EQ(channel.AspiLibrary() != nullptr, c.libraryLoaded);
        EXPECT_EQ(m.Objects().OpenCountOf("module"), c.libraryLoaded ? 1u : 0u);
        EXPECT_EQ(channel.AspiCommandProc() != nullptr, c.libraryLoaded);
        // The no-unit value follows the family, not success: the failed Win95 row still expects
        // the 9x one.
        EXPECT_EQ(channel.NoUnit(), c.is9x ? kNoUnitAddress9x : kNoUnitAddressNt);
    }
}

TEST(DiskTransport, ReleaseFreesTheLibraryOnce) {
    machine::MachineOptions options;
    options.os = machine::OsVersion::Win98;
    machine::Machine m(options);
    machine::ScopedCurrent current(m);
    CDiskChannel channel;
    ASSERT_TRUE(channel.InitTransport());
    ASSERT_TRUE(channel.InitTransport()); // again, as a window does when it rebuilds
    // Still one open module: the second start must not take another reference, or a single release
    // would leave the library loaded.
    EXPECT_EQ(m.Objects().OpenCountOf("module"), 1u);

    // Set before both releases, so an error code left by either one shows in the check at the end.
    SetLastError(ERROR_SUCCESS);
    channel.ReleaseTransport();
    EXPECT_EQ(m.Objects().OpenCountOf("module"), 0u);
    EXPECT_EQ(channel.AspiLibrary(), nullptr);
    channel.ReleaseTransport(); // nothing left to free: no FreeLibrary on a stale handle
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(channel.AspiCommandProc(), nullptr);
}

TEST(DiskTransport, ChannelThatGoesFreesItsLibrary) {
    machine::MachineOptions options;
    options.os = machine::OsVersion::WinMe;
    machine::Machine m(options);
    machine::ScopedCurrent current(m);
    {
        // The inner scope ends the channel without a ReleaseTransport call, while the machine
        // lives on to be asked for its open modules.
        CDiskChannel channel;
        ASSERT_TRUE(channel.InitTransport());
    }
    EXPECT_EQ(m.Objects().OpenCountOf("module"), 0u);
}

TEST(DiskAddressValues, NoUnitValuesAndAspiBytes) {
    EXPECT_EQ(AddressFromHandle(INVALID_HANDLE_VALUE), kNoUnitAddressNt);
    EXPECT_EQ(HandleFromAddress(kNoUnitAddressNt), INVALID_HANDLE_VALUE);
    // 9x: only bytes 0 to 2 count.
    EXPECT_TRUE(IsNoUnit9x(0x00FFFFFF));
    // The top byte is ignored, so this equals 0x00FFFFFF.
    EXPECT_TRUE(IsNoUnit9x(0xFFFFFFFF));
    // All three low bytes must be FF; with byte 0 at 00 this is a real place.
    EXPECT_FALSE(IsNoUnit9x(0x00FFFF00));
    // The first argument lands in the lowest byte, the second in byte 1 and the third in byte 2,
    // hence 0x00030201.
    EXPECT_EQ(MakeAspiAddress(0x01, 0x02, 0x03), 0x00030201u);
    EXPECT_EQ(AspiTarget(0x00030201), 0x02);

    // Fresh units hold a value that reads as no unit under both kinds of address.
    DiskUnits units;
    EXPECT_FALSE(IsUnitAddress(units.currentUnit, AddressKind::Handle));
    EXPECT_FALSE(IsUnitAddress(units.units[1], AddressKind::AspiPlace));
    // Makes 0x00010000, a real place, so the reset has something to clear.
    units.currentUnit = MakeAspiAddress(0, 0, 1);
    units.unitCount = 2;
    ResetDiskUnits(units, AddressKind::AspiPlace);
    EXPECT_TRUE(IsNoUnit9x(units.currentUnit));
    EXPECT_EQ(units.unitCount, 0);
}
