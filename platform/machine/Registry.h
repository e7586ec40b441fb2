// The machine's registry: three hives of keys and typed values. Key and value names are
// compared without regard to case and keep the case they were created with. Subkeys and
// values are listed in the order they were created.
#pragma once

#include "platform/machine/AsciiText.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace machine {

enum class Hive { CurrentUser, LocalMachine, DynData };

const char* HiveShortName(Hive hive); // "HKCU", "HKLM", "HKDD"
const char* HiveLongName(Hive hive);  // "HKEY_CURRENT_USER", ...
// Accepts the short and the long spelling, in any case.
std::optional<Hive> HiveFromName(std::string_view name);

namespace regtype {
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kSz = 1;
constexpr std::uint32_t kExpandSz = 2;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kDword = 4;
constexpr std::uint32_t kMultiSz = 7;
} // namespace regtype

// The registry's own limits: levels of keys below a hive's root, and the lengths of a key's
// name and of a value's name.
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

const char* RegTypeName(std::uint32_t type); // "REG_SZ", ...; "REG_0x..." for others

struct RegValue {
    std::string name; // "" is the key's default value
    std::uint32_t type = regtype::kNone;
    std::vector<std::uint8_t> data;
};

class RegKey {
public:
    // A root key (name "") or a detached one; subkeys come from AddSubkey.
    RegKey(Hive hive, std::string name) : m_hive(hive), m_name(std::move(name)) {}
    ~RegKey();
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    Hive GetHive() const { return m_hive; }
    // Path below the hive's root, components joined by "\"; "" for the root. Built from
    // the parents on demand: a key holds its own name only, so a deep tree costs memory in
    // proportion to its names, not to the square of its depth.
    std::string Path() const;
    const std::string& Name() const { return m_name; }
    // Levels below the hive's root: 0 for the root.
    std::size_t Depth() const;
    // A key that was deleted stays valid for whoever still holds it, but is empty and
    // refuses every change.
    bool IsDeleted() const { return m_bDeleted; }

    std::shared_ptr<RegKey> Subkey(std::string_view name) const;
    // The existing subkey of that name, or a new one.
    std::shared_ptr<RegKey> AddSubkey(std::string_view name);
    bool RemoveSubkey(std::string_view name);
    const std::vector<std::shared_ptr<RegKey>>& Subkeys() const { return m_subkeys; }

    const RegValue* Value(std::string_view name) const;
    void SetValue(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data);
    bool RemoveValue(std::string_view name);
    const std::vector<RegValue>& Values() const { return m_values; }

    // Moves the content of another key (its values and subkeys) into this one, replacing
    // what was here.
    void TakeContentOf(RegKey& other);

private:
    void MarkDeleted();
    void ClearAsDeleted();
    void Reindex();

    Hive m_hive;
    std::string m_name;
    RegKey* m_pParent = nullptr; // the key that owns this one; null for a root or a deleted key
    bool m_bDeleted = false;
    std::vector<std::shared_ptr<RegKey>> m_subkeys;
    std::vector<RegValue> m_values;
    // Lower-case name -> position, so a lookup does not walk a long key.
    std::unordered_map<std::string, std::size_t> m_subkeyIndex;
    std::unordered_map<std::string, std::size_t> m_valueIndex;
};

class Registry {
public:
    // Called with a one-line message when the settings file cannot be used as it is.
    using NoticeSink = std::function<void(const std::string&)>;

    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::shared_ptr<RegKey> Root(Hive hive) const;
    // Null when a key on the path is missing. An empty path is the root.
    std::shared_ptr<RegKey> Open(Hive hive, std::string_view path) const;
    // Creates the missing keys on the path.
    std::shared_ptr<RegKey> Create(Hive hive, std::string_view path);
    bool DeleteKey(Hive hive, std::string_view path);

    // Shortcuts for the machine's own views and for tests.
    void SetString(Hive hive, std::string_view path, std::string_view name,
                   std::string_view text); // REG_SZ, terminating zero stored
    void SetDword(Hive hive, std::string_view path, std::string_view name, std::uint32_t value);
    void SetBinary(Hive hive, std::string_view path, std::string_view name,
                   std::vector<std::uint8_t> data);
    void SetMultiString(Hive hive, std::string_view path, std::string_view name,
                        const std::vector<std::string>& texts);
    void SetRaw(Hive hive, std::string_view path, std::string_view name, std::uint32_t type,
                std::vector<std::uint8_t> data);
    const RegValue* GetValue(Hive hive, std::string_view path, std::string_view name) const;
    // The value's bytes up to the first zero, whatever its type; nullopt when absent.
    std::optional<std::string> GetString(Hive hive, std::string_view path,
                                         std::string_view name) const;
    bool DeleteValue(Hive hive, std::string_view path, std::string_view name);

    // A change in HKEY_CURRENT_USER that the settings file does not hold yet.
    void NoteUserHiveChanged() { m_bUserHiveDirty = true; }
    bool IsUserHiveDirty() const { return m_bUserHiveDirty; }

    // Simulated failures: the next `count` operations of a kind fail.
    enum class Op { Create, Set, Flush };
    void FailNext(Op op, int count) { m_failures[op] = count; }
    // True (and one failure used up) when the next operation of this kind is to fail.
    bool TakeFailure(Op op);

    // Keeps HKEY_CURRENT_USER in a REGEDIT4 file: loads it now (a missing file gives an
    // empty hive; an unreadable or corrupt one is set aside with a notice) and saves it on
    // every FlushUserHive.
    void AttachUserHiveFile(const std::filesystem::path& file, NoticeSink notice);
    const std::optional<std::filesystem::path>& UserHiveFile() const { return m_userHiveFile; }
    // Writes the hive to its file when it changed since the last save. True when there was
    // nothing to write or the file was replaced; false when writing failed (the old file
    // then stays as it was).
    bool FlushUserHive();

private:
    std::array<std::shared_ptr<RegKey>, 3> m_roots;
    std::map<Op, int> m_failures;
    bool m_bUserHiveDirty = false;
    std::optional<std::filesystem::path> m_userHiveFile;
    bool m_bSaveDisabled = false;
    bool m_bSaveFailureTold = false; // the failure of a save was told once
    NoticeSink m_notice;
};

// Splits a key path at backslashes, dropping empty components.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

} // namespace machine
