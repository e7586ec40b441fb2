// The resource compiler on any script: it compiles or refuses with a CompileError, never
// crashes. An input may carry a picture too, after a line "#####", which the script can
// name as "pic.bin".
#include "tools/rc/CompileError.h"
#include "tools/rc/Emitter.h"
#include "tools/rc/Script.h"

#include <cstdint>
#include <string>

namespace {

constexpr const char* kScript = "res/fuzz.rc";
constexpr const char* kHeader = "res/resource.h";
constexpr const char* kPicture = "res/pic.bin";
constexpr const char* kPictureSeparator = "\n#####\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    rc::MemoryFiles files;
    const std::size_t separator = script.find(kPictureSeparator);
    if (separator != std::string::npos) {
        files.Add(kPicture,
                  script.substr(separator + std::char_traits<char>::length(kPictureSeparator)));
        script.resize(separator);
    }
    files.Add(kScript, script);
    files.Add(kHeader, "#define IDD_MAIN 102\n#define IDC_APPLY 1001\n#define IDS_TEXT 61216\n");
    try {
        rc::CompiledScript compiled = rc::Compile(files, kScript);
        rc::EmitCpp(compiled, "fuzz.rc");
    } catch (const rc::CompileError&) {
    }
    return 0;
}
