// Files as the kernel and the shell see them: the copy that never leaves a destination
// half-written, file times in whole seconds, and the shell that starts only what exists.
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/shellapi.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace driver = win32::driver;

// 2024-05-01T12:00:00Z, as seconds since 1970 and as a FILETIME (100 ns steps since 1601).
constexpr std::int64_t kNoonSeconds = 1714564800;
// The 1601 epoch lies 11644473600 seconds before 1970, so this is (1714564800 + 11644473600) *
// 10000000.
constexpr std::uint64_t kNoonFileTime = 133590384000000000ULL;
// 2024-01-01T00:00:00Z.
constexpr std::int64_t kNewYearSeconds = 1704067200;

// Holds a scripted machine and makes it current. `m` comes before `current` because the second is
// initialised from the first and must be destroyed before it.
struct Pc {
    explicit Pc(const std::string& script)
        : m(machine::BuildMachineFromScript(script)), current(*m) {}
    // Dereferences the result of the lookup without checking it, so pass a path on a drive that is
    // present at that moment; E: in these scripts exists once its disk is plugged.
    fs::path Host(const char* windowsPath) { return *m->GetDrives().HostPath(windowsPath); }
    // Looks for one whole line anywhere in the log, so it says nothing about order or about how
    // often the line appears.
    bool Logged(const std::string& line) const {
        for (const auto& e : m->Log().Entries()) {
            if (e.text == line) {
                return true;
            }
        }
        return false;
    }
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
};

// Sets access and modification time to the same instant. The ASSERT returns from this helper
// alone, so after a failure the calling test still runs on.
void SetTime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Directory iteration has no defined order; sorting makes two listings comparable with ==.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The two files have the same name and the same length, 4 bytes, so a copy shows in the content
// and the time, never in the size.
constexpr const char* kPc = "disk d serial=1a2b3c4d units=1 letters=E\n"
                            "file \"E:\\Stilvane.exe\" mtime=2024-05-01T12:00:00 text=\"disk\"\n"
                            "file \"C:\\Ombi\\Stilvane.exe\" mtime=2024-01-01T00:00:00 "
                            "text=\"mine\"\n"
                            "plug d\n";

TEST(CopyFile, ReplacesTheDestinationAndKeepsTheSourceTime) {
    Pc pc(kPc);
    // The source is spelled in another letter case than in the script, and must still be found.
    // The log line checked below keeps the caller's spelling.
    ASSERT_TRUE(CopyFileA("e:\\stilvane.EXE", "C:\\Ombi\\Stilvane.exe", FALSE));
    EXPECT_EQ(pc.m->GetDrives().ReadFileBytes("C:\\Ombi\\Stilvane.exe"), "disk");
    EXPECT_EQ(pc.m->GetDrives().FileModifiedTime("C:\\Ombi\\Stilvane.exe"), kNoonSeconds);
    // One name in the folder proves that the replaced file left no temporary or backup file
    // behind.
    EXPECT_EQ(FolderNames(pc.Host("C:\\Ombi")), std::vector<std::string>{"Stilvane.exe"});
    EXPECT_TRUE(pc.Logged("copy \"e:\\stilvane.EXE\" \"C:\\Ombi\\Stilvane.exe\""));
    // A new name in an existing folder.
    ASSERT_TRUE(CopyFileA("E:\\Stilvane.exe", "C:\\Ombi\\Copy.exe", TRUE));
    // The copy above passed TRUE for failIfExists, which forbids replacing a file but not creating
    // a new one.
    EXPECT_EQ(pc.m->GetDrives().ReadFileBytes("C:\\Ombi\\Copy.exe"), "disk");
}

// Whatever makes a copy fail, the destination keeps its bytes and its time, and no
// temporary file is left beside it.
TEST(CopyFile, AFailedCopyLeavesTheDestinationAsItWas) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        BOOL failIfExists;
        DWORD error;
    };
    // Each row breaks one condition of a copy. A folder as source is denied rather than not found,
    // an absent source drive counts as a missing file, and a missing destination folder as a
    // missing path. The row that copies a file onto itself differs in letter case, so comparing
    // the two strings exactly would not detect it.
    const Case cases[] = {
        {"missing source", "E:\\Nothing.exe", "C:\\Ombi\\Stilvane.exe", FALSE,
         ERROR_FILE_NOT_FOUND},
        {"source is a folder", "C:\\Ombi", "C:\\Ombi\\Stilvane.exe", FALSE, ERROR_ACCESS_DENIED},
        {"source on an absent drive", "G:\\Stilvane.exe", "C:\\Ombi\\Stilvane.exe", FALSE,
         ERROR_FILE_NOT_FOUND},
        {"destination exists, not to be replaced", "E:\\Stilvane.exe", "C:\\Ombi\\Stilvane.exe",
         TRUE, ERROR_FILE_EXISTS},
        {"onto itself", "C:\\Ombi\\Stilvane.exe", "c:\\ombi\\STILVANE.exe", FALSE,
         ERROR_ACCESS_DENIED},
        {"destination folder missing", "E:\\Stilvane.exe", "C:\\Nowhere\\Stilvane.exe", FALSE,
         ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh machine for each row, so that a destination damaged in one row cannot make the
        // next one fail too.
        Pc pc(kPc);
        const auto before = FolderNames(pc.Host("C:\\Ombi"));
        // Clears the error first, so the code read after the call cannot be left over from an
        // earlier one.
        SetLastError(0);
        EXPECT_FALSE(CopyFileA(c.from, c.to, c.failIfExists));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(pc.m->GetDrives().ReadFileBytes("C:\\Ombi\\Stilvane.exe"), "mine");
        EXPECT_EQ(pc.m->GetDrives().FileModifiedTime("C:\\Ombi\\Stilvane.exe"), kNewYearSeconds);
        EXPECT_EQ(FolderNames(pc.Host("C:\\Ombi")), before);
        EXPECT_TRUE(pc.Logged("copy \"" + std::string(c.from) + "\" \"" + c.to + "\" failed"));
    }
}

TEST(CopyFile, AFolderInTheDestinationsPlaceStaysAFolder) {
    // The file line for keep.txt makes Stilvane.exe a folder that is not empty. A copy that
    // removed or renamed whatever stood at the destination would lose its content.
    Pc pc("disk d serial=1a2b3c4d units=1 letters=E\n"
          "file \"E:\\Stilvane.exe\" text=\"disk\"\n"
          "file \"C:\\Ombi\\Stilvane.exe\\keep.txt\" text=\"kept\"\n"
          "plug d\n");
    EXPECT_FALSE(CopyFileA("E:\\Stilvane.exe", "C:\\Ombi\\Stilvane.exe", FALSE));
    EXPECT_EQ(pc.m->GetDrives().ReadFileBytes("C:\\Ombi\\Stilvane.exe\\keep.txt"), "kept");
    EXPECT_EQ(FolderNames(pc.Host("C:\\Ombi")), std::vector<std::string>{"Stilvane.exe"});
}

TEST(CopyFileStatus, TimesAreWholeSecondsAndMissingFilesAreReported) {
    Pc pc(kPc);
    // Puts the time 0.9 s past noon. The fraction must be cut off, since rounding would give
    // 12:00:01 and miss kNoonFileTime.
    SetTime(pc.Host("E:\\Stilvane.exe"), kNoonSeconds, 900000000);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA("e:\\STILVANE.EXE", GetFileExInfoStandard, &data));
    // A FILETIME comes as two 32-bit halves; the high one is widened before the shift so that no
    // bits are lost.
    const std::uint64_t written =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(written, kNoonFileTime);
    EXPECT_EQ(data.nFileSizeLow, 4u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    ASSERT_TRUE(GetFileAttributesExA("C:\\Ombi", GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

    SetLastError(0);
    EXPECT_FALSE(GetFileAttributesExA("E:\\Missing.exe", GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CopyFileWorkingDirectory, ExistsFromTheStart) {
    // No file line creates this folder, so the cwd line alone has to make it. Its path has 13
    // characters, the length returned below.
    Pc pc("cwd \"C:\\Work\\Tools\"\n");
    char buffer[MAX_PATH] = {};
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 13u);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(buffer, GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// The shell starts a program or opens a document or folder only when it is there; a name
// without a drive is looked for in the directory given, else in the working directory.
TEST(ShellExecute, StartsOnlyWhatExists) {
    struct Case {
        const char* file;
        const char* directory;
        bool started;
    };
    // C:\Elsewhere exists without the program, while C:\Missing does not exist at all; both must
    // fail. The script sets no working directory, so the row with an empty directory relies on the
    // machine starting in C:\Ombi. A path that begins with a backslash takes its drive from the
    // working directory, and a web address needs no file on the machine.
    const Case cases[] = {
        {"Kestrun.exe", "C:\\Ombi", true},
        {"KESTRUN.EXE", "c:\\ombi\\", true},
        {"Kestrun.exe", "", true}, // the working directory
        {"Kestrun.exe", "C:\\Elsewhere", false},
        {"Kestrun.exe", "C:\\Missing", false},
        {"Dravmor.exe", "C:\\Ombi", false},
        {"", "C:\\Ombi", false},
        {"e:\\", "", true},
        {"e:", "", true},
        {"g:\\", "", false},
        {"C:\\Ombi", "", true},
        {"\\Ombi\\Kestrun.exe", "", true},
        {"https://www.velta.example/", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.directory);
        Pc pc("disk d serial=1a2b3c4d units=1 letters=E\n"
              "file \"C:\\Ombi\\Kestrun.exe\" text=\"tool\"\n"
              "file \"C:\\Elsewhere\\Readme.txt\" text=\"other\"\n"
              "plug d\n");
        // ShellExecuteA returns a number dressed as an HINSTANCE: values above 32 mean success,
        // the others are error codes.
        const auto result = reinterpret_cast<std::uintptr_t>(
            ShellExecuteA(nullptr, "open", c.file, "", c.directory, SW_SHOWNORMAL));
        EXPECT_EQ(result > 32, c.started) << result;
        // The call is recorded either way, with whether it started anything.
        const auto launches = driver::ShellLaunches();
        // Exactly one record is expected because every row builds its own machine and makes a
        // single call.
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].file, c.file);
        EXPECT_EQ(launches[0].bStarted, c.started);
    }
}

} // namespace
