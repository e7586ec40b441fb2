// HKEY_CURRENT_USER kept in a REGEDIT4 file: the text format (checked against text written
// out by hand), loading, setting a bad file aside, and atomic saving.
#include "platform/machine/RegistryFile.h"
#include "platform/machine/Machine.h"
#include "platform/machine/NamedMutexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace {

using machine::Hive;
using machine::Registry;
using machine::RegKey;
namespace fs = std::filesystem;

// Tests the registry's text format and file handling at three levels: text against an in-memory
// RegKey tree, one file saved through SaveFileAtomically, and a whole Machine whose userHiveFile
// points into a temporary folder. FillSample and kSampleText describe the same keys, one as calls
// and the other as text, so writing, reading back and restarting are judged against one reference.
// Several Machine cases follow the same path: put something at the file's path, construct the
// Machine so that it loads, then look at the log, the folder's other entries and the result of
// FlushUserHive. The cases on default paths change the environment of the test process and restore
// it before they end.
constexpr const char* kRoot = "HKEY_CURRENT_USER";

// "\\a" repeated: the path of a key `levels` deep below the root.
std::string Deep(int levels) {
    // Deep(2) gives \a\a. The leading backslash lets the result be appended straight to a root or
    // key name, and it adds no level when the path is passed to Create or Open on its own.
    std::string path;
    for (int i = 0; i < levels; ++i) {
        path += "\\a";
    }
    return path;
}

// Binary mode keeps CR, LF and zero bytes as they are in the file. A file that cannot be opened
// gives an empty string, so a comparison with expected content fails instead of throwing.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held. The stream is closed on return, so the content is in place
// before the next step opens the file; the parent folder must already exist.
void WriteAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Owns one fresh folder for the life of a test or of one loop round. It is declared before the
// Machine that uses it, so it is destroyed after it and the tree is removed last.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "ombi-regtest-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing; a removal that fails only
        // leaves files behind.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    // Files in the folder other than `keep`.
    std::vector<std::string> Others(const std::string& keep) const {
        std::vector<std::string> names;
        // Looks at the top level only and counts folders as well as files. The iteration order is
        // unspecified, so callers that expect several names sort them first.
        for (const auto& entry : fs::directory_iterator(m_path)) {
            if (entry.path().filename() != keep) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

private:
    fs::path m_path;
};

// Every kind of value, with the characters REGEDIT4 must escape. Keys without values
// that have subkeys are named by their subkeys' lines only.
const char* const kSampleText = "REGEDIT4\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Velta\\Ombi]\n"
                                "\"SerialKey\"=\"1a2b3c4d\"\n"
                                "\"Path\"=\"c:\\\\dir\\\\\\\"quoted\\\"\"\n"
                                "\"Empty\"=\"\"\n"
                                "@=\"default\"\n"
                                "\"Count\"=dword:0000002a\n"
                                "\"Blob\"=hex:00,ff,10\n"
                                "\"List\"=hex(7):61,00,62,00,00\n"
                                "\"Two\\\\nLines\"=hex(1):61,0a,62,00\n"
                                "\"NoZero\"=hex(1):61,62\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Velta\\Empty key]\n"
                                "\n";

// The order of the calls is the order of the lines in kSampleText, so a value added or moved here
// must be added or moved there too. The default value, set with an empty name, keeps its fourth
// place and is written as @.
void FillSample(Registry& r) {
    const char* k = "Software\\Velta\\Ombi";
    r.SetString(Hive::CurrentUser, k, "SerialKey", "1a2b3c4d");
    // The stored string is c:\dir\"quoted". In the file each backslash and each quote gets a
    // backslash in front of it.
    r.SetString(Hive::CurrentUser, k, "Path", "c:\\dir\\\"quoted\"");
    r.SetString(Hive::CurrentUser, k, "Empty", "");
    r.SetString(Hive::CurrentUser, k, "", "default");
    // 42 is 2a in hexadecimal, written padded to eight digits as 0000002a.
    r.SetDword(Hive::CurrentUser, k, "Count", 42);
    r.SetBinary(Hive::CurrentUser, k, "Blob", {0x00, 0xFF, 0x10});
    // Each string is stored with its own zero and one more zero ends the list: 61,00 then 62,00
    // then 00.
    r.SetMultiString(Hive::CurrentUser, k, "List", {"a", "b"});
    // The name holds a backslash followed by the letter n, while the data holds a real newline. A
    // quoted value has to stay on one line, so this string is written as hex(1) bytes, including
    // its terminating zero.
    r.SetString(Hive::CurrentUser, k, "Two\\nLines", "a\nb");
    // SetRaw stores just the two bytes, with no terminating zero. Written as a quoted string it
    // would come back with a zero added, so the hex(1) form is what keeps the difference.
    r.SetRaw(Hive::CurrentUser, k, "NoZero", machine::regtype::kSz, {'a', 'b'});
    r.Create(Hive::CurrentUser, "Software\\Velta\\Empty key");
}

TEST(RegistryFile, WritesRegedit4AsByHand) {
    Registry r;
    FillSample(r);
    EXPECT_EQ(machine::WriteRegedit4(*r.Root(Hive::CurrentUser), kRoot), kSampleText);
}

TEST(RegistryFile, ReadsBackEveryValueExactly) {
    Registry written;
    FillSample(written);
    RegKey read(Hive::CurrentUser, "");
    // ReadRegedit4 returns an error on failure and nothing on success, hence ASSERT_FALSE for a
    // good text.
    ASSERT_FALSE(machine::ReadRegedit4(kSampleText, read, kRoot));
    auto ombi = written.Open(Hive::CurrentUser, "Software\\Velta\\Ombi");
    // The keys are asked for in a different case than they were written in, which checks that
    // lookup ignores case.
    auto readOmbi = read.Subkey("software")->Subkey("VELTA")->Subkey("ombi");
    ASSERT_TRUE(readOmbi);
    // The loop below only looks up names that were written, so a surplus value in the result would
    // show up here alone.
    ASSERT_EQ(readOmbi->Values().size(), ombi->Values().size());
    for (const auto& value : ombi->Values()) {
        const auto* other = readOmbi->Value(value.name);
        ASSERT_NE(other, nullptr) << value.name;
        EXPECT_EQ(other->type, value.type) << value.name;
        EXPECT_EQ(other->data, value.data) << value.name;
    }
    EXPECT_TRUE(read.Subkey("Software")->Subkey("Velta")->Subkey("Empty key"));
}

TEST(RegistryFile, AcceptsWhatPeopleWriteByHand) {
    // Covers a UTF-8 byte order mark, CRLF line ends, a comment, a root name in lower case,
    // indented lines, hex data continued after a trailing backslash, and a dword with fewer than
    // eight digits.
    const char* text = "\xEF\xBB\xBFREGEDIT4\r\n"
                       "; a comment\r\n"
                       "[hkey_current_user\\Software\\X]\r\n"
                       "  \"A\"=hex:01,02,\\\r\n"
                       "    03\r\n"
                       "\"B\"=dword:FF\r\n";
    RegKey read(Hive::CurrentUser, "");
    ASSERT_FALSE(machine::ReadRegedit4(text, read, kRoot));
    auto x = read.Subkey("Software")->Subkey("X");
    EXPECT_EQ(x->Value("A")->data, (std::vector<std::uint8_t>{1, 2, 3}));
    // A dword is held as four bytes, lowest first, so FF becomes FF 00 00 00.
    EXPECT_EQ(x->Value("B")->data, (std::vector<std::uint8_t>{0xFF, 0, 0, 0}));
}

TEST(RegistryFile, RefusesDamagedTextWithItsLine) {
    // Lines count from 1, and 0 stands for a text with no line at all. The last field is only a
    // fragment that the message must contain.
    struct Case {
        std::string text;
        int line;
        const char* what;
    };
    // Several cases sit one step past a limit: nine dword digits, 513 levels, a key name of 256
    // characters and a value name of 16384. HKEY_CURRENT_USERS begins with the whole root name, so
    // comparing just the prefix would wrongly accept it.
    const Case cases[] = {
        {"", 0, "REGEDIT4"},
        {"Windows Registry Editor Version 5.00\n", 1, "REGEDIT4"},
        {"REGEDIT4\n\"A\"=\"x\"\n", 2, "before any key"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n", 2, "not under"},
        {"REGEDIT4\n[HKEY_CURRENT_USERS\\Software]\n", 2, "not under"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2, "']'"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"A\"=\"open\n", 3, "not closed"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"A\"=\"a\\qb\"\n", 3, "backslash"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"A\"=dword:123456789\n", 3, "dword"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"A\"=hex:1g\n", 3, "hex data"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"A\"=hex(zz):00\n", 3, "hex(type)"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"A\"=\"x\" junk\n", 3, "after the closing"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\nA=\"x\"\n", 3, "a line must be"},
        {"REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n", 2, "deleting"},
        {"REGEDIT4\n[HKEY_CURRENT_USER" + Deep(513) + "]\n", 2, "more than 512 levels"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", 2, "longer than 255"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"" + std::string(16384, 'v') + "\"=\"x\"\n", 3,
         "longer than 16383"},
    };
    for (const auto& c : cases) {
        // A new root for each case, so keys read before one error cannot reach the next case.
        RegKey read(Hive::CurrentUser, "");
        auto error = machine::ReadRegedit4(c.text, read, kRoot);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->line, c.line) << c.text;
        EXPECT_NE(error->what.find(c.what), std::string::npos) << c.text << ": " << error->what;
    }
}

TEST(RegistryFile, SurvivesARestartOfTheMachine) {
    TempFolder folder;
    // The ombi folder does not exist yet, so the first save also has to create it.
    fs::path file = folder.Path() / "ombi" / "settings.reg";
    machine::MachineOptions options;
    options.userHiveFile = file;
    {
        // This machine is gone at the end of the block, so the second one can get the values only
        // from the file.
        machine::Machine first(options);
        FillSample(first.Reg());
        ASSERT_TRUE(first.Reg().FlushUserHive());
        EXPECT_EQ(ReadAll(file), kSampleText);
    }
    machine::Machine second(options);
    EXPECT_EQ(second.Reg().GetString(Hive::CurrentUser, "Software\\Velta\\Ombi", "Path"),
              "c:\\dir\\\"quoted\"");
    EXPECT_EQ(folder.Others("ombi"), std::vector<std::string>{});
    // The bytes are unchanged after the second machine has loaded them.
    EXPECT_EQ(ReadAll(file), kSampleText);
}

TEST(RegistryFile, BadFilesAreSetAsideAndTheProgramStartsClean) {
    struct Case {
        const char* name;
        std::string content; // empty with folder=true: the path is a folder
        bool folder;
        const char* reason;
    };
    // The binary content is built with an explicit length of 10 because its first byte is zero,
    // which would otherwise end the string at once.
    const Case cases[] = {
        {"damaged", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"open\n", false, "line 3"},
        {"binary", std::string("\x00\x01\x02garbage", 10), false, "REGEDIT4"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        fs::path file = folder.Path() / "settings.reg";
        if (c.folder) {
            fs::create_directory(file);
        } else {
            WriteAll(file, c.content);
        }
        machine::MachineOptions options;
        options.userHiveFile = file;
        // The file is loaded during construction, so the bad content has to be in place before
        // this line.
        machine::Machine m(options);

        EXPECT_TRUE(m.Reg().Root(Hive::CurrentUser)->Subkeys().empty()) << c.name;
        auto others = folder.Others("settings.reg");
        ASSERT_EQ(others.size(), 1u) << c.name;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(others[0].rfind("settings.reg.bad-", 0), 0u) << others[0];
        ASSERT_FALSE(m.Log().Entries().empty()) << c.name;
        const std::string& notice = m.Log().Entries().back().text;
        EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
        EXPECT_NE(notice.find(others[0]), std::string::npos) << notice;
        EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
        if (!c.folder) {
            EXPECT_EQ(ReadAll(folder.Path() / others[0]), c.content) << c.name;
        }

        // The next save writes a fresh file; the bad one stays aside.
        m.Reg().SetString(Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", "");
        EXPECT_TRUE(m.Reg().FlushUserHive()) << c.name;
        EXPECT_EQ(folder.Others("settings.reg").size(), 1u) << c.name;
    }
}

TEST(RegistryFile, AMissingFileIsAnEmptyHiveWithoutANotice) {
    TempFolder folder;
    machine::MachineOptions options;
    options.userHiveFile = folder.Path() / "none" / "settings.reg";
    machine::Machine m(options);
    EXPECT_TRUE(m.Log().Entries().empty());
    EXPECT_TRUE(m.Reg().FlushUserHive()); // nothing changed: nothing written
    EXPECT_FALSE(fs::exists(options.userHiveFile));
}

TEST(RegistryFile, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    fs::path file = folder.Path() / "settings.reg";
    WriteAll(file, "REGEDIT4\n\n");
    // A file size limit makes the write of the temporary fail, whoever runs the test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs no gtest checks, since their failures would not reach the parent; it reports
    // through its exit status. Leaving with _exit also skips the TempFolder destructor, which
    // would delete the folder the parent still needs.
    if (child == 0) {
        // Four bytes is less than the 13 to be saved. With SIGXFSZ ignored, the write past the
        // limit returns an error instead of killing the child. The limit stays with the process,
        // which is why it is set in the child.
        const rlimit limit{4, 4};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
        std::string error;
        const bool saved = machine::SaveFileAtomically(file, "REGEDIT4\n\nnew", &error);
        ::_exit(!saved && error.find("cannot write") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadAll(file), "REGEDIT4\n\n");
    EXPECT_EQ(folder.Others("settings.reg"), std::vector<std::string>{});
}

TEST(RegistryFile, SavesUseTemporariesOfTheirOwnAndClearThoseOfDeadWriters) {
    TempFolder folder;
    fs::path file = folder.Path() / "settings.reg";
    // What a fixed temporary name would collide with, and what a killed writer left.
    fs::create_directory(folder.Path() / "settings.reg.tmp");
    // The child ends at once and is reaped below, so its number then belongs to no process. Until
    // waitpid has run, the ended child would still count as existing.
    pid_t dead = ::fork();
    if (dead == 0) {
        ::_exit(0);
    }
    ::waitpid(dead, nullptr, 0);
    const std::string stale = "settings.reg.tmp-" + std::to_string(dead) + "-1";
    // The parent of the test process is still running, so this name looks like the temporary of a
    // live writer other than this process.
    const std::string live = "settings.reg.tmp-" + std::to_string(::getppid()) + "-1";
    WriteAll(folder.Path() / stale, "half a save");
    WriteAll(folder.Path() / live, "another program's save in progress");
    std::string error;
    ASSERT_TRUE(machine::SaveFileAtomically(file, "REGEDIT4\n\n", &error)) << error;
    EXPECT_EQ(ReadAll(file), "REGEDIT4\n\n");
    auto others = folder.Others("settings.reg");
    std::sort(others.begin(), others.end());
    // Only the dead writer's temporary is gone; the folder and the live writer's file stay.
    EXPECT_EQ(others, (std::vector<std::string>{"settings.reg.tmp", live}));
}

// Deep keys cost memory and text in proportion to the file, and the registry's depth
// limit holds.
TEST(RegistryFile, DeepKeysStayInProportionToTheFile) {
    std::string text = "REGEDIT4\n\n";
    for (int branch = 0; branch < 200; ++branch) {
        // One name such as b0 plus 511 levels of a makes 512, the deepest path allowed. Only the
        // last key of each branch has a value, so 200 branches give 200 headers for over 100000
        // keys, and writing must give back exactly this text.
        text += "[HKEY_CURRENT_USER\\b" + std::to_string(branch) + Deep(511) + "]\n\"v\"=\"x\"\n\n";
    }
    RegKey read(Hive::CurrentUser, "");
    ASSERT_FALSE(machine::ReadRegedit4(text, read, kRoot));
    EXPECT_EQ(machine::WriteRegedit4(read, kRoot), text);

    Registry r;
    EXPECT_NE(r.Create(Hive::CurrentUser, Deep(512)), nullptr);
    EXPECT_EQ(r.Create(Hive::CurrentUser, Deep(513)), nullptr);
    EXPECT_EQ(r.Open(Hive::CurrentUser, Deep(512))->Depth(), 512u);
}

// What is not a settings file, or cannot be read, is neither read whole, nor set aside,
// nor overwritten: the program runs with empty settings and says once that it keeps them.
TEST(RegistryFile, WhatIsNoSettingsFileIsLeftAlone) {
    struct Case {
        const char* name;
        const char* reason;
    };
    // The name selects what the loop puts at the file's path; the reason is the fragment expected
    // in the notice.
    const Case cases[] = {
        {"fifo", "is not a regular file"}, {"device", "is not a regular file"},
        {"folder", "is a folder"},         {"too large", "is larger than 1048576 bytes"},
        {"link loop", "cannot be read"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        fs::path file = folder.Path() / "settings.reg";
        const std::string name = c.name;
        if (name == "fifo") {
            // Opening a fifo for reading normally blocks until a writer appears, so a load that
            // simply opened it would hang here.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (name == "device") {
            // The link leads to a device that never reaches an end, so reading until end of file
            // would not finish.
            fs::create_symlink("/dev/zero", file);
        } else if (name == "folder") {
            fs::create_directory(file);
        } else if (name == "too large") {
            WriteAll(file, "REGEDIT4\n");
            // Extends the file with zeros to one byte over the limit.
            fs::resize_file(file, machine::kMaxHiveFileBytes + 1);
        } else {
            // A link to itself cannot be resolved, which is an error and not the same as a missing
            // file.
            fs::create_symlink(file, file);
        }
        machine::MachineOptions options;
        options.userHiveFile = file;
        machine::Machine m(options);

        ASSERT_EQ(m.Log().Entries().size(), 1u) << c.name;
        const std::string& notice = m.Log().Entries().back().text;
        EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
        EXPECT_NE(notice.find("will not be saved"), std::string::npos) << notice;
        EXPECT_EQ(folder.Others("settings.reg"), std::vector<std::string>{}) << c.name;

        m.Reg().SetString(Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", "x");
        EXPECT_FALSE(m.Reg().FlushUserHive()) << c.name;
        // The refused flush adds no second entry to the one made at load.
        EXPECT_EQ(m.Log().Entries().size(), 1u) << c.name;
        // is_symlink is asked first because it does not follow the link; fs::exists would throw on
        // the link loop.
        EXPECT_TRUE(fs::is_symlink(file) || fs::exists(file)) << c.name;
        if (name == "too large") {
            EXPECT_EQ(fs::file_size(file), machine::kMaxHiveFileBytes + 1);
        }
    }
}

TEST(RegistryFile, AnEmptyFileIsAnEmptyRegistry) {
    TempFolder folder;
    fs::path file = folder.Path() / "settings.reg";
    // ReadRegedit4 refuses an empty text, but a file of zero bytes must load without a notice and
    // without being set aside.
    WriteAll(file, "");
    machine::MachineOptions options;
    options.userHiveFile = file;
    machine::Machine m(options);
    EXPECT_TRUE(m.Log().Entries().empty());
    EXPECT_EQ(folder.Others("settings.reg"), std::vector<std::string>{});
    m.Reg().SetString(Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", "x");
    EXPECT_TRUE(m.Reg().FlushUserHive());
}

TEST(RegistryFile, OnlyTheNewestDamagedFilesAreKept) {
    TempFolder folder;
    fs::path file = folder.Path() / "settings.reg";
    // Each round is a new start that finds a damaged file and sets it aside.
    for (int i = 0; i < 5; ++i) {
        WriteAll(file, "damaged " + std::to_string(i));
        machine::MachineOptions options;
        options.userHiveFile = file;
        machine::Machine m(options);
    }
    auto others = folder.Others("settings.reg");
    // Sorting by name must give the order in which the files were set aside, even for rounds that
    // follow each other quickly.
    std::sort(others.begin(), others.end());
    ASSERT_EQ(others.size(), machine::kKeptSetAsideFiles);
    for (std::size_t i = 0; i < others.size(); ++i) {
        // Of damaged 0 to damaged 4 the last three remain, so index 0 holds damaged 2. The offset
        // depends on both the five rounds and the number kept.
        EXPECT_EQ(ReadAll(folder.Path() / others[i]), "damaged " + std::to_string(i + 2));
    }
}

TEST(RegistryFile, AFolderThatCannotBeWrittenIsToldOnce) {
    TempFolder folder;
    fs::path file = folder.Path() / "config" / "settings.reg";
    machine::MachineOptions options;
    options.userHiveFile = file;
    // Built while config is still missing, so loading finds no file and logs nothing. The plain
    // file written next then stands where the folder is needed, and each save fails.
    machine::Machine m(options);
    WriteAll(folder.Path() / "config", "a file where the folder should be");
    // A different serial each time gives every flush a change to save.
    for (const char* serial : {"1", "2", "3"}) {
        m.Reg().SetString(Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey", serial);
        EXPECT_FALSE(m.Reg().FlushUserHive());
    }
    ASSERT_EQ(m.Log().Entries().size(), 1u);
    EXPECT_NE(m.Log().Entries()[0].text.find("could not save"), std::string::npos);
}

TEST(RegistryFile, DefaultPlaceFollowsXdgConfigHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied now, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    std::string saved = oldXdg != nullptr ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(machine::DefaultUserHivePath(), fs::path("/tmp/xdg-here/ombi/settings.reg"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(machine::DefaultUserHivePath(),
              fs::path(std::getenv("HOME")) / ".config/ombi/settings.reg");
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (oldXdg != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    }
}

// The single-instance lock lives beside the settings it guards: programs of different
// sessions (other runtime folders) that would write the same file exclude each other.
TEST(RegistryFile, TheLockFolderIsTheSettingsFolder) {
    TempFolder folder;
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = oldXdg != nullptr ? oldXdg : "";
    const std::string savedRuntime = oldRuntime != nullptr ? oldRuntime : "";
    ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    // Only the runtime folder differs between the rounds, and the lock folder must not follow it.
    for (const char* runtime : {"/run/user/1000", "/tmp"}) {
        ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        EXPECT_EQ(machine::DefaultHostLockFolder(), folder.Path() / "ombi") << runtime;
    }
    // Made when a lock is first taken, not before: a program that takes none makes nothing.
    EXPECT_FALSE(fs::exists(folder.Path() / "ombi"));
    machine::NamedMutexes mutexes(machine::DefaultHostLockFolder());
    // Starts as true so that the false checked below can only come from Create.
    bool existed = true;
    auto held = mutexes.Create("Tessmark", &existed);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(fs::is_regular_file(machine::MutexLockFile(folder.Path() / "ombi", "Tessmark")));
    // Whether a variable was set is kept apart from its text, so an unset one is removed again and
    // not left empty. The checks above are EXPECT and not ASSERT, so a failed one still reaches
    // this loop.
    for (auto [name, saved, had] :
         {std::tuple{"XDG_CONFIG_HOME", savedXdg, oldXdg != nullptr},
          std::tuple{"XDG_RUNTIME_DIR", savedRuntime, oldRuntime != nullptr}}) {
        if (had) {
            ::setenv(name, saved.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
}

} // namespace
