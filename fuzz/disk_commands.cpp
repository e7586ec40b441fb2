// The disk commands as a person or a script drives them: the first line of the input is the
// command line (words split at blanks), the rest is what standard input gives, read through
// a pipe by the commands' own line reader. On a simulated PC with one locked disk, whatever
// comes: the command line is taken or refused in one line, a command ends with one of the
// documented statuses (0 to 6), what it prints holds no control character but the line ends,
// and the disk never ends up with a password other than one of the typed lines, whole.
#include "frontend/CommandLine.h"
#include "frontend/cli/DiskCommands.h"
#include "frontend/cli/TerminalInput.h"
#include "frontend/common/TextCodec.h"
#include "fuzz/FuzzCheck.h"
#include "platform/machine/MachineScript.h"

#include <cstdint>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kMachine[] = "machine os=2000\n"
                            "disk d serial=1a2b3c4d units=2 letters=E,F password=\"Qx7#Lm2z\" "
                            "hint=\"pet\"\n"
                            "plug d\n";
constexpr char kPassword[] = "Qx7#Lm2z";
// A pipe holds this much without a reader; the rest of a longer input is not given.
constexpr std::size_t kMaxInput = 16384;

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words{"ombi"};
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) {
            words.emplace_back(line.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

bool HasControl(const std::string& text) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7f) {
            return true;
        }
    }
    return false;
}

// Whether `password` is one of the lines of `input`, whole.
bool IsATypedLine(std::string_view input, const std::string& password) {
    std::size_t at = 0;
    while (at <= input.size()) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        std::string_view line = input.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line == password) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    const std::string_view input = text.substr(std::min(lineEnd + 1, text.size()));
    if (input.size() > kMaxInput) {
        return 0;
    }
    std::vector<std::string> words = Words(text.substr(0, lineEnd));
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    std::ostringstream usage;
    const auto cl = frontend::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), usage);
    if (!cl) {
        FUZZ_REQUIRE(!usage.str().empty());
        return 0;
    }
    if (cl->mode != frontend::CommandLine::Mode::Disks) {
        return 0;
    }

    int fds[2];
    FUZZ_REQUIRE(::pipe(fds) == 0);
    FUZZ_REQUIRE(::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(kMaxInput)) >= 0 ||
                 input.size() <= 4096);
    FUZZ_REQUIRE(::write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    ::close(fds[1]);

    auto machine = machine::BuildMachineFromScript(kMachine, {}, machine::OtherLines::Refuse,
                                                   frontend::FromUtf8);
    std::ostringstream prompts;
    std::ostringstream out;
    std::ostringstream err;
    frontend::CTerminalInput lines(fds[0], prompts);
    frontend::DiskCommandIo io{out, err, lines};
    const int status = frontend::RunDiskCommand(*machine, cl->diskCommand, cl->diskArgs, io);
    ::close(fds[0]);

    // One of the documented statuses; no signal reaches a command here.
    FUZZ_REQUIRE(status >= frontend::kExitDone && status <= frontend::kExitInUse);
    FUZZ_REQUIRE(!HasControl(out.str()));
    const std::string& password = machine->FindDisk("d")->Controller().Password();
    FUZZ_REQUIRE(password == kPassword || password.empty() || IsATypedLine(input, password));
    return 0;
}
