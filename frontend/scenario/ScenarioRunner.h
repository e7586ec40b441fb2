// Runs a scenario file headless: builds the machine from its set-up lines, starts the
// program, drives it the way a person would, prints the transcript and checks the
// `expect` lines. The language is described in docs/scenarios.md; its lines come from
// the table of ScenarioVerbs.h.
#pragma once

#include "platform/machine/Machine.h"
#include "platform/machine/MachineScript.h"
#include "platform/win32/driver.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

class HostScenario;

// The program a scenario starts.
struct Program {
    // Runs one process of the program to its end and returns its exit code.
    std::function<int()> run;
    // The running process's main window, or null.
    std::function<HWND()> mainWindow;
};

class ScenarioRunner {
public:
    // `defaults`: the machine's options before the scenario's `machine` line (where its
    // files go, for instance).
    ScenarioRunner(Program program, std::ostream& out, machine::MachineOptions defaults = {});
    ~ScenarioRunner();

    // Runs the whole scenario; the exit status: 0 only when every check passed and no
    // script error occurred.
    int Run(std::string_view text);

    int Passed() const { return m_nPassed; }
    int Failed() const { return m_nFailed; }
    bool HadError() const { return m_bError; }

    // Carries out one input line on the current machine's running program (the desktop's
    // scripted screenshots use it too). Throws machine::ScriptError.
    void Input(const machine::ScriptLine& line);

private:
    friend struct ScenarioVerbTable;
    struct ScriptEnd {};
    struct ScriptAbort {};

    void RunAtTopLevel();
    // Carries out lines until one of them gave the program something to do. Throws
    // ScriptEnd when the script is over and ScriptAbort after a script error.
    void Step();
    void Execute(const machine::ScriptLine& line);
    void AttachTranscript();
    bool ProgramRunning() const { return m_nDepth > 0; }

    void EndOfProcess();
    void CheckNoClosedHandleWasUsed();
    void Error(const machine::ScriptLine& line, const std::string& what);
    void Check(const machine::ScriptLine& line, bool ok, const std::string& expected,
               const std::string& seen);

    // Helpers.
    HWND ActiveWindow() const;
    HWND Control(const machine::ScriptLine& line, std::size_t wordIndex);
    std::string TextOf(HWND hwnd) const;
    std::string Utf8(std::string_view programText) const;
    std::string ProgramText(std::string_view utf8) const;

    // The lines, one handler each (ScenarioVerbs.cpp names them).
    void SetupLine(const machine::ScriptLine& line);
    void HostLine(const machine::ScriptLine& line);
    void Start(const machine::ScriptLine& line);
    void WaitLine(const machine::ScriptLine& line);
    void ClickLine(const machine::ScriptLine& line);
    void MouseLine(const machine::ScriptLine& line);
    void HoverLine(const machine::ScriptLine& line);
    void TypeLine(const machine::ScriptLine& line);
    void KeyLine(const machine::ScriptLine& line);
    void SelectLine(const machine::ScriptLine& line);
    void TrayLine(const machine::ScriptLine& line);
    void MenuLine(const machine::ScriptLine& line);
    void SysMenuLine(const machine::ScriptLine& line);
    void OkLine(const machine::ScriptLine& line);
    void CommandMessageLine(const machine::ScriptLine& line);
    void PcLockLine(const machine::ScriptLine& line);
    void ExpectWindow(const machine::ScriptLine& line);
    void ExpectWindowAt(const machine::ScriptLine& line);
    void ExpectControl(const machine::ScriptLine& line);
    void ExpectItems(const machine::ScriptLine& line);
    void ExpectMsgBox(const machine::ScriptLine& line);
    void ExpectMenu(const machine::ScriptLine& line);
    void ExpectReg(const machine::ScriptLine& line);
    void ExpectDisk(const machine::ScriptLine& line);
    void ExpectShell(const machine::ScriptLine& line);
    void ExpectFile(const machine::ScriptLine& line);
    void ExpectDebug(const machine::ScriptLine& line);
    void ExpectProcess(const machine::ScriptLine& line);
    void ExpectHost(const machine::ScriptLine& line);

    Program m_program;
    std::ostream& m_out;
    std::vector<machine::ScriptLine> m_lines;
    std::size_t m_next = 0;
    machine::MachineSetup m_setup;
    std::unique_ptr<HostScenario> m_host; // the fake host behind `host` lines
    bool m_bTranscriptAttached = false;
    int m_nDepth = 0;
    bool m_bStarted = false;
    bool m_bLastRunning = false;
    int m_nLastExitCode = 0;
    int m_nPassed = 0;
    int m_nFailed = 0;
    bool m_bError = false;
    std::size_t m_shellSeen = 0;
    std::size_t m_debugSeen = 0;
    std::unique_ptr<win32::driver::ScopedIdleHandler> m_idle;
};

} // namespace frontend
