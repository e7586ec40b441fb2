// Device-interface enumeration with the 32-bit record sizes, and the configuration
// manager's walk reached through "Setupapi.dll".
#include "platform/win32/setupapi.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/cfgmgr32.h"
#include "platform/win32/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test builds a simulated PC from a script, makes it current, and then calls the SetupAPI
// functions against it. A shared walk opens a device-information set, enumerates its disk
// interfaces, fetches each detail record and destroys the set, handing back paths with device
// nodes. Those nodes outlive the set and feed the configuration manager calls, made either
// directly or through pointers taken from the loaded library. Other tests break one step of that
// sequence at a time to pin down the error it gives.
struct Pc {
    explicit Pc(const std::string& script)
        : m(machine::BuildMachineFromScript(script)), current(*m) {}
    // Declared before current, which is initialised from *m; reverse destruction then ends the
    // scope while the machine still exists.
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
};

struct Found {
    std::string path;
    DEVINST devInst;
};

// Walks the disk interfaces the way a program does: size first, then the detail.
std::vector<Found> Walk() {
    std::vector<Found> found;
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_DISK, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    // The 32-bit layout: 4 for cbSize, 16 for the GUID, 4 for the flags and 4 for a pointer-sized
    // reserved field.
    data.cbSize = 28;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, i, &data);
         ++i) {
        DWORD size = 0;
        // With no buffer the call must fail, yet it still stores the needed byte count in size,
        // which the allocation below relies on.
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(std::malloc(size));
        // Counts only the fixed part, a 4-byte cbSize and one path character, however large the
        // allocation is.
        detail->cbSize = 5;
        SP_DEVINFO_DATA info{};
        info.cbSize = 28;
        EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, &info));
        // A 101-character path, such as the first USB unit's in the next test, needs 4 + 101 + 1 =
        // 106 bytes.
        EXPECT_EQ(size, 4 + std::strlen(detail->DevicePath) + 1);
        found.push_back({detail->DevicePath, info.DevInst});
        std::free(detail);
    }
    // Tells a normal end of the list from a failed call; read before the destroy call, which could
    // change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    return found;
}

TEST(SetupApi, ListsDiskInterfacesWithTheirDeviceNodes) {
    Pc pc("disk d1 serial=1a2b3c4d units=2 letters=E,F\nplug d1\n");
    auto found = Walk();
    // One fixed disk plus the two units of d1.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path.find("usb"), std::string::npos); // the fixed disk comes first
    EXPECT_EQ(found[1].path, "\\\\?\\usbstor#disk&ven_velta&prod_flash_disk&rev_8.07#1a2b3c4d&0#"
                             "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}");
    char id[260];
    ASSERT_EQ(CM_Get_Device_IDA(found[1].devInst, id, sizeof id, 0),
              static_cast<DWORD>(CR_SUCCESS));
    EXPECT_STREQ(id, "USBSTOR\\DISK&VEN_VELTA&PROD_FLASH_DISK&REV_8.07\\1A2B3C4D&0");
    // Walk has destroyed its set, so no handle may remain open.
    EXPECT_EQ(pc.m->Objects().OpenCountOf("devinfo"), 0u);
}

TEST(SetupApi, RecordsOfTheWrongSizeAreRefused) {
    Pc pc("disk d1 serial=1a2b3c4d\nplug d1\n");
    // 0x12 is DIGCF_PRESENT (0x02) combined with DIGCF_DEVICEINTERFACE (0x10).
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_DISK, nullptr, nullptr, 0x12);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = 32; // the 64-bit size
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 1, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    data.cbSize = 28;
    // Index 1 is the USB disk, after the fixed one. This must succeed so that the detail calls
    // below get a valid record.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 1, &data));
    std::vector<char> buffer(300);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = 8;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, 300, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    detail->cbSize = 5;
    // The record size is now right, but 20 bytes cannot hold the path.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, 20, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SP_DEVINFO_DATA info{};
    info.cbSize = 32;
    // Buffer and detail record are both acceptable here, leaving the 32-byte info record as the
    // reason for refusal.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, 300, nullptr, &info));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
}

TEST(SetupApi, ASetIsASnapshot) {
    Pc pc("disk d1 serial=1a2b3c4d units=1\nplug d1\n");
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_DISK, nullptr, nullptr, 0x12);
    pc.m->Unplug("d1");
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = 28;
    EXPECT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_DISK, 1, &data));
    SetupDiDestroyDeviceInfoList(set);
    // A set taken after the unplugging holds the fixed disk alone.
    EXPECT_EQ(Walk().size(), 1u);
}

TEST(SetupApi, ConfigManagerWalkThroughTheLoadedLibrary) {
    Pc pc("disk d1 serial=1a2b3c4d units=2 letters=E,F\nplug d1\n");
    auto found = Walk();
    HMODULE lib = LoadLibraryA("Setupapi.dll");
    ASSERT_NE(lib, nullptr);
    auto child = reinterpret_cast<PFN_CM_GET_CHILD>(
        reinterpret_cast<void (*)()>(GetProcAddress(lib, "CM_Get_Child")));
    auto sibling = reinterpret_cast<PFN_CM_GET_SIBLING>(
        reinterpret_cast<void (*)()>(GetProcAddress(lib, "CM_Get_Sibling")));
    auto deviceId = reinterpret_cast<PFN_CM_GET_DEVICE_IDA>(
        reinterpret_cast<void (*)()>(GetProcAddress(lib, "CM_Get_Device_IDA")));
    ASSERT_TRUE(child && sibling && deviceId);

    DEVINST unit0 = found[1].devInst;
    DEVINST volume = 0;
    DEVINST next = 0;
    char id[260];
    ASSERT_EQ(child(&volume, unit0, 0), static_cast<DWORD>(CR_SUCCESS));
    ASSERT_EQ(deviceId(volume, id, sizeof id, 0), static_cast<DWORD>(CR_SUCCESS));
    EXPECT_STREQ(id, "STORAGE\\RemovableMedia\\7&00000001&0&RM");
    ASSERT_EQ(sibling(&next, unit0, 0), static_cast<DWORD>(CR_SUCCESS));
    EXPECT_EQ(next, found[2].devInst);
    EXPECT_EQ(sibling(&next, found[2].devInst, 0), static_cast<DWORD>(CR_NO_SUCH_DEVNODE));
    EXPECT_EQ(child(&next, volume, 0), static_cast<DWORD>(CR_NO_SUCH_DEVNODE));
    // The identifier has 38 characters and a terminator, so 10 bytes are too few.
    EXPECT_EQ(deviceId(volume, id, 10, 0), static_cast<DWORD>(CR_BUFFER_SMALL));

    pc.m->Unplug("d1");
    // The node number was obtained before the unplugging and no longer resolves; the exact error
    // code is left open.
    EXPECT_NE(child(&volume, unit0, 0), static_cast<DWORD>(CR_SUCCESS));
    EXPECT_TRUE(FreeLibrary(lib));
}

TEST(SetupApi, TheLibraryIsThereOnTheNtFamilyOnly) {
    for (const char* os : {"95", "98", "me"}) {
        Pc pc(std::string("machine os=") + os);
        EXPECT_EQ(LoadLibraryA("Setupapi.dll"), nullptr) << os;
    }
    for (const char* os : {"2000", "xp", "vista"}) {
        Pc pc(std::string("machine os=") + os);
        // Spelled in capitals, unlike above, so the lookup must ignore case.
        HMODULE lib = LoadLibraryA("SETUPAPI.DLL");
        EXPECT_NE(lib, nullptr) << os;
        FreeLibrary(lib);
    }
}

} // namespace
