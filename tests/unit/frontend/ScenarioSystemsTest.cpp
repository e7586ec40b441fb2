// One scenario file for several systems (`machine os=98,2000`): each run sees the file as
// if its machine line named one system, with every line where it was.
#include "frontend/scenario/ScenarioSystems.h"

#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The list is replaced where it stands by the one name asked for, so the line keeps its other
// arguments and its trailing comment. ScenarioSystems returns the names in the order written, and
// each can be handed back to ScenarioForSystem.
TEST(ScenarioSystems, EachSystemGetsTheFileWithItsOwnMachineLine) {
    const std::string text = "# the same flow on both families\n"
                             "machine os=98,2000 lang=zh-tw # both\n"
                             "disk d serial=1a2b3c4d\n"
                             "expect disk d nopassword\n";
    EXPECT_EQ(frontend::ScenarioSystems(text), (std::vector<std::string>{"98", "2000"}));
    EXPECT_EQ(frontend::ScenarioForSystem(text, "98"), "# the same flow on both families\n"
                                                       "machine os=98 lang=zh-tw # both\n"
                                                       "disk d serial=1a2b3c4d\n"
                                                       "expect disk d nopassword\n");
    EXPECT_EQ(frontend::ScenarioForSystem(text, "2000"), "# the same flow on both families\n"
                                                         "machine os=2000 lang=zh-tw # both\n"
                                                         "disk d serial=1a2b3c4d\n"
                                                         "expect disk d nopassword\n");
    // Another word that merely contains the list is left alone.
    const std::string twice = "machine lang=en os=98,xp\nfile \"C:\\a\" text=\"os=98,xp\"\n";
    // Here os= is the last word of its line, so the replacement must stop at the line break and
    // leave the file line whole.
    EXPECT_EQ(frontend::ScenarioForSystem(twice, "xp"),
              "machine lang=en os=xp\nfile \"C:\\a\" text=\"os=98,xp\"\n");
}

TEST(ScenarioSystems, AFileOfOneOrNoSystemStaysAsItIs) {
    struct Case {
        const char* text;
        std::vector<std::string> systems;
    };
    // An empty result covers a machine line without os=, a text with no machine line and a text
    // with an unclosed quote. A single name comes back unchecked, so 99 is returned here, while
    // the same name inside a list throws.
    const Case cases[] = {
        {"machine os=98\nstart\n", {"98"}},
        {"machine os=99\n", {"99"}}, // the run's machine line reports it, as before
        {"machine lang=zh-tw\n", {}},
        {"disk d serial=1a2b3c4d\n", {}},
        {"host\nhost disk d serial=1a2b3c4d\n", {}},
        {"start \"open\n", {}}, // the run reports the open quote
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frontend::ScenarioSystems(c.text), c.systems) << c.text;
    }
    EXPECT_EQ(frontend::ScenarioForSystem("machine os=98\nstart\n", "98"),
              "machine os=98\nstart\n");
    // xp is a known system, but this file's list does not name it. That is a wrong argument from
    // the caller, not an error in the script, hence std::invalid_argument and no line number.
    EXPECT_THROW(frontend::ScenarioForSystem("machine os=98,2000\n", "xp"), std::invalid_argument);
}

TEST(ScenarioSystems, AWrongListIsAnErrorOfItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"\nmachine os=98,99\n", "os must list 95, 98, me, 2000, xp or vista, not '99'"},
        {"\nmachine os=98,\n", "os must list 95, 98, me, 2000, xp or vista, not ''"},
        {"\nmachine os=98,xp,98\n", "os names 98 twice"},
        {"\nmachine os=\"98,xp\"\n", "several systems are written without quotes: os=98,2000"},
    };
    for (const auto& [text, reason] : cases) {
        try {
            frontend::ScenarioSystems(text);
            // Reached only if the call returns normally; without it, a wrong list that was
            // accepted would pass unnoticed.
            ADD_FAILURE() << text;
        } catch (const machine::ScriptError& e) {
            EXPECT_EQ(e.Line(), 2) << text;
            EXPECT_EQ(e.Reason(), reason);
        }
    }
}

TEST(ScenarioSystems, EachSystemRunsAndTheFirstFailureIsTheStatus) {
    const std::string text = "machine os=98,me,xp\n";
    std::ostringstream out;
    // The callback compares the whole text, so it also checks that each run gets its own rewritten
    // machine line. The statuses are 0, 3 and 1 in list order: the first that is not 0 is 3, and
    // the later 1 does not replace it.
    const int status = frontend::RunForEachSystem(
        text, frontend::ScenarioSystems(text),
        [](const std::string& one) {
            // Runs in a process of its own: only its status comes back.
            return one == "machine os=98\n" ? 0 : one == "machine os=me\n" ? 3 : 1;
        },
        out);
    EXPECT_EQ(status, 3);
    // The xp heading after the failure of me shows that a failed run does not stop the ones behind
    // it.
    EXPECT_EQ(out.str(), "== os=98\n== os=me\n== os=xp\n");
}

} // namespace
