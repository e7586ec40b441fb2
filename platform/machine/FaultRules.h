// Faults injected into the commands a disk receives, by rule: "the next N commands with
// this opcode to this disk fail / get no answer / answer garbage / find the disk pulled".
// The machine consults the rules for every command that reaches a plugged disk, in one
// place, before the controller sees it.
#pragma once

#include "platform/machine/Scsi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

enum class FaultKind {
    Fail,     // CHECK CONDITION, the command not run
    NoAnswer, // the device stays silent until the carrier gives up
    Garbage,  // good status, the data-in buffer full of random bytes, the command not run
    Unplug,   // the disk is pulled out as the command arrives
};

// "fail", "noanswer", "garbage", "unplug".
const char* FaultKindName(FaultKind kind);
std::optional<FaultKind> FaultKindFromName(std::string_view name);

class FaultRules {
public:
    // A count that never runs out.
    static constexpr int kEveryCommand = -1;

    // The next `count` commands with `opcode` to the disk named `disk` meet `kind`, once
    // `after` such commands have gone through untouched (so a fault can hit the third
    // status read of an operation). Rules for one disk and opcode apply in the order they
    // were added; a count of 0 removes them all. Throws std::invalid_argument for a count
    // below kEveryCommand or a negative `after`.
    void Add(std::string disk, std::uint8_t opcode, int count, FaultKind kind, int after = 0);

    // The fault the next such command meets, using up one of its rule's count; nullopt
    // when no rule holds.
    std::optional<FaultKind> Take(std::string_view disk, std::uint8_t opcode);

    // What the device answers for a fault other than Unplug (the machine pulls the disk
    // for that one itself).
    ScsiResult Answer(FaultKind kind, DataDirection direction, std::span<std::uint8_t> data);

    bool Empty() const { return m_rules.empty(); }

    // Where garbage answers take their bytes from (a fuzz target feeds its input); empty
    // restores the fixed-seed generator.
    void SetGarbageSource(std::function<std::uint8_t()> source) {
        m_garbageSource = std::move(source);
    }

private:
    struct Rule {
        std::string disk;
        std::uint8_t opcode;
        int count; // left; kEveryCommand: no end
        FaultKind kind;
        int after; // commands still to let through first
    };

    // A fixed seed: garbage is the same on every run, so transcripts stay comparable.
    static constexpr std::uint32_t kGarbageSeed = 0x0B5EC0DE;

    std::vector<Rule> m_rules;
    std::mt19937 m_random{kGarbageSeed};
    std::function<std::uint8_t()> m_garbageSource;
};

} // namespace machine
