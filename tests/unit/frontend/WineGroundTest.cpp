// The Wine ground's own decisions: which started program a process check means, where the
// programs end on their own time (the one that changed last, as on the simulated PC, but
// never an exit an earlier check has seen while another program is left to wait for); and
// which typed texts it cannot carry out.
#include "frontend/scenario/WineScenario.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

namespace {

using frontend::WineProcess;

// pid, running, exit code, time of the last change
WineProcess Running(unsigned long pid, unsigned long long started) {
    return {pid, true, 0, started};
}

WineProcess Ended(unsigned long pid, unsigned long code, unsigned long long ended) {
    return {pid, false, code, ended};
}

struct Case {
    const char* what;
    std::vector<WineProcess> processes;
    std::set<unsigned long> seenExits;
    unsigned long meant; // 0: none
};

TEST(WineProcess, TheCheckMeansTheLastChangeLeavingOutExitsAlreadySeen) {
    const std::vector<Case> cases = {
        {"nothing started", {}, {}, 0},
        {"one program running", {Running(10, 100)}, {}, 10},
        {"a second instance ended at once", {Running(10, 100), Ended(20, 0, 300)}, {}, 20},
        {"its exit seen, the first one is waited for",
         {Running(10, 100), Ended(20, 0, 300)},
         {20},
         10},
        {"the first one ended after it", {Ended(10, 0, 900), Ended(20, 0, 300)}, {20}, 10},
        {"the first one ended before a check saw the second's exit",
         {Ended(10, 3, 900), Ended(20, 0, 300)},
         {},
         10},
        {"every exit seen: the last one holds again",
         {Ended(10, 0, 900), Ended(20, 0, 300)},
         {10, 20},
         10},
        {"a start after the exits",
         {Ended(10, 0, 900), Ended(20, 0, 300), Running(30, 1000)},
         {10, 20},
         30},
        {"a start after an exit no check saw", {Ended(10, 0, 900), Running(30, 1000)}, {}, 30},
    };
    for (const Case& c : cases) {
        const WineProcess* meant = frontend::MeantProcess(c.processes, c.seenExits);
        EXPECT_EQ(meant != nullptr ? meant->pid : 0, c.meant) << c.what;
    }
}

TEST(WineGround, TextWithADoubleByteCharacterOfTheCodePageIsNotTyped) {
    constexpr std::uint32_t kBig5 = 950;
    constexpr std::uint32_t kShiftJis = 932;
    constexpr std::uint32_t kWestern = 1252;
    const struct {
        const char* text;
        std::uint32_t codePage;
        bool doubleByte;
    } cases[] = {
        {"", kBig5, false},
        {"n3w", kBig5, false},
        {"小狗", kBig5, true},
        {"n3w小", kBig5, true},
        // Half-width katakana take one byte in Shift-JIS; a kanji takes two.
        {"ｱｲｳ", kShiftJis, false},
        {"ｱ犬", kShiftJis, true},
        // Not a double-byte code page: é is one byte, and 小 becomes '?'.
        {"café", kWestern, false},
        {"小", kWestern, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frontend::HasDoubleByteCharacter(c.text, c.codePage), c.doubleByte)
            << c.text << " in " << c.codePage;
    }
}

TEST(WineGround, ACheckWaitsLongerWhileTheProgramIsBusyWithADisk) {
    using std::chrono::milliseconds;
    const auto start = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    const struct {
        const char* what;
        milliseconds lastDiskRequest; // from the check's start
        milliseconds deadline;        // from the check's start
    } cases[] = {
        {"no request to a disk yet", milliseconds(-3600000), milliseconds(5000)},
        {"the last request before the check", milliseconds(-200), milliseconds(5000)},
        {"a request as the check starts", milliseconds(0), milliseconds(5000)},
        // The program polls a unit that is not ready: every poll moves the deadline.
        {"a poll during the check", milliseconds(4000), milliseconds(9000)},
        {"a poll near the end of a ten-second wait", milliseconds(10000), milliseconds(15000)},
        {"a program polling without end meets the limit", milliseconds(18000), milliseconds(20000)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frontend::CheckDeadline(start, start + c.lastDiskRequest) - start, c.deadline)
            << c.what;
    }
}

} // namespace
