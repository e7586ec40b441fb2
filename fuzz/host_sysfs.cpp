// The host's readers of sysfs and the mount table over a fake root built from the input:
// any tree of folders, files and links (links kept inside the root), and any mountinfo.
// Every disk found hangs below a USB device, has units in LUN order with nodes in /dev,
// gets a serial of the form the lookups take, and its mount points come from the table.
//
// Input: records separated by a zero byte. "f PATH\nTEXT" a file, "l PATH\nTARGET" a
// link (TARGET a host path or relative), "m\nTEXT" the mount table; PATH is a host path.
#include "fuzz/FuzzCheck.h"
#include "platform/host/HostMachine.h"
#include "platform/host/LinuxKernel.h"
#include "platform/host/SysfsDisks.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxRecords = 64;
constexpr std::size_t kSerialLength = 8;
constexpr const char* kMountTable = "/proc/self/mountinfo";
constexpr const char* kMemoryFolder = "/dev/shm";

// The folder the trees are built in, removed when the process ends.
class Folder {
public:
    Folder() {
        // In memory where there is a memory file system: every run builds a tree.
        std::error_code ec;
        const fs::path base = fs::is_directory(kMemoryFolder, ec) ? fs::path(kMemoryFolder)
                                                                  : fs::temp_directory_path();
        std::string pattern = (base / "ombi-fuzz-sysfs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const fs::path& Root() {
    static const Folder folder;
    return folder.Path();
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// A host path as a path under the root, or empty when it would leave the root (".."),
// is the root itself, or holds a byte a file name cannot.
fs::path Inside(const std::string& hostPath) {
    fs::path out = Root();
    bool any = false;
    for (const auto& part : fs::path(hostPath)) {
        const std::string name = part.string();
        if (name == "/" || name.empty() || name == ".") {
            continue;
        }
        if (name == ".." || name.find('\0') != std::string::npos) {
            return {};
        }
        out /= name;
        any = true;
    }
    return any ? out : fs::path();
}

// A relative link target climbs first ("../../devices/…") and only from where the link
// really is, so that no link made now or later leads out of the root.
bool StaysInside(const fs::path& link, const fs::path& target) {
    if (target.is_absolute()) {
        return true;
    }
    bool climbing = true;
    for (const auto& part : target) {
        if (part == "..") {
            if (!climbing) {
                return false;
            }
        } else {
            climbing = false;
        }
    }
    std::error_code ec;
    const fs::path from = fs::weakly_canonical(link.parent_path(), ec);
    const std::string landing = (from / target).lexically_normal().string();
    return !ec && StartsWith(landing + "/", Root().string() + "/");
}

void Build(const std::string& input) {
    std::error_code ec;
    fs::remove_all(Root(), ec);
    fs::create_directories(Root(), ec);
    std::size_t start = 0;
    for (std::size_t n = 0; n < kMaxRecords && start < input.size(); ++n) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string record = input.substr(start, end - start);
        start = end + 1;
        const std::size_t line = record.find('\n');
        if (record.size() < 2 || line == std::string::npos) {
            continue;
        }
        const char kind = record[0];
        const std::string text = record.substr(line + 1);
        const fs::path path = Inside(kind == 'm' ? kMountTable : record.substr(2, line - 2));
        if (path.empty()) {
            continue;
        }
        fs::create_directories(path.parent_path(), ec);
        if (kind == 'f' || kind == 'm') {
            std::ofstream(path, std::ios::binary) << text;
        } else if (kind == 'l') {
            // Absolute targets are host paths, kept inside the root; relative ones may
            // climb, as sysfs links do, but never above it.
            const fs::path target = !text.empty() && text[0] == '/' ? Inside(text) : fs::path(text);
            if (!target.empty() && StaysInside(path, target)) {
                fs::create_symlink(target, path, ec);
            }
        }
    }
}

void CheckDisks(const host::HostKernel& kernel, const host::MountTable& mounts) {
    for (const host::HostDiskInfo& disk : host::ReadUsbDisks(kernel)) {
        FUZZ_REQUIRE(!disk.units.empty() && !disk.key.empty() && !disk.usbDevice.empty());
        FUZZ_REQUIRE(StartsWith(disk.key, disk.usbDevice));
        FUZZ_REQUIRE(std::is_sorted(
            disk.units.begin(), disk.units.end(),
            [](const host::HostUnit& a, const host::HostUnit& b) { return a.lun < b.lun; }));
        for (const host::HostUnit& unit : disk.units) {
            FUZZ_REQUIRE(unit.lun >= 0 && StartsWith(unit.node, "/dev/sd"));
            FUZZ_REQUIRE(unit.genericNode.empty() || StartsWith(unit.genericNode, "/dev/"));
            const std::string point = host::MountPointOf(unit, mounts);
            const std::string device = host::MountedDeviceOf(unit, mounts);
            FUZZ_REQUIRE(point.empty() == device.empty());
            FUZZ_REQUIRE(device.empty() || mounts.at(device) == point);
        }
        const std::string serial = host::HostDiskSerial(disk);
        FUZZ_REQUIRE(serial.size() == kSerialLength);
        FUZZ_REQUIRE(std::all_of(serial.begin(), serial.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        }));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    Build(input);
    const host::LinuxKernel kernel(Root());
    const host::MountTable mounts = host::ReadMounts(kernel);
    for (const auto& [device, point] : mounts) {
        FUZZ_REQUIRE(!device.empty());
        FUZZ_REQUIRE(point.size() <= input.size());
    }
    CheckDisks(kernel, mounts);
    // The escapes of the mount table undone: never longer than what was read.
    FUZZ_REQUIRE(host::UnescapeMountPath(input).size() <= input.size());
    return 0;
}
