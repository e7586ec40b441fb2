// Set-up lines of scenario files: splitting into words, building a machine, and the
// message and line number of every kind of malformed line.
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using machine::BuildMachineFromScript;
using machine::ParseScriptLine;
using machine::ScriptError;

// Reduces a parsed line to the text of its words, so the cases below can be compared with plain
// strings. The line number passed is always 1, because none of those cases looks at it.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    for (const auto& w : ParseScriptLine(text, 1).words) {
        words.push_back(w.text);
    }
    return words;
}

TEST(MachineScript, SplitsWordsWithTheQuotingRules) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"   # only a comment", {}},
        {"plug d1 # the first disk", {"plug", "d1"}},
        {"\tunplug   d1\r", {"unplug", "d1"}},
        {"cwd \"C:\\Program Files\\Ombi\"", {"cwd", "C:\\Program Files\\Ombi"}},
        {"file \"e:\\Stilvane.exe\"", {"file", "e:\\Stilvane.exe"}},
        {"x \"a\\\"b\" \"c\\\\d\" \"e\\nf\"", {"x", "a\"b", "c\\d", "e\nf"}},
        {"disk d1 hint=\"two words # not a comment\"",
         {"disk", "d1", "hint=two words # not a comment"}},
        {"x \"\" y", {"x", "", "y"}},
        {"x pre\"mid dle\"post", {"x", "premid dlepost"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Words(c.line), c.words) << c.line;
    }
}

TEST(MachineScript, OptionsSplitBeforeTheQuotedPart) {
    // words[0] is the command x, so the three arguments are at 1 to 3.
    auto line = ParseScriptLine("x hint=\"a=b\" \"k=v\" flag", 1);
    auto hint = machine::SplitOption(line.words[1]);
    EXPECT_EQ(hint.name, "hint");
    // The split is at the = outside the quotes, so the second = stays in the value: hint="a=b"
    // gives hint and a=b.
    EXPECT_EQ(hint.value, "a=b");
    EXPECT_FALSE(machine::SplitOption(line.words[2]).hasValue); // a quoted word, no option
    EXPECT_FALSE(machine::SplitOption(line.words[3]).hasValue);
}

TEST(MachineScript, NumbersAreDecimalOrHexadecimal) {
    EXPECT_EQ(machine::ParseScriptNumber("42", 1, "n"), 42);
    EXPECT_EQ(machine::ParseScriptNumber("0xB0", 1, "n"), 0xB0);
    // A minus sign is accepted at this level. Ranges are a matter for each option, which is why
    // notready=-1 is refused below with a message about its range and not about its form.
    EXPECT_EQ(machine::ParseScriptNumber("-1", 1, "n"), -1);
    // Refused are an empty text, a prefix without digits, trailing or leading letters, and a value
    // of twenty nines, which is beyond what 64 bits can hold.
    for (const char* bad : {"", "0x", "12a", "x12", "99999999999999999999"}) {
        EXPECT_THROW(machine::ParseScriptNumber(bad, 1, "n"), ScriptError) << bad;
    }
}

TEST(MachineScript, DiskLineSetsTheInquiryIdentification) {
    // The product has exactly 16 characters, the longest that is accepted; one more is refused in
    // the table of malformed lines. Neither disk is plugged, as a description can be read without
    // that.
    auto m = BuildMachineFromScript("disk d1 serial=1a2b3c4d vendor=Acme "
                                    "product=\"0123456789abcdef\" revision=\"\"\n"
                                    "disk d2 serial=5e6f7a8b\n");
    const auto& d1 = m->FindDisk("d1")->Description().settings;
    EXPECT_EQ(d1.vendor, "Acme");
    EXPECT_EQ(d1.product, "0123456789abcdef");
    // An option given as empty is not the same as one left out: d1 keeps the empty revision, while
    // d2 falls back to the default.
    EXPECT_EQ(d1.revision, "");
    // Without the options a disk answers as the default disk does.
    const auto& d2 = m->FindDisk("d2")->Description().settings;
    EXPECT_EQ(d2.vendor, "Velta");
    EXPECT_EQ(d2.product, "Flash Disk");
    EXPECT_EQ(d2.revision, "8.07");
}

TEST(MachineScript, BuildsTheMachineTheLinesDescribe) {
    auto m = BuildMachineFromScript(
        "# a 98 in Traditional Chinese\n"
        "machine os=98 lang=zh-tw\n"
        "disk d1 serial=1A2B3C4D units=2 letters=f,e password=\"pass word\" hint=\"a hint\" "
        "failed=2 locked=no notready=3 status=0xB0 nofriendlyname\n"
        "disk d2 serial=99999999 units=1\n"
        "drive K: network\n"
        "reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"1a2b3c4d\"\n"
        "reg \"HKEY_DYN_DATA\\Test\" \"A Name\" \"\"\n"
        "plug d1\n"
        "replug d1\n");
    // The machine line also decides what later lines may do: the HKEY_DYN_DATA line in this script
    // is accepted because the system is a 98, and on the default machine such a key is refused.
    EXPECT_EQ(m->Os().version, machine::OsVersion::Win98);
    EXPECT_EQ(m->Lang().language, machine::Language::ZhTw);
    const auto& description = m->FindDisk("d1")->Description();
    // The serial keeps the case it was typed in, unlike the drive letters.
    EXPECT_EQ(description.settings.serial, "1A2B3C4D");
    EXPECT_EQ(description.settings.unitCount, 2);
    // Letters are turned into capitals but keep the order given, so f,e becomes F for the first
    // unit and E for the second.
    EXPECT_EQ(description.letters, (std::array<char, 2>{'F', 'E'}));
    EXPECT_EQ(description.secrets.password, "pass word");
    EXPECT_EQ(description.secrets.hint, "a hint");
    EXPECT_EQ(description.secrets.failedAttempts, 2);
    EXPECT_FALSE(description.secrets.locked);
    EXPECT_EQ(description.settings.notReadyAfterPowerOn, 3);
    EXPECT_EQ(description.settings.statusByteOverride, 0xB0);
    EXPECT_FALSE(description.hasFriendlyName);
    // The plug followed by a replug must leave the disk plugged in.
    EXPECT_TRUE(m->FindDisk("d1")->IsPlugged());
    EXPECT_FALSE(m->FindDisk("d2")->IsPlugged());
    const auto& d2 = m->FindDisk("d2")->Description();
    // With no letters= the single unit gets E, and the unused second slot holds '\0'. It is the
    // same letter as one of d1's, which does not stop the script from building; d2 is never
    // plugged here.
    EXPECT_EQ(d2.letters, (std::array<char, 2>{'E', '\0'}));
    EXPECT_TRUE(d2.secrets.password.empty());
    EXPECT_EQ(m->GetDrives().KindOf('K'), machine::DriveKind::Remote);
    // The value was written as SerialKey and is read as serialkey, so value names are found in any
    // case. The short HKCU and the long HKEY_DYN_DATA both name a hive.
    EXPECT_EQ(m->Reg().GetString(machine::Hive::CurrentUser, "Software\\Velta\\Ombi", "serialkey"),
              "1a2b3c4d");
    EXPECT_EQ(m->Reg().GetString(machine::Hive::DynData, "Test", "A Name"), "");
}

// locked= is optional once there is a password: leaving it out means locked, and the script above
// shows locked=no overriding that. Without a password, locked=yes is an error.
TEST(MachineScript, APasswordStartsLockedUnlessToldOtherwise) {
    auto m = BuildMachineFromScript("disk d1 serial=1a2b3c4d password=x\n");
    EXPECT_TRUE(m->FindDisk("d1")->Description().secrets.locked);
    EXPECT_EQ(m->Os().version, machine::OsVersion::Win2000); // the default machine
}

TEST(MachineScript, MalformedLinesNameTheirLineAndTheFault) {
    struct Case {
        const char* script;
        int line;
        // Only a fragment of the message, looked up anywhere in the reason, so the rest of the
        // wording can change without touching the table.
        const char* reason;
    };
    const Case cases[] = {
        {"machine os=nt4", 1, "os must be 95, 98, me, 2000, xp or vista"},
        // A scenario of several systems runs once per system; a machine is one.
        {"machine os=98,2000", 1, "os=98,2000 names several systems; a machine is one of them"},
        {"machine lang=fr", 1, "lang must be en, zh-tw or zh-cn"},
        {"machine colour=red", 1, "unknown option 'colour' for machine"},
        {"disk d1 serial=1a2b3c4d\nmachine os=98", 2, "must come before"},
        {"machine\nmachine", 2, "only one machine line"},
        {"disk", 1, "usage: disk NAME"},
        {"disk serial=1a2b3c4d", 1, "usage: disk NAME"},
        {"disk d1 units=2", 1, "needs serial="},
        {"disk d1 serial=1a2b", 1, "serial must be 8 letters or digits"},
        {"disk d1 serial=1a2b3c4#", 1, "serial must be 8 letters or digits"},
        {"disk d1 serial=1a2b3c4d units=3", 1, "units must be from 1 to 2"},
        {"disk d1 serial=1a2b3c4d units=two", 1, "units must be a number"},
        {"disk d1 serial=1a2b3c4d units=1 letters=E,F", 1, "1 unit(s) but 2 letters"},
        {"disk d1 serial=1a2b3c4d letters=E,E", 1, "different letters"},
        {"disk d1 serial=1a2b3c4d letters=EF", 1, "letters must be like E or E,F"},
        {"disk d1 serial=1a2b3c4d letters=", 1, "letters must be like"},
        {"disk d1 serial=1a2b3c4d locked=yes", 1, "needs a password"},
        {"disk d1 serial=1a2b3c4d password=x locked=maybe", 1, "locked must be yes or no"},
        {"disk d1 serial=1a2b3c4d failed=256", 1, "failed must be from 0 to 255"},
        {"disk d1 serial=1a2b3c4d status=0x100", 1, "status must be from 0 to 255"},
        {"disk d1 serial=1a2b3c4d notready=-1", 1, "notready must be from 0"},
        {"disk d1 serial=1a2b3c4d nofriendlyname=yes", 1, "takes no value"},
        {"disk d1 serial=1a2b3c4d units", 1, "needs a value"},
        {"disk d1 serial=1a2b3c4d serial=1a2b3c4d", 1, "given twice"},
        {"disk d1 serial=1a2b3c4d size=8", 1, "unknown option 'size' for disk"},
        {"disk d1 serial=1a2b3c4d vendor=ABCDEFGHI", 1, "vendor is longer than 8 bytes"},
        {"disk d1 serial=1a2b3c4d product=\"0123456789abcdefg\"", 1,
         "product is longer than 16 bytes"},
        {"disk d1 serial=1a2b3c4d revision=8.070", 1, "revision is longer than 4 bytes"},
        {"disk d1 serial=1a2b3c4d vendor", 1, "needs a value"},
        {"disk d1 serial=1a2b3c4d password=0123456789012345678901234567890123456789012345678901"
         "23456789012345678901234567890123456789012345678901234567890",
         1, "password is longer than 110 bytes"},
        {"disk d1 serial=1a2b3c4d\ndisk d1 serial=5e6f7a8b", 2, "exists already"},
        {"disk d1 serial=1a2b3c4d hint=\"unclosed", 1, "not closed"},
        {"drive X: tape", 1, "fixed, cdrom, network or removable"},
        {"drive XY: fixed", 1, "drive letter such as E:"},
        {"drive D:", 1, "usage: drive"},
        {"disk d1 serial=1a2b3c4d letters=E\nplug d1\ndrive E: fixed", 3, "is disk d1's"},
        {"cwd Ombi", 1, "full Windows path"},
        {"cwd \"C:\\a\" \"C:\\b\"", 1, "usage: cwd"},
        {"file \"Q:\\x.txt\"", 1, "drive Q: is not present"},
        {"file \"C:\\x.txt\" mtime=2024-13-01T00:00:00", 1, "mtime must look like"},
        {"file \"C:\\x.txt\" mtime=yesterday", 1, "mtime must look like"},
        {"file \"C:\\..\\x.txt\"", 1, "climb out"},
        {"file \"C:\\x.txt\" size=3", 1, "unknown option 'size' for file"},
        {"reg \"HKXX\\Software\" Name \"v\"", 1, "HKCU, HKLM or HKDD"},
        {"reg \"HKCU\\Software\" Name", 1, "usage: reg"},
        {"reg \"HKDD\\Config Manager\" Name \"v\"", 1, "only on the 9x family"},
        {"plug d9", 1, "no disk named d9"},
        {"unplug", 1, "usage: unplug NAME"},
        {"\n\n  # fine\nfault d1 opcode=0x75 kind=fail", 4, "no disk named d1"},
        {"disk d1 serial=1a2b3c4d\nstart", 2, "'start' is not a set-up line"},
    };
    for (const auto& c : cases) {
        try {
            // The machine itself is dropped; only the exception matters. Lines that are not set-up
            // are refused by default, which the last case, start, relies on.
            BuildMachineFromScript(c.script);
            // ADD_FAILURE does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.script;
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos)
                << c.script << "\n  said: " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        }
    }
}

TEST(MachineScript, TheRunnerGetsTheLinesThatAreNotSetUp) {
    // One setup takes all the lines in turn and keeps the machine between them, so plug d1 finds
    // the disk made three lines earlier.
    machine::MachineSetup setup;
    std::vector<std::string> left;
    for (const auto& line : machine::ParseScript("disk d1 serial=1a2b3c4d\nstart\n\nplug d1\n"
                                                 "expect window \"Ombi\"\n")) {
        // Apply returns false for a line that is not set-up, which leaves it to the caller. Empty
        // lines are passed over first, so they are not collected as commands.
        if (!line.IsEmpty() && !setup.Apply(line)) {
            left.push_back(line.Command() + "@" + std::to_string(line.number));
        }
    }
    // The numbers are those of the whole script: the blank third line still counts, which puts
    // expect at 5.
    EXPECT_EQ(left, (std::vector<std::string>{"start@2", "expect@5"}));
    // The plug line comes after start and is applied all the same; a line left over does not end
    // the set-up.
    EXPECT_TRUE(setup.GetMachine().FindDisk("d1")->IsPlugged());
    // A machine file may be a whole scenario: the other lines can be skipped.
    auto m =
        BuildMachineFromScript("machine os=me\nstart\nclick 1002\n", {}, machine::OtherLines::Skip);
    // The default would be Windows 2000, so Me shows that the machine line was applied while start
    // and click were passed over.
    EXPECT_EQ(m->Os().version, machine::OsVersion::WinMe);
}

TEST(MachineScript, ASkippedFileStillRefusesATypo) {
    // Every line the scenario runner knows is skipped; a misspelt one is neither kind and
    // would otherwise leave the disk silently unplugged.
    const std::string script = "disk d serial=1a2b3c4d\n"
                               "host plug d\nstart\nwait 10\nclick 1\nmouse 1 2 left\n"
                               "hover 1\ntype 1 \"x\"\nkey enter\nselect 1 \"x\"\n"
                               "tray right\nmenu none\nok\nsysmenu about\ncommand 1\n"
                               "pclock open\nexpect running\n";
    // Skipping works from a set of known commands, not from anything unrecognised, so a command
    // new to the scenario runner has to be known there as well or whole scenarios stop loading as
    // machine files.
    EXPECT_NO_THROW(BuildMachineFromScript(script, {}, machine::OtherLines::Skip));
    try {
        BuildMachineFromScript("disk d serial=1a2b3c4d\n# plug it\nplgu d\n", {},
                               machine::OtherLines::Skip);
        FAIL() << "a typo was skipped";
    } catch (const machine::ScriptError& e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_EQ(e.Reason(), "unknown line 'plgu'");
    }
}

} // namespace
