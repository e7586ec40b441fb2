// ombi --list: the machine's disks as their controllers see them, then what the program's
// own discovery and status read find, on small machines of both families.
#include "frontend/cli/ConsoleFrontEnd.h"
#include "frontend/common/TextCodec.h"
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string Listing(const std::string& setup) {
    auto machine =
        machine::BuildMachineFromScript(setup, {}, machine::OtherLines::Skip, frontend::FromUtf8);
    std::ostringstream out;
    frontend::ListDisks(*machine, out);
    return out.str();
}

TEST(ListDisks, PrintsTheControllersViewThenWhatTheProgramFinds) {
    const struct {
        const char* name;
        const char* setup;
        const char* listing;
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
         "disks found: 2\n"
         "  E: F: \"VELTA FLASH DISK USB Device\" serial 1a2b3c4d: locked, wrong passwords 1, "
         "hint \"the usual one\"\n"
         "  G: \"VELTA FLASH DISK USB Device\" serial 5e6f7a8b: no password, wrong passwords 0, "
         "hint \"\"\n"},
        {"98: an unlocked disk, and one whose status cannot be read",
         "machine os=98\n"
         "disk a serial=1a2b3c4d units=1 letters=E password=\"pw\" locked=no hint=\"h\"\n"
         "disk c serial=9c0d1e2f units=1 letters=H password=\"pw\"\n"
         "plug a\nplug c\n"
         "fault c opcode=0x75 count=-1 kind=fail\n",
         "machine: Windows 98, language en\n"
         "disk a: serial 1a2b3c4d, 1 unit(s), plugged\n"
         "disk c: serial 9c0d1e2f, 1 unit(s), plugged\n"
         "disks found: 2\n"
         "  E: \"VELTA    FLASH DISK\" serial 1a2b3c4d: unlocked, wrong passwords 0, hint \"h\"\n"
         "  H: \"VELTA    FLASH DISK\" serial 9c0d1e2f: status unreadable\n"},
        {"a hint in the machine's code page is printed in UTF-8",
         "machine os=xp lang=zh-tw\n"
         "disk d serial=1a2b3c4d units=1 letters=E password=\"pw\" hint=\"寵物\"\n"
         "plug d\n",
         "machine: Windows XP, language zh-tw\n"
         "disk d: serial 1a2b3c4d, 1 unit(s), plugged\n"
         "disks found: 1\n"
         "  E: \"VELTA FLASH DISK USB Device\" serial 1a2b3c4d: locked, wrong passwords 0, "
         "hint \"寵物\"\n"},
        {"no disk", "machine os=me\n",
         "machine: Windows Me, language en\n"
         "disks found: 0\n"},
        {"95 has no ASPI library: the program's own message",
         "machine os=95\n"
         "disk d serial=1a2b3c4d units=1 letters=E\n"
         "plug d\n",
         "machine: Windows 95, language en\n"
         "disk d: serial 1a2b3c4d, 1 unit(s), plugged\n"
         "USB Flash Disk initialization fail !\n"},
        {"95 in Traditional Chinese: the program's own message in its language, in UTF-8",
         "machine os=95 lang=zh-tw\n",
         "machine: Windows 95, language zh-tw\n"
         "隨身碟初使化失敗!\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Listing(c.setup), c.listing) << c.name;
    }
}

} // namespace
