// ombi disks|unlock|lock|passwd on small simulated PCs: what each command says and its exit
// status, the controller's state afterwards, and that no password ever shows up in the
// output, the error stream or the machine's transcript.
#include "frontend/cli/DiskCommands.h"
#include "disk/CDiskUseLock.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/MachineScript.h"
#include "platform/machine/NamedMutexes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using frontend::DiskCommand;

// Runs one disk command on a simulated PC described by script text and keeps everything it left
// behind. RunCommand builds the machine, feeds the typed lines in, calls frontend::RunDiskCommand
// and fills this struct; the tests then compare status and streams, and ask the disk's controller
// what really happened. The machine lives on in the result for that purpose. Tests that need
// several commands on one machine, or settings RunCommand does not offer, set up the machine and
// the streams by hand.
struct Outcome {
    // No case expects -1, so a result that was not filled in cannot pass for a real one.
    int status = -1;
    std::string out;
    std::string err;
    std::string notes;  // the hint before a prompt, a disk the listing left out
    std::string unread; // input the command did not take
    // Owned here so that the controller and the log can be read after the command is over. It also
    // makes an Outcome movable but not copyable.
    std::unique_ptr<machine::Machine> machine;

    // The disk has to exist in the setup, since the result of the search is used unchecked. The
    // default is the name LockedDisk gives its disk; setups without a disk d must not be asked
    // this way.
    machine::FlashController& Controller(const char* disk = "d") {
        return machine->FindDisk(disk)->Controller();
    }
    std::string Transcript() const {
        std::string text;
        for (const auto& entry : machine->Log().Entries()) {
            text += machine::Transcript::Format(entry) + "\n";
        }
        return text;
    }
};

// The input is all the lines a person would type, in one string. Because every call builds a new
// machine, wrong passwords do not add up between calls: a case that needs earlier failures says so
// with failed= in its setup.
Outcome RunCommand(const std::string& setup, DiskCommand command, std::vector<std::string> args,
                   const std::string& input = "") {
    Outcome result;
    result.machine =
        machine::BuildMachineFromScript(setup, {}, machine::OtherLines::Refuse, frontend::FromUtf8);
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    std::ostringstream notes;
    // Reads from the same stream that is drained below, so whatever the command did not take
    // through this object is still there to be found.
    frontend::CStreamInput lines(in);
    frontend::DiskCommandIo io{out, err, lines};
    // A stream of its own for notes, so a test can tell the hint shown at a prompt from the result
    // and from a refusal.
    io.notes = &notes;
    result.status = frontend::RunDiskCommand(*result.machine, command, args, io);
    result.out = out.str();
    result.err = err.str();
    result.notes = notes.str();
    // Has to come after the run. The iterators read the stream's buffer directly, which keeps
    // blanks and newlines, so the rest compares byte for byte with the input.
    result.unread.assign(std::istreambuf_iterator<char>(in), {});
    return result;
}

// A locked two-unit disk with a hint, on an NT profile unless told otherwise.
std::string LockedDisk(const std::string& os = "2000", const std::string& extra = "") {
    // Both arguments are pasted in as they are. The first ends the machine line, so "xp
    // lang=zh-tw" sets a language along with the system; the second ends the disk line and takes
    // further attributes such as "failed=2". The text ends in a newline, so callers can append
    // whole lines, for instance a fault.
    return "machine os=" + os +
           "\n"
           "disk d serial=1a2b3c4d units=2 letters=E,F password=\"Qx7#Lm2z\" hint=\"pet\" " +
           extra + "\nplug d\n";
}

// Must stay the same as the password written in LockedDisk. All three constants are eight
// characters long, the most a password may have, and odd enough not to turn up in a message by
// chance, which the search for secrets at the end relies on.
constexpr char kRight[] = "Qx7#Lm2z";
constexpr char kWrong[] = "Zr5%Hn8c";
constexpr char kNew[] = "Wv9$Kt4p";

const char kIncorrect[] = "Incorrect password !\n";
// Expected as the whole error text at three failures, so the line with the count, which follows
// the first and second wrong password, must not appear beside it.
const char kReplug[] = "You have entered wrong password for [over] 3 times !\nYou must re-plug "
                       "your USB Flash Disk otherwise it won't accept any password.\n";
const char kNotReady[] = "Your USB Flash Disk is not ready ! Please re-plug it.\n";

// A command on a machine, and the status and both streams it must give.
struct OutputCase {
    const char* name;
    std::string setup;
    int status;
    const char* out;
    const char* err;
};

// ---- disks ----

TEST(DiskCommandDisks, ListsEachDiskWithItsStateCountAndHint) {
    // Disk u in the first case has a serial but no plug line and so counts as not attached. The
    // device line appears only for the disk that has a node. At failed=3 the count line gains the
    // remark about plugging in again. An unreadable status replaces the count and hint but leaves
    // the exit status 0; only the missing ASPI manager gives 1.
    const OutputCase cases[] = {
        {"none attached: says so and succeeds", "machine os=xp\ndisk u serial=00000000\n", 0,
         "No disk of the supported kind is attached.\n", ""},
        {"NT: locked with node and count, unlocked, no password",
         "machine os=2000\n"
         "disk a serial=1a2b3c4d units=2 letters=E,F password=\"pw\" hint=\"the usual one\" "
         "failed=1 node=/dev/sdb\n"
         "disk b serial=5e6f7a8b units=1 letters=G password=\"pw\" locked=no\n"
         "disk c serial=9c0d1e2f units=1 letters=H\n"
         "plug a\nplug b\nplug c\n",
         0,
         "serial 1a2b3c4d\n  device: /dev/sdb\n  drives: E: F:\n  state: locked\n"
         "  wrong passwords: 1\n  hint: \"the usual one\"\n"
         "serial 5e6f7a8b\n  drives: G:\n  state: unlocked\n  wrong passwords: 0\n  hint: \"\"\n"
         "serial 9c0d1e2f\n  drives: H:\n  state: no password\n  wrong passwords: 0\n"
         "  hint: \"\"\n",
         ""},
        {"a lockout is said plainly",
         "machine os=xp\ndisk a serial=1a2b3c4d units=1 letters=E password=\"pw\" failed=3\n"
         "plug a\n",
         0,
         "serial 1a2b3c4d\n  drives: E:\n  state: locked\n  wrong passwords: 3 (no password is "
         "taken until the disk is plugged in again)\n  hint: \"\"\n",
         ""},
        {"zh-TW: the hint in UTF-8",
         "machine os=xp lang=zh-tw\n"
         "disk a serial=1a2b3c4d units=1 letters=E password=\"pw\" hint=\"寵物\"\nplug a\n",
         0, "序號 1a2b3c4d\n  磁碟機: E:\n  狀態: 已鎖定\n  密碼錯誤次數: 0\n  提示: \"寵物\"\n",
         ""},
        {"98: through the registry and the ASPI manager",
         "machine os=98\n"
         "disk a serial=1a2b3c4d units=1 letters=E password=\"pw\" locked=no hint=\"h\"\nplug a\n",
         0,
         "serial 1a2b3c4d\n  drives: E:\n  state: unlocked\n  wrong passwords: 0\n  hint: \"h\"\n",
         ""},
        {"a status that cannot be read",
         "machine os=2000\ndisk a serial=1a2b3c4d units=1 letters=E password=\"pw\"\nplug a\n"
         "fault a opcode=0x75 count=-1 kind=fail\n",
         0,
         "serial 1a2b3c4d\n  drives: E:\n  state: unknown: Your USB Flash Disk is not ready ! "
         "Please re-plug it.\n",
         ""},
        {"95 has no ASPI manager: the program's own message, refused", "machine os=95 lang=zh-tw\n",
         1, "", "隨身碟初使化失敗!\n"},
    };
    for (const auto& c : cases) {
        auto r = RunCommand(c.setup, DiskCommand::Disks, {});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST(DiskCommandDisks, LeavesTheTrayProgramsSelectedDiskAlone) {
    // The registry names a serial other than that of the attached disk, so a listing that went on
    // to select the disk it found would have to write the value, and the write would show in the
    // log.
    auto r =
        RunCommand(LockedDisk() + "reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"5e6f7a8b\"\n",
                   DiskCommand::Disks, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.Transcript().find("reg set"), std::string::npos) << r.Transcript();
}

// ---- unlock ----

TEST(DiskCommandUnlock, OutcomesOfOnePasswordOnEitherFamily) {
    // Three spellings of the device are covered: the second letter of the disk, its serial in
    // capitals, and a bare small letter. The count decides between 3 and 4: a wrong password on a
    // fresh disk makes 1 and gives status 3, the same on a disk with failed=2 makes 3 and gives
    // status 4. Status 5 is a disk that does not answer, and 2 is input refused before it is sent,
    // which is why the failed count stays 0 there.
    const struct {
        const char* name;
        std::string setup;
        const char* device;
        std::string input;
        int status;
        const char* err;
        machine::ControllerLock lock;
        int failed;
    } cases[] = {
        {"right password, by drive letter", LockedDisk(), "F:", std::string(kRight) + "\n", 0, "",
         machine::ControllerLock::Unlocked, 0},
        {"right password on 98, by serial in capitals", LockedDisk("98"), "1A2B3C4D",
         std::string(kRight) + "\n", 0, "", machine::ControllerLock::Unlocked, 0},
        {"wrong password: the message and the count", LockedDisk(),
         "E:", std::string(kWrong) + "\n", 3,
         "Incorrect password !\nwrong passwords: 1 (at 3 the disk takes no password until it is "
         "plugged in again)\n",
         machine::ControllerLock::Locked, 1},
        {"the third wrong password: the re-plug message", LockedDisk("xp", "failed=2"), "e",
         std::string(kWrong) + "\n", 4, kReplug, machine::ControllerLock::Locked, 3},
        {"the third wrong password on 98", LockedDisk("98", "failed=2"),
         "E:", std::string(kWrong) + "\n", 4, kReplug, machine::ControllerLock::Locked, 3},
        {"locked out: no password is asked for, none is sent", LockedDisk("2000", "failed=3"),
         "E:", std::string(kRight) + "\n", 4, kReplug, machine::ControllerLock::Locked, 3},
        {"locked out on 98", LockedDisk("98", "failed=3"), "E:", std::string(kRight) + "\n", 4,
         kReplug, machine::ControllerLock::Locked, 3},
        {"wrong password on 98", LockedDisk("98"), "E:", std::string(kWrong) + "\n", 3,
         "Incorrect password !\nwrong passwords: 1 (at 3 the disk takes no password until it is "
         "plugged in again)\n",
         machine::ControllerLock::Locked, 1},
        {"zh-TW: the message in the machine's language, in UTF-8", LockedDisk("xp lang=zh-tw"),
         "E:", std::string(kWrong) + "\n", 3,
         "密碼錯誤!\n密碼錯誤次數: 1 (達 3 次後, 隨身碟須重新拔插才會再接受密碼)\n",
         machine::ControllerLock::Locked, 1},
        {"the unit never gets ready", LockedDisk("2000", "notready=1000000"),
         "E:", std::string(kRight) + "\n", 5, kNotReady, machine::ControllerLock::Locked, 0},
        {"the status cannot be read on 98",
         LockedDisk("98") + "fault d opcode=0x75 count=-1 kind=fail\n",
         "E:", std::string(kRight) + "\n", 5, kNotReady, machine::ControllerLock::Locked, 0},
        {"the input ends before a password", LockedDisk(), "E:", "", 2,
         "ombi: no password was given (the input ended)\n", machine::ControllerLock::Locked, 0},
        {"a password longer than the dialog takes", LockedDisk(), "E:", "123456789\n", 2,
         "ombi: a password has at most 8 characters\n", machine::ControllerLock::Locked, 0},
        {"a line longer than any password", LockedDisk(), "E:", std::string(1000, 'x') + "\n", 2,
         "ombi: a password has at most 8 characters\n", machine::ControllerLock::Locked, 0},
        {"characters the code page cannot hold are not turned into '?'", LockedDisk(),
         "E:", "密碼\n", 2,
         "ombi: the password holds characters that code page 1252 of this machine "
         "cannot hold\n",
         machine::ControllerLock::Locked, 0},
    };
    for (const auto& c : cases) {
        auto r = RunCommand(c.setup, DiskCommand::Unlock, {c.device}, c.input);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        // Asked of the controller and not read from the output, so a command that reports one
        // thing and does another fails here.
        EXPECT_EQ(r.Controller().Lock(), c.lock) << c.name;
        EXPECT_EQ(r.Controller().FailedAttempts(), c.failed) << c.name;
    }
    // Locked out: the password is not even read.
    auto r = RunCommand(LockedDisk("2000", "failed=3"), DiskCommand::Unlock, {"E:"},
                        std::string(kRight) + "\n");
    // The whole line is still in the stream, newline included: the lockout was found from the
    // disk's status before the prompt.
    EXPECT_EQ(r.unread, std::string(kRight) + "\n");
}

TEST(DiskCommandUnlock, ResultsAreSaidInTheMachinesLanguage) {
    const struct {
        const char* lang;
        const char* unlocked;
        const char* none;
    } cases[] = {
        {"en", "Unlocked serial 1a2b3c4d, E: F:.\n",
         "No disk of the supported kind is attached.\n"},
        {"zh-tw", "已解鎖 序號 1a2b3c4d, E: F:。\n", "沒有接上支援的隨身碟。\n"},
        {"zh-cn", "已解锁 序列号 1a2b3c4d, E: F:。\n", "没有接上支持的U盘。\n"},
    };
    for (const auto& c : cases) {
        // The language travels in the argument for the system, because LockedDisk puts that text
        // at the end of the machine line.
        auto r = RunCommand(LockedDisk(std::string("xp lang=") + c.lang), DiskCommand::Unlock,
                            {"E:"}, std::string(kRight) + "\n");
        EXPECT_EQ(r.status, 0) << c.lang << r.err;
        EXPECT_EQ(r.out, c.unlocked) << c.lang;
        auto none =
            RunCommand(std::string("machine os=98 lang=") + c.lang + "\n", DiskCommand::Disks, {});
        EXPECT_EQ(none.out, c.none) << c.lang;
    }
}

// The words a disk, the person or the command line itself brings in (a serial, drive
// letters, the program's name, a key) taken out, what is left of a Chinese machine's line
// holds no English word.
bool HoldsEnglishWord(std::string text) {
    // The longer names have to come before the bare "ombi": with that removed first, "ombi disks"
    // would leave "disks" behind and count as an English word.
    for (const char* own : {"1a2b3c4d", "ombi disks", "ombi unlock", "ombi passwd", "ombi", "NUL",
                            "Ctrl", "/dev/zz", "pet", "--zz", "--help"}) {
        // Searches from the start again after every removal, so repeated names all go. Each round
        // shortens the text, so the loop ends.
        for (auto at = text.find(own); at != std::string::npos; at = text.find(own)) {
            text.erase(at, std::string(own).size());
        }
    }
    // Two letters side by side count as a word, so single drive letters such as "E: F:" pass.
    // Writing the bound as i + 1 keeps an empty text out of the loop, where size() - 1 would wrap
    // to a huge number.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // The bytes of Chinese text in UTF-8 are above 127 and may be negative as char, which
        // isalpha does not accept, hence the cast.
        if (std::isalpha(static_cast<unsigned char>(text[i])) &&
            std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
            return true;
        }
    }
    return false;
}

TEST(DiskCommandLanguage, ChineseListingsAndRefusalsHoldNoEnglishWords) {
    // One case for each kind of line a person can meet. The password with a NUL is built with its
    // length, 4, because a plain literal would end at the NUL. The long password has five
    // characters of two bytes each, 10 where 8 are allowed; the long hint has eleven, 22 where 20
    // are allowed.
    const struct {
        const char* name;
        DiskCommand command;
        std::vector<std::string> args;
        std::string input;
        const char* extra;
    } cases[] = {
        {"listing", DiskCommand::Disks, {}, "", ""},
        {"listing of a locked-out disk", DiskCommand::Disks, {}, "", "failed=3"},
        {"a wrong password", DiskCommand::Unlock, {"E:"}, std::string(kWrong) + "\n", ""},
        {"no disk at the name", DiskCommand::Unlock, {"/dev/zz"}, "", ""},
        {"locking an open disk", DiskCommand::Lock, {"E:"}, "", "locked=no"},
        {"an unknown option", DiskCommand::Unlock, {"--zz", "E:"}, "", ""},
        {"the input ends", DiskCommand::Unlock, {"E:"}, "", ""},
        {"a NUL byte", DiskCommand::Unlock, {"E:"}, std::string("a\0b\n", 4), ""},
        {"too long", DiskCommand::Unlock, {"E:"}, "寵物寵物寵\n", ""},
        {"a hint too long",
         DiskCommand::Passwd,
         {"E:"},
         std::string(kRight) + "\n" + kNew + "\n" + kNew + "\n寵物寵物寵物寵物寵物寵\n",
         ""},
    };
    // Simplified Chinese has no string table of the program's own messages (a wrong
    // password's message is English there): the command line's own words on zh-TW.
    for (const auto& c : cases) {
        auto r = RunCommand(LockedDisk("xp lang=zh-tw", c.extra), c.command, c.args, c.input);
        const std::string said = r.out + r.err;
        // A command that said nothing would pass the search for English words, so silence is ruled
        // out first.
        EXPECT_FALSE(said.empty()) << c.name;
        EXPECT_FALSE(HoldsEnglishWord(said)) << c.name << ": " << said;
    }
    // The Traditional listing word by word.
    auto listing = RunCommand(LockedDisk("xp lang=zh-tw", "failed=3"), DiskCommand::Disks, {});
    EXPECT_EQ(listing.out, "序號 1a2b3c4d\n  磁碟機: E: F:\n  狀態: 已鎖定\n"
                           "  密碼錯誤次數: 3 (隨身碟須重新拔插才會再接受密碼)\n  提示: \"pet\"\n");
    auto simplified = RunCommand(LockedDisk("xp lang=zh-cn"), DiskCommand::Disks, {});
    EXPECT_EQ(simplified.out, "序列号 1a2b3c4d\n  驱动器: E: F:\n  状态: 已锁定\n"
                              "  密码错误次数: 0\n  提示: \"pet\"\n");
}

TEST(DiskCommandUnlock, ShowsTheHintAndSaysWhatItOpened) {
    // With a node the result names the disk by it and puts the serial and letters in brackets;
    // without one, as in the second run, the serial comes first.
    auto r = RunCommand(LockedDisk("2000", "node=/dev/sdc"), DiskCommand::Unlock, {"/dev/sdc"},
                        std::string(kRight) + "\n");
    EXPECT_EQ(r.status, 0);
    // Only the result on the output: the hint is a note for the person at the prompt.
    EXPECT_EQ(r.out, "Unlocked /dev/sdc (serial 1a2b3c4d, E: F:).\n");
    EXPECT_EQ(r.notes, "Hint : pet\n");
    // --quiet drops the hint but not the result, so the output line is still expected while notes
    // and errors together must be empty.
    auto quiet = RunCommand(LockedDisk(), DiskCommand::Unlock, {"--quiet", "E:"},
                            std::string(kRight) + "\n");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "Unlocked serial 1a2b3c4d, E: F:.\n");
    EXPECT_EQ(quiet.notes + quiet.err, "");
}

TEST(DiskCommandUnlock, ThreeWrongPasswordsInARowEndInTheLockout) {
    auto setup = LockedDisk();
    // Built by hand and kept across the loop: the count lives in the controller, and RunCommand
    // would start from a fresh disk each time.
    auto machine =
        machine::BuildMachineFromScript(setup, {}, machine::OtherLines::Refuse, frontend::FromUtf8);
    std::vector<std::string> errors;
    for (int i = 0; i < 3; ++i) {
        std::istringstream in(std::string(kWrong) + "\n");
        std::ostringstream out;
        std::ostringstream err;
        frontend::CStreamInput lines(in);
        frontend::DiskCommandIo io{out, err, lines};
        io.notes = &out;
        // Rounds 0 and 1 bring the count to 1 and 2 and end with status 3; round 2 reaches 3 and
        // ends with status 4.
        EXPECT_EQ(frontend::RunDiskCommand(*machine, DiskCommand::Unlock, {"E:"}, io),
                  i < 2 ? 3 : 4);
        errors.push_back(err.str());
    }
    // rfind with position 0 only tests the beginning, so this asks whether the text starts with
    // the message; the count line may follow.
    EXPECT_EQ(errors[0].rfind(kIncorrect, 0), 0u) << errors[0];
    EXPECT_NE(errors[1].find("wrong passwords: 2"), std::string::npos) << errors[1];
    EXPECT_EQ(errors[2], kReplug);
    // Even the right password is refused now, and no password is asked for.
    std::istringstream in(std::string(kRight) + "\n");
    std::ostringstream out;
    std::ostringstream err;
    frontend::CStreamInput lines(in);
    frontend::DiskCommandIo io{out, err, lines};
    EXPECT_EQ(frontend::RunDiskCommand(*machine, DiskCommand::Unlock, {"E:"}, io), 4);
    EXPECT_EQ(err.str(), kReplug);
    // The password was right, so only the lockout can have kept the disk locked.
    EXPECT_EQ(machine->FindDisk("d")->Controller().Lock(), machine::ControllerLock::Locked);
}

TEST(DiskCommandUnlock, ADiskThatIsOpenAsksForNothing) {
    const struct {
        const char* extra;
        const char* out;
    } cases[] = {
        {"locked=no", "serial 1a2b3c4d, E: is unlocked already.\n"},
        {"", "serial 1a2b3c4d, E: has no password: its area is open.\n"},
    };
    for (const auto& c : cases) {
        // LockedDisk cannot be used here because it sets a password every time. With "locked=no"
        // the disk gets a password and is open; with an empty extra it gets none, which is the
        // other way for a disk to be open and has its own message.
        const std::string password = std::string(c.extra).empty() ? "" : "password=\"pw\" ";
        auto r = RunCommand("machine os=2000\ndisk d serial=1a2b3c4d units=1 letters=E " +
                                password + c.extra + "\nplug d\n",
                            DiskCommand::Unlock, {"E:"}, "pw\n");
        EXPECT_EQ(r.status, 0) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.unread, "pw\n") << "no line was read";
    }
}

// ---- lock ----

TEST(DiskCommandLock, LocksAnOpenDiskOnEitherFamily) {
    // No input is given: locking asks for no password.
    for (const char* os : {"2000", "98"}) {
        auto r = RunCommand(LockedDisk(os, "locked=no"), DiskCommand::Lock, {"E:"});
        EXPECT_EQ(r.status, 0) << os << r.err;
        EXPECT_EQ(r.out, "Locked serial 1a2b3c4d, E: F:.\n") << os;
        EXPECT_EQ(r.Controller().Lock(), machine::ControllerLock::Locked) << os;
        // Locking must leave the password as it was, or the owner could not open the disk again.
        EXPECT_EQ(r.Controller().Password(), kRight) << os;
    }
}

TEST(DiskCommandLock, RefusalsAndNothingToDo) {
    // A disk that is locked already is what was asked for, so the status is 0. Without a password
    // there is nothing to lock with, and the status is 1. When the disk turns down the lock block
    // itself, the status is 5, on both families. The fault lines are appended after LockedDisk's
    // text and so apply to the disk it has just defined.
    const OutputCase cases[] = {
        {"locked already", LockedDisk(), 0, "serial 1a2b3c4d, E: F: is locked already.\n", ""},
        {"no password", "machine os=2000\ndisk d serial=1a2b3c4d units=1 letters=E\nplug d\n", 1,
         "",
         "ombi lock: serial 1a2b3c4d, E: has no password, so it cannot be locked (ombi passwd "
         "sets one)\n"},
        {"the lock block is refused",
         LockedDisk("2000", "locked=no") + "fault d opcode=0x74 count=-1 kind=fail\n", 5, "",
         kNotReady},
        {"the lock block is refused on 98",
         LockedDisk("98", "locked=no") + "fault d opcode=0x74 count=-1 kind=fail\n", 5, "",
         kNotReady},
    };
    for (const auto& c : cases) {
        auto r = RunCommand(c.setup, DiskCommand::Lock, {"E:"});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

// ---- passwd ----

std::string PasswdInput(const std::string& oldPassword, const std::string& newPassword,
                        const std::string& again, const std::string& hint) {
    // The four lines in the order passwd asks for them. An empty argument still makes a line of
    // its own, which is not the same as input that ends early; the hint test below uses both.
    return oldPassword + "\n" + newPassword + "\n" + again + "\n" + hint + "\n";
}

TEST(DiskCommandPasswd, ChangesPasswordAndHintAndLocksALockedDiskAgain) {
    // The disk starts locked, has to be opened for the change, and must be locked again at the end
    // under the new password. The note shows the old hint, since it is given before the new one is
    // typed.
    for (const char* os : {"xp", "98"}) {
        auto r = RunCommand(LockedDisk(os), DiskCommand::Passwd, {"E:"},
                            PasswdInput(kRight, kNew, kNew, "new hint"));
        EXPECT_EQ(r.status, 0) << os << r.err;
        EXPECT_EQ(r.out, "Password changed\n") << os;
        EXPECT_EQ(r.notes, "current Hint : pet\n") << os;
        EXPECT_EQ(r.Controller().Password(), kNew) << os;
        EXPECT_EQ(r.Controller().Hint(), "new hint") << os;
        EXPECT_EQ(r.Controller().Lock(), machine::ControllerLock::Locked) << os;
    }
}

TEST(DiskCommandPasswd, HintKeptClearedOrInTheMachinesCodePage) {
    // An empty line and a missing line both mean "keep", so emptying a hint takes --clear-hint,
    // which also wins over a hint that is typed. The last disk has no password, hence the empty
    // first line; its hint of two characters is stored as four bytes, C3 64 for the first and AA
    // AB for the second.
    const struct {
        const char* name;
        std::string setup;
        std::vector<std::string> args;
        std::string input;
        const char* hint;
    } cases[] = {
        {"an empty hint line keeps the hint",
         LockedDisk("2000", "locked=no"),
         {"E:"},
         PasswdInput(kRight, kNew, kNew, ""),
         "pet"},
        {"no hint line at all keeps it too",
         LockedDisk("2000", "locked=no"),
         {"E:"},
         std::string(kRight) + "\n" + kNew + "\n" + kNew + "\n",
         "pet"},
        {"--clear-hint empties it",
         LockedDisk("2000", "locked=no"),
         {"--clear-hint", "E:"},
         PasswdInput(kRight, kNew, kNew, "ignored"),
         ""},
        {"zh-TW: a hint typed in UTF-8 is stored in code page 950",
         "machine os=xp lang=zh-tw\ndisk d serial=1a2b3c4d units=1 letters=E\nplug d\n",
         {"E:"},
         PasswdInput("", kNew, kNew, "寵物"),
         "\xC3\x64\xAA\xAB"},
    };
    for (const auto& c : cases) {
        auto r = RunCommand(c.setup, DiskCommand::Passwd, c.args, c.input);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.Controller().Hint(), c.hint) << c.name;
        EXPECT_EQ(r.Controller().Password(), kNew) << c.name;
    }
}

TEST(DiskCommandPasswd, RefusalsNeverSayChanged) {
    // The second new password differs from the first in its last character only, and the hint of
    // 21 characters is one over the limit. Both are found before anything is sent, so the failed
    // count stays 0. When the disk refuses the set after a right old password, the command also
    // has to say that the old password and hint still hold.
    const struct {
        const char* name;
        std::string setup;
        std::string input;
        int status;
        const char* err;
        int failed;
    } cases[] = {
        {"wrong old password", LockedDisk(), PasswdInput(kWrong, kNew, kNew, "x"), 3,
         "Incorrect password !\nwrong passwords: 1 (at 3 the disk takes no password until it is "
         "plugged in again)\n",
         1},
        {"wrong old password, the third", LockedDisk("2000", "failed=2"),
         PasswdInput(kWrong, kNew, kNew, "x"), 4, kReplug, 3},
        {"locked out before anything is asked", LockedDisk("2000", "failed=3"),
         PasswdInput(kRight, kNew, kNew, "x"), 4, kReplug, 3},
        {"locked out on 98", LockedDisk("98", "failed=3"), PasswdInput(kRight, kNew, kNew, "x"), 4,
         kReplug, 3},
        {"the new passwords differ: nothing is sent", LockedDisk(),
         PasswdInput(kRight, kNew, "Wv9$Kt4q", "x"), 1,
         "The two new passwords entered must be identical !\nPlease try again.\n", 0},
        {"the disk refuses the set: the old password stays, the disk is locked again",
         LockedDisk() + "fault d opcode=0x71 kind=fail\n", PasswdInput(kRight, kNew, kNew, "x"), 5,
         "Your USB Flash Disk is not ready ! Please re-plug it.\nombi passwd: the disk kept its "
         "old password and hint\n",
         1},
        {"a hint longer than the dialog takes", LockedDisk(),
         PasswdInput(kRight, kNew, kNew, std::string(21, 'h')), 2,
         "ombi: a hint has at most 20 characters\n", 0},
        {"the input ends after the old password", LockedDisk(), std::string(kRight) + "\n", 2,
         "ombi: no password was given (the input ended)\n", 0},
    };
    for (const auto& c : cases) {
        auto r = RunCommand(c.setup, DiskCommand::Passwd, {"E:"}, c.input);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        // Looked for in the output whatever the status says: the success line must be missing in
        // every case here.
        EXPECT_EQ(r.out.find("Password changed"), std::string::npos) << c.name;
        // Password, hint and lock must all be as they were before the command. Only the failed
        // count may have moved, and each case says how far.
        EXPECT_EQ(r.Controller().Password(), kRight) << c.name;
        EXPECT_EQ(r.Controller().Hint(), "pet") << c.name;
        EXPECT_EQ(r.Controller().Lock(), machine::ControllerLock::Locked) << c.name;
        EXPECT_EQ(r.Controller().FailedAttempts(), c.failed) << c.name;
    }
}

// Lines a person types: a mistyped new password is asked for again.
class CTypedInput : public frontend::CStreamInput {
public:
    using frontend::CStreamInput::CStreamInput;
    // This answer is the one thing that differs from the input the other tests use. There a single
    // mismatch ends the command with status 1; here it leads to another prompt.
    bool IsInteractive() const override { return true; }
};

TEST(DiskCommandPasswd, APersonIsAskedAgainWhenTheNewPasswordsDiffer) {
    // One failed round: the new password, then a repetition that differs in its last character.
    const std::string differ = std::string(kNew) + "\nWv9$Kt4q\n";
    const std::string kDiffer =
        "The two new passwords entered must be identical !\nPlease try again.\n";
    for (const char* os : {"2000", "98"}) {
        auto machine = machine::BuildMachineFromScript(
            LockedDisk(os), {}, machine::OtherLines::Refuse, frontend::FromUtf8);
        // Both runs work on the machine built above, so the second also shows that giving up the
        // first time left the disk usable. The error text goes back through the reference because
        // the return value is the status.
        auto run = [&](const std::string& input, std::string& err) {
            std::istringstream in(input);
            std::ostringstream out;
            std::ostringstream errors;
            CTypedInput lines(in);
            frontend::DiskCommandIo io{out, errors, lines};
            const int status =
                frontend::RunDiskCommand(*machine, DiskCommand::Passwd, {"--quiet", "E:"}, io);
            err = errors.str();
            return status;
        };
        auto& controller = machine->FindDisk("d")->Controller();
        // Three times wrong: given up, and the disk was sent nothing that changes it.
        std::string err;
        // The old password is typed once, then come three pairs that do not match. The message
        // appears once for each pair, and after the third the command ends with 1.
        EXPECT_EQ(run(std::string(kRight) + "\n" + differ + differ + differ + "h\n", err), 1) << os;
        EXPECT_EQ(err, kDiffer + kDiffer + kDiffer) << os;
        EXPECT_EQ(controller.Password(), kRight) << os;
        // Still 0 although the old password was typed: it was right, so it must not count as a
        // failure.
        EXPECT_EQ(controller.FailedAttempts(), 0) << os;
        // Once wrong, then right: changed.
        EXPECT_EQ(run(std::string(kRight) + "\n" + differ + kNew + "\n" + kNew + "\nh\n", err), 0)
            << os << err;
        EXPECT_EQ(err, kDiffer) << os;
        EXPECT_EQ(controller.Password(), kNew) << os;
        EXPECT_EQ(controller.Hint(), "h") << os;
    }
}

// A NUL byte would cut the password the disk gets (it takes a C string) while the typed
// copies still compare equal: every line that holds one is refused before anything is sent.
TEST(DiskCommandPasswd, ALineWithANulByteIsRefusedBeforeAnyDiskCommand) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL and what follows it: "\0"s has length 1, while the plain literal
    // would become an empty string and test something else.
    const struct {
        const char* name;
        DiskCommand command;
        std::string input;
        const char* err;
    } cases[] = {
        {"new password of a NUL alone", DiskCommand::Passwd, PasswdInput(kRight, "\0"s, "\0"s, "x"),
         "ombi: a password cannot hold a NUL byte (Ctrl+@); nothing was sent\n"},
        {"new password cut by a NUL", DiskCommand::Passwd,
         PasswdInput(kRight, "Wv\0zz"s, "Wv\0zz"s, "x"),
         "ombi: a password cannot hold a NUL byte (Ctrl+@); nothing was sent\n"},
        {"old password with a NUL", DiskCommand::Passwd,
         PasswdInput(std::string(kRight) + "\0"s, kNew, kNew, "x"),
         "ombi: a password cannot hold a NUL byte (Ctrl+@); nothing was sent\n"},
        {"hint cut by a NUL", DiskCommand::Passwd, PasswdInput(kRight, kNew, kNew, "ab\0cd"s),
         "ombi: a hint cannot hold a NUL byte (Ctrl+@); nothing was sent\n"},
        {"unlock", DiskCommand::Unlock, std::string(kRight) + "\0\n"s,
         "ombi: a password cannot hold a NUL byte (Ctrl+@); nothing was sent\n"},
    };
    for (const auto& c : cases) {
        auto r = RunCommand(LockedDisk(), c.command, {"E:"}, c.input);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.Controller().Password(), kRight) << c.name;
        EXPECT_EQ(r.Controller().Hint(), "pet") << c.name;
        EXPECT_EQ(r.Controller().Lock(), machine::ControllerLock::Locked) << c.name;
        // Unchanged state alone would not prove that nothing was sent, so the log is searched as
        // well. Blocks that begin with 74 or 71 are the ones whose faults make lock and passwd
        // fail in the tests above; reading the status is allowed.
        for (const char* block : {" cdb 74", " cdb 71"}) {
            EXPECT_EQ(r.Transcript().find(block), std::string::npos) << c.name << block;
        }
    }
}

// An input that never ends (a device of zeros, a line of 100 MB) is not read to its end:
// the line is refused once it is longer than any password or hint.
TEST(DiskCommandPasswd, AnEndlessLineIsRefusedWithoutReadingItAll) {
    // 1 << 20 is 1048576 characters, far more than any limit, but small enough to hold in memory
    // for the test.
    const std::string endless(1 << 20, 'a');
    // Unlock gets a line without even a newline at its end. Passwd gets three good lines first, so
    // the long one arrives as the hint.
    for (auto [command, input] :
         {std::pair{DiskCommand::Unlock, endless},
          std::pair{DiskCommand::Passwd, PasswdInput(kRight, kNew, kNew, endless)}}) {
        auto r = RunCommand(LockedDisk(), command, {"E:"}, input);
        EXPECT_EQ(r.status, 2);
        // At least 1047553 characters must be left. For unlock that means fewer than 1024 were
        // taken, which leaves room for reading in small blocks but not for reading the line to its
        // end.
        EXPECT_GT(r.unread.size(), endless.size() - 1024) << "read on to the end";
        EXPECT_EQ(r.Controller().Password(), kRight);
    }
}

// The dialog's edits count bytes of the code page, and so do the commands: in Chinese a
// character takes two, and the message says bytes.
TEST(DiskCommandPasswd, TheLimitIsSaidInBytesWhereACharacterTakesTwo) {
    const std::string zh = "machine os=xp lang=zh-tw\n"
                           "disk d serial=1a2b3c4d units=1 letters=E password=\"Qx7#Lm2z\"\n"
                           "plug d\n";
    // Five characters, below the limit of 8, but ten bytes in code page 950. The hint further down
    // has eleven characters and 22 bytes against a limit of 20. Counting characters would let both
    // through.
    const std::string fiveChinese = "寵物寵物寵";
    auto password = RunCommand(zh, DiskCommand::Unlock, {"E:"}, fiveChinese + "\n");
    EXPECT_EQ(password.status, 2);
    EXPECT_EQ(password.err, "ombi: 密碼最多 8 個位元組 (字碼頁 950, 雙位元組字元算 2 個)\n");
    auto hint = RunCommand(zh, DiskCommand::Passwd, {"E:"},
                           PasswdInput(kRight, kNew, kNew, "寵物寵物寵物寵物寵物寵"));
    EXPECT_EQ(hint.status, 2);
    EXPECT_EQ(hint.err, "ombi: 提示最多 20 個位元組 (字碼頁 950, 雙位元組字元算 2 個)\n");
    // In a code page of one byte a character, characters.
    auto english = RunCommand(LockedDisk(), DiskCommand::Unlock, {"E:"}, "123456789\n");
    EXPECT_EQ(english.err, "ombi: a password has at most 8 characters\n");
}

// What a disk says (its hint, which any program can set) goes to the terminal escaped: it
// can neither clear the screen nor forge a line of the listing.
TEST(DiskCommandDisks, WhatADiskSaysIsShownEscapedOnItsOwnLine) {
    // The hint carries an escape sequence, a line break followed by a false state line, a quote
    // and a delete byte. The escape and delete bytes stand raw in the setup; the line break and
    // the quote are written with a backslash in the script's own text.
    const std::string setup = "machine os=2000\n"
                              "disk d serial=1a2b3c4d units=1 letters=E password=\"pw\" "
                              "hint=\"\x1b[2J\\n  state: unlocked\\\"\x7f\"\nplug d\n";
    auto listed = RunCommand(setup, DiskCommand::Disks, {});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "serial 1a2b3c4d\n  drives: E:\n  state: locked\n  wrong passwords: 0\n"
                          "  hint: \"\\x1b[2J\\n  state: unlocked\\\"\\x7f\"\n");
    auto unlock = RunCommand(setup, DiskCommand::Unlock, {"E:"}, "pw\n");
    // The quote is bare here and escaped in the listing: the listing puts the hint between quotes,
    // where a bare one would seem to end it, and the note does not.
    EXPECT_EQ(unlock.notes, "Hint : \\x1b[2J\\n  state: unlocked\"\\x7f\n");
    EXPECT_EQ(unlock.out, "Unlocked serial 1a2b3c4d, E:.\n");
    // The device a person named is said back escaped too.
    auto missing = RunCommand(setup, DiskCommand::Lock, {"G:\x1b]0;x\a"});
    EXPECT_EQ(missing.err,
              "ombi lock: no disk of the supported kind at 'G:\\x1b]0;x\\x07' (ombi disks lists "
              "them)\n");

    // Where the host keeps the disk: a node and mount points with a newline, an escape and
    // a blank, each on its own line.
    auto machine =
        machine::BuildMachineFromScript(setup, {}, machine::OtherLines::Refuse, frontend::FromUtf8);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    frontend::CStreamInput lines(in);
    // Set up by hand because RunCommand has no way to pass the function that says where the host
    // keeps a disk. This one returns the same node and two mount points for any serial. The blank
    // in the second mount point is printed as it is; only the line break and the escape byte
    // change.
    frontend::DiskCommandIo io{
        out, err, lines, [](machine::Machine&, const std::string&) {
            return frontend::DiskPlace{
                "/dev/sd\x1b[Hb", {}, {"/media/a\n  state: open", "/media/my stick"}, {}};
        }};
    EXPECT_EQ(frontend::RunDiskCommand(*machine, DiskCommand::Disks, {}, io), 0);
    EXPECT_EQ(out.str(), "serial 1a2b3c4d\n  device: /dev/sd\\x1b[Hb\n  drives: E:\n"
                         "  mount point: /media/a\\n  state: open\n  mount point: /media/my stick\n"
                         "  state: locked\n  wrong passwords: 0\n"
                         "  hint: \"\\x1b[2J\\n  state: unlocked\\\"\\x7f\"\n");
}

// ---- a disk another program holds ----

TEST(DiskCommandInUse, EveryCommandThatWorksOnTheDiskSaysSoAndSendsNothing) {
    // The process id in the name keeps test runs at the same time from meeting each other's lock
    // files.
    const std::filesystem::path locks = std::filesystem::temp_directory_path() /
                                        ("ombi-commands-locks-" + std::to_string(getpid()));
    std::filesystem::create_directories(locks);
    char name[64];
    // The name is made from the serial by the function the program's own disk lock supplies. With
    // any other name the commands would find the disk free.
    MakeDiskMutexName("1a2b3c4d", name, sizeof name);
    std::unique_ptr<machine::HostLock> other;
    // Held until after the loop in the role of the other program. Without it the commands would go
    // ahead, so a failure here ends the test.
    ASSERT_EQ(machine::HostLock::TryAcquire(machine::MutexLockFile(locks, name), other),
              machine::HostLock::Outcome::Acquired);
    for (const char* os : {"2000", "98"}) {
        for (DiskCommand command : {DiskCommand::Unlock, DiskCommand::Lock, DiskCommand::Passwd}) {
            machine::MachineOptions options;
            // Points the simulated machine at the folder of the held lock, which is how its
            // mutexes come to meet a lock taken outside it.
            options.hostLockFolder = locks;
            auto m =
                machine::BuildMachineFromScript(LockedDisk(os, "locked=no"), options,
                                                machine::OtherLines::Refuse, frontend::FromUtf8);
            // Enough lines for any of the three commands, so none can stop merely because its
            // input ran out.
            std::istringstream in(PasswdInput(kRight, kNew, kNew, "x"));
            std::ostringstream out;
            std::ostringstream err;
            frontend::CStreamInput lines(in);
            frontend::DiskCommandIo io{out, err, lines};
            // No waiting: the lock is not released while the loop runs, so any wait would only
            // delay the same answer.
            io.diskInUseWaitMs = 0;
            EXPECT_EQ(frontend::RunDiskCommand(*m, command, {"E:"}, io), frontend::kExitInUse)
                << os;
            EXPECT_EQ(err.str().rfind("Your USB Flash Disk is in use by another program !", 0), 0u)
                << os << err.str();
            // The disk starts open, so a lock that went through would show here as a locked
            // controller.
            EXPECT_EQ(m->FindDisk("d")->Controller().Lock(), machine::ControllerLock::Unlocked)
                << os;
        }
    }
    // The lock is given up before its folder is deleted.
    other.reset();
    std::filesystem::remove_all(locks);
}

// ---- usage ----

TEST(DiskCommandUsage, BadUsageAndMissingDevicesAreTwo) {
    // A password put on the command line must not be repeated in the message: the extra word is
    // only called one too many, and of the unknown option just the part before "=" is shown. The
    // last three cases name no attached disk, by letter, by node and by serial, and end with 2
    // like bad usage.
    const struct {
        DiskCommand command;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {DiskCommand::Unlock,
         {},
         "ombi unlock: which disk? usage: ombi [--machine FILE] unlock "
         "DEVICE\n"},
        {DiskCommand::Unlock,
         {"E:", "Qx7#Lm2z"},
         "ombi unlock: too many arguments; usage: ombi [--machine FILE] unlock DEVICE\n"
         "(passwords are asked for, never given on the command line)\n"},
        {DiskCommand::Passwd,
         {"--password=Qx7#Lm2z", "E:"},
         "ombi passwd: unknown option '--password' (see ombi passwd --help)\n"},
        {DiskCommand::Disks,
         {"E:"},
         "ombi disks: too many arguments; usage: ombi [--machine FILE] disks\n"
         "(passwords are asked for, never given on the command line)\n"},
        {DiskCommand::Lock,
         {"G:"},
         "ombi lock: no disk of the supported kind at 'G:' (ombi disks lists them)\n"},
        {DiskCommand::Unlock,
         {"/dev/sdb"},
         "ombi unlock: no disk of the supported kind at '/dev/sdb' (ombi disks lists them)\n"},
        {DiskCommand::Passwd,
         {"00000000"},
         "ombi passwd: no disk of the supported kind at '00000000' (ombi disks lists them)\n"},
    };
    for (const auto& c : cases) {
        // Disk u has the letter G and the serial 00000000 but is not plugged in, so G: and
        // 00000000 must be reported as missing although the machine knows them.
        auto r = RunCommand(LockedDisk() + "disk u serial=00000000 letters=G\n", c.command, c.args,
                            std::string(kRight) + "\n");
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.Controller().Lock(), machine::ControllerLock::Locked);
    }
}

TEST(DiskCommandUsage, EachCommandHasHelp) {
    for (DiskCommand command :
         {DiskCommand::Disks, DiskCommand::Unlock, DiskCommand::Lock, DiskCommand::Passwd}) {
        // The machine has no disk at all, so help has to be answered before any device is looked
        // for.
        auto r = RunCommand("machine os=2000\n", command, {"--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: ombi [--machine FILE] ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status:\n  0  done\n  1  refused otherwise"), std::string::npos);
        // Each command lists only the statuses it can end with.
        const bool bAsks = command == DiskCommand::Unlock || command == DiskCommand::Passwd;
        // Compares two truths, so the test fails both when a status is missing from the help and
        // when one is listed that the command cannot give: 3 and 4 belong to the commands that ask
        // for a password, 6 to all but the listing. The newline in front ties the search to the
        // start of a line.
        EXPECT_EQ(r.out.find("\n  3  wrong password\n") != std::string::npos, bAsks) << r.out;
        EXPECT_EQ(r.out.find("\n  4  ") != std::string::npos, bAsks) << r.out;
        EXPECT_EQ(r.out.find("\n  6  another program") != std::string::npos,
                  command != DiskCommand::Disks)
            << r.out;
    }
}

// ---- secrets ----

TEST(DiskCommandSecrets, NoPasswordInOutputErrorsOrTranscript) {
    // Not typed in any step below. If it turns up in the text, the program has put it there
    // itself.
    const char* lockPassword = "ZzLockAreaNow!16";
    for (const char* os : {"2000", "98"}) {
        // One machine for all four commands, so its log covers the whole sequence.
        auto machine = machine::BuildMachineFromScript(
            LockedDisk(os), {}, machine::OtherLines::Refuse, frontend::FromUtf8);
        std::string seen;
        auto run = [&](DiskCommand command, const std::string& input) {
            std::istringstream in(input);
            std::ostringstream out;
            std::ostringstream err;
            frontend::CStreamInput lines(in);
            frontend::DiskCommandIo io{out, err, lines};
            const int status = frontend::RunDiskCommand(*machine, command, {"E:"}, io);
            seen += out.str() + err.str();
            return status;
        };
        // The order matters: a wrong password, then the right one to open the disk, then lock,
        // which needs an open disk, and last passwd on the disk that is locked again.
        EXPECT_EQ(run(DiskCommand::Unlock, std::string(kWrong) + "\n"), 3);
        EXPECT_EQ(run(DiskCommand::Unlock, std::string(kRight) + "\n"), 0);
        EXPECT_EQ(run(DiskCommand::Lock, ""), 0);
        EXPECT_EQ(run(DiskCommand::Passwd, PasswdInput(kRight, kNew, kNew, "h")), 0);
        // Read after the last command, so the entries of all four are in it, added to what the
        // streams have already given.
        for (const auto& entry : machine->Log().Entries()) {
            seen += entry.text + "\n";
        }
        for (const char* secret : {kWrong, kRight, kNew, lockPassword}) {
            EXPECT_EQ(seen.find(secret), std::string::npos) << os << ": " << secret;
        }
        // Shows that the text was really collected: with nothing in it, every search for a secret
        // above would succeed.
        EXPECT_NE(seen.find("Password changed"), std::string::npos) << os;
    }
}

} // namespace
