// The command line of build/ombi: which options go together, and one clear line for those
// that do not.
#include "frontend/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Hands lists of words to frontend::ParseCommandLine and checks the two ways it can answer: a
// filled CommandLine, or no CommandLine and a message on the error stream. Parse builds the
// argument array, runs the parser and packs both results into this struct, so a test can look at
// the options and the text side by side. Messages are compared whole, newline included, which is
// how the tests hold each refusal to a single complaint. No state passes from one call to the
// next.
struct Parsed {
    std::optional<frontend::CommandLine> cl;
    std::string err;
};

// The list is taken by value because the parser wants writable char pointers: they point into this
// copy, which lives until the function returns.
Parsed Parse(std::vector<std::string> args) {
    // The program's name goes in before any pointer is taken. Inserting moves the strings, and a
    // short string keeps its characters inside itself, so pointers taken earlier would dangle.
    args.insert(args.begin(), "ombi");
    // Holds exactly argc pointers with no null pointer behind them, so a parser looking for an
    // option's value has to stop by the count.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    std::ostringstream err;
    auto cl = frontend::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), err);
    return {cl, err.str()};
}

TEST(CommandLine, RealTimeGoesWithScriptInEitherOrder) {
    const std::vector<std::vector<std::string>> cases = {
        {"--script", "a.scn", "--real-time"},
        {"--real-time", "--script", "a.scn"},
    };
    for (const auto& args : cases) {
        auto parsed = Parse(args);
        // ASSERT rather than EXPECT: the lines below dereference the optional, so the test has to
        // stop here when the parse was refused, and it prints the refusal.
        ASSERT_TRUE(parsed.cl) << parsed.err;
        EXPECT_EQ(parsed.cl->mode, frontend::CommandLine::Mode::Script);
        EXPECT_EQ(parsed.cl->scriptFile, "a.scn");
        EXPECT_TRUE(parsed.cl->realTime);
        EXPECT_EQ(parsed.err, "");
    }
    // The same script without the option, to show that realTime is off unless asked for.
    auto virtualRun = Parse({"--script", "a.scn"});
    ASSERT_TRUE(virtualRun.cl);
    EXPECT_FALSE(virtualRun.cl->realTime);
}

TEST(CommandLine, RealTimeWithoutAScriptIsOneLineOfUsageError) {
    const std::vector<std::vector<std::string>> cases = {
        {"--real-time"},
        {"--list", "--real-time"},
        {"--real-time", "--machine", "pc.scn"},
        {"--real-time", "--screenshot", "shot.png", "--after", "10"},
    };
    // In the last list --screenshot and --after belong together, so the one complaint left to make
    // is about --real-time.
    for (const auto& args : cases) {
        auto parsed = Parse(args);
        EXPECT_FALSE(parsed.cl) << args.front();
        EXPECT_EQ(parsed.err,
                  "ombi: --real-time applies to --script only (the desktop's clock is always "
                  "real)\n");
    }
}

TEST(CommandLine, GroundWineTakesTheWindowsProgram) {
    auto wine = Parse({"--script", "a.scn", "--ground", "wine", "--exe", "x/Ombi.exe"});
    ASSERT_TRUE(wine.cl) << wine.err;
    EXPECT_EQ(wine.cl->ground, "wine");
    EXPECT_EQ(wine.cl->windowsExe, "x/Ombi.exe");
    // Without --ground and --exe the fields hold defaults. The path of the Windows program is
    // filled in even though the simulated ground is chosen.
    auto plain = Parse({"--script", "a.scn"});
    ASSERT_TRUE(plain.cl);
    EXPECT_EQ(plain.cl->ground, "simulated");
    EXPECT_EQ(plain.cl->windowsExe, "build-windows/Ombi.exe");
}

// --os picks the system of a scenario that names several, on either ground.
TEST(CommandLine, OsGoesWithAScriptOnly) {
    // --os stands before --script here, so the parser cannot refuse it on sight: whether a script
    // is given is known only after later words are read.
    auto wine = Parse({"--os", "98", "--script", "a.scn", "--ground", "wine"});
    ASSERT_TRUE(wine.cl) << wine.err;
    EXPECT_EQ(wine.cl->os, "98");
    // Two kinds of mistake: --os without a script, and --os without a usable value. An empty word
    // still counts as an argument and gets its own message, while a trailing --os runs out of
    // arguments and is told that it needs a value.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--os", "98"}, "ombi: --os applies to --script only (a machine file names one system)\n"},
        {{"--machine", "pc.scn", "--os", "98", "--list"},
         "ombi: --os applies to --script only (a machine file names one system)\n"},
        {{"--script", "a.scn", "--os", ""}, "ombi: --os needs a system, not an empty word\n"},
        {{"--script", "a.scn", "--os"}, "ombi: --os needs a value\n"},
    };
    for (const auto& [args, message] : cases) {
        auto parsed = Parse(args);
        EXPECT_FALSE(parsed.cl) << args.front();
        EXPECT_EQ(parsed.err, message);
    }
}

TEST(CommandLine, GroundMistakesAreOneLineOfUsageError) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--script", "a.scn", "--ground", "qemu"},
         "ombi: --ground takes simulated or wine, not 'qemu'\n"},
        {{"--ground", "wine"}, "ombi: --ground applies to --script only\n"},
        {{"--script", "a.scn", "--ground", "wine", "--real-time"},
         "ombi: --real-time is the simulated ground's; under Wine time is always real\n"},
        {{"--script", "a.scn", "--ground"}, "ombi: --ground needs a value\n"},
    };
    for (const auto& [args, error] : cases) {
        auto parsed = Parse(args);
        // Three of the four lists begin with --script, so the last word is printed: it differs in
        // every case.
        EXPECT_FALSE(parsed.cl) << args.back();
        EXPECT_EQ(parsed.err, error);
    }
}

TEST(CommandLine, HelpAndVersionAnswerWhateverElseIsGiven) {
    // --real-time without a script is refused in the tests above. Here it stands once before
    // --help and once after --version, and in neither place does it turn the answer into an error.
    EXPECT_EQ(Parse({"--real-time", "--help"}).cl->mode, frontend::CommandLine::Mode::Help);
    EXPECT_EQ(Parse({"--version", "--real-time"}).cl->mode, frontend::CommandLine::Mode::Version);
    // The short forms, as other tools take them.
    EXPECT_EQ(Parse({"-h"}).cl->mode, frontend::CommandLine::Mode::Help);
    // --list chooses a mode too, yet -V after it replaces that mode instead of being reported as a
    // conflict.
    EXPECT_EQ(Parse({"--list", "-V"}).cl->mode, frontend::CommandLine::Mode::Version);
}

TEST(CommandLine, OptionsThatDoNotGoTogetherAreOneLineOfUsageError) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // A conflict names the options in the order they were typed, hence the first two cases. For
    // --after the values sit just outside the range, -1 and 3600001, and one has twenty digits,
    // more than 64 bits can hold: it must be refused like the others and not wrap into range. A
    // second --machine is refused even when it repeats the same file.
    const Case cases[] = {
        {{"--script", "a.scn", "--list"}, "ombi: --script and --list cannot go together\n"},
        {{"--list", "--script", "a.scn"}, "ombi: --list and --script cannot go together\n"},
        {{"--script", "a.scn", "--screenshot", "s.png"},
         "ombi: --screenshot, --screenshot-script and --after apply to the desktop only\n"},
        {{"--list", "--after", "10"},
         "ombi: --screenshot, --screenshot-script and --after apply to the desktop only\n"},
        {{"--screenshot", "s.png", "--after", "99999999999999999999"},
         "ombi: --after takes a number of milliseconds from 0 to 3600000, not "
         "'99999999999999999999'\n"},
        {{"--screenshot", "s.png", "--after", "3600001"},
         "ombi: --after takes a number of milliseconds from 0 to 3600000, not '3600001'\n"},
        {{"--screenshot", "s.png", "--after", "-1"},
         "ombi: --after takes a number of milliseconds from 0 to 3600000, not '-1'\n"},
        // An empty machine file would leave the commands on this computer's own disks.
        {{"--machine", "", "unlock", "E:"},
         "ombi: --machine needs a file name, not an empty word\n"},
        {{"--machine", "", "--list"}, "ombi: --machine needs a file name, not an empty word\n"},
        {{"--machine", "a.scn", "--machine", "b.scn", "disks"}, "ombi: --machine given twice\n"},
        {{"--machine", "a.scn", "--machine", "a.scn", "--list"}, "ombi: --machine given twice\n"},
    };
    for (const auto& c : cases) {
        auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed.cl) << c.error;
        EXPECT_EQ(parsed.err, c.error);
    }
    // The same mode twice is no conflict.
    EXPECT_TRUE(Parse({"--list", "--list"}).cl);
}

TEST(CommandLine, ADiskCommandTakesEveryWordAfterIt) {
    struct Case {
        std::vector<std::string> args;
        frontend::DiskCommand command;
        std::string machineFile;
        std::vector<std::string> rest;
    };
    // The command word is the border. --machine before unlock sets machineFile, while --machine
    // after passwd stays in diskArgs and machineFile remains empty.
    const Case cases[] = {
        {{"disks"}, frontend::DiskCommand::Disks, "", {}},
        {{"--machine", "pc.scn", "unlock", "E:"}, frontend::DiskCommand::Unlock, "pc.scn", {"E:"}},
        // The command's own --help, and words that look like ombi's options, are its own.
        {{"lock", "--help"}, frontend::DiskCommand::Lock, "", {"--help"}},
        {{"passwd", "/dev/sdb", "--machine", "x"},
         frontend::DiskCommand::Passwd,
         "",
         {"/dev/sdb", "--machine", "x"}},
    };
    for (const auto& c : cases) {
        auto parsed = Parse(c.args);
        ASSERT_TRUE(parsed.cl) << parsed.err;
        EXPECT_EQ(parsed.cl->mode, frontend::CommandLine::Mode::Disks);
        EXPECT_EQ(parsed.cl->diskCommand, c.command);
        EXPECT_EQ(parsed.cl->machineFile, c.machineFile);
        EXPECT_EQ(parsed.cl->diskArgs, c.rest);
    }
    auto clash = Parse({"--script", "a.scn", "disks"});
    EXPECT_FALSE(clash.cl);
    EXPECT_EQ(clash.err,
              "ombi disks: --script cannot go with a disk command (see ombi disks --help)\n");
    // Each mistake around a command is said as that command's.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } mistakes[] = {
        {{"--host", "disks"},
         "ombi disks: --host is for the desktop; without --machine the disk commands work on "
         "this computer's disks already\n"},
        {{"--list", "unlock", "E:"},
         "ombi unlock: --list cannot go with a disk command (see ombi unlock --help)\n"},
        {{"--real-time", "lock", "E:"},
         "ombi lock: --real-time is for --script (a disk command has no scenario)\n"},
        {{"--after", "10", "passwd", "E:"},
         "ombi passwd: --screenshot, --screenshot-script and --after are for the desktop\n"},
    };
    // The message opens with the command's name although the wrong option came before it. --list
    // with --after gets other words under plain "ombi:" in the test above, so the parser has to
    // know of the command before it words the complaint.
    for (const auto& c : mistakes) {
        auto parsed = Parse(c.args);
        EXPECT_FALSE(parsed.cl) << c.err;
        EXPECT_EQ(parsed.err, c.err);
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    std::ostringstream help;
    frontend::PrintUsage(help);
    // The short forms are searched with their comma because "-h" alone would also be found inside
    // "--help".
    for (const char* option :
         {"--machine", "--script", "--real-time", "--list", "--screenshot", "--after", "--help",
          "-h,", "--version", "-V,", "--screenshot-script", "disks", "unlock", "lock", "passwd"}) {
        EXPECT_NE(help.str().find(option), std::string::npos) << option;
    }
}

} // namespace

namespace {

TEST(CommandLine, HiddenGoesWithTheHostDesktopOnly) {
    auto hidden = Parse({"--hidden", "--host"});
    ASSERT_TRUE(hidden.cl) << hidden.err;
    EXPECT_TRUE(hidden.cl->hidden);
    EXPECT_TRUE(hidden.cl->host);
    // The first list spells out its type: a braced range needs one element to deduce the type
    // from, and the other two convert to it. The last list does have --host and is refused for
    // --screenshot alone.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--hidden"},
                                                 {"--machine", "pc.scn", "--hidden"},
                                                 {"--host", "--hidden", "--screenshot", "x.png"}}) {
        auto parsed = Parse(args);
        EXPECT_FALSE(parsed.cl) << args.back();
        EXPECT_EQ(parsed.err,
                  "ombi: --hidden is for --host (the tray program), without --screenshot\n");
    }
}

} // namespace
