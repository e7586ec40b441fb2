// The settings file's REGEDIT4 reader on any text: it refuses or reads, never crashes, and
// what it reads writes back to a text that reads back to the very same settings.
#include "fuzz/FuzzCheck.h"
#include "platform/machine/RegistryFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    machine::RegKey first(machine::Hive::CurrentUser, "");
    if (machine::ReadRegedit4(text, first, kRoot)) {
        return 0; // refused, with its line
    }
    const std::string written = machine::WriteRegedit4(first, kRoot);
    machine::RegKey second(machine::Hive::CurrentUser, "");
    const auto error = machine::ReadRegedit4(written, second, kRoot);
    if (error) {
        std::fprintf(stderr, "own text refused at line %d: %s\n", error->line, error->what.c_str());
    }
    FUZZ_REQUIRE(!error);
    FUZZ_REQUIRE(machine::WriteRegedit4(second, kRoot) == written);
    return 0;
}
