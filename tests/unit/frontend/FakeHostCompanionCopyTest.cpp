// The companion copy from a disk of the host: a program of a companion's size is copied
// into the temporary folder; a file larger than any companion is not, and the user is told.
#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "platform/machine/Drives.h"
#include "platform/machine/Machine.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel.h"
#include "unit/FakeHostSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr std::uint64_t kLimit = machine::Drives::kMaxHostDiskCopyBytes;

TEST(FakeHostCompanionCopy, OnlyAFileOfACompanionsSizeComesFromAHostDisk) {
    host::FakeHost fake;
    fake.AddDisk(fakehost::Plan("stick", "1a2b3c4d", 2));
    fake.Attach("stick");
    auto m = fakehost::MachineOn(fake);
    machine::ScopedCurrent current(*m);
    const std::filesystem::path source = fake.UnitFolder("stick", 0) / "Kestrun.exe";
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, folder), 0u);
    const std::string target = std::string(folder) + "\\Kestrun.exe";

    struct Case {
        std::uint64_t size;
        bool copied;
    };
    for (const Case& c : {Case{kLimit, true}, Case{kLimit + 1, false}, Case{kLimit * 64, false}}) {
        SCOPED_TRACE(c.size);
        std::filesystem::remove(source);
        { std::ofstream(source, std::ios::binary) << "MZ"; }
        // Sparse: a large file costs no disk space here.
        std::filesystem::resize_file(source, c.size);
        const std::size_t noticesBefore = m->Log().Entries().size();
        EXPECT_EQ(CopyFileA("D:\\Kestrun.exe", target.c_str(), FALSE) != FALSE, c.copied);
        const auto copied = m->GetDrives().StatFile(target);
        ASSERT_EQ(copied.has_value(), c.copied);
        if (!c.copied) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
            bool told = false;
            for (std::size_t i = noticesBefore; i < m->Log().Entries().size(); ++i) {
                told = told || m->Log().Entries()[i].text.find(
                                   "notice ombi: D:\\Kestrun.exe is not copied from the disk: "
                                   "it holds ") == 0;
            }
            EXPECT_TRUE(told);
            continue;
        }
        EXPECT_EQ(copied->size, c.size);
        std::filesystem::remove(*m->GetDrives().HostPath(target));
    }
}

} // namespace
