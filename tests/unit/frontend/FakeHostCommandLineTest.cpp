// The disk commands on the host machine over a fake host: the disks named by their nodes,
// where their volumes are mounted, a login and a lock carried over SG_IO, and a USB disk
// of another kind that is named on the command line but never sent a vendor command.
#include "frontend/cli/CommandLineMachine.h"
#include "frontend/cli/DiskCommands.h"
#include "platform/host/FakeHost.h"
#include "platform/host/HostMachine.h"
#include "unit/FakeHostSupport.h"
#include "unit/frontend/FakeHostCommands.h"

#include "disk/CDiskUseLock.h"
#include "platform/machine/NamedMutexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using frontend::DiskCommand;

constexpr char kPassword[] = "Qx7#Lm2z";

// A disk with the test's password and a hint.
host::FakeHost::DiskPlan Plan(const std::string& name, const std::string& serial,
                              const std::string& product, int units,
                              const std::string& revision = "8.07") {
    host::FakeHost::DiskPlan plan = fakehost::Plan(name, serial, units, product, revision);
    plan.secrets.password = kPassword;
    plan.secrets.hint = "pet";
    return plan;
}

struct FakeHostCommandLine : ::testing::Test {
    void SetUp() override {
        fake.AddDisk(Plan("stick", "1a2b3c4d", "Flash Disk", 2));
        // A card reader that shares the revision text: the lookups take it for a disk of
        // the kind, and only its INQUIRY answer tells it apart.
        fake.AddDisk(Plan("reader", "5e6f7a8b", "Card Reader", 1));
        fake.AddDisk(Plan("camera", "9c0d1e2f", "Camera", 1, "1.00"));
        for (const char* name : {"stick", "reader", "camera"}) {
            fake.Attach(name);
        }
        m = fakehost::MachineOn(fake);
    }

    using Result = fakehost::CommandResult;
    Result Run(DiskCommand command, std::vector<std::string> args, const std::string& input = "") {
        return fakehost::RunOnHost(*m, command, std::move(args), input);
    }
    std::vector<std::uint8_t> Opcodes(const std::string& disk) const {
        return fake.OpcodesSentTo(disk);
    }

    host::FakeHost fake;
    std::unique_ptr<host::HostMachine> m;
};

TEST_F(FakeHostCommandLine, ListsTheDiskOfTheKindByItsNodesAndMountPoints) {
    const Result listed = Run(DiskCommand::Disks, {});
    EXPECT_EQ(listed.status, frontend::kExitDone) << listed.err;
    EXPECT_NE(listed.out.find("serial 1a2b3c4d\n  device: /dev/sdb /dev/sdc\n  drives: D: E:\n"
                              "  mount point: /media/stick-0\n"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("state: locked"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("9c0d1e2f"), std::string::npos) << "the camera is not listed";
}

// What python3's own JSON parser makes of `json`: each disk (or the one result) as
// "key=value" lines; nullopt when it is no JSON or python3 is missing.
std::optional<std::string> ParsedByPython(const std::string& json, const char* program) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("ombi-json-" + std::to_string(getpid()) + ".json");
    std::ofstream(file, std::ios::binary) << json;
    const std::string command =
        std::string("python3 -c '") + program + "' " + file.string() + " 2>&1";
    std::string printed;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            printed.append(buffer, n);
        }
        const int status = ::pclose(pipe);
        std::filesystem::remove(file);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            return printed;
        }
        ADD_FAILURE() << "python3 could not parse:\n" << json << "\n" << printed;
    }
    return std::nullopt;
}

constexpr char kPrintDisks[] =
    "import json,sys\n"
    "d=json.load(open(sys.argv[1],encoding=\"utf-8\"))\n"
    "print(\"problem=%s\" % d[\"problem\"])\n"
    "for k in d[\"disks\"]:\n"
    "  print(\";\".join(\"%s=%s\" % (n, k[n]) for n in (\"serial\", \"devices\", \"drives\","
    " \"mount_points\", \"state\", \"wrong_passwords\", \"locked_out\", \"hint\", \"problem\")))\n";

constexpr char kPrintResult[] =
    "import json,sys\n"
    "d=json.load(open(sys.argv[1],encoding=\"utf-8\"))\n"
    "print(\";\".join(\"%s=%s\" % (n, d[n]) for n in (\"command\", \"status\", \"result\", "
    "\"disk\")))\n"
    "print(d[\"message\"])\n";

TEST_F(FakeHostCommandLine, JsonOfTheListingAndOfACommandParsesAsJson) {
    if (std::system("python3 -c '' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed (scripts/deps.sh --tests installs it)";
    }
    const Result listed = Run(DiskCommand::Disks, {"--json"});
    EXPECT_EQ(listed.status, frontend::kExitDone) << listed.err;
    EXPECT_EQ(ParsedByPython(listed.out, kPrintDisks),
              "problem=None\n"
              "serial=1a2b3c4d;devices=['/dev/sdb', '/dev/sdc'];drives=['D:', 'E:'];"
              "mount_points=['/media/stick-0'];state=locked;wrong_passwords=0;locked_out=False;"
              "hint=pet;problem=None\n"
              // The card reader does not answer the status block.
              "serial=5e6f7a8b;devices=['/dev/sdd'];drives=['F:'];mount_points=[];state=unknown;"
              "wrong_passwords=None;locked_out=None;hint=None;problem=Your USB Flash Disk is not "
              "ready ! Please re-plug it.\n");
    const Result wrong = Run(DiskCommand::Unlock, {"--json", "/dev/sdc"}, "Zr5%Hn8c\n");
    EXPECT_EQ(wrong.status, frontend::kExitWrongPassword);
    EXPECT_EQ(ParsedByPython(wrong.out, kPrintResult),
              "command=unlock;status=3;result=wrong_password;disk={'serial': '1a2b3c4d', "
              "'devices': ['/dev/sdb', '/dev/sdc'], 'drives': ['D:', 'E:']}\n"
              "Incorrect password !\nwrong passwords: 1 (at 3 the disk takes no password "
              "until it is plugged in again)\n");
    EXPECT_NE(wrong.err.find("Incorrect password !"), std::string::npos) << wrong.err;
}

TEST_F(FakeHostCommandLine, UnlockAndLockByEitherUnitsNodeOverSgIo) {
    const Result wrong = Run(DiskCommand::Unlock, {"/dev/sdc"}, "Zr5%Hn8c\n");
    EXPECT_EQ(wrong.status, frontend::kExitWrongPassword);
    EXPECT_NE(wrong.err.find("Incorrect password !"), std::string::npos) << wrong.err;

    const Result unlocked = Run(DiskCommand::Unlock, {"/dev/sdc"}, std::string(kPassword) + "\n");
    EXPECT_EQ(unlocked.status, frontend::kExitDone) << unlocked.err;
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Unlocked);
    // The protected unit's new medium is mounted and listed.
    const Result listed = Run(DiskCommand::Disks, {});
    EXPECT_NE(listed.out.find("mount point: /media/stick-0\n  mount point: /media/stick-1\n"),
              std::string::npos)
        << listed.out;

    const Result locked = Run(DiskCommand::Lock, {"/dev/sdb"});
    EXPECT_EQ(locked.status, frontend::kExitDone) << locked.err;
    EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);

    for (const Result* result : {&wrong, &unlocked, &listed, &locked}) {
        EXPECT_EQ(result->out.find(kPassword), std::string::npos);
        EXPECT_EQ(result->err.find(kPassword), std::string::npos);
    }
    // The vendor commands went to the generic node, opened for writing.
    for (const auto& sent : fake.Commands()) {
        if (sent.disk == "stick" && (sent.cdb[0] == 0x74 || sent.cdb[0] == 0x71)) {
            EXPECT_TRUE(sent.bWritable);
            EXPECT_EQ(sent.node.rfind("/dev/sg", 0), 0u) << sent.node;
        }
    }
}

// An unlock opens the disk's generic node once for each handle the program opens on a
// unit, not once for each command: the login sequence (TEST UNIT READY, the password block,
// the closing command) goes over one open. None is left open.
TEST_F(FakeHostCommandLine, AnUnlockOpensEachNodeOncePerHandleAndLeavesNoneOpen) {
    const Result unlocked = Run(DiskCommand::Unlock, {"/dev/sdc"}, std::string(kPassword) + "\n");
    ASSERT_EQ(unlocked.status, frontend::kExitDone) << unlocked.err;
    std::vector<const host::FakeHost::SentCommand*> generic;
    for (const auto& sent : fake.Commands()) {
        if (sent.disk == "stick" && sent.node.rfind("/dev/sg", 0) == 0) {
            generic.push_back(&sent);
        }
    }
    const auto login = std::find_if(generic.begin(), generic.end(),
                                    [](const auto* sent) { return sent->cdb[0] == 0x74; });
    ASSERT_TRUE(login != generic.begin() && login + 1 != generic.end());
    const std::vector<std::uint8_t> sequence{login[-1]->cdb[0], 0x74, login[1]->cdb[0]};
    EXPECT_EQ(sequence, (std::vector<std::uint8_t>{0x00, 0x74, 0xF8}));
    EXPECT_EQ(login[-1]->nOpen, (*login)->nOpen);
    EXPECT_EQ(login[1]->nOpen, (*login)->nOpen);
    EXPECT_LT(fake.OpensOf("/dev/sg1") + fake.OpensOf("/dev/sg2"),
              static_cast<int>(generic.size()));
    EXPECT_EQ(fake.OpenNodeCount(), 0);
    EXPECT_EQ(fake.StrayCloses(), 0);
}

TEST_F(FakeHostCommandLine, ADiskOfAnotherKindIsRefusedAndNeverSentAVendorCommand) {
    for (const char* device : {"/dev/sdd", "5e6f7a8b", "F:"}) {
        const Result result = Run(DiskCommand::Unlock, {device}, std::string(kPassword) + "\n");
        // It does not answer the status block: the dialogs' "not ready".
        EXPECT_EQ(result.status, frontend::kExitNotReady) << device;
    }
    EXPECT_EQ(Run(DiskCommand::Lock, {"/dev/sdd"}).status, frontend::kExitNotReady);
    EXPECT_EQ(Run(DiskCommand::Unlock, {"/dev/sde"}, "x\n").status, frontend::kExitBadUsage)
        << "the camera is no disk of the kind";
    EXPECT_EQ(Opcodes("reader"), std::vector<std::uint8_t>{0x12}) << "INQUIRY only";
    EXPECT_EQ(Opcodes("camera"), std::vector<std::uint8_t>{0x12}) << "INQUIRY only";
}

TEST_F(FakeHostCommandLine, APulledDiskIsAMissingDevice) {
    for (const char* name : {"stick", "reader"}) {
        fake.Detach(name);
    }
    m->Rescan();
    const Result result = Run(DiskCommand::Unlock, {"/dev/sdb"}, std::string(kPassword) + "\n");
    EXPECT_EQ(result.status, frontend::kExitBadUsage);
    EXPECT_EQ(Run(DiskCommand::Disks, {}).out, "No disk of the supported kind is attached.\n");
}

// ---- a signal during a sequence ----

volatile std::sig_atomic_t g_nHandled = 0;
extern "C" void CountSignal(int) {
    g_nHandled = g_nHandled + 1;
}

// INT, TERM, HUP and QUIT wait while a vendor sequence runs: the sequence ends safely, a
// disk that was locked when the command began is locked again, and the status is 128 plus
// the signal's number. The signal is raised as the protected area opens or closes (the
// moment the host sees its medium come or go), in the middle of the sequence.
TEST_F(FakeHostCommandLine, InterruptedSequencesLeaveADiskThatWasLockedLocked) {
    const struct {
        const char* name;
        bool bStartOpen;
        DiskCommand command;
        std::string input;
        int signal;
        int raiseAtChange; // the host's first disk change, or its second
        const char* password;
        const char* said;
    } cases[] = {
        {"unlock: opened, then locked again", false, DiskCommand::Unlock,
         std::string(kPassword) + "\n", SIGTERM, 1, kPassword, "was locked again"},
        {"passwd: stopped after the old password, nothing changed", false, DiskCommand::Passwd,
         std::string(kPassword) + "\nWv9$Kt4p\nWv9$Kt4p\nh\n", SIGINT, 1, kPassword,
         "the disk kept its old password and hint; /dev/sdb (serial 1a2b3c4d, D: E:) was locked "
         "again"},
        {"passwd: the signal during the lock at its end", false, DiskCommand::Passwd,
         std::string(kPassword) + "\nWv9$Kt4p\nWv9$Kt4p\nh\n", SIGHUP, 2, "Wv9$Kt4p",
         "the password and hint were changed; the disk was locked again"},
        {"lock: the lock is finished", true, DiskCommand::Lock, "", SIGQUIT, 1, kPassword,
         "is locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bStartOpen) {
            ASSERT_EQ(Run(DiskCommand::Unlock, {"/dev/sdb"}, std::string(kPassword) + "\n").status,
                      frontend::kExitDone);
        }
        struct sigaction counting {};
        counting.sa_handler = CountSignal;
        sigemptyset(&counting.sa_mask);
        struct sigaction previous {};
        ::sigaction(c.signal, &counting, &previous);
        g_nHandled = 0;
        int changes = 0;
        fake.SetChangeListener([&] {
            m->Rescan();
            if (++changes == c.raiseAtChange) {
                ::raise(c.signal);
            }
        });
        const Result result = Run(c.command, {"/dev/sdb"}, c.input);
        fake.SetChangeListener([p = m.get()] { p->Rescan(); });
        ::sigaction(c.signal, &previous, nullptr);

        EXPECT_EQ(result.status, 128 + c.signal) << result.err;
        EXPECT_EQ(g_nHandled, 0) << "the signal was not held";
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("Unlocked"), std::string::npos);
        EXPECT_EQ(fake.Controller("stick")->Lock(), machine::ControllerLock::Locked);
        EXPECT_EQ(fake.Controller("stick")->Password(), c.password);
        // The next case starts from the test's password.
        if (std::string(c.password) != kPassword) {
            ASSERT_EQ(Run(DiskCommand::Passwd, {"/dev/sdb"},
                          std::string(c.password) + "\n" + kPassword + "\n" + kPassword + "\n\n")
                          .status,
                      frontend::kExitDone);
        }
    }
}

// ---- one disk, one user at a time ----

// Two processes on the fake host: while one command holds the disk (here an unlock that
// waits for its password), another waits a bounded time and then says the disk is in use,
// having sent the disk nothing but what finds it; once the first is done, the second gets
// the disk. One that lets go while the other waits lets the other go on.
TEST_F(FakeHostCommandLine, ConcurrentCommandsTakeTheDiskInTurn) {
    const std::filesystem::path locks = fake.Root() / "locks";
    auto machineWithLocks = [&] {
        host::HostOptions options;
        options.kernel = fake.Kernel();
        options.bWatchDevices = false;
        options.machine.clock = machine::Clock::Mode::Real;
        options.machine.hostLockFolder = locks;
        return std::make_unique<host::HostMachine>(options);
    };
    char name[64];
    MakeDiskMutexName("1a2b3c4d", name, sizeof name);
    const std::filesystem::path lockFile = machine::MutexLockFile(locks, name);
    auto waitUntilHeld = [&] {
        for (int i = 0; i < 500 && !machine::HostLock::IsHeldElsewhere(lockFile); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return machine::HostLock::IsHeldElsewhere(lockFile);
    };
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(toChild[1]);
        auto other = machineWithLocks();
        std::ostringstream prompts;
        std::ostringstream out;
        std::ostringstream err;
        frontend::CTerminalInput input(toChild[0], prompts);
        frontend::DiskCommandIo io{out, err, input, frontend::HostDiskPlace};
        ::_exit(frontend::RunDiskCommand(*other, DiskCommand::Unlock, {"/dev/sdb"}, io));
    }
    ::close(toChild[0]);
    ASSERT_TRUE(waitUntilHeld()) << "the first command never took the disk";

    m = machineWithLocks();
    fake.SetChangeListener([p = m.get()] { p->Rescan(); });
    const std::size_t sentBefore = fake.Commands().size();
    auto runWaiting = [&](DiskCommand command, const std::string& input, std::uint32_t waitMs) {
        return fakehost::RunOnHost(*m, command, {"/dev/sdb"}, input, frontend::HostDiskRefusal,
                                   waitMs);
    };
    const auto start = std::chrono::steady_clock::now();
    const Result busy = runWaiting(DiskCommand::Lock, "", 300);
    // It waited (the machine's clock counts whole milliseconds).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    EXPECT_EQ(busy.status, frontend::kExitInUse);
    EXPECT_EQ(busy.err, "Your USB Flash Disk is in use by another program !\nPlease try again "
                        "later.\n");
    for (std::size_t i = sentBefore; i < fake.Commands().size(); ++i) {
        const std::uint8_t opcode = fake.Commands()[i].cdb[0];
        EXPECT_TRUE(opcode == 0x12) << "sent " << int(opcode) << " while the disk was in use";
    }

    // The first command gets its password and ends; then the disk is free.
    const std::string password = std::string(kPassword) + "\n";
    ASSERT_EQ(::write(toChild[1], password.data(), password.size()),
              static_cast<ssize_t>(password.size()));
    ::close(toChild[1]);
    int childStatus = 0;
    ASSERT_EQ(::waitpid(child, &childStatus, 0), child);
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0) << childStatus;
    EXPECT_FALSE(machine::HostLock::IsHeldElsewhere(lockFile));
    const Result free = runWaiting(DiskCommand::Unlock, password, 300);
    EXPECT_EQ(free.status, frontend::kExitDone) << free.err;

    // A process that holds the disk for a moment: the waiting command goes on after it.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto other = machineWithLocks();
        machine::ScopedCurrent current(*other);
        CDiskUseLock use;
        if (!use.Acquire("1a2b3c4d", 0)) {
            ::_exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        use.Release();
        ::_exit(0);
    }
    ASSERT_TRUE(waitUntilHeld());
    const Result after = runWaiting(DiskCommand::Unlock, password, 10000);
    EXPECT_EQ(after.status, frontend::kExitDone) << after.err;
    EXPECT_NE(after.out.find("is unlocked already"), std::string::npos) << after.out;
    ASSERT_EQ(::waitpid(holder, &childStatus, 0), holder);
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);
}

} // namespace
