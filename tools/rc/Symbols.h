// Names a script may use in expressions: the Windows constants a resource script
// expects (styles, command IDs, language IDs) and its own #define lines.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace rc {

class Symbols {
public:
    Symbols();

    std::optional<std::uint32_t> Find(const std::string& name) const;
    void Define(const std::string& name, std::uint32_t value) { m_values[name] = value; }
    void Undefine(const std::string& name) { m_values.erase(name); }

private:
    std::map<std::string, std::uint32_t> m_values;
};

} // namespace rc
