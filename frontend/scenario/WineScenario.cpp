#include "frontend/scenario/WineScenario.h"

#include "frontend/common/TextCodec.h"
#include "frontend/scenario/ScenarioVerbs.h"
#include "platform/machine/AsciiText.h"
#include "platform/machine/Companions.h"
#include "platform/machine/Machine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace frontend {

using machine::ScriptError;
using machine::ScriptLine;
using std::chrono::milliseconds;

namespace {

// Text form, compared with the class of each of the machine's interfaces in Request; the
// broadcasts carry the byte forms below instead.
constexpr const char* kDiskInterfaceClass = "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
// GUIDs as the broadcast records carry them (little-endian fields).
constexpr unsigned char kDiskInterfaceBytes[16] = {0x07, 0x63, 0xf5, 0x53, 0xbf, 0xb6, 0xd0, 0x11,
                                                   0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b};
constexpr unsigned char kUsbDeviceBytes[16] = {0x10, 0xbf, 0xdc, 0xa5, 0x30, 0x65, 0xd2, 0x11,
                                               0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed};
// Event numbers of the Windows device broadcasts; Broadcast writes them in decimal into its
// `devchange` requests.
constexpr unsigned kDbtArrival = 0x8000;
constexpr unsigned kDbtRemoveComplete = 0x8004;
// Marks a volume broadcast as a change of the medium; plugging and unplugging send 0 in the same
// place.
constexpr unsigned kDbtfMedia = 1;
// Configuration Manager results sent as "cr N": this one for a node that is not in the tree, the
// next for a node that has no further child or sibling.
constexpr unsigned kCrInvalidDevnode = 0x05;
constexpr unsigned kCrNoSuchDevnode = 0x0D;
// Win32 errors sent as "err N": for a command that was not sent, for one a plugged disk left
// unanswered, and for a disk that is gone.
constexpr unsigned kErrorAccessDenied = 5;
constexpr unsigned kErrorSemTimeout = 121;
constexpr unsigned kErrorDeviceNotConnected = 1167;
// ASPI results of `aspi exec`. A disk that stays silent gives the error status with the time-out
// as host-adapter status; an error the disk itself reports has 0 there.
constexpr int kSsComp = 0x01;
constexpr int kSsErr = 0x04;
constexpr int kSsNoDevice = 0x82;
constexpr int kHaStatTimeout = 0x09;
constexpr unsigned kRegSz = 1;
// The driver gets this long to carry out a line whose window is not there yet.
constexpr milliseconds kInputPatience{8000};
// How long a click waits for its control to be enabled.
constexpr milliseconds kEnablePatience{3000};
// What Wine needs to take in an input before the next line.
constexpr milliseconds kSettle{150};

std::string WineVersionName(machine::OsVersion os) {
    switch (os) {
    case machine::OsVersion::Win95:
        return "win95";
    case machine::OsVersion::Win98:
        return "win98";
    case machine::OsVersion::WinMe:
        return "winme";
    case machine::OsVersion::Win2000:
        return "win2k";
    case machine::OsVersion::WinXP:
        return "winxp";
    // Vista lands here, together with any system not named above.
    default:
        return "vista";
    }
}

// Texts and byte strings travel as hex words, so that blanks and control bytes inside them cannot
// split a request.
std::string Hex(const std::string& bytes) {
    return LinkHex(bytes);
}

std::string Bytes(std::span<const std::uint8_t> data) {
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

std::string FixedSense(const machine::SenseData& sense) {
    const machine::FixedSense fixed = machine::BuildFixedSense(sense);
    return std::string(fixed.begin(), fixed.end());
}

// Any word but in and out counts as a command without data.
machine::DataDirection DirectionOf(const std::string& word) {
    return word == "in"    ? machine::DataDirection::In
           : word == "out" ? machine::DataDirection::Out
                           : machine::DataDirection::None;
}

// A file of the machine's drive C: on Wine's, with its time (the program compares times);
// a companion tool becomes the stand-in that does what Ombi can see of it.
void CopyToWineC(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::filesystem::path& standIn) {
    std::filesystem::create_directories(to.parent_path());
    // A companion is known by its file name alone, whatever folder it is in. Its content then
    // comes from `standIn`, while its time still comes from `from`.
    const bool companion =
        machine::CompanionByName(from.filename().string()) != machine::Companion::None;
    std::filesystem::copy_file(companion ? standIn : from, to,
                               std::filesystem::copy_options::overwrite_existing);
    // Has to follow the copy, which gives the target a new time.
    std::filesystem::last_write_time(to, std::filesystem::last_write_time(from));
}

// A booted prefix for one run: Wine's libraries (most of its half a gigabyte) are linked,
// never written; everything else is copied, so runs side by side keep apart.
void CopyPrefix(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path relative = entry.path().lexically_relative(from);
        const fs::path target = to / relative;
        const std::string text = relative.generic_string();
        // Links are tested before the other kinds, because is_directory and is_regular_file look
        // through a link at its target. A drive link of the prefix would otherwise become an empty
        // folder.
        if (entry.is_symlink()) {
            fs::copy_symlink(entry.path(), target);
        } else if (entry.is_directory()) {
            // The iterator gives a folder before what is in it, so the parent is there when its
            // files come.
            fs::create_directories(target);
        } else if (text.rfind("drive_c/windows/system32/", 0) == 0 ||
                   text.rfind("drive_c/windows/winsxs/", 0) == 0) {
            // A hard link is a second name for the same file, so a write through either path would
            // show in the template too. Both paths have to be on one file system.
            fs::create_hard_link(entry.path(), target);
        } else if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), target);
        }
    }
}

// The bytes after the first of a UTF-8 character.
constexpr unsigned char kUtf8ContinuationMask = 0xC0;
constexpr unsigned char kUtf8Continuation = 0x80;

} // namespace

// Converts the text one UTF-8 character at a time and looks for one that takes more than a byte in
// the code page. "A" followed by U+4E2D under code page 950 gives one byte, then two, hence true;
// "AB" gives false.
bool HasDoubleByteCharacter(const std::string& text, std::uint32_t codePage) {
    if (!IsDoubleByteCodePage(codePage)) {
        return false;
    }
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start + 1;
        // Moves `end` past the continuation bytes: for a three-byte character starting at 1 it
        // goes from 2 to 4, and substr takes bytes 1 to 3. Cut anywhere else, the character could
        // not be converted.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) &
                                     kUtf8ContinuationMask) == kUtf8Continuation) {
            ++end;
        }
        if (FromUtf8(std::string_view(text).substr(start, end - start), codePage).size() > 1) {
            return true;
        }
        start = end;
    }
    return false;
}

WineScenario::WineScenario(WineGroundOptions options, std::ostream& out)
    : m_options(std::move(options)), m_out(out),
      m_setup(
          [] {
              // The machine's clock has to run in real time here, because Wine and the program
              // cannot be stepped along with a simulated one.
              machine::MachineOptions defaults;
              defaults.clock = machine::Clock::Mode::Real;
              return defaults;
          }(),
          FromUtf8) {
}

WineScenario::~WineScenario() {
    // Matters when an exception other than Abort leaves Run with Wine still running.
    Shutdown();
}

int WineScenario::Run(std::string_view text) {
    std::vector<ScriptLine> lines;
    try {
        lines = machine::ParseScript(text);
    } catch (const ScriptError& e) {
        // A scenario that does not parse runs none of its lines, so Wine is not started for it.
        m_out << "ERROR line " << e.Line() << ": " << e.Reason() << "\n0 passed, 0 failed\n";
        return 1;
    }
    try {
        // The first error ends the whole scenario: Error reports it and throws Abort, caught
        // below, so that later lines do not act on a state nobody knows.
        for (const ScriptLine& line : lines) {
            if (!line.IsEmpty()) {
                Execute(line);
            }
        }
    } catch (const Abort&) {
    }
    // Reached after an Abort as well, so Wine has been stopped before the totals are printed.
    Shutdown();
    if (m_nSkipped > 0) {
        m_out << m_nSkipped << " skipped (this ground cannot carry them out)\n";
    }
    m_out << m_nPassed << " passed, " << m_nFailed << " failed\n";
    // Skipped lines do not make the run fail. The error flag is needed beside the count, since an
    // aborted run may have no failed check.
    return m_nFailed == 0 && !m_bError ? 0 : 1;
}

void WineScenario::Execute(const ScriptLine& line) {
    try {
        const ScenarioVerb* verb = FindScenarioVerb(line);
        // Both kinds of skip are decided before the boot, so a line this ground cannot carry out
        // neither starts Wine nor ends the run.
        if (verb != nullptr && verb->wine == nullptr) {
            Skip(line, verb->wineSkip);
            return;
        }
        if (auto why = WhyUnsupported(line)) {
            Skip(line, *why);
            return;
        }
        if (verb == nullptr) {
            ThrowUnknownLine(line);
        }
        // Wine starts with the first line that is no set-up. Until then set-up lines change the
        // machine alone, and a scenario made of nothing else does not start Wine at all.
        if (verb->kind != VerbKind::Setup && !m_bBooted) {
            Boot();
        }
        // Consecutive checks share m_exitsSeenNow; the next line of another kind hands its entries
        // on to m_seenExits.
        if (verb->kind != VerbKind::Check) {
            m_seenExits.merge(m_exitsSeenNow);
        }
        (this->*verb->wine)(line);
    } catch (const ScriptError& e) {
        // Reported under the number of the line being run, so the errors that the boot steps raise
        // with number 0 still point at the line that caused the boot.
        Error(line, e.Reason());
    } catch (const std::invalid_argument&) {
        // std::stoi and std::stoul throw this for a word that is no number, as in `wait soon`.
        Error(line, "a number is expected");
    }
}

void WineScenario::SetupLine(const ScriptLine& line) {
    // The machine changes first; the rest brings a running Wine into line with it.
    m_setup.Apply(line);
    const std::string& command = line.Command();
    // Stays empty before the boot, when InstallProgram will copy the machine's files in one go,
    // and for any other command.
    const std::string path =
        m_bBooted && command == "file" ? ProgramText(Word(line, 1)) : std::string();
    if (machine::Drives::DriveLetterOf(path) == 'C') {
        // Drive C: is Wine's now: the file goes there as it would have before the start.
        auto from = M().GetDrives().HostPath(path);
        auto to = m_wineDriveC->HostPath(path);
        if (from && to && std::filesystem::is_regular_file(*from)) {
            CopyToWineC(*from, *to, m_options.standIns / "OmbiGround.exe");
        }
    }
    // Plugging and faults reach Wine through the machine's controllers and broadcasts; the
    // other set-up lines change what the prefix holds.
    if (m_bBooted && command != "plug" && command != "unplug" && command != "replug" &&
        command != "fault") {
        SyncDevices();
    }
}

void WineScenario::WaitLine(const ScriptLine& line) {
    const int ms = std::stoi(Word(line, 1));
    m_server->ServeFor(milliseconds(std::max(ms, 0)));
}

// For lines whose verb has a Wine handler but whose words ask for something this ground cannot do.
// An empty result lets Execute go on.
std::optional<std::string> WineScenario::WhyUnsupported(const ScriptLine& line) {
    const std::string& command = line.Command();
    const std::string what = line.words.size() > 1 ? line.words[1].text : "";
    if (command == "sysmenu" && what == "about") {
        return "the About item of a system menu is not chosen under Wine yet";
    }
    // The code page comes from the machine's language, so a machine has to exist before it is
    // asked. Under a single-byte code page the line goes ahead.
    if (command == "type" && line.words.size() > 2 && m_setup.HasMachine() &&
        HasDoubleByteCharacter(line.words[2].text, M().Lang().codePage)) {
        return "Wine's edit control makes each byte of a double-byte character that comes "
               "through the program's ANSI window procedure a character of its own (see "
               "wine-ground.md)";
    }
    return std::nullopt;
}

// Process helpers.

void WineScenario::Spawn(const std::vector<std::string>& args, bool wait) {
    // Handed on in the environment, which is how the child and what it starts learn where to reach
    // the server.
    const std::string port = m_server ? std::to_string(m_server->Port()) : "";
    const auto language = M().Options().language;
    // For other languages the string is empty and the child keeps the locale of this process.
    const std::string locale = language == machine::Language::ZhTw   ? "zh_TW.UTF-8"
                               : language == machine::Language::ZhCn ? "zh_CN.UTF-8"
                                                                     : "";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("WINEPREFIX", m_prefix.c_str(), 1);
        ::setenv("WINEDEBUG", "-all", 1);
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // Wine takes the user's language and code page from the locale.
        if (!locale.empty()) {
            ::setenv("LC_ALL", locale.c_str(), 1);
            ::setenv("LANG", locale.c_str(), 1);
        }
        if (!port.empty()) {
            ::setenv("OMBI_GROUND_PORT", port.c_str(), 1);
        }
        // Keeps the output of Wine and its helpers out of the scenario's transcript.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // execvp wants a null-ended array of char pointers and looks the name up in PATH. It
        // returns just when it fails; _exit(127) then ends the child without running destructors
        // or flushing buffers copied from the parent.
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        // Covers a failed fork. A command that cannot be executed shows up as a child that ends
        // with 127.
        throw ScriptError(0, "cannot start " + args.front());
    }
    // The helper commands are waited for, because the next step builds on their result. The driver
    // is the one process left running, and Shutdown needs its pid.
    if (wait) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    } else {
        m_driverPid = pid;
    }
}

void WineScenario::MakePrefix() {
    char pattern[] = "/tmp/ombi-wine-XXXXXX";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/ombi-wine-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable, zero-ended
    // buffer. If no folder can be made under TMPDIR, /tmp is tried next.
    std::vector<char> buffer(base.begin(), base.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    if (made == nullptr) {
        made = ::mkdtemp(pattern);
    }
    if (made == nullptr) {
        throw ScriptError(0, "cannot make a folder for the Wine prefix");
    }
    // Stored before the prefix is filled, so that Shutdown can remove one that was left half made.
    m_work = made;
    m_prefix = m_work / "prefix";
    // system.reg shows that the template has been booted; an empty or absent folder falls through
    // to wineboot.
    if (!m_options.prefixTemplate.empty() &&
        std::filesystem::exists(m_options.prefixTemplate / "system.reg")) {
        CopyPrefix(m_options.prefixTemplate, m_prefix);
    } else {
        std::filesystem::create_directories(m_prefix);
        Spawn({"wineboot", "-i"}, true);
        // Returns once the last Wine process of the prefix has gone and its registry is on disk.
        // SyncDrives appends to system.reg afterwards, and a server still running would write its
        // own copy over that.
        Spawn({"wineserver", "-w"}, true);
    }
}

void WineScenario::Boot() {
    machine::Machine& m = M();
    // Utf8 and ProgramText take their code page from the current machine, so this has to come
    // before any use of them.
    machine::SetCurrent(&m);
    // Entries logged during set-up are printed here, later ones by the sink. Setting the sink
    // after the loop keeps an entry from appearing twice.
    for (const auto& entry : m.Log().Entries()) {
        m_out << entry.timeMs << " " << ToUtf8(entry.text, m.Lang().codePage) << "\n";
    }
    m.Log().SetSink([this, &m](const machine::Transcript::Entry& entry) {
        m_out << entry.timeMs << " " << ToUtf8(entry.text, m.Lang().codePage) << "\n";
    });
    // Checked before a folder or process exists, so a build that was not run is reported in words
    // and leaves nothing to clean up.
    for (const char* file : {"setupapi.dll", "wnaspi32.dll", "OmbiGround.exe"}) {
        if (!std::filesystem::exists(m_options.standIns / file)) {
            throw ScriptError(0, (m_options.standIns / file).string() +
                                     " is missing (scripts/build-windows builds it)");
        }
    }
    if (!std::filesystem::exists(m_options.exe)) {
        throw ScriptError(0,
                          m_options.exe.string() + " is missing (scripts/build-windows builds it)");
    }
    // Has to exist before the first Spawn, which passes its port on.
    m_server = std::make_unique<GroundServer>();
    // OMBI_WINE_TRACE=1 shows every request of the stand-ins and its answer (for finding
    // where Wine and the machine part ways).
    const char* trace = std::getenv("OMBI_WINE_TRACE");
    const bool tracing = trace != nullptr && *trace == '1';
    // Sends the device changes that were held back while a request was being answered.
    m_server->SetAfterRequest([this] { SendBroadcasts(); });
    m_server->SetHandler([this, tracing](int client, const std::string& line) {
        // Makes Broadcast and Announce queue whatever the machine does during the request, for
        // instance a fault that pulls the disk out.
        m_bAnswering = true;
        auto answer = Request(client, line);
        m_bAnswering = false;
        if (tracing) {
            std::cerr << "ground: " << line.substr(0, 120) << " -> "
                      << answer.value_or("(parked)").substr(0, 120) << "\n";
        }
        return answer;
    });
    MakePrefix();
    // Set before the driver starts: from here on Shutdown stops Wine, whereas earlier it has a
    // folder to remove and nothing else.
    m_bBooted = true;
    InstallProgram();
    // Wine learns of its drives as it starts: the drives the machine has now are there
    // before the first Wine process, with their kinds.
    SyncDrives();
    Spawn({"wine", "C:\\ombiground\\OmbiGround.exe"}, false);
    if (!m_server->WaitForDriver(std::chrono::seconds(90))) {
        throw ScriptError(0, "the driver program did not start under Wine");
    }
    // Goes through the driver, so it has to wait for it, and comes before any `start` line, so
    // that the library overrides are in place when the program loads.
    WriteWineSettings();
    SyncDevices();
    for (const auto& disk : m.Disks()) {
        if (disk->IsPlugged()) {
            // Records the letters of disks plugged during set-up, since no arrival is announced
            // for them and the later removal needs the mask. Bit 0 is A:, so a disk on E: has 1 <<
            // 4 = 16.
            unsigned mask = 0;
            for (int unit = 0; unit < disk->UnitCount(); ++unit) {
                if (char letter = m.DriveLetterOf(*disk, unit)) {
                    mask |= 1u << (letter - 'A');
                }
            }
            m_volumeMasks[disk.get()] = mask;
        }
    }
    // Added last, so the changes made during set-up cause no broadcasts: the program finds those
    // disks in place when it starts.
    m.AddPlugListener([this](machine::FlashDisk& disk, bool plugged) { Announce(disk, plugged); });
    m.AddMediaChangeListener([this](machine::FlashDisk& disk, int unit) {
        if (char letter = M().DriveLetterOf(disk, unit)) {
            const std::string mask = std::to_string(1u << (letter - 'A'));
            // A new medium is told as a removal and an arrival of the same volume: for E: both
            // carry "volume 16 1".
            Broadcast(kDbtRemoveComplete, "volume " + mask + " " + std::to_string(kDbtfMedia));
            Broadcast(kDbtArrival, "volume " + mask + " " + std::to_string(kDbtfMedia));
        }
    });
}

// The program's folder (the working directory) holds Ombi.exe and the stand-in libraries;
// drive C: is Wine's, with the files the scenario put on the machine's.
void WineScenario::InstallProgram() {
    machine::Machine& m = M();
    const std::filesystem::path driveC = m_prefix / "drive_c";
    // The checks read Wine's drive C: through a view of it as a machine's drive.
    const std::filesystem::path view = m_work / "wine-c";
    std::filesystem::create_directories(view);
    // machine::Drives expects its C: in a folder of this name, so the link lets it read Wine's
    // drive under the machine's rules.
    std::filesystem::create_directory_symlink(driveC, view / "drive-c");
    m_wineDriveC = std::make_unique<machine::Drives>(view);
    // Gives the view the same starting folder as the machine's drives, so a relative path means
    // the same file on both.
    m_wineDriveC->SetWorkingDirectory(m.GetDrives().WorkingDirectory());
    const std::filesystem::path machineC = m.GetDrives().HostDir('C');
    // Folders are made as well as files, so that empty ones exist under Wine too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machineC)) {
        if (entry.is_regular_file()) {
            CopyToWineC(entry.path(), driveC / entry.path().lexically_relative(machineC),
                        m_options.standIns / "OmbiGround.exe");
        } else if (entry.is_directory()) {
            std::filesystem::create_directories(driveC / entry.path().lexically_relative(machineC));
        }
    }
    std::filesystem::create_directories(driveC / "ombiground");
    // The fixed place from which Boot starts the driver.
    std::filesystem::copy_file(m_options.standIns / "OmbiGround.exe",
                               driveC / "ombiground" / "OmbiGround.exe",
                               std::filesystem::copy_options::overwrite_existing);
    std::string cwd = m.GetDrives().WorkingDirectory();
    std::filesystem::path folder;
    // For C:\Tools\App the rest is \Tools\App, which becomes /Tools/App, then Tools/App, and the
    // folder is drive_c/Tools/App. A small c: is accepted too.
    if (cwd.size() >= 2 && std::toupper(static_cast<unsigned char>(cwd[0])) == 'C' &&
        cwd[1] == ':') {
        folder = driveC;
        std::string rest = cwd.substr(2);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        // An absolute path on the right of /= would replace driveC altogether, so the leading
        // slashes have to go.
        while (!rest.empty() && rest.front() == '/') {
            rest.erase(0, 1);
        }
        folder /= rest;
    } else if (auto host = m.GetDrives().HostPath(cwd)) {
        // On any other drive the program goes into the machine's own folder for it, which
        // SyncDrives links into the prefix.
        folder = *host;
    } else {
        throw ScriptError(0, "the working directory " + cwd + " is on no drive of the machine");
    }
    std::filesystem::create_directories(folder);
    m_programDir = folder;
    m_programPath = cwd + (cwd.empty() || cwd.back() == '\\' ? "" : "\\") + "Ombi.exe";
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(m_options.exe, folder / "Ombi.exe", overwrite);
    std::filesystem::copy_file(m_options.standIns / "setupapi.dll", folder / "setupapi.dll",
                               overwrite);
    std::filesystem::copy_file(m_options.standIns / "wnaspi32.dll", folder / "wnaspi32.dll",
                               overwrite);
}

void WineScenario::WriteWineSettings() {
    auto set = [this](const char* hive, const std::string& key, const std::string& name,
                      const std::string& value) {
        // The data of a REG_SZ value includes its closing zero, so one is added before the text is
        // turned into hex.
        m_server->AskDriver("regval " + std::string(hive) + " " + Hex(key) + " " + Hex(name) + " " +
                            std::to_string(kRegSz) + " " + Hex(value + std::string(1, '\0')));
    };
    set("HKCU", "Software\\Wine", "Version", WineVersionName(M().Options().os));
    // No window manager runs: Wine draws the captions, and a hide does not wait for one.
    set("HKCU", "Software\\Wine\\X11 Driver", "Decorated", "N");
    set("HKCU", "Software\\Wine\\X11 Driver", "Managed", "N");
    // Ombi.exe, and only it, takes the stand-ins beside it over Wine's own libraries.
    set("HKCU", "Software\\Wine\\AppDefaults\\Ombi.exe\\DllOverrides", "setupapi", "native");
    set("HKCU", "Software\\Wine\\AppDefaults\\Ombi.exe\\DllOverrides", "wnaspi32", "native");
}

// Copies one hive depth first, values before subkeys. The root is called with an empty path.
void WineScenario::WriteTree(const char* hive, const machine::RegKey& key,
                             const std::string& path) {
    for (const auto& value : key.Values()) {
        m_server->AskDriver("regval " + std::string(hive) + " " + Hex(path) + " " +
                            Hex(value.name) + " " + std::to_string(value.type) + " " +
                            Hex(Bytes(value.data)));
    }
    // A key with values or subkeys comes into being with them, so just an empty leaf needs a
    // request of its own; an empty root needs none.
    if (key.Values().empty() && key.Subkeys().empty() && !path.empty()) {
        m_server->AskDriver("regmake " + std::string(hive) + " " + Hex(path));
    }
    for (const auto& subkey : key.Subkeys()) {
        // The root adds no name, so its children start the path: SYSTEM, then SYSTEM\Select below
        // it.
        WriteTree(hive, *subkey, path.empty() ? subkey->Name() : path + "\\" + subkey->Name());
    }
}

// The registry views and the drives as the machine has them now.
void WineScenario::SyncDevices() {
    machine::Machine& m = M();
    const bool is9x = m.Os().Is9x();
    // What the machine keeps of the disks replaces what Wine has there.
    m_server->AskDriver("regclear HKLM " + Hex("SYSTEM\\MountedDevices"));
    // The requests for these keys go out ahead of the WriteTree calls, which then put the
    // machine's present values in place.
    m_server->AskDriver("regkey HKLM " + Hex("SYSTEM\\CurrentControlSet\\Enum\\USBSTOR"));
    m_server->AskDriver("regkey HKLM " + Hex("SYSTEM\\CurrentControlSet\\Services\\Disk\\Enum"));
    if (is9x) {
        m_server->AskDriver("regkey HKLM " + Hex("Enum"));
        m_server->AskDriver("regkey HKDD " + Hex("Config Manager\\Enum"));
    }
    WriteTree("HKLM", *m.Reg().Root(machine::Hive::LocalMachine), "");
    WriteTree("HKDD", *m.Reg().Root(machine::Hive::DynData), "");
    WriteTree("HKCU", *m.Reg().Root(machine::Hive::CurrentUser), "");
    SyncDrives();
}

void WineScenario::SyncDrives() {
    machine::Machine& m = M();
    const std::filesystem::path devices = m_prefix / "dosdevices";
    // The first call comes before the driver runs and changes just the files of the prefix; later
    // calls also tell the running Wine.
    const bool running = m_server->HasDriver();
    std::vector<char> present;
    std::string kinds;
    // Starts at D because C: is Wine's own drive_c.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if (m.GetDrives().IsPresent(letter)) {
            present.push_back(letter);
        }
    }
    // Takes away the letters linked by an earlier call that the machine no longer has; other links
    // of the prefix are left alone.
    for (char letter : m_linkedLetters) {
        if (std::find(present.begin(), present.end(), letter) != present.end()) {
            continue;
        }
        const std::string name(1, static_cast<char>(std::tolower(letter)));
        std::error_code ignored;
        std::filesystem::remove(devices / (name + ":"), ignored);
        if (running) {
            m_server->AskDriver("dosdevice " + name + " -");
        }
    }
    for (char letter : present) {
        const std::string name(1, static_cast<char>(std::tolower(letter)));
        const std::filesystem::path folder = m.GetDrives().HostDir(letter);
        std::error_code ignored;
        // A link that already points at the folder needs nothing. If there is none, read_symlink
        // returns an empty path, which differs from the folder, and the link is made below.
        if (std::filesystem::read_symlink(devices / (name + ":"), ignored) == folder) {
            continue;
        }
        // Creating a link fails on a name that is taken, so a link to another folder goes first.
        std::filesystem::remove(devices / (name + ":"), ignored);
        std::filesystem::create_directory_symlink(folder, devices / (name + ":"));
        const auto kind = m.GetDrives().KindOf(letter);
        const std::string type = kind == machine::DriveKind::CdRom    ? "cdrom"
                                 : kind == machine::DriveKind::Remote ? "network"
                                 : kind == machine::DriveKind::Fixed  ? "hd"
                                                                      : "floppy";
        // One line of the registry section written below, for example "e:"="floppy" for a
        // removable drive.
        kinds += "\"" + name + ":\"=\"" + type + "\"\n";
        if (running) {
            // Wine's mount manager has read its drives already: the new one is defined
            // in the running system, through the root folder Wine gives the host's files.
            m_server->AskDriver("dosdevice " + name + " " + Hex("Z:" + folder.string()));
        }
    }
    // What the next call compares with to find the drives that have gone.
    m_linkedLetters = present;
    if (!kinds.empty() && !running) {
        // Before Wine runs, its registry is the prefix's file, in Wine's own text form.
        std::ofstream system(m_prefix / "system.reg", std::ios::app);
        // The section name has doubled backslashes in this file format, and the C++ literal
        // doubles each of them again.
        system << "\n[Software\\\\Wine\\\\Drives] 1700000000\n" << kinds;
    }
    if (const char* trace = std::getenv("OMBI_WINE_TRACE");
        running && trace != nullptr && *trace == '1') {
        std::cerr << "ground: drives under Wine: " << m_server->AskDriver("drives").value_or("?")
                  << "\n";
    }
}

// The system's device broadcasts reach the program's windows when it next takes messages:
// one that comes while the program waits for a command of ours goes out once it is answered.
void WineScenario::Broadcast(unsigned event, const std::string& how) {
    // Queued even when it could go out at once, so the order of events is kept.
    m_broadcasts.push_back("devchange " + std::to_string(event) + " " + how);
    if (!m_bAnswering && !m_server->IsAsking()) {
        SendBroadcasts();
    }
}

void WineScenario::SendBroadcasts() {
    // While the driver is being asked, a request of the program can end and call this again. The
    // flag turns that call away, and a broadcast added meanwhile is picked up by the loop of the
    // outer call.
    if (m_bSending) {
        return;
    }
    m_bSending = true;
    // Announcements go first: each one updates Wine's registry and drives and queues the
    // broadcasts that the second loop sends.
    while (!m_announcements.empty()) {
        const auto [disk, plugged] = m_announcements.front();
        m_announcements.erase(m_announcements.begin());
        AnnounceNow(*disk, plugged);
    }
    while (!m_broadcasts.empty()) {
        // Copied and taken off before the driver is asked, because the queue may grow during the
        // wait.
        const std::string next = m_broadcasts.front();
        m_broadcasts.erase(m_broadcasts.begin());
        m_server->AskDriver(next);
    }
    m_bSending = false;
}

// A disk pulled out by a fault comes while the program waits for the answer to its request,
// and the driver may be waiting for the program (typing into it): what Wine is told of the
// change waits until the answer is out, as a real system fails the request at once.
void WineScenario::Announce(machine::FlashDisk& disk, bool plugged) {
    // Keeps a pointer to the disk, which has to live until the announcement is sent.
    m_announcements.emplace_back(&disk, plugged);
    if (!m_bAnswering && !m_server->IsAsking()) {
        SendBroadcasts();
    }
}

// What the system tells the windows when a disk comes or goes, after its views changed.
void WineScenario::AnnounceNow(machine::FlashDisk& disk, bool plugged) {
    machine::Machine& m = M();
    // A program that hears of a change may look at the registry and the drives straight away, so
    // they are brought up to date before the first broadcast.
    SyncDevices();
    // Interface broadcasts go out on the NT systems alone; Windows 95, 98 and Me hear of volumes.
    const bool nt = !m.Os().Is9x();
    const std::string usbName = "\\\\?\\USB#VID_0D5A&PID_4F27#" +
                                machine::ToUpperAscii(disk.Names().usbInstance) +
                                "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    const std::string usbGuid =
        Hex(std::string(reinterpret_cast<const char*>(kUsbDeviceBytes), 16));
    const std::string diskGuid =
        Hex(std::string(reinterpret_cast<const char*>(kDiskInterfaceBytes), 16));
    if (plugged) {
        if (nt) {
            // Arrival runs from the USB device to its disk interfaces to the volumes; removal
            // below takes the reverse order.
            Broadcast(kDbtArrival, "interface " + usbGuid + " " + Hex(usbName));
            for (int unit = 0; unit < disk.UnitCount(); ++unit) {
                Broadcast(kDbtArrival,
                          "interface " + diskGuid + " " + Hex(disk.InterfacePath(unit)));
            }
        }
        // One broadcast covers all volumes of the disk: units on E: and F: give 16 + 32 = 48.
        unsigned mask = 0;
        for (int unit = 0; unit < disk.UnitCount(); ++unit) {
            if (char letter = m.DriveLetterOf(disk, unit)) {
                mask |= 1u << (letter - 'A');
            }
        }
        // Kept for the removal, when the disk no longer has letters to ask for.
        m_volumeMasks[&disk] = mask;
        if (mask != 0) {
            Broadcast(kDbtArrival, "volume " + std::to_string(mask) + " 0");
        }
        return;
    }
    // A disk without an entry yields 0 here, and then no volume broadcast follows.
    const unsigned mask = m_volumeMasks[&disk];
    m_volumeMasks.erase(&disk);
    if (mask != 0) {
        Broadcast(kDbtRemoveComplete, "volume " + std::to_string(mask) + " 0");
    }
    if (nt) {
        for (int unit = 0; unit < disk.UnitCount(); ++unit) {
            Broadcast(kDbtRemoveComplete,
                      "interface " + diskGuid + " " + Hex(disk.InterfacePath(unit)));
        }
        Broadcast(kDbtRemoveComplete, "interface " + usbGuid + " " + Hex(usbName));
    }
}

void WineScenario::Shutdown() {
    if (!m_bBooted) {
        // A prefix that could not be made whole goes too.
        std::error_code ignored;
        if (!m_work.empty()) {
            std::filesystem::remove_all(m_work, ignored);
        }
        return;
    }
    // Cleared first, so a second call does not ask the driver or stop Wine again.
    m_bBooted = false;
    if (m_server) {
        // The driver gets up to five seconds for each request, and the answers are not looked at,
        // because wineserver -k ends whatever is left.
        m_server->AskDriver("kill", milliseconds(5000));
        m_server->AskDriver("quit", milliseconds(5000));
    }
    Spawn({"wineserver", "-k"}, true);
    if (m_driverPid > 0) {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs, its pid when it is collected and -1
        // after that. The loop waits up to 50 times 100 ms, about five seconds, and a 0 in the
        // test below means the driver still runs and has to be killed.
        for (int i = 0; i < 50 && ::waitpid(m_driverPid, &status, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(milliseconds(100));
        }
        if (::waitpid(m_driverPid, &status, WNOHANG) == 0) {
            ::kill(m_driverPid, SIGKILL);
            ::waitpid(m_driverPid, &status, 0);
        }
    }
    // Waits for the last Wine process, so none writes into the prefix while it is being removed.
    Spawn({"wineserver", "-w"}, true);
    // OMBI_WINE_KEEP=1 keeps the prefix for a look at what Wine had.
    if (const char* keep = std::getenv("OMBI_WINE_KEEP"); keep != nullptr && *keep == '1') {
        m_out << "the Wine prefix is kept in " << m_prefix.string() << "\n";
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_work, ignored);
}

// Requests from the stand-in libraries in Ombi.exe.

std::optional<std::string> WineScenario::Request(int client, const std::string& line) {
    const auto w = LinkWords(line);
    if (w.empty()) {
        // The common answer to a request that is empty, unknown or has the wrong number of words.
        return "err 87";
    }
    machine::Machine& m = M();
    const auto& tree = m.Views().Tree();
    if (w[0] == "interfaces") {
        std::string answer = "ok";
        for (const auto& face : m.Views().Interfaces()) {
            // Interfaces of other classes are left out. A path that cannot be read is sent as "-",
            // so each node keeps its two words.
            if (face.classGuid == kDiskInterfaceClass) {
                answer += " " + std::to_string(face.node) + " " +
                          (face.detailReadable ? Hex(face.path) : "-");
            }
        }
        return answer;
    }
    if ((w[0] == "child" || w[0] == "sibling" || w[0] == "deviceid") && w.size() == 2) {
        const auto node = static_cast<machine::DeviceTree::Node>(std::stoul(w[1]));
        // An unknown node and a node without a relative are different results, so the node is
        // checked before its child or sibling is asked for.
        if (!tree.Exists(node)) {
            return "cr " + std::to_string(kCrInvalidDevnode);
        }
        if (w[0] == "deviceid") {
            return "ok " + Hex(tree.InstanceId(node));
        }
        auto next = w[0] == "child" ? tree.FirstChild(node) : tree.NextSibling(node);
        return next ? "ok " + std::to_string(*next) : "cr " + std::to_string(kCrNoSuchDevnode);
    }
    if (w[0] == "open" && w.size() == 2) {
        auto handle = m.OpenUnit(LinkUnhex(w[1]));
        return handle ? "ok " + std::to_string(*handle) : "none";
    }
    if (w[0] == "close" && w.size() == 2) {
        m.Objects().Close(static_cast<machine::KernelObjects::Handle>(std::stoul(w[1])));
        return "ok";
    }
    if (w[0] == "scsi" && w.size() == 7) {
        m_lastDiskRequest = std::chrono::steady_clock::now();
        return Scsi(w);
    }
    if (w[0] == "aspi") {
        // `exec` is the one ASPI request that sends a command to a disk, so the others do not
        // count as disk requests.
        if (w.size() > 1 && w[1] == "exec") {
            m_lastDiskRequest = std::chrono::steady_clock::now();
        }
        return Aspi(w);
    }
    bool park = false;
    // Whatever is no device request is taken as a report of what the program did.
    std::string answer = Hook(client, w, &park);
    // No answer goes out now: the client stays blocked until GroundServer::Answer is called for
    // it.
    if (park) {
        return std::nullopt;
    }
    return answer;
}

std::string WineScenario::Scsi(const std::vector<std::string>& w) {
    machine::Machine& m = M();
    auto* device = m.LiveDevice(static_cast<machine::KernelObjects::Handle>(std::stoul(w[1])));
    // The handle no longer leads to a disk that is there.
    if (device == nullptr) {
        return "err " + std::to_string(kErrorDeviceNotConnected);
    }
    const auto direction = DirectionOf(w[2]);
    const std::size_t length = std::stoul(w[3]);
    std::string cdb = LinkUnhex(w[5]);
    std::string data = direction == machine::DataDirection::Out ? LinkUnhex(w[6]) : std::string();
    // Brings the buffer to the announced length in each direction: zeros to be filled for a read,
    // sent data cut or padded to fit for a write.
    data.resize(length);
    auto result = m.ExecuteScsi(
        device->Disk(), device->Unit(),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cdb.data()),
                                      cdb.size()),
        direction,
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(data.data()), data.size()),
        static_cast<std::uint32_t>(std::stoul(w[4])));
    if (!result.sent) {
        return "err " + std::to_string(kErrorAccessDenied);
    }
    if (!result.answered) {
        // An unanswered command may be the one during which a fault pulled the disk out, so the
        // plug state is read after the command.
        return "err " + std::to_string(device->Disk().IsPlugged() ? kErrorSemTimeout
                                                                  : kErrorDeviceNotConnected);
    }
    // The fields are status, sense and data, with "-" for one that does not apply: a successful
    // write answers "ok 0 - -".
    return "ok " + std::to_string(result.status) + " " +
           (result.Good() ? "-" : Hex(FixedSense(result.sense))) + " " +
           (direction == machine::DataDirection::In ? Hex(data) : "-");
}

std::string WineScenario::Aspi(const std::vector<std::string>& w) {
    machine::Machine& m = M();
    if (w.size() == 2 && w[1] == "adapters") {
        return "ok " + std::to_string(m.Aspi().AdapterCount());
    }
    if (w.size() == 2 && w[1] == "targets") {
        return "ok " + std::to_string(machine::AspiBus::kTargetsPerAdapter);
    }
    if (w.size() == 5 && w[1] == "device") {
        auto* disk = m.Aspi().DiskAt(std::stoi(w[2]), std::stoi(w[3]));
        // A unit number beyond the disk's units is reported like an empty address.
        return disk != nullptr && std::stoi(w[4]) < disk->UnitCount() ? "ok 0" : "none";
    }
    if (w.size() == 9 && w[1] == "exec") {
        auto* disk = m.Aspi().DiskAt(std::stoi(w[2]), std::stoi(w[3]));
        const int lun = std::stoi(w[4]);
        if (disk == nullptr || lun >= disk->UnitCount()) {
            // The fields are request status, host-adapter status, target status, sense and data;
            // the later returns keep this order.
            return "ok " + std::to_string(kSsNoDevice) + " 0 0 - -";
        }
        const auto direction = DirectionOf(w[5]);
        std::string cdb = LinkUnhex(w[7]);
        std::string data =
            direction == machine::DataDirection::Out ? LinkUnhex(w[8]) : std::string();
        data.resize(std::stoul(w[6]));
        auto result = m.ExecuteScsi(
            *disk, lun,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cdb.data()),
                                          cdb.size()),
            direction,
            std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(data.data()), data.size()));
        if (!result.answered) {
            return disk->IsPlugged() ? "ok " + std::to_string(kSsErr) + " " +
                                           std::to_string(kHaStatTimeout) + " 0 - -"
                                     : "ok " + std::to_string(kSsNoDevice) + " 0 0 - -";
        }
        const int status = result.Good() ? kSsComp : kSsErr;
        return "ok " + std::to_string(status) + " 0 " + std::to_string(result.status) + " " +
               (result.Good() ? "-" : Hex(FixedSense(result.sense))) + " " +
               (direction == machine::DataDirection::In ? Hex(data) : "-");
    }
    return "err 87";
}

// What the program's calls showed: recorded for the checks and the transcript.
std::string WineScenario::Hook(int client, const std::vector<std::string>& w, bool* park) {
    machine::Machine& m = M();
    const std::string& what = w[0];
    // Each branch tests the number of words before it reads them, so a report of another shape
    // drops through to the refusal at the end.
    if (what == "debug" && w.size() == 2) {
        m_debug.push_back(LinkUnhex(w[1]));
        m.Record("debug \"" + m_debug.back() + "\"");
    } else if (what == "shell" && w.size() == 4) {
        m_shell.push_back({LinkUnhex(w[1]), LinkUnhex(w[2]), w[3] == "1"});
        m.Record("shellexecute \"" + m_shell.back().verb + "\" \"" + m_shell.back().file + "\"" +
                 (m_shell.back().started ? "" : " (nothing started)"));
    } else if (what == "tray" && w.size() == 6) {
        const unsigned message = static_cast<unsigned>(std::stoul(w[1]));
        // Adding and modifying count with a 1 as the last word; a delete clears the icon whatever
        // that word is.
        if (w[5] == "1" && (message == 0 || message == 1)) {
            m_tray = TrayIcon{std::stoul(w[2]), static_cast<unsigned>(std::stoul(w[3])),
                              static_cast<unsigned>(std::stoul(w[4]))};
            m.Record(message == 0 ? "tray add" : "tray modify");
        } else if (message == 2) {
            m_tray.reset();
            m.Record("tray delete");
        }
    } else if (what == "msgbox" && w.size() >= 4 && w[1] == "open") {
        MessageBoxCall box{LinkUnhex(w[3]), LinkUnhex(w.size() > 4 ? w[4] : "-"),
                           static_cast<unsigned>(std::stoul(w.size() > 5 ? w[5] : "0"))};
        m.Record("msgbox \"" + box.caption + "\" \"" + box.text + "\"");
        // Keyed by the number in the report. OkLine takes the highest key as the top box, so the
        // numbers have to grow as boxes open.
        m_boxes[std::stoi(w[2])] = box;
    } else if (what == "msgbox" && w.size() >= 3 && w[1] == "close") {
        m_boxes.erase(std::stoi(w[2]));
    } else if (what == "menu" && w.size() >= 3 && w[1] == "open") {
        MenuSeen menu{static_cast<unsigned>(std::stoul(w[2])), {}};
        // id:kind, the kind e (enabled), g (greyed) or s (separator)
        for (std::size_t i = 3; i < w.size(); ++i) {
            const auto colon = w[i].find(':');
            if (colon != std::string::npos && colon + 1 < w[i].size()) {
                menu.items.push_back({static_cast<unsigned>(std::stoul(w[i].substr(0, colon))),
                                      w[i][colon + 1] == 'g', w[i][colon + 1] == 's'});
            }
        }
        m.Record("menu " + std::to_string(menu.resource));
        m_menu = menu;
    } else if (what == "menu" && w.size() == 2 && w[1] == "wait") {
        // The scenario's choice and the program's question can come in either order. A choice made
        // earlier is handed over and used up here; otherwise the client is parked and MenuLine
        // answers it.
        if (m_menuChoice) {
            std::string choice = *m_menuChoice;
            m_menuChoice.reset();
            return choice;
        }
        m_menuWaiter = client;
        *park = true;
    } else if (what == "menu" && w.size() == 2 && w[1] == "close") {
        m_menu.reset();
        m_menuChoice.reset();
        // A menu can close without a choice; a client still parked needs an answer then, or it
        // would stay blocked.
        if (m_menuWaiter >= 0) {
            m_server->Answer(m_menuWaiter, "closed");
            m_menuWaiter = -1;
        }
        m.Record("menu closed");
    } else {
        return "err 87";
    }
    return "ok";
}

// Input lines.

std::vector<std::string> WineScenario::Driver(const ScriptLine& line, const std::string& request) {
    auto answer = m_server->AskDriver(request);
    // Error throws, so the answer is read below just when there is one.
    if (!answer) {
        Error(line, "the driver program under Wine did not answer");
    }
    return LinkWords(*answer);
}

// Sends an input to the driver, giving Wine time to bring up the window it needs.
void WineScenario::DriverInput(const ScriptLine& line, const std::string& request) {
    const auto until = std::chrono::steady_clock::now() + kInputPatience;
    for (;;) {
        auto w = Driver(line, request);
        if (!w.empty() && w[0] == "ok") {
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            // The second word of a refusal is the driver's reason, in hex.
            Error(line, w.size() > 1 ? LinkUnhex(w[1]) : "the driver refused it");
        }
        // Serving between two tries is what lets the program get on and open the window being
        // waited for.
        m_server->ServeFor(milliseconds(100));
    }
    m_server->ServeFor(kSettle);
}

void WineScenario::Start(const ScriptLine& line) {
    const std::string cwd = M().GetDrives().WorkingDirectory();
    // The path is quoted so that a folder name with blanks stays one argument. Unlike the inputs,
    // a start is not tried again.
    auto w = Driver(line, "start " + Hex(cwd) + " " + Hex("\"" + m_programPath + "\""));
    if (w.empty() || w[0] != "ok") {
        Error(line, w.size() > 1 ? LinkUnhex(w[1]) : "Ombi.exe did not start");
    }
    m_bStarted = true;
    M().Record("process start Ombi.exe (pid " + w[1] + ")");
    m_server->ServeFor(kSettle);
}

// The conditions passed in look at fields that Hook changes as requests arrive, so the wait has to
// serve them. A condition that already holds costs no time.
template <class Present>
void WineScenario::WaitFor(const ScriptLine& line, Present present, const char* what) {
    const auto until = std::chrono::steady_clock::now() + kInputPatience;
    while (!present()) {
        if (std::chrono::steady_clock::now() >= until) {
            Error(line, what);
        }
        m_server->ServeFor(milliseconds(50));
    }
}

void WineScenario::ClickLine(const ScriptLine& line) {
    // Timers run late on a loaded host: a control that the program enables a moment from now
    // gets that moment before the click (a click on a disabled one does nothing).
    const auto enabledBy = std::chrono::steady_clock::now() + kEnablePatience;
    for (;;) {
        auto w = Driver(line, "control " + Word(line, 1));
        // "ok 1" stands for an enabled control. When the time is up the click is sent all the
        // same, and DriverInput reports it if the driver refuses.
        if ((w.size() >= 2 && w[0] == "ok" && w[1] == "1") ||
            std::chrono::steady_clock::now() >= enabledBy) {
            break;
        }
        m_server->ServeFor(milliseconds(100));
    }
    DriverInput(line, "click " + Word(line, 1));
}

void WineScenario::TypeLine(const ScriptLine& line) {
    // The scenario's UTF-8 is turned into the program's code page first, so the driver gets the
    // bytes an ANSI window expects.
    DriverInput(line, "type " + Word(line, 1) + " " + Hex(ProgramText(Word(line, 2))));
}

void WineScenario::KeyLine(const ScriptLine& line) {
    const std::string& key = Word(line, 1);
    // Refused here at once; left to the driver, a misspelled key would be tried again for the
    // whole of kInputPatience.
    if (key != "enter" && key != "escape" && key != "tab" && key != "alt+f4") {
        throw ScriptError(line.number, "unknown key '" + key + "'");
    }
    DriverInput(line, "key " + key);
}

void WineScenario::SelectLine(const ScriptLine& line) {
    const auto until = std::chrono::steady_clock::now() + kInputPatience;
    const std::string wanted = Word(line, 2);
    for (;;) {
        auto w = Driver(line, "items " + Word(line, 1));
        // The items start at word 2 of the answer, so the one at word 3 has index 1. A list the
        // program has not filled yet leads to another round.
        for (std::size_t i = 2; i < w.size(); ++i) {
            if (Utf8(LinkUnhex(w[i])) == wanted) {
                DriverInput(line, "select " + Word(line, 1) + " " + std::to_string(i - 2));
                return;
            }
        }
        if (std::chrono::steady_clock::now() >= until) {
            Error(line, "control " + Word(line, 1) + " has no item \"" + wanted + "\"");
        }
        m_server->ServeFor(milliseconds(100));
    }
}

void WineScenario::TrayLine(const ScriptLine& line) {
    const std::string& how = Word(line, 1);
    // A double click is four messages, the first two being those of a single left click.
    std::vector<unsigned> mouse =
        how == "right"      ? std::vector<unsigned>{0x204, 0x205}
        : how == "left"     ? std::vector<unsigned>{0x201, 0x202}
        : how == "dblclick" ? std::vector<unsigned>{0x201, 0x202, 0x203, 0x202}
                            : throw ScriptError(line.number, "tray takes right, left or dblclick");
    WaitFor(
        line, [this] { return m_tray.has_value(); }, "the program has no notification-area icon");
    for (unsigned message : mouse) {
        // Posts what the shell would: the icon's callback message to its window, with the icon's
        // id and the mouse message as parameters.
        Driver(line, "post " + std::to_string(m_tray->hwnd) + " " +
                         std::to_string(m_tray->callback) + " " + std::to_string(m_tray->id) + " " +
                         std::to_string(message));
    }
    m_server->ServeFor(kSettle);
}

void WineScenario::MenuLine(const ScriptLine& line) {
    WaitFor(
        line, [this] { return m_menu.has_value(); }, "no pop-up menu is open");
    std::string choice = "none";
    // The word `none` closes the menu without choosing an item.
    if (Word(line, 1) != "none") {
        // Base 0 accepts decimal and 0x numbers alike.
        const unsigned id = static_cast<unsigned>(std::stoul(Word(line, 1), nullptr, 0));
        auto item =
            std::find_if(m_menu->items.begin(), m_menu->items.end(),
                         [id](const MenuSeen::Item& i) { return i.id == id && !i.separator; });
        if (item == m_menu->items.end()) {
            Error(line, "the open menu has no item " + Word(line, 1));
        }
        if (item->greyed) {
            Error(line, "menu item " + Word(line, 1) + " is greyed");
        }
        choice = "choose " + std::to_string(id);
    }
    // The other half of the `menu wait` exchange in Hook: a parked client is answered now,
    // otherwise the choice is kept until it asks.
    if (m_menuWaiter >= 0) {
        m_server->Answer(m_menuWaiter, choice);
        m_menuWaiter = -1;
    } else {
        m_menuChoice = choice;
    }
    // m_menu is emptied by the program's own report that the menu closed, so this waits until the
    // choice has been taken.
    WaitFor(
        line, [this] { return !m_menu.has_value(); }, "the menu did not close");
    m_server->ServeFor(kSettle);
}

void WineScenario::OkLine(const ScriptLine& line) {
    WaitFor(
        line, [this] { return !m_boxes.empty(); }, "no message box is open");
    // The box on top is the one pressed: a box the program opens right after it closes
    // may come before the next look, so the wait is for this one to go.
    const auto& [top, box] = *m_boxes.rbegin();
    const auto order = top; // a copy to capture: structured bindings are not captured alike
    // Caption and text go back in the program's encoding, as they were reported. The request is
    // built before anything is served, so the reference into m_boxes is not used after the box may
    // have been erased.
    DriverInput(line, "pressok " + Hex(box.caption) + " " + Hex(box.text));
    WaitFor(
        line, [this, order] { return !m_boxes.contains(order); }, "the message box did not close");
}

// From another program to the main window (the window of the notification icon).
void WineScenario::SendToMainWindow(const ScriptLine& line, const std::string& message) {
    WaitFor(
        line, [this] { return m_tray.has_value(); }, "the program has no main window");
    // `message` holds the message number and its first parameter; the 0 is the second. `command
    // 1001` becomes "send HWND 273 1001 0".
    Driver(line, "send " + std::to_string(m_tray->hwnd) + " " + message + " 0");
    m_server->ServeFor(kSettle);
}

void WineScenario::CommandMessageLine(const ScriptLine& line) {
    constexpr unsigned kWmCommand = 0x0111;
    SendToMainWindow(line, std::to_string(kWmCommand) + " " +
                               std::to_string(std::stoul(Word(line, 1), nullptr, 0)));
}

void WineScenario::PcLockLine(const ScriptLine& line) {
    const PcLockMessage pclock = ReadPcLock(line);
    SendToMainWindow(line, std::to_string(pclock.message) + " " + std::to_string(pclock.tag));
}

void WineScenario::SysMenuLine(const ScriptLine& line) {
    const std::string& item = Word(line, 1);
    constexpr unsigned kScMinimize = 0xF020;
    constexpr unsigned kScClose = 0xF060;
    // `about` is skipped by WhyUnsupported and does not get here, though the error text names it
    // as a word of the language.
    const unsigned sc =
        item == "minimize" ? kScMinimize
        : item == "close"
            ? kScClose
            : throw ScriptError(line.number, "sysmenu takes about, minimize or close");
    DriverInput(line, "syscommand " + std::to_string(sc));
}

void WineScenario::Skip(const ScriptLine& line, std::string_view why) {
    // Counted apart from passed and failed, so it shows in the totals without changing the exit
    // status.
    ++m_nSkipped;
    m_out << "SKIP line " << line.number << ": " << line.Command()
          << (line.words.size() > 1 ? " " + line.words[1].text : "") << ": " << why << "\n";
}

// Does not return. Abort is neither of the types Execute catches, so it passes through to Run and
// ends the scenario.
void WineScenario::Error(const ScriptLine& line, const std::string& what) {
    m_bError = true;
    m_out << "ERROR line " << line.number << ": " << what << "\n";
    throw Abort{};
}

// Needs the current machine that Boot sets; SetupLine, which can run earlier, converts through
// ProgramText just after the boot.
std::string WineScenario::Utf8(const std::string& programText) const {
    return ToUtf8(programText, machine::Current().Lang().codePage);
}

std::string WineScenario::ProgramText(const std::string& utf8) const {
    return FromUtf8(utf8, machine::Current().Lang().codePage);
}

} // namespace frontend
