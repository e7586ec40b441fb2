// The selected-disk setting, and the vendor secrets read from settings.
#include "DiscoveryRig.h"

#include "disk/SelectedSerial.h"
#include "disk/VendorSecrets.h"

#include <cstdlib>
#include <filesystem>

namespace {

using discoverytest::Rig;
using machine::Hive;
using machine::Registry;

// The selected serial is kept under this key in the current user's hive, and the vendor secrets
// under the same key in the local machine's.
constexpr const char* kKey = "Software\\Velta\\Ombi";

CString Read() {
    // Starts with other text, so a read that left the string alone could not pass for one that
    // found nothing and emptied it.
    CString serial = "before";
    ReadSelectedSerial(serial);
    return serial;
}

TEST(DiscoverySetting, WriteThenReadAcrossARestart) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ombi-setting-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    std::filesystem::path folder = ::mkdtemp(pattern.data());
    machine::MachineOptions options;
    // The "ombi" folder does not exist yet, so saving the hive has to create it.
    options.userHiveFile = folder / "ombi" / "settings.reg";
    {
        // Each block destroys its rig at the end, so the next one starts a new machine that knows
        // only what the file holds. That stands for the restart.
        Rig rig("", DiscoveryRole::MainWindow, options);
        WriteSelectedSerial("1a2b3c4d");
        EXPECT_EQ(rig.Lines("reg"),
                  (std::vector<std::string>{
                      "reg set HKCU\\Software\\Velta\\Ombi SerialKey REG_SZ \"1a2b3c4d\"",
                      "reg flush HKCU\\Software\\Velta\\Ombi"}));
        // Flushed at once: the file holds it before the program ends.
        EXPECT_TRUE(std::filesystem::exists(options.userHiveFile));
    }
    {
        Rig rig("", DiscoveryRole::LoginDialog, options);
        EXPECT_EQ(Read(), "1a2b3c4d");
        WriteSelectedSerial("");
        // Writing an empty serial keeps the value, holding one zero byte, rather than deleting it.
        const auto* value = rig.m->Reg().GetValue(Hive::CurrentUser, kKey, "SerialKey");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data, std::vector<std::uint8_t>{0}); // just the terminator
    }
    Rig again("", DiscoveryRole::LoginDialog, options);
    EXPECT_EQ(Read(), "");
    std::filesystem::remove_all(folder);
}

TEST(DiscoverySetting, ValuesThatReadAsText) {
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        // Null stands for 259 copies of the first data byte, the longest text that can be read.
        const char* read;
    };
    // The limit is 260 bytes. 259 characters and a zero just fit, 260 bytes without a zero lose
    // the last one to give 259, and 261 bytes read as empty.
    std::vector<std::uint8_t> longest(259, 'a');
    longest.push_back(0);
    std::vector<std::uint8_t> fullNoZero(260, 'b');
    std::vector<std::uint8_t> tooLong(261, 'c');
    // The registry type is not checked, so binary and dword data are read as text up to the first
    // zero byte: x, y, 0, z gives "xy".
    const Case cases[] = {
        {"text", REG_SZ, {'a', 'b', 0}, "ab"},
        {"binary", REG_BINARY, {'x', 'y', 0, 'z'}, "xy"},
        {"dword", REG_DWORD, {'1', '2', '3', 0}, "123"},
        {"259 characters", REG_SZ, longest, nullptr},
        {"260 bytes without a zero", REG_SZ, fullNoZero, nullptr},
        {"too long", REG_SZ, tooLong, ""},
    };
    for (const auto& c : cases) {
        Rig rig("");
        rig.m->Reg().SetRaw(Hive::CurrentUser, kKey, "SerialKey", c.type, c.data);
        std::string expected = c.read != nullptr ? c.read : std::string(259, c.data[0]);
        EXPECT_EQ(Read(), expected.c_str()) << c.what;
    }
}

TEST(DiscoverySetting, MissingKeyOrValueReadsEmpty) {
    Rig noKey("");
    EXPECT_EQ(Read(), "");
    // Here the key exists but holds only another value, so the two reads cover the missing key and
    // the missing value separately.
    Rig noValue("reg \"HKCU\\Software\\Velta\\Ombi\" Other \"x\"");
    EXPECT_EQ(Read(), "");
}

TEST(DiscoverySetting, AFailedWriteIsTriedOnceMoreAfterAPause) {
    struct Case {
        const char* what;
        Registry::Op op;
        int failures;
        bool stored;
        // Milliseconds on the machine's own clock. Failing twice also costs 500, because there is
        // one pause before the second try and none after it.
        std::uint64_t elapsed;
    };
    const Case cases[] = {
        {"no failure", Registry::Op::Set, 0, true, 0},
        {"key", Registry::Op::Create, 1, true, 500},
        {"write", Registry::Op::Set, 1, true, 500},
        {"flush", Registry::Op::Flush, 1, true, 500},
        {"key twice", Registry::Op::Create, 2, false, 500},
        {"write twice", Registry::Op::Set, 2, false, 500},
    };
    for (const auto& c : cases) {
        Rig rig("");
        rig.m->Reg().FailNext(c.op, c.failures);
        WriteSelectedSerial("1a2b3c4d");
        EXPECT_EQ(rig.m->NowMs(), c.elapsed) << c.what;
        EXPECT_EQ(rig.m->Reg().GetString(Hive::CurrentUser, kKey, "SerialKey").has_value(),
                  c.stored)
            << c.what;
        // Every path has to close the key it opened, including those where a step failed.
        EXPECT_EQ(rig.m->Objects().OpenCountOf("regkey"), 0u) << c.what;
    }
}

TEST(DiscoverySecrets, SettingsReplaceTheBuiltInValuesWhenWellFormed) {
    struct Case {
        const char* what;
        const char* name;
        std::uint32_t type;
        std::string value;
        bool taken;
    };
    // A signature may have 1 to 64 characters, and a lock password needs more than eight, so
    // "12345678" is refused. Unlike the selected serial, a secret must be of type REG_SZ, and a
    // control character such as a tab rules it out.
    const Case cases[] = {
        {"signature", "VendorSignature", REG_SZ, "ABC-DE-123", true},
        {"lock password", "LockPassword", REG_SZ, "LongerThanEight", true},
        {"empty signature", "VendorSignature", REG_SZ, "", false},
        {"short lock password", "LockPassword", REG_SZ, "12345678", false},
        {"binary", "VendorSignature", REG_BINARY, "ABC-DE-123", false},
        {"too long", "VendorSignature", REG_SZ, std::string(65, 'x'), false},
        {"longest", "VendorSignature", REG_SZ, std::string(64, 'x'), true},
        {"control character", "LockPassword", REG_SZ, "Longer\tThanEight", false},
    };
    for (const auto& c : cases) {
        Rig rig("");
        std::vector<std::uint8_t> data(c.value.begin(), c.value.end());
        // The terminator is added to the binary row as well, so its type is the only reason for
        // refusing it.
        data.push_back(0);
        rig.m->Reg().SetRaw(Hive::LocalMachine, kKey, c.name, c.type, data);
        VendorSecrets secrets = LoadVendorSecrets();
        const bool signature = std::string(c.name) == "VendorSignature";
        const CString& got = signature ? secrets.strSignature : secrets.strLockPassword;
        const char* fallback = signature ? kDefaultVendorSignature : kDefaultLockPassword;
        EXPECT_EQ(got, c.taken ? c.value.c_str() : fallback) << c.what;
        // The other one keeps its default.
        EXPECT_EQ(signature ? secrets.strLockPassword : secrets.strSignature,
                  signature ? kDefaultLockPassword : kDefaultVendorSignature)
            << c.what;
    }
    Rig none("");
    EXPECT_EQ(LoadVendorSecrets().strSignature, kDefaultVendorSignature);
}

} // namespace
