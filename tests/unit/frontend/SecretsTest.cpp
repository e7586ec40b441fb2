// Nothing of a password leaves the program: a login (a wrong password, then the right one)
// and a change of password on a locked disk run on both families with the settings file
// and the drives on the host's disk, and every output is searched for each password used,
// as text and in the byte forms a transcript or a file might show it: the runner's output
// (the transcript with its debug strings), standard error, and every file written.
#include "frontend/OmbiProgram.h"
#include "frontend/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr char kWrong[] = "Zr5%Hn8c";
constexpr char kRight[] = "Qx7#Lm2z";
constexpr char kNew[] = "Wv9$Kt4p";
// The lock password the change sends to close the disk again: as secret as the others.
constexpr char kLockPassword[] = "ZzLockAreaNow!16";

std::string Scenario(const std::string& os) {
    return "machine os=" + os +
           "\n"
           "disk d serial=1a2b3c4d units=2 letters=F,E password=\"" +
           kRight +
           "\" hint=\"pet\"\n"
           "plug d\n"
           "start\n"
           "wait 1000\n"
           "click 1002\n"
           "type 1006 \"" +
           kWrong +
           "\"\n"
           "click 1009\n"
           "expect msgbox \"Incorrect password !\"\n"
           "ok\n"
           "type 1006 \"" +
           kRight +
           "\"\n"
           "click 1009\n"
           "expect disk d unlocked\n"
           "replug d\n"
           "wait 1000\n"
           "click 1002\n"
           "click 1014\n"
           "type 1006 \"" +
           kRight + "\"\ntype 1007 \"" + kNew + "\"\ntype 1008 \"" + kNew +
           "\"\n"
           "type 1010 \"new hint\"\n"
           "click 1009\n"
           "expect msgbox \"Password changed\"\n"
           "ok\n"
           "expect disk d locked hint=\"new hint\" password=\"" +
           kNew +
           "\"\n"
           "key escape\n"
           "expect exited 0\n";
}

// The forms a secret could take in an output: as typed, its bytes in hex either case
// (joined or spaced), and as UTF-16.
std::vector<std::string> Forms(const std::string& secret) {
    std::vector<std::string> forms{secret};
    for (const char* digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
        std::string joined;
        std::string spaced;
        for (unsigned char c : secret) {
            const std::string hex{digits[c >> 4], digits[c & 0x0F]};
            joined += hex;
            spaced += (spaced.empty() ? "" : " ") + hex;
        }
        forms.push_back(joined);
        forms.push_back(spaced);
    }
    std::string wide;
    for (char c : secret) {
        wide += c;
        wide += '\0';
    }
    forms.push_back(wide);
    return forms;
}

void ExpectNoSecretIn(const std::string& where, const std::string& text) {
    for (const char* secret : {kWrong, kRight, kNew, kLockPassword}) {
        for (const auto& form : Forms(secret)) {
            EXPECT_EQ(text.find(form), std::string::npos) << where << " holds " << secret;
        }
    }
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Secrets, NoOutputOfALoginOrAChangeHoldsAPassword) {
    for (const char* os : {"2000", "98"}) {
        SCOPED_TRACE(os);
        const fs::path dir = fs::temp_directory_path() /
                             ("ombi-secrets-" + std::string(os) + "-" +
                              std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::remove_all(dir);
        fs::create_directories(dir / "drives");
        machine::MachineOptions options;
        options.hostRoot = dir / "drives";
        options.userHiveFile = dir / "settings.reg";

        std::ostringstream out;
        ::testing::internal::CaptureStderr();
        int status = 0;
        {
            frontend::ScenarioRunner runner(frontend::OmbiProgram(), out, options);
            status = runner.Run(Scenario(os));
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << out.str();
        // The flow really ran and wrote: blocks went out, the settings file exists.
        EXPECT_NE(out.str().find(" cdb 71"), std::string::npos);
        EXPECT_NE(out.str().find(" cdb 74"), std::string::npos);
        ASSERT_TRUE(fs::exists(options.userHiveFile));

        ExpectNoSecretIn("the transcript", out.str());
        ExpectNoSecretIn("standard error", errors);
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file()) {
                ++files;
                ExpectNoSecretIn(entry.path().string(), ReadWhole(entry.path()));
            }
        }
        EXPECT_GE(files, 1u);
        fs::remove_all(dir);
    }
}

// A check of a password edit that fails says how long the text was, never the text.
TEST(Secrets, AFailedCheckOfAPasswordEditShowsItsLengthOnly) {
    std::ostringstream out;
    int status = 0;
    {
        frontend::ScenarioRunner runner(frontend::OmbiProgram(), out);
        status = runner.Run(
            std::string("disk d serial=1a2b3c4d units=2 letters=F,E password=\"") + kRight +
            "\"\nplug d\nstart\nwait 1000\nclick 1002\n"
            "type 1006 \"" +
            kWrong + "\"\nexpect text 1006 \"" + kRight + "\"\nexpect text 1013 \"Password\"\n");
    }
    EXPECT_NE(status, 0);
    EXPECT_NE(out.str().find("FAIL line 7: expected control 1006 text (8 bytes), saw 8 bytes"),
              std::string::npos)
        << out.str();
    // Other controls still show their text.
    EXPECT_NE(out.str().find("saw \"Password :\""), std::string::npos) << out.str();
    ExpectNoSecretIn("the transcript", out.str());
}

} // namespace
