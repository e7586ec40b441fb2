// The registry calls as a program uses them: size queries, short buffers, the three
// roots on both families, enumeration, simulated failures, flushing to the settings file
// and what the transcript shows.
#include "platform/machine/MachineScript.h"
#include "platform/win32/kernel.h"
#include "platform/win32/winreg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using machine::Hive;

// A simulated PC built from a script and made the current one for as long as the object lives, so
// each test has a registry of its own. The order of the members matters: "current" is made from
// *m, and being declared last it is undone before the machine is destroyed.
struct Pc {
    explicit Pc(const char* script = "")
        : m(machine::BuildMachineFromScript(script)), current(*m) {}
    std::unique_ptr<machine::Machine> m;
    machine::ScopedCurrent current;
};

// Opens a key that the test expects to be there. A failure is reported but does not stop the test.
// The caller closes the key.
HKEY Open(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(root, path, &key), ERROR_SUCCESS) << path;
    return key;
}

// Goes through the ways to call RegQueryValueExA: size alone, a buffer too short, one that just
// fits, a missing name and a missing size.
TEST(RegistryApi, QueryValueSizesShortBuffersAndTypes) {
    Pc pc("reg \"HKCU\\Software\\Velta\\Ombi\" SerialKey \"1a2b3c4d\"");
    // Key and value names are matched without regard to case; the script wrote them with other
    // capitals.
    HKEY key = Open(HKEY_CURRENT_USER, "software\\VELTA\\ombi");

    DWORD type = 99;
    DWORD size = 0;
    // With no buffer the call succeeds and gives the size needed: 8 characters and the terminator
    // make 9.
    EXPECT_EQ(RegQueryValueExA(key, "serialkey", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 9u);

    BYTE small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    // 4 bytes are too few for 9, so the call fails, but it still puts the needed size where the
    // buffer's size was.
    EXPECT_EQ(RegQueryValueExA(key, "SerialKey", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);

    BYTE exact[9];
    size = sizeof exact;
    type = REG_DWORD; // only written, never read
    EXPECT_EQ(RegQueryValueExA(key, "SerialKey", nullptr, &type, exact, &size), ERROR_SUCCESS);
    // The stored terminator is part of the 9 bytes, so the buffer can be read as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact)), "1a2b3c4d");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExA(key, "SerialKey", nullptr, nullptr, exact, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The handle is dead after the first close. The count below then shows that no key was left
    // open.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(pc.m->Objects().OpenCountOf("regkey"), 0u);
}

// Each case builds its own PC with the named system. HKEY_DYN_DATA opens only on the 95 and 98
// cases; on 2000 and Vista the root itself is refused as an invalid handle, which is not the same
// as a missing path.
TEST(RegistryApi, OpeningMissingKeysAndRootsPerFamily) {
    struct Case {
        const char* os;
        HKEY root;
        const char* path;
        LONG result;
    };
    const Case cases[] = {
        {"2000", HKEY_CURRENT_USER, "Software\\Nobody", ERROR_FILE_NOT_FOUND},
        {"2000", HKEY_LOCAL_MACHINE, "SYSTEM\\MountedDevices", ERROR_SUCCESS},
        {"2000", HKEY_DYN_DATA, "Config Manager\\Enum", ERROR_INVALID_HANDLE},
        {"vista", HKEY_DYN_DATA, "Config Manager\\Enum", ERROR_INVALID_HANDLE},
        {"98", HKEY_DYN_DATA, "Config Manager\\Enum", ERROR_SUCCESS},
        {"95", HKEY_DYN_DATA, "config manager\\enum", ERROR_SUCCESS},
        {"me", HKEY_LOCAL_MACHINE, "SYSTEM\\MountedDevices", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        Pc pc((std::string("machine os=") + c.os).c_str());
        // Starts out as something other than null, so the check below shows that a failed open
        // clears it.
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyA(c.root, c.path, &key), c.result) << c.os << " " << c.path;
        if (c.result == ERROR_SUCCESS) {
            RegCloseKey(key);
        } else {
            EXPECT_EQ(key, nullptr);
        }
    }
}

TEST(RegistryApi, EnumeratesSubkeysAndCountsThem) {
    Pc pc("machine os=98\n"
          "reg \"HKLM\\Test\\First\" A \"1\"\n"
          "reg \"HKLM\\Test\\Second one\" A \"22\"\n");
    HKEY key = Open(HKEY_LOCAL_MACHINE, "Test");
    DWORD subkeys = 0;
    DWORD longest = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    // The longest name, "Second one", has 10 characters; the terminator is not counted here.
    EXPECT_EQ(longest, 10u);
    char name[260];
    EXPECT_EQ(RegEnumKeyA(key, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "First");
    // Here the terminator does count: a buffer of 10 is too short for the 10 characters, and 11
    // just fits. A caller has to add one to the length from RegQueryInfoKeyA.
    EXPECT_EQ(RegEnumKeyA(key, 1, name, 10), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(key, 1, name, 11), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Second one");
    // The first index past the last subkey ends the enumeration.
    EXPECT_EQ(RegEnumKeyA(key, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

// The rights belong to the handle, not to the key: of two handles on the same key, one may only
// read values and the other may only write them.
TEST(RegistryApi, AccessRightsOfOpenKeyEx) {
    Pc pc("reg \"HKLM\\Test\" A \"1\"");
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Test", 0, KEY_QUERY_VALUE, &readOnly),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(readOnly, "A", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    const BYTE text[] = "2";
    EXPECT_EQ(RegSetValueExA(readOnly, "A", 0, REG_SZ, text, 2), ERROR_ACCESS_DENIED);
    HKEY noQuery = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Test", 0, KEY_SET_VALUE, &noQuery), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(noQuery, "A", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);
    RegCloseKey(noQuery);
}

TEST(RegistryApi, AKeyOfAnUnpluggedDiskAnswersDeleted) {
    Pc pc("machine os=98\ndisk d1 serial=1a2b3c4d\nplug d1\n");
    // Plugging the disk in made this key, with the disk's serial number in its path.
    HKEY key = Open(HKEY_LOCAL_MACHINE, "Enum\\SCSI\\VELTA___FLASH_DISK\\1A2B3C4D&0");
    // The key is taken away while a handle to it is open. Queries through the handle then answer
    // that the key was deleted, but the handle is still there and has to be closed.
    pc.m->Unplug("d1");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "DeviceDesc", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(RegistryApi, WritesAreTranscribedAndSecretsHidden) {
    Pc pc;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velta\\Ombi", &key), ERROR_SUCCESS);
    const BYTE serial[] = "1a2b3c4d";
    const BYTE secret[] = "hunter22";
    // The bytes of a DWORD, lowest first: 2A 00 00 00 is 0x0000002A, or 42.
    const BYTE number[] = {0x2A, 0, 0, 0};
    // The length includes the terminator, 8 + 1, and the machine keeps all 9 bytes.
    ASSERT_EQ(RegSetValueExA(key, "SerialKey", 0, REG_SZ, serial, 9), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "LockPassword", 0, REG_SZ, secret, 9), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, number, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    std::vector<std::string> lines;
    for (const auto& e : pc.m->Log().Entries()) {
        lines.push_back(e.text);
    }
    // The whole transcript is compared, so it also shows that creating and closing the key leave
    // no line. The hidden value still shows its name and type.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "reg set HKCU\\Software\\Velta\\Ombi SerialKey REG_SZ \"1a2b3c4d\"",
                         "reg set HKCU\\Software\\Velta\\Ombi LockPassword REG_SZ (hidden)",
                         "reg set HKCU\\Software\\Velta\\Ombi Count REG_DWORD 0x0000002A",
                         "reg flush HKCU\\Software\\Velta\\Ombi",
                     }));
    // The value is stored as given: the terminator counts.
    EXPECT_EQ(
        pc.m->Reg().GetValue(Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey")->data.size(),
        9u);
}

TEST(RegistryApi, SimulatedFailuresHitOneCallEach) {
    Pc pc;
    // Each kind of call has its own count: the failing create does not use up the failure set for
    // the next value or the next flush.
    pc.m->Reg().FailNext(machine::Registry::Op::Create, 1);
    pc.m->Reg().FailNext(machine::Registry::Op::Set, 1);
    pc.m->Reg().FailNext(machine::Registry::Op::Flush, 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\X", &key), ERROR_SUCCESS);
    const BYTE text[] = "v";
    EXPECT_EQ(RegSetValueExA(key, "A", 0, REG_SZ, text, 2), ERROR_ACCESS_DENIED);
    // A write that failed must leave nothing behind.
    EXPECT_FALSE(pc.m->Reg().GetValue(Hive::CurrentUser, "Software\\X", "A"));
    EXPECT_EQ(RegSetValueExA(key, "A", 0, REG_SZ, text, 2), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(RegistryApi, FlushWritesTheSettingsFileAtOnce) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ombi-flush-XXXXXX").string();
    // mkdtemp replaces the X's in the string it is given, so the pattern has to be a string that
    // can be written to.
    std::filesystem::path folder = ::mkdtemp(pattern.data());
    machine::MachineOptions options;
    options.userHiveFile = folder / "settings.reg";
    {
        // The block ends this machine's life before the next one is started on the same settings
        // file.
        machine::Machine m(options);
        machine::ScopedCurrent current(m);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velta\\Ombi", &key), ERROR_SUCCESS);
        const BYTE serial[] = "1a2b3c4d";
        ASSERT_EQ(RegSetValueExA(key, "SerialKey", 0, REG_SZ, serial, 9), ERROR_SUCCESS);
        // Setting a value changes only the registry in memory; the file appears with the flush.
        EXPECT_FALSE(std::filesystem::exists(options.userHiveFile));
        ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
        EXPECT_TRUE(std::filesystem::exists(options.userHiveFile));
        RegCloseKey(key);

        // A file that cannot be replaced (a folder took its place): the flush reports it.
        std::filesystem::remove(options.userHiveFile);
        // The folder inside keeps the one in the file's place from being empty.
        std::filesystem::create_directories(options.userHiveFile / "inside");
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velta\\Ombi", &key), ERROR_SUCCESS);
        const BYTE empty[] = "";
        // An empty string is 1 byte long, the terminator alone.
        ASSERT_EQ(RegSetValueExA(key, "SerialKey", 0, REG_SZ, empty, 1), ERROR_SUCCESS);
        EXPECT_EQ(RegFlushKey(key), ERROR_REGISTRY_IO_FAILED);
        RegCloseKey(key);
        // The way has to be clear before the block ends, because the machine saves once more as it
        // is destroyed.
        std::filesystem::remove_all(options.userHiveFile);
    } // what the failed flush left unsaved is saved when the machine goes
    machine::Machine again(options);
    EXPECT_EQ(again.Reg().GetString(Hive::CurrentUser, "Software\\Velta\\Ombi", "SerialKey"), "");
    std::filesystem::remove_all(folder);
}

} // namespace
