/*
 * Turns the program's arguments into a CommandLine, or into one message on `err` and an empty
 * result. Parsing has two stages: a loop over the words stores values and rejects what is wrong in
 * itself, then a run of checks rejects combinations, so options may come in any order before a
 * disk command. The later checks rely on the earlier ones having returned. Help and version leave
 * between the two stages, before combinations are looked at.
 */
#include "frontend/CommandLine.h"

#include "frontend/desktop/SdlDesktop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace frontend {

// Prints the whole help text, with the settle time taken from its constant so the two cannot drift
// apart. An option added to ParseCommandLine needs its line here too, by hand.
void PrintUsage(std::ostream& out) {
    out << "usage: ombi [--machine FILE | --host [--hidden]] [--screenshot FILE --after MS]\n"
           "       ombi --script FILE [--os OS] [--real-time | --ground wine [--exe FILE]]\n"
           "       ombi --list [--machine FILE]\n"
           "       ombi [--machine FILE] disks|unlock|lock|passwd [ARGS]\n"
           "  (no option)        Ombi on the built-in PC, in a desktop window\n"
           "  --machine FILE     take the simulated PC from a scenario file's set-up lines;\n"
           "                     each run starts from the file (a simulated PC keeps no\n"
           "                     state between commands)\n"
           "  --host             Ombi on this computer's own USB flash disks\n"
           "  --hidden           with --host: start in the notification area (the main\n"
           "                     window minimised into it where a panel shows the icon)\n"
           "  --script FILE      run a scenario headless and check its expectations\n"
           "  --os OS            with --script: the one system to run a scenario on whose\n"
           "                     machine line names several (without it, each in turn)\n"
           "  --real-time        with --script: waits and pauses take their time\n"
           "  --ground wine      with --script: run it against Ombi.exe under Wine\n"
           "  --exe FILE         the Ombi.exe of --ground wine (build-windows/Ombi.exe)\n"
           "  --list             print the PC's disks, plugged or not, then the listing of\n"
           "                     `disks` (what Ombi finds), and exit\n"
           "  --screenshot FILE  write a PNG of the desktop window and exit\n"
           "  --after MS         when to take the screenshot; without it, "
        << kScreenshotSettleMs
        << " ms after Ombi's\n"
           "                     window came up on the screen\n"
           "  -h, --help         this text\n"
           "  -V, --version      the program's version\n"
           "  --screenshot-script FILE\n"
           "                     (for tests) run the input lines of FILE on the desktop; its\n"
           "                     `screenshot PNG` lines write pictures\n";
    PrintDiskCommandsSummary(out);
}

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::ostream& err) {
    CommandLine cl;
    const char* modeOption = nullptr; // the option that chose the mode
    bool showHelp = false;
    bool showVersion = false;
    bool machineGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next word whatever it looks like, so `--script --list` names a file called
        // --list. Advancing `i` keeps the loop from reading that word again as an option.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                err << "ombi: " << arg << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        // One mode a run: a second one is a mistake, not the one that counts.
        auto mode = [&](CommandLine::Mode wanted) {
            // modeOption tells whether a mode was chosen at all; cl.mode alone cannot, since it
            // has a value from the start. Repeating the same mode passes, so `--list --list` is
            // accepted.
            if (modeOption != nullptr && cl.mode != wanted) {
                // A mistake around a disk command is said as that command's.
                if (wanted == CommandLine::Mode::Disks) {
                    err << "ombi " << arg << ": " << modeOption
                        << " cannot go with a disk command (see ombi " << arg << " --help)\n";
                } else {
                    err << "ombi: " << modeOption << " and " << arg << " cannot go together\n";
                }
                return false;
            }
            modeOption = argv[i];
            cl.mode = wanted;
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            showHelp = true;
        } else if (arg == "--version" || arg == "-V") {
            showVersion = true;
        } else if (arg == "--list") {
            if (!mode(CommandLine::Mode::Listing)) {
                return std::nullopt;
            }
        } else if (arg == "--machine") {
            // An empty file name is no "no --machine": that would act on this computer's own
            // disks. A second one is a mistake, not the one that counts.
            if (machineGiven) {
                err << "ombi: --machine given twice\n";
                return std::nullopt;
            }
            machineGiven = true;
            if (!value(cl.machineFile)) {
                return std::nullopt;
            }
            if (cl.machineFile.empty()) {
                err << "ombi: --machine needs a file name, not an empty word\n";
                return std::nullopt;
            }
        } else if (arg == "--script") {
            // The mode is claimed first, so a clash such as `--list --script` is reported before a
            // missing file name.
            if (!mode(CommandLine::Mode::Script) || !value(cl.scriptFile)) {
                return std::nullopt;
            }
        } else if (arg == "--host") {
            cl.host = true;
        } else if (arg == "--hidden") {
            cl.hidden = true;
        } else if (arg == "--os") {
            if (!value(cl.os)) {
                return std::nullopt;
            }
            if (cl.os.empty()) {
                err << "ombi: --os needs a system, not an empty word\n";
                return std::nullopt;
            }
        } else if (arg == "--real-time") {
            cl.realTime = true;
        } else if (arg == "--ground") {
            if (!value(cl.ground)) {
                return std::nullopt;
            }
            // Refused here, so the checks below can take anything but simulated to be wine.
            if (cl.ground != "simulated" && cl.ground != "wine") {
                err << "ombi: --ground takes simulated or wine, not '" << cl.ground << "'\n";
                return std::nullopt;
            }
        } else if (arg == "--exe") {
            if (!value(cl.windowsExe)) {
                return std::nullopt;
            }
        } else if (arg == "--screenshot") {
            if (!value(cl.screenshotFile)) {
                return std::nullopt;
            }
        } else if (arg == "--screenshot-script") {
            if (!value(cl.screenshotScript)) {
                return std::nullopt;
            }
        } else if (arg == "--after") {
            if (!value(text)) {
                return std::nullopt;
            }
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it, so an old ERANGE would spoil
            // the test below.
            errno = 0;
            const long long ms = std::strtoll(text.c_str(), &end, 10);
            // The empty word needs its own test: strtoll stops at once on its closing zero and
            // returns 0, which would pass as a number. `12x` fails because `end` stops at the x.
            if (text.empty() || *end != '\0' || ms < 0 || errno == ERANGE ||
                ms > kMaxScreenshotAfterMs) {
                err << "ombi: --after takes a number of milliseconds from 0 to "
                    << kMaxScreenshotAfterMs << ", not '" << text << "'\n";
                return std::nullopt;
            }
            cl.screenshotAfterMs = static_cast<long>(ms);
        } else if (auto command = DiskCommandNamed(arg)) {
            // Every word after the command is the command's own.
            if (!mode(CommandLine::Mode::Disks)) {
                return std::nullopt;
            }
            cl.diskCommand = *command;
            // Takes the rest unread and ends the loop: with `disks --machine F`, both later words
            // belong to the command, so options for the program itself must stand before it.
            cl.diskArgs.assign(argv + i + 1, argv + argc);
            break;
        } else {
            err << "ombi: unknown option '" << arg << "' (see ombi --help)\n";
            return std::nullopt;
        }
    }
    // --help and --version answer whatever else was asked.
    if (showHelp || showVersion) {
        // Help wins over version, and neither is held back by a bad combination. A faulty word met
        // in the loop has already returned an error.
        cl.mode = showHelp ? CommandLine::Mode::Help : CommandLine::Mode::Version;
        return cl;
    }
    // Zero is a valid --after, so a negative time stands for one not given.
    const bool screenshots =
        !cl.screenshotFile.empty() || !cl.screenshotScript.empty() || cl.screenshotAfterMs >= 0;
    // These come before the general checks so that the message opens with the command's own name;
    // modeOption holds that word here, because mode() set it along with the mode. What is not
    // listed here, such as --hidden or --os, falls to the general checks.
    if (cl.mode == CommandLine::Mode::Disks) {
        const std::string prefix = std::string("ombi ") + modeOption + ": ";
        if (cl.host) {
            err << prefix
                << "--host is for the desktop; without --machine the disk commands work on "
                   "this computer's disks already\n";
            return std::nullopt;
        }
        if (screenshots) {
            err << prefix << "--screenshot, --screenshot-script and --after are for the desktop\n";
            return std::nullopt;
        }
        if (cl.realTime) {
            err << prefix << "--real-time is for --script (a disk command has no scenario)\n";
            return std::nullopt;
        }
    }
    // Disk commands have returned by now, so this catches --list and --script.
    if (screenshots && cl.mode != CommandLine::Mode::Desktop) {
        err << "ombi: --screenshot, --screenshot-script and --after apply to the desktop only\n";
        return std::nullopt;
    }
    if (cl.mode == CommandLine::Mode::Script && !cl.machineFile.empty()) {
        err << "ombi: --script takes its machine from the scenario; drop --machine\n";
        return std::nullopt;
    }
    // Asks for the desktop mode and no machine file, so the simulated PC and this computer's disks
    // are not chosen together.
    if (cl.host && (cl.mode != CommandLine::Mode::Desktop || !cl.machineFile.empty())) {
        err << "ombi: --host is the desktop on this computer's disks; it takes no --machine, "
               "--script or --list\n";
        return std::nullopt;
    }
    if (cl.hidden && (!cl.host || !cl.screenshotFile.empty())) {
        err << "ombi: --hidden is for --host (the tray program), without --screenshot\n";
        return std::nullopt;
    }
    // Compares the value, not whether the option was given: `--ground simulated` passes in any
    // mode.
    if (cl.ground != "simulated" && cl.mode != CommandLine::Mode::Script) {
        err << "ombi: --ground applies to --script only\n";
        return std::nullopt;
    }
    // An empty string means no --os, which holds because the loop refused an empty word.
    if (!cl.os.empty() && cl.mode != CommandLine::Mode::Script) {
        err << "ombi: --os applies to --script only (a machine file names one system)\n";
        return std::nullopt;
    }
    // Wine implies a script by now, through the --ground check above.
    if (cl.realTime && cl.ground == "wine") {
        err << "ombi: --real-time is the simulated ground's; under Wine time is always real\n";
        return std::nullopt;
    }
    if (cl.realTime && cl.mode != CommandLine::Mode::Script) {
        err << "ombi: --real-time applies to --script only (the desktop's clock is always real)\n";
        return std::nullopt;
    }
    return cl;
}

} // namespace frontend
