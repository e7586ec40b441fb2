// ombi --list: the disks the machine holds, then the listing of `ombi disks` (what the
// program's own discovery and status read find), on small machines of both families.
#include "frontend/cli/ConsoleFrontEnd.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Builds a small machine from script text, runs frontend::ListDisks on it and compares both
// streams and the status with the expected text. The output has two parts: first the disks the
// machine holds, plugged or not, then what the program's own discovery finds. When discovery
// itself fails, the first part is still on the output, the message goes to the error stream and
// the status is 1. Each case gets a machine of its own, so nothing carries over.
struct Listed {
    std::string out;
    std::string err;
    int status;
};

// The setup is read as UTF-8 through the codec passed in, which is what lets the Chinese hint
// stand in it as plain text. The streams are turned into strings only after ListDisks has
// returned, so they hold all it wrote.
Listed Listing(const std::string& setup) {
    auto machine =
        machine::BuildMachineFromScript(setup, {}, machine::OtherLines::Skip, frontend::FromUtf8);
    std::ostringstream out;
    std::ostringstream err;
    const int status = frontend::ListDisks(*machine, out, err);
    return {out.str(), err.str(), status};
}

TEST(ListDisks, PrintsTheMachinesDisksThenTheListingOfTheDisksCommand) {
    // Disk u has no plug line, so it shows up as unplugged in the first part and not at all in the
    // second. A disk whose status cannot be read keeps its serial and drives, gives the reason in
    // place of the state, and loses the count and hint lines; the status stays 0 because the
    // listing went through. No disk on Windows Me is also a success, while Windows 95 is refused
    // with or without a disk.
    const struct {
        const char* name;
        const char* setup;
        const char* out;
        const char* err;
        int status;
    } cases[] = {
        {"NT: a locked disk with its hint, one without password, one unplugged",
         "machine os=2000\n"
         "disk a serial=1a2b3c4d units=2 letters=E,F password=\"pw\" hint=\"the usual one\" "
         "failed=1\n"
         "disk b serial=5e6f7a8b units=1 letters=G\n"
         "disk u serial=00000000 units=1 letters=K\n"
         "plug a\nplug b\n",
         "machine: Windows 2000, language en\n"
         "disk a: serial 1a2b3c4d, 2 unit(s), plugged\n"
         "disk b: serial 5e6f7a8b, 1 unit(s), plugged\n"
         "disk u: serial 00000000, 1 unit(s), unplugged\n"
         "serial 1a2b3c4d\n"
         "  drives: E: F:\n"
         "  state: locked\n"
         "  wrong passwords: 1\n"
         "  hint: \"the usual one\"\n"
         "serial 5e6f7a8b\n"
         "  drives: G:\n"
         "  state: no password\n"
         "  wrong passwords: 0\n"
         "  hint: \"\"\n",
         "", 0},
        {"98: an unlocked disk, and one whose status cannot be read",
         "machine os=98\n"
         "disk a serial=1a2b3c4d units=1 letters=E password=\"pw\" locked=no hint=\"h\"\n"
         "disk c serial=9c0d1e2f units=1 letters=H password=\"pw\"\n"
         "plug a\nplug c\n"
         "fault c opcode=0x75 count=-1 kind=fail\n",
         "machine: Windows 98, language en\n"
         "disk a: serial 1a2b3c4d, 1 unit(s), plugged\n"
         "disk c: serial 9c0d1e2f, 1 unit(s), plugged\n"
         "serial 1a2b3c4d\n"
         "  drives: E:\n"
         "  state: unlocked\n"
         "  wrong passwords: 0\n"
         "  hint: \"h\"\n"
         "serial 9c0d1e2f\n"
         "  drives: H:\n"
         "  state: unknown: Your USB Flash Disk is not ready ! Please re-plug it.\n",
         "", 0},
        {"a machine in Traditional Chinese: the listing in its language, in UTF-8",
         "machine os=xp lang=zh-tw\n"
         "disk d serial=1a2b3c4d units=1 letters=E password=\"pw\" hint=\"寵物\"\n"
         "plug d\n",
         "machine: Windows XP, language zh-tw\n"
         "disk d: serial 1a2b3c4d, 1 unit(s), plugged\n"
         "序號 1a2b3c4d\n"
         "  磁碟機: E:\n"
         "  狀態: 已鎖定\n"
         "  密碼錯誤次數: 0\n"
         "  提示: \"寵物\"\n",
         "", 0},
        {"no disk", "machine os=me\n",
         "machine: Windows Me, language en\n"
         "No disk of the supported kind is attached.\n",
         "", 0},
        {"95 has no ASPI library: the program's own message, as a refusal",
         "machine os=95\n"
         "disk d serial=1a2b3c4d units=1 letters=E\n"
         "plug d\n",
         "machine: Windows 95, language en\n"
         "disk d: serial 1a2b3c4d, 1 unit(s), plugged\n",
         "USB Flash Disk initialization fail !\n", 1},
        {"95 in Traditional Chinese: the program's own message in its language, in UTF-8",
         "machine os=95 lang=zh-tw\n", "machine: Windows 95, language zh-tw\n",
         "隨身碟初使化失敗!\n", 1},
    };
    for (const auto& c : cases) {
        const Listed listed = Listing(c.setup);
        // EXPECT on all three, so a case that differs still shows its output, its errors and its
        // status, and the later cases still run.
        EXPECT_EQ(listed.out, c.out) << c.name;
        EXPECT_EQ(listed.err, c.err) << c.name;
        EXPECT_EQ(listed.status, c.status) << c.name;
    }
}

} // namespace
