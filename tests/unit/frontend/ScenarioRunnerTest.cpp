// The scenario runner against a tiny program of its own: one modal dialog (the About box
// template) whose OK button ends the process with the dialog's result as exit code.
#include "frontend/scenario/ScenarioRunner.h"
#include "platform/mfc/afxwin.h"
#include "platform/win32/shellapi.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

namespace {

constexpr UINT kAboutTemplate = 100;

// `DoModal` returns only when the dialog closes, and its result becomes the exit code: 1 (`IDOK`)
// for the OK button, 2 (`IDCANCEL`) for Escape or Alt+F4. The `expect exited` lines below rest on
// these two values.
frontend::Program AboutBoxProgram() {
    frontend::Program program;
    program.run = [] {
        CDialog dialog(kAboutTemplate);
        return static_cast<int>(dialog.DoModal());
    };
    return program;
}

struct Outcome {
    int status;
    std::string output;
};

// Each call builds its own runner, so nothing carries over between calls. A test that needs state
// to pass from one process to the next has to start both within one script.
Outcome RunScenario(const std::string& text, frontend::Program program = AboutBoxProgram()) {
    std::ostringstream out;
    frontend::ScenarioRunner runner(std::move(program), out);
    const int status = runner.Run(text);
    return {status, out.str()};
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The length is compared first because the subtraction is unsigned: a tail longer than the
    // text would wrap round to a huge position, and `compare` would throw.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ScenarioRunner, PassingScenarioDrivesTheProgramAndCountsChecks) {
    auto outcome = RunScenario("machine os=xp\n"
                               "start\n"
                               "expect running\n"
                               "expect window \"About Kelda\"\n"
                               "expect active \"About Kelda\"\n"
                               "expect text 1 \"OK\"\n"
                               "expect enabled 1\n"
                               "wait 2500\n"
                               "click 1\n"
                               "expect exited 1\n"
                               "expect nowindow \"About Kelda\"\n");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // Only `expect` lines count as checks, and the script has seven of them; `machine`, `start`,
    // `wait` and `click` add nothing to the total.
    EXPECT_TRUE(EndsWith(outcome.output, "7 passed, 0 failed\n")) << outcome.output;
    EXPECT_NE(outcome.output.find("window created \"About Kelda\""), std::string::npos);
}

TEST(ScenarioRunner, WrongExpectationsFailWithTheirLineAndTheScenarioGoesOn) {
    auto outcome = RunScenario("start\n"
                               "expect window \"Not There\"\n"
                               "expect text 1 \"Cancel\"\n"
                               "expect exited\n"
                               "key escape\n"
                               "expect exited 2\n");
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.output.find("FAIL line 2: expected window \"Not There\", saw none"),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("FAIL line 3:"), std::string::npos);
    EXPECT_NE(outcome.output.find("FAIL line 4: expected exited, saw running"), std::string::npos);
    EXPECT_TRUE(EndsWith(outcome.output, "1 passed, 3 failed\n")) << outcome.output;
}

TEST(ScenarioRunner, ScriptErrorsStopTheScenarioWithTheirLine) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"start\nclick 999\nexpect running\n",
         "ERROR line 2: the active window \"About Kelda\" has no control 999"},
        {"start\nfrobnicate\n", "ERROR line 2: unknown line 'frobnicate'"},
        {"\n\nok\n", "ERROR line 3: no message box is open"},
        {"start\nmenu 1023\n", "ERROR line 2:"},
        {"disk d1 serial=12345678\nplug d9\n", "ERROR line 2:"},
        {"expect bogus 1\n", "ERROR line 1: unknown check 'bogus'"},
        {"start\nexpect shell \"open\" \"f:\\\"\nexpect running\n",
         "ERROR line 2: a quoted string is not closed"},
        {"start\nexpect shell \"open\" \"f:\\\\\" strated\nexpect running\n",
         "ERROR line 2: usage: expect shell \"VERB\" \"FILE\" [started]"},
        {"start\nexpect shell \"open\"\nexpect running\n", "ERROR line 2: usage: expect shell"},
        {"start\nexpect noshell \"open\"\nexpect running\n",
         "ERROR line 2: usage: expect noshell [started]"},
        {"start\nmouse 1024 10 left\nexpect running\n",
         "ERROR line 2: the point is off the screen"},
        // Numbers that do not fit their field are refused, not cut.
        {"start\nclick 4294968298\nexpect running\n",
         "ERROR line 2: control id is out of range: 4294968298"},
        {"wait 99999999999\n", "ERROR line 1: milliseconds is out of range"},
        {"start\nmouse 10 10 sideways\nexpect running\n",
         "ERROR line 2: mouse takes left, right, double, move, down or up"},
    };
    for (const auto& c : cases) {
        auto outcome = RunScenario(c.script);
        EXPECT_NE(outcome.status, 0) << c.script;
        EXPECT_NE(outcome.output.find(c.error), std::string::npos) << c.script << outcome.output;
        // Where a script goes on after its bad line, what follows is `expect running`; that text
        // must not turn up in the output.
        EXPECT_EQ(outcome.output.find("expect running"), std::string::npos);
    }
}

// The box alone is centred on the screen; its OK button's middle is at 640,356.
TEST(ScenarioRunner, MouseInputAndPointChecksGoThroughTheWindowLayersHitTest) {
    auto outcome = RunScenario("start\n"
                               "expect at 512 369 \"About Kelda\"\n"
                               "expect at 5 5 \"About Kelda\"\n"
                               "mouse 512 369 left\n"
                               "mouse 5 5 double\n"
                               "expect running\n"
                               "mouse 640 356 down\n"
                               "expect running\n"
                               "mouse 640 356 up\n"
                               "expect exited 1\n");
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.output.find("FAIL line 3: expected at 5,5 \"About Kelda\", saw no window"),
              std::string::npos)
        << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output, "4 passed, 1 failed\n")) << outcome.output;
}

TEST(ScenarioRunner, TheScriptEndingWhileTheProgramRunsEndsTheProcess) {
    // Nothing in the script closes the box, so the runner has to end the process itself; the
    // dialog would otherwise wait for input that never comes. A program still running at the end
    // is no failure, hence status 0.
    auto outcome = RunScenario("start\nexpect running\n");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(EndsWith(outcome.output, "1 passed, 0 failed\n")) << outcome.output;
}

// Alt+F4 ends the process between its key-down and its key-up: the keys it held must not
// stay held for the next process, where Alt would turn Enter and Escape into system keys.
TEST(ScenarioRunner, KeysHeldByAnEndedProcessAreReleasedForTheNext) {
    const struct {
        const char* key;
        const char* exit;
    } cases[] = {
        {"enter", "1"},  // the default OK button
        {"escape", "2"}, // cancel
        {"alt+f4", "2"},
    };
    for (const auto& c : cases) {
        // Both processes run in one script, because keys left held by the first could only reach
        // the second through the same runner. The first ends by Alt+F4 with 2, then the key under
        // test must end the second with its usual code. Each script has two checks.
        auto outcome = RunScenario(std::string("start\n"
                                               "key alt+f4\n"
                                               "expect exited 2\n"
                                               "start\n"
                                               "key ") +
                                   c.key + "\nexpect exited " + c.exit + "\n");
        EXPECT_EQ(outcome.status, 0) << c.key << "\n" << outcome.output;
        EXPECT_TRUE(EndsWith(outcome.output, "2 passed, 0 failed\n")) << outcome.output;
    }
}

// A program that asks the shell to open a tool in its working directory and one that is
// not there, then shows its About box.
frontend::Program ShellProgram() {
    frontend::Program program = AboutBoxProgram();
    // The capture copies the old `run` before the assignment replaces it. Capturing `program` by
    // reference instead would leave the lambda pointing at a local that is gone once this function
    // returns.
    program.run = [about = program.run] {
        // Both calls are made before the box opens, and their results are ignored, so a missing
        // tool does not stop the program. The order matters too: the failure text checked below
        // lists `Kestrun.exe` first.
        for (const char* tool : {"Kestrun.exe", "Dravmor.exe"}) {
            ShellExecuteA(nullptr, "open", tool, nullptr, nullptr, SW_SHOWNORMAL);
        }
        return about();
    };
    return program;
}

// A shell check holds for every call with its verb and file, started or not; with
// `started` only for a call that started something.
TEST(ScenarioRunner, ShellChecksTakeEveryCallAndStartedOnlyWhatStarted) {
    // Puts the tool at the full path where the program's bare `Kestrun.exe` is looked up. No case
    // creates `Dravmor.exe`, so opening that one starts nothing.
    constexpr char kTool[] = "file \"C:\\Ombi\\Kestrun.exe\" text=\"tool\"\n";
    // `holds` is the expected result of the first of two identical checks. With the tool missing,
    // the plain `shell` check still holds because the call was made, while `noshell started` holds
    // because nothing came of it.
    const struct {
        bool toolThere;
        const char* check;
        bool holds;
    } cases[] = {
        {true, "expect shell \"open\" \"Kestrun.exe\"", true},
        {true, "expect shell \"open\" \"Kestrun.exe\" started", true},
        {true, "expect shell \"open\" \"Dravmor.exe\"", true},
        {true, "expect shell \"open\" \"Dravmor.exe\" started", false},
        {true, "expect shell \"edit\" \"Kestrun.exe\"", false},
        {true, "expect noshell", false},
        {true, "expect noshell started", false},
        {false, "expect shell \"open\" \"Kestrun.exe\"", true},
        {false, "expect shell \"open\" \"Kestrun.exe\" started", false},
        {false, "expect noshell", false},
        {false, "expect noshell started", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.check) + (c.toolThere ? " (tool there)" : " (no tool)"));
        auto outcome = RunScenario(std::string(c.toolThere ? kTool : "") + "start\n" + c.check +
                                       "\n" + c.check + "\n",
                                   ShellProgram());
        // The first check sees both calls, the second none: each takes the calls since the
        // previous one.
        const bool secondHolds = std::string_view(c.check).starts_with("expect noshell");
        // Adding two `bool` values gives 0, 1 or 2. For `expect noshell` the first check fails and
        // the second holds, giving 1 passed and 1 failed; for `expect noshell started` without the
        // tool both hold, giving 2 and 0; for the `edit` check neither does, giving 0 and 2.
        const int passed = c.holds + secondHolds;
        EXPECT_TRUE(EndsWith(outcome.output, std::to_string(passed) + " passed, " +
                                                 std::to_string(2 - passed) + " failed\n"))
            << outcome.output;
    }
    // A failed check shows each call, and which of them started nothing.
    auto outcome =
        RunScenario(std::string(kTool) + "start\nexpect shell \"open\" \"Dravmor.exe\" started\n",
                    ShellProgram());
    EXPECT_NE(outcome.output.find("FAIL line 3: expected shell \"open\" \"Dravmor.exe\" started, "
                                  "saw \"open\" \"Kestrun.exe\", \"open\" \"Dravmor.exe\" "
                                  "(nothing started)"),
              std::string::npos)
        << outcome.output;
}

TEST(ScenarioRunner, MachineChecksReadTheControllerAndRegistry) {
    // No `start` is needed: these checks read the disk and the registry without a program running.
    // Of the four, only the one with the password `other` is wrong, and the lock state it also
    // names is right, so the failure comes from the password alone.
    auto outcome = RunScenario("disk d1 serial=1a2b3c4d password=\"pw\" hint=\"my hint\" failed=1\n"
                               "plug d1\n"
                               "reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"1a2b3c4d\"\n"
                               "expect disk d1 locked hint=\"my hint\" failed=1 password=\"pw\"\n"
                               "expect disk d1 locked password=\"other\"\n"
                               "expect reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"1a2b3c4d\"\n"
                               "expect noreg \"HKCU\\Software\\Velta\\Ombi\" Other\n");
    EXPECT_TRUE(EndsWith(outcome.output, "3 passed, 1 failed\n")) << outcome.output;
    // A failed password check says that it differs, never what the disk holds.
    EXPECT_NE(outcome.output.find("another password"), std::string::npos);
    // The search covers the whole output, so the quoted password may not appear in any echoed
    // script line either, not just in the failure message.
    EXPECT_EQ(outcome.output.find("\"pw\""), std::string::npos) << outcome.output;
}

} // namespace
