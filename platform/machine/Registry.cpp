/*
 * Keeps the simulated registry as a tree of shared keys per hive and ties the user hive to a
 * settings file. Registry splits a path into components and walks them from a hive's root, while
 * RegKey does the work on one level. Each key keeps its children and values in creation order,
 * with lower-case name indexes that must match those positions. Parents own their children, and
 * the pointer back to the parent is a plain one that is cleared or redirected whenever a key
 * leaves its parent. Changes to the user hive set a dirty flag, which FlushUserHive needs before
 * it writes anything.
 */
#include "platform/machine/Registry.h"

#include "platform/machine/ByteOrder.h"
#include "platform/machine/RegistryFile.h"

#include <algorithm>
#include <cstdio>

namespace machine {

namespace {

struct HiveNames {
    Hive hive;
    const char* shortName;
    const char* longName;
};

// HiveIndex picks rows by the enum's own value, so the rows must stand in the order of Hive.
constexpr std::array<HiveNames, 3> kHiveNames{{
    {Hive::CurrentUser, "HKCU", "HKEY_CURRENT_USER"},
    {Hive::LocalMachine, "HKLM", "HKEY_LOCAL_MACHINE"},
    {Hive::DynData, "HKDD", "HKEY_DYN_DATA"},
}};

std::size_t HiveIndex(Hive hive) {
    return static_cast<std::size_t>(hive);
}

} // namespace

const char* HiveShortName(Hive hive) {
    return kHiveNames[HiveIndex(hive)].shortName;
}

const char* HiveLongName(Hive hive) {
    return kHiveNames[HiveIndex(hive)].longName;
}

std::optional<Hive> HiveFromName(std::string_view name) {
    for (const auto& n : kHiveNames) {
        if (EqualsNoCase(name, n.shortName) || EqualsNoCase(name, n.longName)) {
            return n.hive;
        }
    }
    return std::nullopt;
}

const char* RegTypeName(std::uint32_t type) {
    switch (type) {
    case regtype::kNone:
        return "REG_NONE";
    case regtype::kSz:
        return "REG_SZ";
    case regtype::kExpandSz:
        return "REG_EXPAND_SZ";
    case regtype::kBinary:
        return "REG_BINARY";
    case regtype::kDword:
        return "REG_DWORD";
    case regtype::kMultiSz:
        return "REG_MULTI_SZ";
    default:
        return "REG_OTHER";
    }
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// ---- RegKey ----

RegKey::~RegKey() {
    // Takes the subtree apart level by level, so that a deep tree does not end in a chain
    // of destructors as deep as the tree. A key someone still holds is left whole, as a
    // tree of its own.
    std::vector<std::shared_ptr<RegKey>> pending = std::move(m_subkeys);
    while (!pending.empty()) {
        std::shared_ptr<RegKey> key = std::move(pending.back());
        pending.pop_back();
        // The parent is going away, so a key that outlives it must not keep a pointer to it.
        key->m_pParent = nullptr;
        // A count of 1 means only this local pointer is left. Its children move to the list first,
        // so its own destructor then finds nothing to take apart.
        if (key.use_count() == 1) {
            for (auto& sub : key->m_subkeys) {
                pending.push_back(std::move(sub));
            }
            key->m_subkeys.clear();
        }
    }
}

std::string RegKey::Path() const {
    // Gathers names from this key upwards and joins them in reverse. The root has no parent and
    // adds no name, and a deleted key gives an empty path for the same reason.
    std::vector<const std::string*> names;
    for (const RegKey* key = this; key != nullptr && key->m_pParent != nullptr;
         key = key->m_pParent) {
        names.push_back(&key->m_name);
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) {
            path += '\\';
        }
        path += **it;
    }
    return path;
}

std::size_t RegKey::Depth() const {
    std::size_t depth = 0;
    for (const RegKey* key = m_pParent; key != nullptr; key = key->m_pParent) {
        ++depth;
    }
    return depth;
}

std::shared_ptr<RegKey> RegKey::Subkey(std::string_view name) const {
    auto it = m_subkeyIndex.find(ToLowerAscii(name));
    return it == m_subkeyIndex.end() ? nullptr : m_subkeys[it->second];
}

std::shared_ptr<RegKey> RegKey::AddSubkey(std::string_view name) {
    if (auto existing = Subkey(name)) {
        return existing;
    }
    // A deleted key has no subkeys left, so the lookup above found nothing; null tells the caller
    // that no key was made.
    if (m_bDeleted) {
        return nullptr;
    }
    // The size before the push is the position the new key will get.
    m_subkeyIndex[ToLowerAscii(name)] = m_subkeys.size();
    m_subkeys.push_back(std::make_shared<RegKey>(m_hive, std::string(name)));
    m_subkeys.back()->m_pParent = this;
    return m_subkeys.back();
}

bool RegKey::RemoveSubkey(std::string_view name) {
    auto it = m_subkeyIndex.find(ToLowerAscii(name));
    if (it == m_subkeyIndex.end()) {
        return false;
    }
    // Marked before it is dropped, so that anyone holding the key or one below it sees it as
    // deleted.
    m_subkeys[it->second]->MarkDeleted();
    m_subkeys.erase(m_subkeys.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing shifts the later keys down: with three keys, removing position 1 moves the one at 2
    // to 1, and the index must follow.
    Reindex();
    return true;
}

void RegKey::MarkDeleted() {
    // Every key of the subtree, without recursion: others may still hold any of them.
    std::vector<std::shared_ptr<RegKey>> pending = std::move(m_subkeys);
    ClearAsDeleted();
    while (!pending.empty()) {
        std::shared_ptr<RegKey> key = std::move(pending.back());
        pending.pop_back();
        // The children must be moved out before ClearAsDeleted empties the list, or those still
        // held elsewhere would never be marked.
        for (auto& sub : key->m_subkeys) {
            pending.push_back(std::move(sub));
        }
        key->ClearAsDeleted();
    }
}

void RegKey::ClearAsDeleted() {
    m_bDeleted = true;
    m_pParent = nullptr;
    m_values.clear();
    m_subkeys.clear();
    m_subkeyIndex.clear();
    m_valueIndex.clear();
}

void RegKey::Reindex() {
    m_subkeyIndex.clear();
    for (std::size_t i = 0; i < m_subkeys.size(); ++i) {
        m_subkeyIndex[ToLowerAscii(m_subkeys[i]->Name())] = i;
    }
    m_valueIndex.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        m_valueIndex[ToLowerAscii(m_values[i].name)] = i;
    }
}

// The pointer leads into m_values and holds only until the key's values are next added to, removed
// or replaced.
const RegValue* RegKey::Value(std::string_view name) const {
    auto it = m_valueIndex.find(ToLowerAscii(name));
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

void RegKey::SetValue(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data) {
    if (m_bDeleted) {
        return;
    }
    std::string lower = ToLowerAscii(name);
    auto it = m_valueIndex.find(lower);
    // An existing value keeps its place in the list and the case of its first name; only type and
    // data change.
    if (it != m_valueIndex.end()) {
        m_values[it->second].type = type;
        m_values[it->second].data = std::move(data);
        return;
    }
    m_valueIndex[lower] = m_values.size();
    m_values.push_back({std::string(name), type, std::move(data)});
}

bool RegKey::RemoveValue(std::string_view name) {
    auto it = m_valueIndex.find(ToLowerAscii(name));
    if (it == m_valueIndex.end()) {
        return false;
    }
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(it->second));
    Reindex();
    return true;
}

void RegKey::TakeContentOf(RegKey& other) {
    // Old subkeys may still be held by others, so they are marked deleted instead of living on as
    // detached trees that accept changes.
    for (auto& key : m_subkeys) {
        key->MarkDeleted();
    }
    m_subkeys.clear();
    m_values = std::move(other.m_values);
    // A moved-from vector has no promised content, so it is emptied before other is indexed again.
    other.m_values.clear();
    m_subkeys = std::move(other.m_subkeys);
    other.m_subkeys.clear();
    for (auto& key : m_subkeys) {
        // Without this the keys would still point to other, which in AttachUserHiveFile is a local
        // that dies at the end of the call.
        key->m_pParent = this;
    }
    Reindex();
    other.Reindex();
}

// ---- Registry ----

Registry::Registry() {
    for (const auto& n : kHiveNames) {
        m_roots[HiveIndex(n.hive)] = std::make_shared<RegKey>(n.hive, "");
    }
}

Registry::~Registry() = default;

std::shared_ptr<RegKey> Registry::Root(Hive hive) const {
    return m_roots[HiveIndex(hive)];
}

// A path without components, such as an empty one, runs no step and gives the root.
std::shared_ptr<RegKey> Registry::Open(Hive hive, std::string_view path) const {
    std::shared_ptr<RegKey> key = Root(hive);
    for (auto part : SplitKeyPath(path)) {
        key = key->Subkey(part);
        if (!key) {
            return nullptr;
        }
    }
    return key;
}

std::shared_ptr<RegKey> Registry::Create(Hive hive, std::string_view path) {
    const auto parts = SplitKeyPath(path);
    // Tested before the walk, so a path that is too deep leaves no half-made branch behind.
    if (parts.size() > kMaxKeyDepth) {
        return nullptr;
    }
    std::shared_ptr<RegKey> key = Root(hive);
    for (auto part : parts) {
        key = key->AddSubkey(part);
        if (!key) {
            return nullptr;
        }
    }
    // Set even when every key already existed. SetRaw relies on this for its value changes; code
    // that changes a RegKey directly has to call NoteUserHiveChanged itself.
    if (hive == Hive::CurrentUser) {
        NoteUserHiveChanged();
    }
    return key;
}

bool Registry::DeleteKey(Hive hive, std::string_view path) {
    auto parts = SplitKeyPath(path);
    // A path without components names the root, which cannot be deleted.
    if (parts.empty()) {
        return false;
    }
    std::shared_ptr<RegKey> parent = Root(hive);
    // Stops one component short, at the parent of the key to delete, or at null when a level does
    // not exist.
    for (std::size_t i = 0; i + 1 < parts.size() && parent; ++i) {
        parent = parent->Subkey(parts[i]);
    }
    if (!parent || !parent->RemoveSubkey(parts.back())) {
        return false;
    }
    if (hive == Hive::CurrentUser) {
        NoteUserHiveChanged();
    }
    return true;
}

void Registry::SetRaw(Hive hive, std::string_view path, std::string_view name, std::uint32_t type,
                      std::vector<std::uint8_t> data) {
    if (auto key = Create(hive, path)) {
        key->SetValue(name, type, std::move(data));
    }
}

void Registry::SetString(Hive hive, std::string_view path, std::string_view name,
                         std::string_view text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    SetRaw(hive, path, name, regtype::kSz, std::move(data));
}

void Registry::SetDword(Hive hive, std::string_view path, std::string_view name,
                        std::uint32_t value) {
    std::vector<std::uint8_t> data(4);
    PutLe32(data.data(), value);
    SetRaw(hive, path, name, regtype::kDword, std::move(data));
}

void Registry::SetBinary(Hive hive, std::string_view path, std::string_view name,
                         std::vector<std::uint8_t> data) {
    SetRaw(hive, path, name, regtype::kBinary, std::move(data));
}

void Registry::SetMultiString(Hive hive, std::string_view path, std::string_view name,
                              const std::vector<std::string>& texts) {
    std::vector<std::uint8_t> data;
    for (const auto& text : texts) {
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
    }
    // One more zero ends the list: the texts a and b are stored as 61 00 62 00 00, and an empty
    // list as a single 00.
    data.push_back(0);
    SetRaw(hive, path, name, regtype::kMultiSz, std::move(data));
}

// The tree keeps the key alive after the local pointer is gone, so the result stays usable until
// the key's values change or the key is deleted.
const RegValue* Registry::GetValue(Hive hive, std::string_view path, std::string_view name) const {
    auto key = Open(hive, path);
    return key ? key->Value(name) : nullptr;
}

std::optional<std::string> Registry::GetString(Hive hive, std::string_view path,
                                               std::string_view name) const {
    const RegValue* value = GetValue(hive, path, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    // Data without a zero is returned whole, as find then gives the end.
    auto end = std::find(value->data.begin(), value->data.end(), std::uint8_t{0});
    return std::string(value->data.begin(), end);
}

bool Registry::DeleteValue(Hive hive, std::string_view path, std::string_view name) {
    auto key = Open(hive, path);
    bool removed = key && key->RemoveValue(name);
    if (removed && hive == Hive::CurrentUser) {
        NoteUserHiveChanged();
    }
    return removed;
}

bool Registry::TakeFailure(Op op) {
    auto it = m_failures.find(op);
    // After FailNext with a count of 2, two calls return true and the third returns false.
    if (it == m_failures.end() || it->second <= 0) {
        return false;
    }
    --it->second;
    return true;
}

void Registry::AttachUserHiveFile(const std::filesystem::path& file, NoticeSink notice) {
    m_userHiveFile = file;
    m_notice = std::move(notice);
    // Loading goes through a detached key. If the file is missing or rejected it stays empty, and
    // the hive ends up empty too. The root object itself remains, so pointers to it stay good.
    RegKey loaded(Hive::CurrentUser, "");
    HiveFileLoad result = LoadHiveFile(file, loaded, HiveLongName(Hive::CurrentUser));
    Root(Hive::CurrentUser)->TakeContentOf(loaded);
    // Memory now matches what was loaded, so the next flush writes nothing until something
    // changes.
    m_bUserHiveDirty = false;
    // In both cases the old file is still in its place and a save would overwrite it. A file that
    // was set aside has left its place, so saving goes on.
    m_bSaveDisabled =
        result.outcome == HiveFileOutcome::Unusable || result.outcome == HiveFileOutcome::LeftAlone;
    if (!result.message.empty() && m_notice) {
        m_notice(result.message);
    }
}

bool Registry::FlushUserHive() {
    // Comes before the disabled check, so an unchanged hive reports success even when saving is
    // off.
    if (!m_userHiveFile || !m_bUserHiveDirty) {
        return true;
    }
    if (m_bSaveDisabled) {
        return false;
    }
    std::string error;
    std::string text = WriteRegedit4(*Root(Hive::CurrentUser), HiveLongName(Hive::CurrentUser));
    if (!SaveFileAtomically(*m_userHiveFile, text, &error)) {
        // Said once: a folder that cannot be written stays so for every later save.
        if (m_notice && !m_bSaveFailureTold) {
            m_bSaveFailureTold = true;
            m_notice("ombi: could not save the settings to " + m_userHiveFile->string() + ": " +
                     error);
        }
        return false;
    }
    // Cleared only after the file was replaced; a failed save leaves the flag set and the next
    // flush tries again.
    m_bUserHiveDirty = false;
    return true;
}

} // namespace machine
