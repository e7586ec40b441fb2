// Windows paths of the simulated drives map into host folders and never out of them,
// whatever a scenario or the program names.
#include "platform/machine/MachineScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

} // namespace
