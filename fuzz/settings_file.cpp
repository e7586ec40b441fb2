// The settings file as the program meets it: any bytes, up to the size limit, written to a
// settings file that a machine loads. Whatever the file holds, loading neither crashes nor
// loses it (a damaged file is set aside whole), and settings that loaded save to a file
// that loads back to the very same text.
#include "fuzz/FuzzCheck.h"
#include "platform/machine/Registry.h"
#include "platform/machine/RegistryFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One scratch folder for the whole run, emptied before each input.
const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "ombi-fuzz-settings-XXXXXX").string();
        FUZZ_REQUIRE(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return folder;
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& folder = Folder();
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
    const fs::path file = folder / "settings.reg";
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary) << input;

    machine::Registry registry;
    std::string notice;
    registry.AttachUserHiveFile(file, [&](const std::string& text) { notice = text; });
    if (!fs::exists(file)) {
        // Set aside: the one other file in the folder holds the input unchanged.
        auto it = fs::directory_iterator(folder);
        FUZZ_REQUIRE(it != fs::directory_iterator() && ReadWhole(it->path()) == input);
        FUZZ_REQUIRE(!notice.empty());
        return 0;
    }
    FUZZ_REQUIRE(size <= machine::kMaxHiveFileBytes || !notice.empty());
    // A change forces a save, which must load back as it was written.
    registry.SetString(machine::Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", "x");
    if (!registry.FlushUserHive()) {
        FUZZ_REQUIRE(!notice.empty()); // a file that was not read is never overwritten
        FUZZ_REQUIRE(ReadWhole(file) == input);
        return 0;
    }
    const std::string saved = ReadWhole(file);
    machine::Registry again;
    again.AttachUserHiveFile(file, [](const std::string&) { FUZZ_REQUIRE(false); });
    FUZZ_REQUIRE(
        again.GetString(machine::Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey") == "x");
    again.SetString(machine::Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", "y");
    again.SetString(machine::Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", "x");
    FUZZ_REQUIRE(again.FlushUserHive());
    FUZZ_REQUIRE(ReadWhole(file) == saved);
    return 0;
}
