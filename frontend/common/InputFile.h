// The files a front end reads (scenarios, machine files) and the exit statuses every front
// end shares.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace frontend {

// Exit status for a command line or input file that cannot be used, and for an
// environment the program cannot run in (a missing temporary folder, no display).
constexpr int kExitUsage = 2;
constexpr int kExitEnvironment = 1;

// A scenario or machine file as text. nullopt, with one clear line naming the file (and
// the line, for a line too long), when it is missing, unreadable, binary or has a line
// over the limit.
std::optional<std::string> ReadScenarioFile(const std::string& path, std::ostream& err);
constexpr std::size_t kMaxLineLength = 4096;
constexpr std::size_t kMaxFileSize = 1 << 20;
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace frontend
