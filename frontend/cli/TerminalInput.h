// Lines the command line asks for: passwords and hints, typed at a terminal (passwords with
// echo off) or given one a line on standard input by a script. Every line lives in a fixed
// buffer that is wiped when it goes, so no copy of a password lingers in the heap or in a
// stream's buffer.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>

namespace frontend {

class CInputLine {
public:
    // Far more than the longest password or hint, even in four-byte UTF-8 characters.
    static constexpr std::size_t kCapacity = 256;

    CInputLine() = default;
    ~CInputLine();
    CInputLine(const CInputLine&) = delete;
    CInputLine& operator=(const CInputLine&) = delete;

    std::string_view Text() const { return {m_szText, m_nLength}; }
    const char* CStr() const { return m_szText; }
    bool IsEmpty() const { return m_nLength == 0; }
    // False, with nothing added, once the line is full.
    bool Append(char c);
    // Wipes the text.
    void Clear();
    // The buffer for a conversion that writes it in place; the length is set after.
    char* Buffer() { return m_szText; }
    void SetLength(std::size_t length) { m_nLength = length < kCapacity ? length : kCapacity; }

private:
    char m_szText[kCapacity + 1] = {};
    std::size_t m_nLength = 0;
};

enum class LineRead {
    Line,         // a line (perhaps empty) came
    TooLong,      // the line did not fit: reading stopped there and what came is wiped
    End,          // the input ended before a line
    NoHiddenEcho, // the terminal's echo could not be turned off: nothing was read
};

enum class Echo { Shown, Hidden };

class CLineInput {
public:
    virtual ~CLineInput() = default;
    // Shows `prompt` where the person typing sees it, then reads one line without its end.
    virtual LineRead ReadLine(std::string_view prompt, Echo echo, CInputLine& line) = 0;
    // Whether a person types the lines (and may be asked again after a mistake).
    virtual bool IsInteractive() const { return false; }
};

// Lines from a stream, without prompts: for tests.
class CStreamInput : public CLineInput {
public:
    explicit CStreamInput(std::istream& in) : m_in(in) {}
    LineRead ReadLine(std::string_view prompt, Echo echo, CInputLine& line) override;

private:
    std::istream& m_in;
};

// Lines from a file descriptor, byte by byte (no stdio buffer keeps them); a descriptor
// left non-blocking is waited on, never taken as ended. When it is a terminal, prompts go
// to `prompts` and a hidden line is read with echo off; the terminal's settings come back
// on every way out, and any signal that ends the program while echo is off (Ctrl+C, a
// hang-up, a kill, an alarm...) restores them before the program ends with 128 plus the
// signal's number. Anything else is read as a script: no prompt.
class CTerminalInput : public CLineInput {
public:
    CTerminalInput(int fd, std::ostream& prompts) : m_fd(fd), m_prompts(prompts) {}
    LineRead ReadLine(std::string_view prompt, Echo echo, CInputLine& line) override;
    bool IsInteractive() const override;

private:
    int m_fd;
    std::ostream& m_prompts;
};

} // namespace frontend
