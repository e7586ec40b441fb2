// The settings file survives the process being killed at any moment of a save: a writer
// process keeps saving the hive and is killed with SIGKILL at random moments; after each
// kill the file must load whole, holding one complete save, never part of one.
#include "platform/machine/Registry.h"
#include "platform/machine/RegistryFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using machine::Hive;
namespace fs = std::filesystem;

constexpr const char* kKey = "Software\\Velta\\Ombi";
// Enough values that a save takes a while, so kills land inside it.
constexpr int kValues = 400;
constexpr int kKills = 30;
// How long a writer may take to finish its first save before the test gives up on it.
constexpr int kStartLimitMs = 20000;

std::string ValueName(int i) {
    return "Value" + std::to_string(i);
}

// Every value of one save carries that save's generation, and the generation is also
// stored on its own, last: a file mixing two saves, or ending early, shows at once.
void FillGeneration(machine::Registry& reg, long generation) {
    const std::string text = "generation " + std::to_string(generation) + " " +
                             std::string(32, static_cast<char>('a' + generation % 26));
    for (int i = 0; i < kValues; ++i) {
        reg.SetString(Hive::CurrentUser, kKey, ValueName(i), text);
    }
    reg.SetString(Hive::CurrentUser, kKey, "Generation", std::to_string(generation));
}

// Loads the file and returns its generation; fails the test unless the file is one whole
// save.
long CheckWhole(const fs::path& file) {
    machine::RegKey root(Hive::CurrentUser, "");
    machine::HiveFileLoad load = machine::LoadHiveFile(file, root, "HKEY_CURRENT_USER");
    EXPECT_EQ(load.outcome, machine::HiveFileOutcome::Loaded) << load.message;
    machine::Registry reg;
    reg.Root(Hive::CurrentUser)->TakeContentOf(root);
    auto generation = reg.GetString(Hive::CurrentUser, kKey, "Generation");
    if (!generation) {
        ADD_FAILURE() << "no generation in the file";
        return -1;
    }
    const long value = std::stol(*generation);
    const std::string expected = "generation " + *generation + " ";
    for (int i = 0; i < kValues; ++i) {
        auto text = reg.GetString(Hive::CurrentUser, kKey, ValueName(i));
        if (!text || text->rfind(expected, 0) != 0) {
            ADD_FAILURE() << ValueName(i) << " is not from save " << value;
            break;
        }
    }
    return value;
}

// The writer: from the file's generation on, one whole save after another, each reported
// on `done` once it is finished, until killed.
[[noreturn]] void KeepSaving(const fs::path& file, long generation, int done) {
    machine::Registry reg;
    reg.AttachUserHiveFile(file, {});
    for (;;) {
        FillGeneration(reg, ++generation);
        if (!reg.FlushUserHive() ||
            ::write(done, &generation, sizeof generation) != sizeof generation) {
            _exit(3);
        }
    }
}

// The generation of the writer's first finished save, -1 when it reports none in time.
long FirstSave(int done) {
    pollfd wait{done, POLLIN, 0};
    long generation = -1;
    if (::poll(&wait, 1, kStartLimitMs) != 1 ||
        ::read(done, &generation, sizeof generation) != sizeof generation) {
        return -1;
    }
    return generation;
}

// The last save the writer reported before it died.
long LastSave(int done, long last) {
    long generation = 0;
    while (::read(done, &generation, sizeof generation) == sizeof generation) {
        last = generation;
    }
    return last;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "ombi-killtest-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

TEST(RegistryKill, TheFileHoldsOneWholeSaveWheneverTheWriterIsKilled) {
    TempFolder folder;
    const fs::path file = folder.Path() / "settings.reg";
    // One save here shows how long a save takes on this build and host, so the kills can
    // be spread over the writer's saves however fast or slow they are.
    const auto before = std::chrono::steady_clock::now();
    {
        machine::Registry reg;
        reg.AttachUserHiveFile(file, {});
        FillGeneration(reg, 0);
        ASSERT_TRUE(reg.FlushUserHive());
    }
    const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - before)
                            .count();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "random seed " << seed << ", one save " << saveUs << " us");
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delayUs(0, 2 * saveUs);

    long generation = CheckWhole(file);
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(testing::Message() << "kill " << kill);
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(done[0]);
            KeepSaving(file, generation, done[1]);
        }
        ::close(done[1]);
        // Killed somewhere in its second or third save, at a random moment.
        const long first = FirstSave(done[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        const long last = LastSave(done[0], first);
        ::close(done[0]);
        ASSERT_NE(first, -1) << "the writer finished no save";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

        // The last finished save, or the one it was writing if that got as far as the
        // rename: nothing older, nothing in between.
        const long now = CheckWhole(file);
        EXPECT_GE(now, last);
        EXPECT_LE(now, last + 1);
        generation = now;
    }
    // Nothing was ever set aside, and a temporary left by a kill does not disturb the
    // next program, which reads the last whole save and saves over it.
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".bad-"), std::string::npos);
    }
    machine::Registry next;
    std::string notice;
    next.AttachUserHiveFile(file, [&](const std::string& text) { notice = text; });
    EXPECT_EQ(notice, "");
    FillGeneration(next, generation + 1);
    EXPECT_TRUE(next.FlushUserHive());
    EXPECT_EQ(CheckWhole(file), generation + 1);
}

} // namespace
