/*
 * Supplies file contents as byte strings, from disk or from a map in memory, and turns a file name
 * written in a script into a path. Failures come back as nullopt with a message in `error`, never
 * as a partial result. Parser.cpp first passes a picture's name to ResolveRelative and then gives
 * the resulting path to Read, which does no such name checks itself.
 */
#include "tools/rc/SourceFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rc {

std::optional<std::string> DiskFiles::Read(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read '" + path + "': not a regular file";
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read '" + path + "': " + ec.message();
        return std::nullopt;
    }
    // Checked before opening, so an oversized file is not loaded; exactly 16 MiB still passes.
    if (size > kMaxFileSize) {
        error = "'" + path + "' is larger than " + std::to_string(kMaxFileSize) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size is tested again because the file may have grown since it was measured.
    if (in.bad() || bytes.size() > kMaxFileSize) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> MemoryFiles::Read(const std::string& path, std::string& error) {
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        error = "cannot open '" + path + "': no such file";
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> ResolveRelative(const std::string& fromFile, const std::string& name,
                                           std::string& error) {
    if (name.empty()) {
        error = "empty file name";
        return std::nullopt;
    }
    std::string relative = name;
    // With one kind of separator, the checks below need to look only for '/'.
    for (char& c : relative) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (relative[0] == '/' || (relative.size() > 1 && relative[1] == ':')) {
        error = "file name '" + name + "' must be relative to the script";
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        // Compares whole components: "a/../b" is refused, while "a..b" is an ordinary name.
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) {
            error = "file name '" + name + "' must not leave the script's folder";
            return std::nullopt;
        }
        start = end + 1;
    }
    auto slash = fromFile.rfind('/');
    if (slash == std::string::npos) {
        return relative;
    }
    // Keeps the slash, so "pics\a.bmp" named in "res/app.rc" becomes "res/pics/a.bmp".
    return fromFile.substr(0, slash + 1) + relative;
}

} // namespace rc
