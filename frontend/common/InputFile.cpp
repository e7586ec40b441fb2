/*
 * Loads a whole file into memory in two stages, turning each refusal into one line on the caller's
 * stream and an empty optional. ReadLimitedFile checks what the path is and reads it under the
 * size limit. ReadScenarioFile then scans the result once for zero bytes and overlong lines, so a
 * caller gets the whole text or nothing.
 */
#include "frontend/common/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace frontend {

namespace {

// Reads a regular file of at most kMaxFileSize bytes: a folder, a FIFO or a device is
// refused before anything is read, and nothing past the limit is ever read.
std::optional<std::string> ReadLimitedFile(const std::string& path, std::ostream& err) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, so the type
    // check below gets its chance to refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        err << "ombi: " << path << ": cannot open: " << std::strerror(errno) << "\n";
        return std::nullopt;
    }
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        err << "ombi: " << path << ": " << why << "\n";
        ::close(fd);
        return std::nullopt;
    };
    const std::string tooLarge =
        "too large for a scenario (over " + std::to_string(kMaxFileSize) + " bytes)";
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return fail(std::string("cannot read: ") + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return fail("is a folder, not a scenario file");
    }
    if (!S_ISREG(info.st_mode)) {
        return fail("is not a regular file");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileSize) {
        return fail(tooLarge);
    }
    std::string text;
    char chunk[kReadChunk];
    for (;;) {
        // Asks for at most one byte past the limit: with 1048576 bytes held it asks for 1, and
        // getting it proves the file too large. A longer text returns below, so the subtraction
        // never reaches 0 or wraps.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, kMaxFileSize + 1 - text.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(std::string("cannot read: ") + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > kMaxFileSize) {
            return fail(tooLarge); // it grew while being read
        }
    }
    ::close(fd);
    return text;
}

} // namespace

std::optional<std::string> ReadScenarioFile(const std::string& path, std::ostream& err) {
    auto read = ReadLimitedFile(path, err);
    if (!read) {
        return std::nullopt;
    }
    std::string text = std::move(*read);
    std::size_t lineStart = 0;
    int line = 1;
    // Goes one step past the last character so that a final line without a newline is measured
    // too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\0') {
            err << "ombi: " << path << ":" << line << ": binary data, not a scenario\n";
            return std::nullopt;
        }
        if (i == text.size() || text[i] == '\n') {
            if (i - lineStart > kMaxLineLength) {
                err << "ombi: " << path << ":" << line << ": line longer than " << kMaxLineLength
                    << " characters\n";
                return std::nullopt;
            }
            lineStart = i + 1;
            ++line;
        }
    }
    return text;
}

} // namespace frontend
