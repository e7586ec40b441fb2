/*
 * Keeps an ordered list of fault rules and turns a matching one into the result a disk command
 * gets. Add appends or clears rules, Take picks the fault for one command and uses up its rule,
 * and Answer builds the result for that fault. Take changes the rules it reads, so it must be
 * called exactly once per command.
 */
#include "platform/machine/FaultRules.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace machine {

namespace {

struct KindName {
    FaultKind kind;
    const char* name;
};

constexpr std::array<KindName, 4> kKindNames{{
    {FaultKind::Fail, "fail"},
    {FaultKind::NoAnswer, "noanswer"},
    {FaultKind::Garbage, "garbage"},
    {FaultKind::Unplug, "unplug"},
}};

} // namespace

const char* FaultKindName(FaultKind kind) {
    for (const auto& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    // This placeholder is not in the table, so FaultKindFromName does not accept it back.
    return "?";
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
    for (const auto& entry : kKindNames) {
        if (name == entry.name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

void FaultRules::Add(std::string disk, std::uint8_t opcode, int count, FaultKind kind, int after) {
    if (count < kEveryCommand) {
        throw std::invalid_argument("a fault count is -1 (every command), 0 or more");
    }
    if (after < 0) {
        throw std::invalid_argument("a fault's 'after' is 0 or more");
    }
    // A zero count must never be stored: Take would decrement it to -1, which means every command.
    if (count == 0) {
        std::erase_if(m_rules,
                      [&](const Rule& rule) { return rule.disk == disk && rule.opcode == opcode; });
        return;
    }
    m_rules.push_back({std::move(disk), opcode, count, kind, after});
}

std::optional<FaultKind> FaultRules::Take(std::string_view disk, std::uint8_t opcode) {
    // Only the first match is consulted, so a later rule for the same disk and opcode waits until
    // this one is erased. With count 2 and after 2, commands one and two pass, three and four meet
    // the fault, and then the rule goes.
    auto rule = std::find_if(m_rules.begin(), m_rules.end(),
                             [&](const Rule& r) { return r.disk == disk && r.opcode == opcode; });
    if (rule == m_rules.end()) {
        return std::nullopt;
    }
    if (rule->after > 0) {
        --rule->after;
        return std::nullopt;
    }
    // Copied first, because erasing the rule invalidates the iterator.
    const FaultKind kind = rule->kind;
    if (rule->count != kEveryCommand && --rule->count == 0) {
        m_rules.erase(rule);
    }
    return kind;
}

ScsiResult FaultRules::Answer(FaultKind kind, DataDirection direction,
                              std::span<std::uint8_t> data) {
    switch (kind) {
    case FaultKind::Fail:
        return ScsiResult::DeviceFailure();
    case FaultKind::Garbage:
        // A data-out command also gets good status, but its buffer is left alone.
        if (direction == DataDirection::In) {
            std::generate(data.begin(), data.end(), [this] {
                return m_garbageSource ? m_garbageSource() : static_cast<std::uint8_t>(m_random());
            });
        }
        return ScsiResult::Ok();
    case FaultKind::NoAnswer:
    case FaultKind::Unplug:
        break;
    }
    return ScsiResult::NoAnswer();
}

} // namespace machine
