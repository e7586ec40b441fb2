// What `--script` and `--machine` accept as a file: a regular file of at most 1 MB, read no
// further than that. Anything else is refused at once with one line, before it is read.
#include "frontend/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ScenarioFile, OnlyARegularFileWithinTheLimitIsRead) {
    std::string pattern = (fs::temp_directory_path() / "ombi-scnfile-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    {
        std::ofstream(folder / "good.scn") << "machine os=98\n";
        std::ofstream(folder / "large.scn") << "machine os=98\n";
        fs::resize_file(folder / "large.scn", frontend::kMaxFileSize + 1);
        ::mkfifo((folder / "fifo.scn").c_str(), 0600);
        fs::create_directory(folder / "folder.scn");
    }
    struct Case {
        std::string path;
        const char* reason; // null: read
    };
    const Case cases[] = {
        {(folder / "good.scn").string(), nullptr},
        {(folder / "folder.scn").string(), "is a folder, not a scenario file"},
        {(folder / "fifo.scn").string(), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {(folder / "large.scn").string(), "too large for a scenario (over 1048576 bytes)"},
        {(folder / "missing.scn").string(), "cannot open: No such file or directory"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        auto text = frontend::ReadScenarioFile(c.path, err);
        if (c.reason == nullptr) {
            ASSERT_TRUE(text) << err.str();
            EXPECT_EQ(err.str(), "");
            continue;
        }
        EXPECT_FALSE(text) << c.path;
        EXPECT_EQ(err.str(), "ombi: " + c.path + ": " + c.reason + "\n");
    }
    fs::remove_all(folder);
}

} // namespace
