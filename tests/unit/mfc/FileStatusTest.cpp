// File status through the class library: times in whole seconds, so two files written
// within the same second are equally old; a missing file leaves the status alone.
#include "platform/mfc/CFile.h"

#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

// 2024-05-01T12:00:00Z as seconds since 1970.
constexpr std::int64_t kNoonSeconds = 1714564800;

// A machine with a five-byte A.exe and a one-byte B.exe, made current for the library calls. The
// member order matters: current is built from *m and must be destroyed before it.
struct Pc {
    Pc()
        : m(machine::BuildMachineFromScript("file \"C:\\Ombi\\A.exe\" text=\"12345\"\n"
                                            "file \"C:\\Ombi\\B.exe\" text=\"1\"\n")),
          current(*m) {}
    // Sets access and modification time alike on the host file behind the Windows path. A failed
    // ASSERT here leaves only this method, not the calling test.
    void SetTime(const char* windowsPath, std::int64_t seconds, long nanoseconds) {
        struct timespec times[2];
        times[0].tv_sec = seconds;
        times[0].tv_nsec = nanoseconds;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, m->GetDrives().HostPath(windowsPath)->c_str(), times, 0),
                  0);
    }
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
};

TEST(FileStatus, TimesAreWholeSecondsAndCompareAsSuch) {
    Pc pc;
    // With the fractions kept, .9 s would make A newer than B at .1 s; cut to whole seconds they
    // are equal.
    pc.SetTime("C:\\Ombi\\A.exe", kNoonSeconds, 900000000);
    pc.SetTime("C:\\Ombi\\B.exe", kNoonSeconds, 100000000);
    CFileStatus a;
    CFileStatus b;
    // The path is in another case than the script's: the lookup ignores case, while m_szFullName
    // keeps the spelling passed in.
    ASSERT_TRUE(CFile::GetStatus("c:\\ombi\\a.exe", a));
    ASSERT_TRUE(CFile::GetStatus("C:\\Ombi\\B.exe", b));
    EXPECT_EQ(a.m_mtime.GetTime(), kNoonSeconds);
    EXPECT_EQ(a.m_mtime, b.m_mtime);
    EXPECT_FALSE(a.m_mtime > b.m_mtime);
    EXPECT_EQ(a.m_size, 5);
    EXPECT_EQ(a.m_attribute & CFile::directory, 0);
    EXPECT_STREQ(a.m_szFullName, "c:\\ombi\\a.exe");

    pc.SetTime("C:\\Ombi\\B.exe", kNoonSeconds + 1, 0);
    ASSERT_TRUE(CFile::GetStatus("C:\\Ombi\\B.exe", b));
    EXPECT_TRUE(b.m_mtime > a.m_mtime);

    CFileStatus folder;
    ASSERT_TRUE(CFile::GetStatus("C:\\Ombi", folder));
    EXPECT_NE(folder.m_attribute & CFile::directory, 0);
}

TEST(FileStatus, AMissingFileLeavesTheStatusAlone) {
    Pc pc;
    CFileStatus status;
    // Recognisable values, so that any write by a failing call would show.
    status.m_mtime = CTime(42);
    status.m_size = 7;
    // A missing file, a drive the script does not define, an empty name and a null pointer.
    for (LPCSTR name : {"C:\\Ombi\\Missing.exe", "Q:\\A.exe", "", static_cast<LPCSTR>(nullptr)}) {
        EXPECT_FALSE(CFile::GetStatus(name, status)) << (name ? name : "null");
    }
    EXPECT_EQ(status.m_mtime.GetTime(), 42);
    EXPECT_EQ(status.m_size, 7);
}

} // namespace
