#include "frontend/scenario/ScenarioVerdicts.h"

#include "frontend/common/TextCodec.h"

namespace frontend {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Characters(const std::string& text) {
    return std::to_string(text.size()) + (text.size() == 1 ? " byte" : " bytes");
}

std::string Option(const machine::ScriptLine& line, std::size_t from, const std::string& name,
                   bool* present) {
    for (std::size_t i = from; i < line.words.size(); ++i) {
        auto option = machine::SplitOption(line.words[i]);
        if (option.hasValue && option.name == name) {
            *present = true;
            return option.value;
        }
    }
    *present = false;
    return {};
}

Verdict JudgeDisk(const machine::ScriptLine& line, const std::string& wanted,
                  const machine::FlashController& controller, std::uint32_t codePage) {
    const std::string state = controller.Lock() == machine::ControllerLock::Locked ? "locked"
                              : controller.Lock() == machine::ControllerLock::Unlocked
                                  ? "unlocked"
                                  : "nopassword";
    bool ok = state == wanted;
    std::string seen = state;
    bool present = false;
    const std::string hint = Option(line, 4, "hint", &present);
    if (present) {
        ok = ok && ToUtf8(controller.Hint(), codePage) == hint;
        seen += " hint=" + Quoted(ToUtf8(controller.Hint(), codePage));
    }
    const std::string failed = Option(line, 4, "failed", &present);
    if (present) {
        ok = ok && std::to_string(controller.FailedAttempts()) == failed;
        seen += " failed=" + std::to_string(controller.FailedAttempts());
    }
    const std::string password = Option(line, 4, "password", &present);
    if (present) {
        // The stored password is a secret: say only whether it matched.
        const bool same = controller.Password() == FromUtf8(password, codePage);
        ok = ok && same;
        seen += same ? " password matches" : " another password";
    }
    std::string expected;
    for (std::size_t i = 3; i < line.words.size(); ++i) {
        expected += (i > 3 ? " " : "") + (line.words[i].text.rfind("password=", 0) == 0
                                              ? std::string("password=(given)")
                                              : line.words[i].text);
    }
    return {ok, expected, seen};
}

} // namespace frontend
