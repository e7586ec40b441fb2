// Standard output for the short commands: written to the descriptor directly, remembering
// the first failure (a full disk, a closed pipe) so that the program can say so at its end
// instead of exiting as if all had been written.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace frontend {

class COutputFile : public std::streambuf {
public:
    explicit COutputFile(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof m_buffer); }
    ~COutputFile() override { sync(); }
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // The errno of the first write that failed; 0 while all went out.
    int Error() const { return m_nError; }

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool Drain();

    int m_fd;
    int m_nError = 0;
    char m_buffer[4096];
};

// Flushes `out` (over `file`) and turns a failed write into the program's end: one line on
// `err` naming the error and status 1, or status 1 alone for a reader that went away (a
// broken pipe, as other command-line tools end). `status` otherwise.
int FinishOutput(std::ostream& out, const COutputFile& file, std::ostream& err, int status);

} // namespace frontend
