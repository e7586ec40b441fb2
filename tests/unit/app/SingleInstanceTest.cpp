// The single-instance rule. Across real processes of the host it rests on the lock file
// that an interactive program's machine takes; within one machine, on the machine's own
// names; and machines without a lock folder (scenarios, tests) never see each other.
#include "app/COmbiApp.h"
#include "app/OmbiProcess.h"

#include "platform/machine/Machine.h"
#include "platform/win32/driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace driver = win32::driver;

// Exit codes of the child processes.
constexpr int kEndedByEscape = 10; // ran its window until Escape
constexpr int kEndedAtStart = 11;  // ended during start-up with code 0, nothing shown
constexpr int kUnexpected = 12;

struct LockFolder {
    LockFolder() {
        char pattern[] = "/tmp/ombi-lock-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~LockFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Runs one Ombi process on its own machine in a forked child. `onIdle` runs once, when the
// program first waits; it may block (to hold the instance) and must give the program input.
pid_t StartProgram(const std::filesystem::path& lockFolder, std::function<void()> onIdle) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    int code = kUnexpected;
    try {
        machine::MachineOptions options;
        options.hostLockFolder = lockFolder;
        machine::Machine m(options);
        machine::ScopedCurrent current(m);
        bool idled = false;
        driver::ScopedIdleHandler idle([&] {
            if (!idled) {
                idled = true;
                onIdle();
            }
        });
        try {
            code = RunOmbiProcess() == 0 && idled ? kEndedByEscape : kUnexpected;
        } catch (const machine::ProcessExit& exit) {
            const bool nothingShown =
                !idled && driver::TopLevelWindows().empty() && driver::TrayIcons().empty();
            code = exit.code == 0 && nothingShown ? kEndedAtStart : kUnexpected;
        }
    } catch (...) {
        code = kUnexpected;
    }
    ::_exit(code);
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstance, TwoProcessesOfTheHostExcludeEachOtherThroughTheLockFile) {
    LockFolder folder;
    int running[2];
    int release[2];
    ASSERT_EQ(::pipe(running), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t first = StartProgram(folder.path, [&] {
        char byte = 'r';
        (void)!::write(running[1], &byte, 1);
        (void)!::read(release[0], &byte, 1); // hold the instance until told
        driver::PressKey(VK_ESCAPE);
    });
    char byte = 0;
    ASSERT_EQ(::read(running[0], &byte, 1), 1);

    const pid_t second = StartProgram(folder.path, [] { driver::PressKey(VK_ESCAPE); });
    EXPECT_EQ(ExitCodeOf(second), kEndedAtStart);

    (void)!::write(release[1], &byte, 1);
    EXPECT_EQ(ExitCodeOf(first), kEndedByEscape);

    // The first one's end let go of the lock.
    const pid_t third = StartProgram(folder.path, [] { driver::PressKey(VK_ESCAPE); });
    EXPECT_EQ(ExitCodeOf(third), kEndedByEscape);
    EXPECT_TRUE(std::filesystem::exists(machine::MutexLockFile(folder.path, kInstanceMutexName)));
}

TEST(SingleInstance, MachinesWithoutALockFolderKeepTheirNamesToThemselves) {
    machine::Machine a;
    machine::Machine b;
    {
        machine::ScopedCurrent current(a);
        ASSERT_NE(::CreateMutexA(nullptr, FALSE, kInstanceMutexName), nullptr);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        HANDLE again = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        HANDLE opened = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
        EXPECT_NE(opened, nullptr);
        EXPECT_FALSE(::ReleaseMutex(opened)); // nobody owns it
        ::CloseHandle(again);
        ::CloseHandle(opened);
    }
    machine::ScopedCurrent current(b);
    EXPECT_EQ(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(SingleInstance, ANameGoesWithItsLastHandleAndWithTheProcess) {
    machine::Machine m;
    machine::ScopedCurrent current(m);
    HANDLE first = ::CreateMutexA(nullptr, TRUE, "held");
    HANDLE second = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "held");
    EXPECT_TRUE(::ReleaseMutex(first));
    ::CloseHandle(first);
    EXPECT_NE(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "held"), nullptr);
    ::CloseHandle(second);
    driver::EndProcess(); // closes the handle opened just above
    EXPECT_EQ(::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "held"), nullptr);
}

} // namespace
