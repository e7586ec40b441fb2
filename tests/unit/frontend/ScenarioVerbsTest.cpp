// The scenario language's reference (docs/scenarios.md) and the runner agree: every line
// either ground takes is in the reference's tables with the arguments the table gives, and
// the reference names no line the runner does not take.
#include "frontend/scenario/ScenarioVerbs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The cells of a table row; `\|` inside a cell is a `|` of the text, not a border.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells(1);
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cells.back() += '|';
            ++i;
        } else if (row[i] == '|') {
            cells.emplace_back();
        } else {
            cells.back() += row[i];
        }
    }
    return cells;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The code spans of the first cell of every row of the tables whose first column is `line`:
// each is a line as the reference writes it ("wait MS").
std::vector<std::string> DocumentedLines(std::istream& doc) {
    std::vector<std::string> lines;
    bool inTable = false;
    bool verbTable = false;
    for (std::string row; std::getline(doc, row);) {
        if (row.empty() || row[0] != '|') {
            inTable = false;
            continue;
        }
        const std::vector<std::string> cells = Cells(row);
        const std::string first = cells.size() > 1 ? Trimmed(cells[1]) : "";
        if (!inTable) {
            inTable = true;
            verbTable = first == "line";
            continue;
        }
        if (!verbTable || first.rfind("---", 0) == 0) {
            continue;
        }
        for (std::size_t open = first.find('`'); open != std::string::npos;) {
            const std::size_t close = first.find('`', open + 1);
            if (close == std::string::npos) {
                ADD_FAILURE() << "an open code span in: " << row;
                break;
            }
            lines.push_back(first.substr(open + 1, close - open - 1));
            open = first.find('`', close + 1);
        }
    }
    return lines;
}

// "expect window \"CAPTION\"" -> "expect window"; "host [lang=…]" -> "host".
std::string VerbOf(const std::string& documented) {
    std::istringstream words(documented);
    std::string first;
    std::string second;
    words >> first >> second;
    const bool subVerb =
        (first == "expect" || first == "host") && !second.empty() &&
        second.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    return subVerb ? first + " " + second : first;
}

std::vector<std::string> ReferenceLines() {
    std::ifstream doc(OMBI_SCENARIO_REFERENCE);
    EXPECT_TRUE(doc) << "cannot read " << OMBI_SCENARIO_REFERENCE;
    return DocumentedLines(doc);
}

TEST(ScenarioVerbs, TheReferenceNamesExactlyTheLinesTheRunnerTakes) {
    std::set<std::string> documented;
    for (const std::string& line : ReferenceLines()) {
        documented.insert(VerbOf(line));
    }
    std::set<std::string> taken;
    for (const frontend::ScenarioVerb& verb : frontend::ScenarioVerbs()) {
        EXPECT_TRUE(taken.insert(std::string(verb.name)).second) << verb.name << " twice";
    }
    for (const std::string& name : taken) {
        EXPECT_TRUE(documented.count(name))
            << "the runner takes '" << name << "', docs/scenarios.md does not name it";
    }
    for (const std::string& name : documented) {
        EXPECT_TRUE(taken.count(name))
            << "docs/scenarios.md names '" << name << "', the runner does not take it";
    }
}

TEST(ScenarioVerbs, TheReferenceWritesEachLineWithItsArguments) {
    const std::vector<std::string> documented = ReferenceLines();
    for (const frontend::ScenarioVerb& verb : frontend::ScenarioVerbs()) {
        const std::string full = verb.arguments.empty()
                                     ? std::string(verb.name)
                                     : std::string(verb.name) + " " + std::string(verb.arguments);
        EXPECT_NE(std::find(documented.begin(), documented.end(), full), documented.end())
            << "docs/scenarios.md has no `" << full << "`";
    }
}

// A file read only for its machine (ombi --machine) skips the runner's lines and refuses
// any other word: it must know the same lines.
TEST(ScenarioVerbs, MachineFilesKnowTheSameLines) {
    for (const frontend::ScenarioVerb& verb : frontend::ScenarioVerbs()) {
        const std::string first(verb.name.substr(0, verb.name.find(' ')));
        const bool setup = verb.kind == frontend::VerbKind::Setup;
        EXPECT_EQ(machine::MachineSetup::IsSetupCommand(first), setup) << verb.name;
        EXPECT_EQ(machine::MachineSetup::IsRunnerCommand(first), !setup) << verb.name;
    }
}

TEST(ScenarioVerbs, EveryLineIsCarriedOutOrSkippedWithAReasonOnEachGround) {
    for (const frontend::ScenarioVerb& verb : frontend::ScenarioVerbs()) {
        EXPECT_NE(verb.simulated, nullptr) << verb.name;
        EXPECT_NE(verb.wine == nullptr, verb.wineSkip.empty()) << verb.name;
        const bool check = verb.kind == frontend::VerbKind::Check;
        EXPECT_EQ(check && verb.wine != nullptr, verb.wineCheck != nullptr) << verb.name;
        EXPECT_FALSE(verb.help.empty()) << verb.name;
    }
}

TEST(ScenarioVerbs, ALineFindsTheLongestVerbItStartsWith) {
    struct Case {
        const char* line;
        const char* verb; // null: no such line
    };
    const Case cases[] = {
        {"expect window \"Login\"", "expect window"},
        {"host disk d serial=1a2b3c4d", "host disk"},
        {"host lang=zh-tw", "host"},
        {"menu none", "menu"},
        {"plug disk", "plug"},
        {"expect bogus 1", nullptr},
        {"expect", nullptr},
        {"frobnicate", nullptr},
    };
    for (const Case& c : cases) {
        const frontend::ScenarioVerb* verb =
            frontend::FindScenarioVerb(machine::ParseScriptLine(c.line, 1));
        if (c.verb == nullptr) {
            EXPECT_EQ(verb, nullptr) << c.line;
        } else {
            ASSERT_NE(verb, nullptr) << c.line;
            EXPECT_EQ(verb->name, c.verb);
        }
    }
}

} // namespace
