// `ombi --script FILE --ground wine`: the scenario runs against Ombi.exe, the build for
// real Windows, under Wine. The machine of the scenario (its disks with their controllers,
// faults and plug state, its registry views and drives) stays in this process; a fresh
// Wine prefix gets the registry records, drives and files the machine's views hold, and
// the stand-in libraries in Ombi.exe bring every SCSI request here over the ground's link.
// A driver program inside Wine carries out the input lines with real Win32 calls and reads
// the windows for the checks, each check waiting a bounded time for Wine to get there.
// Lines this ground cannot carry out are reported as skipped, with the reason.
#pragma once

#include "frontend/scenario/GroundServer.h"
#include "frontend/scenario/ScenarioVerdicts.h"
#include "platform/machine/Drives.h"
#include "platform/machine/MachineScript.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace frontend {

// A program started on the Wine ground, as the driver program last saw it.
struct WineProcess {
    unsigned long pid = 0;
    bool running = false;
    unsigned long exitCode = 0;
    unsigned long long changed = 0; // when it started, or when it ended
};
// The process an `expect running|exited` line means: as on the simulated PC, the one that
// started or ended last. Input reaches Wine late, so an exit a check has seen already
// (`seenExits`) no longer counts while another process is left: the next check waits for
// the next change instead of passing on the old exit. Null when nothing was started.
const WineProcess* MeantProcess(std::span<const WineProcess> processes,
                                const std::set<unsigned long>& seenExits);

// Until when a check waits for Wine to get there: a while from its start, or from the
// program's last request to a disk when that came later (a program still busy with the disk,
// as in a bounded wait for a unit to become ready, has not got there yet), within a limit.
std::chrono::steady_clock::time_point
CheckDeadline(std::chrono::steady_clock::time_point start,
              std::chrono::steady_clock::time_point lastDiskRequest);

// Whether text (UTF-8) has a character that takes two bytes in the code page: such text is
// not typed on the Wine ground.
bool HasDoubleByteCharacter(const std::string& text, std::uint32_t codePage);

struct WineGroundOptions {
    std::filesystem::path exe;            // Ombi.exe
    std::filesystem::path standIns;       // setupapi.dll, wnaspi32.dll, OmbiGround.exe
    std::filesystem::path prefixTemplate; // a booted prefix to copy; empty: wineboot makes one
};

class WineScenario {
public:
    WineScenario(WineGroundOptions options, std::ostream& out);
    ~WineScenario();
    WineScenario(const WineScenario&) = delete;
    WineScenario& operator=(const WineScenario&) = delete;

    // The exit status: 0 only when every check that ran passed and no script error occurred.
    int Run(std::string_view text);

private:
    friend struct ScenarioVerbTable;
    struct Abort {};
    struct MessageBoxCall {
        std::string caption;
        std::string text;
        unsigned type;
    };
    struct TrayIcon {
        unsigned long hwnd;
        unsigned id;
        unsigned callback;
    };
    struct ShellCall {
        std::string verb;
        std::string file;
        bool started;
    };

    void Execute(const machine::ScriptLine& line);
    void Boot();
    void Shutdown();
    void MakePrefix();
    void Spawn(const std::vector<std::string>& args, bool wait);
    void InstallProgram();
    void WriteWineSettings();
    void SyncDevices();
    void SyncDrives();
    void WriteTree(const char* hive, const machine::RegKey& key, const std::string& path);
    void Announce(machine::FlashDisk& disk, bool plugged);
    void AnnounceNow(machine::FlashDisk& disk, bool plugged);
    void Broadcast(unsigned event, const std::string& how);
    void SendBroadcasts();

    std::optional<std::string> Request(int client, const std::string& line);
    std::string Scsi(const std::vector<std::string>& w);
    std::string Aspi(const std::vector<std::string>& w);
    std::string Hook(int client, const std::vector<std::string>& w, bool* park);

    std::vector<std::string> Driver(const machine::ScriptLine& line, const std::string& request);
    void DriverInput(const machine::ScriptLine& line, const std::string& request);
    // Serves the link until `present` holds; a script error `what` after the input's patience.
    template <class Present>
    void WaitFor(const machine::ScriptLine& line, Present present, const char* what);
    void SendToMainWindow(const machine::ScriptLine& line, const std::string& message);

    // The lines, one handler each (ScenarioVerbs.cpp names them).
    void SetupLine(const machine::ScriptLine& line);
    void Start(const machine::ScriptLine& line);
    void WaitLine(const machine::ScriptLine& line);
    void ClickLine(const machine::ScriptLine& line);
    void TypeLine(const machine::ScriptLine& line);
    void KeyLine(const machine::ScriptLine& line);
    void SelectLine(const machine::ScriptLine& line);
    void TrayLine(const machine::ScriptLine& line);
    void MenuLine(const machine::ScriptLine& line);
    void SysMenuLine(const machine::ScriptLine& line);
    void OkLine(const machine::ScriptLine& line);
    void CommandMessageLine(const machine::ScriptLine& line);
    void PcLockLine(const machine::ScriptLine& line);
    void Expect(const machine::ScriptLine& line);
    Verdict WindowCheck(const machine::ScriptLine& line);
    Verdict ControlCheck(const machine::ScriptLine& line);
    Verdict ItemsCheck(const machine::ScriptLine& line);
    Verdict MessageBoxCheck(const machine::ScriptLine& line);
    Verdict MenuCheck(const machine::ScriptLine& line);
    Verdict RegistryCheck(const machine::ScriptLine& line);
    Verdict DiskCheck(const machine::ScriptLine& line);
    Verdict ShellCheck(const machine::ScriptLine& line);
    Verdict ProcessCheck(const machine::ScriptLine& line);
    Verdict DebugCheck(const machine::ScriptLine& line);
    Verdict FileCheck(const machine::ScriptLine& line);
    // Why this ground skips a line its table carries out: a skip that depends on the words.
    std::optional<std::string> WhyUnsupported(const machine::ScriptLine& line);

    void Skip(const machine::ScriptLine& line, std::string_view why);
    [[noreturn]] void Error(const machine::ScriptLine& line, const std::string& what);
    std::string Utf8(const std::string& programText) const;
    std::string ProgramText(const std::string& utf8) const;
    machine::Machine& M() { return m_setup.GetMachine(); }

    WineGroundOptions m_options;
    std::ostream& m_out;
    machine::MachineSetup m_setup;
    std::unique_ptr<GroundServer> m_server;
    std::filesystem::path m_work;
    std::filesystem::path m_prefix;
    std::filesystem::path m_programDir;
    std::string m_programPath; // as Windows names it
    // Wine's drive C: (the prefix's folder), seen as the machine sees a drive.
    std::unique_ptr<machine::Drives> m_wineDriveC;
    pid_t m_driverPid = -1;
    bool m_bBooted = false;
    bool m_bStarted = false;
    std::vector<char> m_linkedLetters;
    std::map<const machine::FlashDisk*, unsigned> m_volumeMasks;
    std::vector<std::pair<machine::FlashDisk*, bool>> m_announcements; // plugged or pulled
    std::vector<std::string> m_broadcasts;
    bool m_bAnswering = false;
    std::chrono::steady_clock::time_point m_lastDiskRequest{};
    bool m_bSending = false;

    std::map<int, MessageBoxCall> m_boxes; // open ones, by the order they opened
    std::optional<MenuSeen> m_menu;
    int m_menuWaiter = -1;
    std::optional<std::string> m_menuChoice;
    std::optional<TrayIcon> m_tray;
    std::vector<ShellCall> m_shell;
    std::size_t m_shellSeen = 0;
    std::vector<std::string> m_debug;
    std::size_t m_debugSeen = 0;
    // Exits the process checks have seen; those of the current run of checks count from
    // the next line that is not a check.
    std::set<unsigned long> m_seenExits;
    std::set<unsigned long> m_exitsSeenNow;

    int m_nPassed = 0;
    int m_nFailed = 0;
    int m_nSkipped = 0;
    bool m_bError = false;
};

} // namespace frontend
