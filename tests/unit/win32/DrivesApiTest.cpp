// Logical drives, drive kinds, volume handles, flushes and shell notifications.
#include "platform/machine/MachineScript.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/shlobj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a machine from a script and keeps it current for as long as the object lives. Member
// order matters: `current` is built from `*m`, so `m` must be declared first, and it is destroyed
// last.
struct Pc {
    explicit Pc(const std::string& script)
        : m(machine::BuildMachineFromScript(script)), current(*m) {}
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const auto& e : m->Log().Entries()) {
            lines.push_back(e.text);
        }
        return lines;
    }
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
};

constexpr const char* kPc = "drive D: cdrom\n"
                            "drive K: network\n"
                            "disk d1 serial=1a2b3c4d units=2 letters=E,F\n"
                            "plug d1\n";

TEST(DrivesApi, LogicalDrivesAndTheirKinds) {
    Pc pc(kPc);
    // Bit n stands for the letter 'A' + n, so bits 2, 3, 4, 5 and 10 are C, D, E, F and K. The
    // script never mentions C:, so the machine has to bring it.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 10));
    struct Case {
        const char* root;
        UINT type;
    };
    // Letter case and a missing final backslash make no difference, but a path below the root is
    // no root. Null asks about the current drive, here the fixed C:.
    const Case cases[] = {
        {"c:\\", DRIVE_FIXED},          {"D:\\", DRIVE_CDROM},   {"e:\\", DRIVE_REMOVABLE},
        {"f:", DRIVE_REMOVABLE},        {"k:\\", DRIVE_REMOTE},  {"g:\\", DRIVE_NO_ROOT_DIR},
        {"e:\\dir", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR}, {nullptr, DRIVE_FIXED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "null");
    }
    // Both units go with their disk, so bits 4 and 5 leave the mask together.
    pc.m->Unplug("d1");
    EXPECT_EQ(GetDriveTypeA("e:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 10));
}

TEST(DrivesApi, VolumesOpenWhilePresentAndFlushesAreTranscribed) {
    Pc pc(kPc);
    HANDLE volume =
        CreateFileA("\\\\.\\e:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA("\\\\.\\g:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    HANDLE unit = CreateFileA(pc.m->FindDisk("d1")->InterfacePath(1).c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(unit, INVALID_HANDLE_VALUE);
    // Empties the log so that the exact comparison below sees nothing from the set-up and the
    // opens.
    pc.m->Log().Clear();
    EXPECT_TRUE(FlushFileBuffers(volume));
    EXPECT_TRUE(FlushFileBuffers(unit));
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, "e:\\", nullptr);
    // Two events in one call have no single name, so the log shows their combined bits: 0x100 |
    // 0x40000 = 0x00040100.
    SHChangeNotify(SHCNE_DRIVEADD | SHCNE_FREESPACE, SHCNF_PATHA, "f:\\", nullptr);
    EXPECT_EQ(pc.Lines(), (std::vector<std::string>{"flush volume E:", "flush d1 unit 1",
                                                    "shell notify updatedir e:\\",
                                                    "shell notify 0x00040100 f:\\"}));
    // The handles outlive the disk: flushing them fails, yet each still closes successfully.
    pc.m->Unplug("d1");
    EXPECT_FALSE(FlushFileBuffers(volume));
    EXPECT_FALSE(FlushFileBuffers(unit));
    EXPECT_TRUE(CloseHandle(volume));
    EXPECT_TRUE(CloseHandle(unit));
    EXPECT_FALSE(FlushFileBuffers(volume));
}

TEST(DrivesApi, WorkingDirectory) {
    Pc pc("cwd \"C:\\Program Files\\Ombi\"");
    char buffer[64];
    // A buffer that is too small yields the size needed with the terminating zero, 21 + 1 = 22; a
    // successful call yields the length without it, 21.
    EXPECT_EQ(GetCurrentDirectoryA(5, buffer), 22u);
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 21u);
    EXPECT_STREQ(buffer, "C:\\Program Files\\Ombi");
}

} // namespace
