/*
 * Maps a command line to the settings profile that MachineChoice.cpp uses for both the hive file
 * and the lock folder.
 */
#include "frontend/SettingsProfile.h"

#include "platform/host/HostMachine.h"

#include <cstdint>
#include <cstdio>

namespace frontend {

namespace {

constexpr const char* kMachinesFolder = "machines";
constexpr std::size_t kMaxNameLength = 40;
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

bool IsPlainNameChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '.' || ch == '-' || ch == '_';
}

// Reading bytes as unsigned keeps non-ASCII characters from sign-extending into the high bits; the
// product wraps modulo 2^64.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = kFnvOffset;
    for (unsigned char ch : text) {
        hash = (hash ^ ch) * kFnvPrime;
    }
    return hash;
}

} // namespace

std::filesystem::path MachineSettingsProfile(const std::string& machineFile) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(machineFile, error);
    // The canonical form folds `./pc.txt` and `pc.txt` into one path, hence one hash; on an error
    // the plain absolute path stands in.
    if (error) {
        full = std::filesystem::absolute(machineFile, error);
    }
    std::string name;
    for (char ch : std::filesystem::path(machineFile).stem().string()) {
        // Bytes past the fortieth are dropped, so long names may differ by the hash alone. `my
        // pc.txt` gives `my_pc-` and 16 hex digits.
        if (name.size() < kMaxNameLength) {
            name += IsPlainNameChar(ch) ? ch : '_';
        }
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(full.string())));
    return std::filesystem::path(kMachinesFolder) / (name + "-" + hash);
}

std::filesystem::path SettingsProfileOf(const CommandLine& cl) {
    if (cl.host) {
        return host::kHostSettingsProfile;
    }
    if (!cl.machineFile.empty()) {
        return MachineSettingsProfile(cl.machineFile);
    }
    return {};
}

} // namespace frontend
