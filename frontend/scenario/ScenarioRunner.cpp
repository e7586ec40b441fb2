#include "frontend/scenario/ScenarioRunner.h"

#include "frontend/common/TextCodec.h"
#include "frontend/scenario/HostScenario.h"
#include "frontend/scenario/ScenarioVerbs.h"
#include "platform/win32/driver.h"

#include <algorithm>

namespace frontend {

using machine::ScriptLine;

ScenarioRunner::ScenarioRunner(Program program, std::ostream& out, machine::MachineOptions defaults)
    : m_program(std::move(program)), m_out(out), m_setup(std::move(defaults), FromUtf8) {
}

ScenarioRunner::~ScenarioRunner() = default;

int ScenarioRunner::Run(std::string_view text) {
    try {
        m_lines = machine::ParseScript(text);
    } catch (const machine::ScriptError& e) {
        // A line that cannot even be split (an open quote) is a script error like any other.
        m_bError = true;
        m_out << "ERROR line " << e.Line() << ": " << e.Reason() << "\n";
        m_out << m_nPassed << " passed, " << m_nFailed << " failed\n";
        return 1;
    }
    m_next = 0;
    try {
        RunAtTopLevel();
    } catch (const ScriptAbort&) {
    }
    CheckNoClosedHandleWasUsed();
    m_out << m_nPassed << " passed, " << m_nFailed << " failed\n";
    return (m_nFailed == 0 && !m_bError) ? 0 : 1;
}

void ScenarioRunner::RunAtTopLevel() {
    for (;;) {
        try {
            Step();
        } catch (const ScriptEnd&) {
            return;
        }
        // Between processes nothing runs but what the machine itself does.
        if (m_bTranscriptAttached) {
            win32::driver::RunUntilIdle();
        }
    }
}

void ScenarioRunner::Step() {
    while (m_next < m_lines.size()) {
        const ScriptLine& line = m_lines[m_next++];
        if (line.IsEmpty()) {
            continue;
        }
        Execute(line);
        if (m_bTranscriptAttached && !win32::driver::IsIdle()) {
            return; // the program has something to do
        }
    }
    throw ScriptEnd{};
}

void ScenarioRunner::AttachTranscript() {
    if (m_bTranscriptAttached || !m_setup.HasMachine()) {
        return;
    }
    machine::Machine& m = m_setup.GetMachine();
    machine::SetCurrent(&m);
    auto print = [this, &m](const machine::Transcript::Entry& entry) {
        m_out << entry.timeMs << " " << ToUtf8(entry.text, m.Lang().codePage) << "\n";
    };
    for (const auto& entry : m.Log().Entries()) {
        print(entry);
    }
    m.Log().SetSink(print);
    m_bTranscriptAttached = true;
    // Whenever the program waits for input, the script goes on.
    m_idle = std::make_unique<win32::driver::ScopedIdleHandler>([this] { Step(); });
}

void ScenarioRunner::Execute(const ScriptLine& line) {
    try {
        const ScenarioVerb* verb = FindScenarioVerb(line);
        if (verb == nullptr && line.Command() != "expect") {
            ThrowUnknownLine(line);
        }
        if (verb != nullptr && (verb->kind == VerbKind::Setup || verb->kind == VerbKind::Host)) {
            (this->*verb->simulated)(line);
            AttachTranscript();
            return;
        }
        // Every other line needs the machine, with its defaults if nothing set it up.
        if (!m_setup.HasMachine()) {
            m_setup.GetMachine();
        }
        AttachTranscript();
        if (verb == nullptr) {
            ThrowUnknownLine(line);
        }
        (this->*verb->simulated)(line);
    } catch (const machine::ScriptError& e) {
        Error(line, e.Reason());
    }
}

void ScenarioRunner::SetupLine(const ScriptLine& line) {
    m_setup.Apply(line);
}

void ScenarioRunner::HostLine(const ScriptLine& line) {
    if (!m_host) {
        m_host = std::make_unique<HostScenario>();
    }
    m_host->Apply(line, m_setup);
}

void ScenarioRunner::Start(const ScriptLine&) {
    if (!m_program.run) {
        throw machine::ScriptError(0, "this build has no program to start");
    }
    m_bStarted = true;
    m_bLastRunning = true;
    ++m_nDepth;
    int code = 0;
    bool ended = false;
    try {
        code = m_program.run();
        ended = true;
    } catch (const machine::ProcessExit& exit) {
        code = exit.code;
        ended = true;
    } catch (const win32::driver::Stalled& stalled) {
        EndOfProcess();
        m_bLastRunning = false;
        m_bError = true;
        m_out << "ERROR: " << stalled.what() << "\n";
        throw ScriptAbort{};
    } catch (...) {
        EndOfProcess();
        throw; // the end of the script or an error unwinds every process
    }
    EndOfProcess();
    if (ended) {
        m_bLastRunning = false;
        m_nLastExitCode = code;
    }
}

void ScenarioRunner::EndOfProcess() {
    --m_nDepth;
    // A process started while another ran (a second instance) leaves the first one's
    // windows alone; the outermost one takes everything of the program with it.
    if (m_nDepth == 0) {
        win32::driver::EndProcess();
    }
}

// Holds for every scenario without a line asking for it: a program that talks to a handle
// it closed has a fault, whatever the screen shows.
void ScenarioRunner::CheckNoClosedHandleWasUsed() {
    if (!m_setup.HasMachine()) {
        return;
    }
    const std::size_t uses = m_setup.GetMachine().Objects().ClosedHandleUses();
    if (uses != 0) {
        ++m_nFailed;
        m_out << "FAIL: the program used a handle it had closed (" << uses << " times)\n";
    }
}

void ScenarioRunner::Error(const ScriptLine& line, const std::string& what) {
    m_bError = true;
    m_out << "ERROR line " << line.number << ": " << what << "\n";
    throw ScriptAbort{};
}

void ScenarioRunner::Check(const ScriptLine& line, bool ok, const std::string& expected,
                           const std::string& seen) {
    if (ok) {
        ++m_nPassed;
        return;
    }
    ++m_nFailed;
    m_out << "FAIL line " << line.number << ": expected " << expected << ", saw " << seen << "\n";
}

std::string ScenarioRunner::Utf8(std::string_view programText) const {
    return ToUtf8(programText, machine::Current().Lang().codePage);
}

std::string ScenarioRunner::ProgramText(std::string_view utf8) const {
    return FromUtf8(utf8, machine::Current().Lang().codePage);
}

std::string ScenarioRunner::TextOf(HWND hwnd) const {
    char buffer[1024] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return Utf8(buffer);
}

HWND ScenarioRunner::ActiveWindow() const {
    auto boxes = win32::driver::MessageBoxes();
    if (!boxes.empty()) {
        return boxes.back().hwnd;
    }
    for (HWND hwnd : win32::driver::TopLevelWindows()) {
        // A dropped combo list is part of its combo box and never takes the focus; the
        // windows of other programs (a folder window, the companion tools) are not the
        // program's.
        if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) &&
            win32::driver::ClassNameOf(hwnd) != win32::driver::kComboListClassName &&
            !win32::driver::IsOtherProcessWindow(hwnd)) {
            return hwnd;
        }
    }
    return nullptr;
}

HWND ScenarioRunner::Control(const ScriptLine& line, std::size_t wordIndex) {
    const int id = Number(line, wordIndex, "control id");
    HWND active = ActiveWindow();
    if (active == nullptr) {
        throw machine::ScriptError(line.number, "no active window");
    }
    HWND control = GetDlgItem(active, id);
    if (control == nullptr) {
        throw machine::ScriptError(line.number, "the active window \"" + TextOf(active) +
                                                    "\" has no control " + std::to_string(id));
    }
    return control;
}

} // namespace frontend
