// Where the compiler reads the script, the files it includes and the pictures it embeds.
// Tests and fuzzers hand it files from memory; the build reads the host's disk.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace rc {

class SourceFiles {
public:
    virtual ~SourceFiles() = default;
    // The file's bytes, or nullopt with `error` saying why.
    virtual std::optional<std::string> Read(const std::string& path, std::string& error) = 0;
};

// Regular files only (a device or a pipe would never end), at most kMaxFileSize bytes.
class DiskFiles : public SourceFiles {
public:
    static constexpr std::size_t kMaxFileSize = 16u << 20;
    std::optional<std::string> Read(const std::string& path, std::string& error) override;
};

class MemoryFiles : public SourceFiles {
public:
    void Add(std::string path, std::string bytes) { m_files[std::move(path)] = std::move(bytes); }
    std::optional<std::string> Read(const std::string& path, std::string& error) override;

private:
    std::map<std::string, std::string> m_files;
};

// A file named by a script, relative to the folder of the file that names it. Absolute
// names and ".." are refused, so a script reaches only its own folder tree; nullopt then,
// with `error` saying why.
std::optional<std::string> ResolveRelative(const std::string& fromFile, const std::string& name,
                                           std::string& error);

} // namespace rc
