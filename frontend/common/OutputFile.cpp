/*
 * Buffers a stream's output and writes it to a descriptor, keeping the first errno. The stream
 * calls overflow when the buffer is full and sync on a flush; both empty it through Drain.
 * FinishOutput flushes before it looks at the error, since the last bytes may fail only then.
 */
#include "frontend/common/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace frontend {

bool COutputFile::Drain() {
    const char* next = pbase();
    while (next < pptr()) {
        // After one failure nothing more is written, so the output stops there instead of going on
        // with a gap.
        if (m_nError != 0) {
            break;
        }
        const ssize_t n = ::write(m_fd, next, static_cast<std::size_t>(pptr() - next));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_nError = n < 0 ? errno : EIO;
            break;
        }
        next += n;
    }
    // What could not be written is dropped: the failure is said once, at the end.
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return m_nError == 0;
}

COutputFile::int_type COutputFile::overflow(int_type ch) {
    if (!Drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    // A call with no character to store must still return something other than eof, which would
    // mean failure.
    return traits_type::not_eof(ch);
}

int COutputFile::sync() {
    return Drain() ? 0 : -1;
}

int FinishOutput(std::ostream& out, const COutputFile& file, std::ostream& err, int status) {
    out.flush();
    if (file.Error() == 0) {
        return status;
    }
    if (file.Error() != EPIPE) {
        err << "ombi: cannot write the output: " << std::strerror(file.Error()) << "\n";
    }
    // A status that already reports a failure is kept; only 0 becomes 1.
    return status == 0 ? 1 : status;
}

} // namespace frontend
