// Each PC an interactive desktop runs (the built-in one, a machine file's, the host) keeps
// its settings file and its single-instance lock apart from the others'.
#include "frontend/SettingsProfile.h"

#include "platform/host/HostMachine.h"
#include "platform/machine/NamedMutexes.h"
#include "platform/machine/RegistryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kMutexName = "Tessmark";

// A configuration folder of the test's own, as XDG_CONFIG_HOME, and a working folder with
// two machine files of the same name in different folders.
class SettingsProfile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ombi-profile-test-XXXXXX";
        m_root = ::mkdtemp(pattern);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldXdg = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        for (const char* folder : {"a", "b"}) {
            fs::create_directories(m_root / folder);
            std::ofstream(m_root / folder / "pc.scn") << "machine os=98 lang=en\n";
        }
    }
    void TearDown() override {
        if (m_oldXdg) {
            ::setenv("XDG_CONFIG_HOME", m_oldXdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(m_root);
    }

    static frontend::CommandLine Desktop(bool host, std::string machineFile) {
        frontend::CommandLine cl;
        cl.host = host;
        cl.machineFile = std::move(machineFile);
        return cl;
    }
    fs::path Config() const { return m_root / "config" / "ombi"; }

    fs::path m_root;
    std::optional<std::string> m_oldXdg;
};

TEST_F(SettingsProfile, EachPcHasASettingsFileOfItsOwn) {
    const auto builtIn =
        machine::DefaultUserHivePath(frontend::SettingsProfileOf(Desktop(false, "")));
    const auto host = machine::DefaultUserHivePath(frontend::SettingsProfileOf(Desktop(true, "")));
    const auto fileA = machine::DefaultUserHivePath(
        frontend::SettingsProfileOf(Desktop(false, (m_root / "a" / "pc.scn").string())));
    const auto fileB = machine::DefaultUserHivePath(
        frontend::SettingsProfileOf(Desktop(false, (m_root / "b" / "pc.scn").string())));
    // The built-in PC keeps the file it always had; the others are below its folder.
    EXPECT_EQ(builtIn, Config() / "settings.reg");
    EXPECT_EQ(host, Config() / "host" / "settings.reg");
    EXPECT_EQ(fileA.parent_path().parent_path(), Config() / "machines");
    EXPECT_EQ(fileA.parent_path().filename().string().rfind("pc-", 0), 0u) << fileA;
    EXPECT_EQ((std::set<fs::path>{builtIn, host, fileA, fileB}.size()), 4u);

    // The host program's own options name the same place.
    EXPECT_EQ(host::DesktopHostOptions().machine.userHiveFile, host);
    EXPECT_EQ(host::DesktopHostOptions().machine.hostLockFolder, host.parent_path());

    // The same file however it is named, and a name with characters a folder name avoids.
    const fs::path cwd = fs::current_path();
    fs::current_path(m_root / "a");
    EXPECT_EQ(frontend::MachineSettingsProfile("pc.scn"),
              frontend::MachineSettingsProfile((m_root / "a" / "pc.scn").string()));
    EXPECT_EQ(frontend::MachineSettingsProfile("../a/./pc.scn"),
              frontend::MachineSettingsProfile("pc.scn"));
    fs::current_path(cwd);
    const fs::path odd = frontend::MachineSettingsProfile("/tmp/my pc/..é/../x y$.scn");
    EXPECT_EQ(odd.parent_path(), fs::path("machines"));
    EXPECT_EQ(odd.filename().string().rfind("x_y_-", 0), 0u) << odd;
}

TEST_F(SettingsProfile, TheSingleInstanceLocksOfThePcsAreApart) {
    const fs::path builtIn =
        machine::DefaultHostLockFolder(frontend::SettingsProfileOf(Desktop(false, "")));
    const fs::path host =
        machine::DefaultHostLockFolder(frontend::SettingsProfileOf(Desktop(true, "")));
    const fs::path file = machine::DefaultHostLockFolder(
        frontend::SettingsProfileOf(Desktop(false, (m_root / "a" / "pc.scn").string())));
    const std::vector<fs::path> folders = {builtIn, host, file};
    for (const auto& holder : folders) {
        // A program makes its lock folder when it first takes a lock.
        fs::create_directories(holder);
        std::unique_ptr<machine::HostLock> lock;
        ASSERT_EQ(machine::HostLock::TryAcquire(machine::MutexLockFile(holder, kMutexName), lock),
                  machine::HostLock::Outcome::Acquired);
        for (const auto& other : folders) {
            // Only a second program of the same PC finds the program running.
            EXPECT_EQ(machine::HostLock::IsHeldElsewhere(machine::MutexLockFile(other, kMutexName)),
                      other == holder)
                << holder << " held, " << other << " asked";
        }
    }
}

} // namespace
