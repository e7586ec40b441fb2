// Windows paths of the simulated drives map into host folders and never out of them,
// whatever a scenario or the program names.
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(HostPath, NamesThatWouldLeaveTheDriveAreRefused) {
    auto m = machine::BuildMachineFromScript("disk d1 serial=1a2b3c4d units=1 letters=E\n"
                                             "plug d1\n");
    auto& drives = m->GetDrives();
    // "/" is no part of a name here: the host would take it as a separator, or as its root.
    for (const char* path : {"C:\\..\\escape", "C:\\a\\..\\..\\escape", "C:\\/etc/passwd",
                             "C:\\a/../../escape", "E:\\/tmp", "E:\\dir\\../../x"}) {
        EXPECT_FALSE(drives.HostPath(path)) << path;
    }
    EXPECT_TRUE(drives.HostPath("C:\\a\\.\\b.txt"));
}

TEST(HostPath, ScenarioFilesStayInsideTheMachine) {
    const fs::path outside = fs::temp_directory_path() / "ombi-hostpath-escape.txt";
    fs::remove(outside);
    for (const std::string& target :
         {"C:\\/" + outside.string(), "C:\\a/../../../../../../../.." + outside.string(),
          "E:\\/" + outside.string()}) {
        SCOPED_TRACE(target);
        try {
            machine::BuildMachineFromScript("disk d1 serial=1a2b3c4d units=1 letters=E\n"
                                            "file \"" +
                                            target + "\" text=\"x\"\n");
            ADD_FAILURE() << "accepted";
        } catch (const machine::ScriptError& e) {
            EXPECT_NE(e.Reason().find("climb out"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(outside));
    }
}

struct Listed {
    std::string name;
    bool bDirectory;
    std::uint64_t size;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> Sorted(const std::vector<machine::Drives::FolderEntry>& entries) {
    std::vector<Listed> out;
    for (const auto& e : entries) {
        out.push_back({e.name, e.bDirectory, e.size});
    }
    std::sort(out.begin(), out.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return out;
}

TEST(HostPath, FolderListingNamesFilesWithSizesAndFoldersWithout) {
    auto m = machine::BuildMachineFromScript("disk d1 serial=1a2b3c4d units=1 letters=E\n"
                                             "plug d1\n"
                                             "file \"E:\\Data\\Notes.txt\" text=\"hello\"\n"
                                             "file \"E:\\Data\\Old\\a.txt\" text=\"x\"\n");
    auto& drives = m->GetDrives();
    const std::vector<Listed> expected{{"Notes.txt", false, 5}, {"Old", true, 0}};
    EXPECT_EQ(Sorted(drives.ListFolder("E:\\Data")), expected);
    EXPECT_EQ(Sorted(drives.ListFolder("e:\\DATA\\")), expected) << "any case, a closing \\";
    // Nothing to list: no such folder, a file, an absent drive, a name that would climb out.
    for (const char* path : {"E:\\Missing", "E:\\Data\\Notes.txt", "Q:\\", "E:\\..\\.."}) {
        EXPECT_TRUE(drives.ListFolder(path).empty()) << path;
    }
}

} // namespace
