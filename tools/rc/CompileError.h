// A fault in a resource script or in a file it names, with the place it was found (line 0
// when the file itself cannot be read).
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

class CompileError : public std::runtime_error {
public:
    CompileError(std::string file, int line, const std::string& message)
        : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) +
                             ": error: " + message),
          m_file(std::move(file)), m_line(line), m_message(message) {}

    const std::string& File() const { return m_file; }
    int Line() const { return m_line; }
    const std::string& Message() const { return m_message; }

private:
    std::string m_file;
    int m_line;
    std::string m_message;
};

} // namespace rc
