// The registry calls on the machine's hives. Opened keys are kernel objects; a key deleted
// while open (a device unplugged) answers ERROR_KEY_DELETED.
#include "platform/machine/Machine.h"
#include "platform/win32/bytes.h"
#include "platform/win32/kernel.h"
#include "platform/win32/winreg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The kernel object behind an opened key's handle. It shares ownership of the key, so the key
// outlives its removal from the hive for as long as the handle is open, and Resolve can still ask
// it whether it was deleted. The access is the one given at opening, and the query and set calls
// test it.
class RegKeyObject : public machine::KernelObject {
public:
    RegKeyObject(std::shared_ptr<machine::RegKey> key, REGSAM access)
        : m_key(std::move(key)), m_access(access) {}
    const char* Kind() const override { return "regkey"; }

    std::shared_ptr<machine::RegKey> m_key;
    REGSAM m_access;
};

// What Resolve hands back. The key is null whenever error is not ERROR_SUCCESS, so callers test
// error before they touch the key.
struct ResolvedKey {
    std::shared_ptr<machine::RegKey> key;
    REGSAM access = 0;
    LONG error = ERROR_SUCCESS;
};

constexpr ULONG_PTR kPredefinedBase = 0x80000000;

// Compares the whole handle value, so 0x80000002 gives LocalMachine, while 0x80000000 alone or any
// unlisted number gives nullopt and is then treated as an ordinary handle.
std::optional<machine::Hive> PredefinedHive(HKEY key) {
    switch (reinterpret_cast<ULONG_PTR>(key)) {
    case kPredefinedBase | 1:
        return machine::Hive::CurrentUser;
    case kPredefinedBase | 2:
        return machine::Hive::LocalMachine;
    case kPredefinedBase | 6:
        return machine::Hive::DynData;
    default:
        return std::nullopt;
    }
}

// Turns a caller's HKEY into a key and its access. The calls that work on a key do this afresh
// each time, so a key deleted since the last call is noticed at the next one.
ResolvedKey Resolve(HKEY key) {
    auto& m = machine::Current();
    if (auto hive = PredefinedHive(key)) {
        // The dynamic data of the 9x family does not exist on the NT family.
        if (*hive == machine::Hive::DynData && !m.Os().Is9x()) {
            return {nullptr, 0, ERROR_INVALID_HANDLE};
        }
        // Roots carry full access, so the access tests in RegQueryValueExA and RegSetValueExA pass
        // for them.
        return {m.Reg().Root(*hive), KEY_ALL_ACCESS, ERROR_SUCCESS};
    }
    auto handle = static_cast<machine::KernelObjects::Handle>(reinterpret_cast<ULONG_PTR>(key));
    auto* object = m.Objects().GetAs<RegKeyObject>(handle);
    if (object == nullptr) {
        return {nullptr, 0, ERROR_INVALID_HANDLE};
    }
    // The handle itself is still valid here; only the key has gone. That is why this answer
    // differs from ERROR_INVALID_HANDLE.
    if (object->m_key->IsDeleted()) {
        return {nullptr, 0, ERROR_KEY_DELETED};
    }
    return {object->m_key, object->m_access, ERROR_SUCCESS};
}

// Adds a new object even when the key is already open elsewhere, so every successful open or
// create needs its own RegCloseKey.
HKEY NewHandle(std::shared_ptr<machine::RegKey> key, REGSAM access) {
    auto handle =
        machine::Current().Objects().Add(std::make_unique<RegKeyObject>(std::move(key), access));
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(handle));
}

std::string FullName(const machine::RegKey& key) {
    std::string name = machine::HiveShortName(key.GetHive());
    return key.Path().empty() ? name : name + "\\" + key.Path();
}

// Walks down from the base key one path part at a time and creates nothing. A null subKey counts
// as an empty path, and when there are no parts the result is a second handle on the base key
// itself. The requested access is stored in the new handle and takes effect only when values are
// read or set.
LONG OpenBelow(HKEY key, LPCSTR subKey, REGSAM access, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    ResolvedKey base = Resolve(key);
    if (base.error != ERROR_SUCCESS) {
        return base.error;
    }
    std::shared_ptr<machine::RegKey> target = base.key;
    for (auto part : machine::SplitKeyPath(subKey != nullptr ? subKey : "")) {
        target = target->Subkey(part);
        if (!target) {
            return ERROR_FILE_NOT_FOUND;
        }
    }
    *result = NewHandle(std::move(target), access);
    return ERROR_SUCCESS;
}

// Values whose names suggest a secret are never written out in the clear.
bool LooksSecret(std::string_view name) {
    // Lowered first so that the search ignores case: a name such as OldPassword matches because
    // the word may stand anywhere in it.
    std::string lower = machine::ToLowerAscii(name);
    return lower.find("password") != std::string::npos ||
           lower.find("signature") != std::string::npos ||
           lower.find("secret") != std::string::npos;
}

// Text for the machine's record only; the stored value is not affected. The name is tested before
// the type, so a hidden value does not show even its size.
std::string DescribeData(std::string_view name, DWORD type, const BYTE* data, DWORD size) {
    if (LooksSecret(name)) {
        return "(hidden)";
    }
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && data != nullptr) {
        // The data need not end in a zero byte, so the length is bounded by size. Four bytes
        // holding abc and a zero are written as "abc".
        const char* text = reinterpret_cast<const char*>(data);
        return "\"" + std::string(text, strnlen(text, size)) + "\"";
    }
    // Only a DWORD of exactly four bytes is read as a number; one of another length falls through
    // to the byte count. The text takes 11 of the 16 characters, terminator included.
    if (type == REG_DWORD && data != nullptr && size == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(win32::GetLe32(data)));
        return buf;
    }
    return std::to_string(size) + " bytes";
}

} // namespace

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return OpenBelow(key, subKey, KEY_ALL_ACCESS, result);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    return OpenBelow(key, subKey, desired, result);
}

// Opens the parts of the path that exist and adds those that do not, so a path with several
// missing levels is made in one call. An existing key is simply opened, always with full access.
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    auto& m = machine::Current();
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    ResolvedKey base = Resolve(key);
    if (base.error != ERROR_SUCCESS) {
        return base.error;
    }
    // Asked before the walk, so a refused create leaves no partly made path behind.
    if (m.Reg().TakeFailure(machine::Registry::Op::Create)) {
        return ERROR_ACCESS_DENIED;
    }
    std::shared_ptr<machine::RegKey> target = base.key;
    bool created = false;
    for (auto part : machine::SplitKeyPath(subKey != nullptr ? subKey : "")) {
        auto next = target->Subkey(part);
        if (!next) {
            next = target->AddSubkey(part);
            created = true;
        }
        target = next;
    }
    // Opening a path that already existed changes nothing, so the user hive is marked as changed
    // only when at least one part was added.
    if (created && target->GetHive() == machine::Hive::CurrentUser) {
        m.Reg().NoteUserHiveChanged();
    }
    *result = NewHandle(std::move(target), KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Predefined keys have no entry among the kernel objects. Closing one succeeds without effect
    // and it stays usable.
    if (PredefinedHive(key)) {
        return ERROR_SUCCESS;
    }
    // Looks the handle up directly instead of through Resolve, because a handle whose key was
    // deleted must still be closable. The type test keeps a handle of some other kind of object
    // from being closed here.
    auto handle = static_cast<machine::KernelObjects::Handle>(reinterpret_cast<ULONG_PTR>(key));
    auto& objects = machine::Current().Objects();
    if (objects.GetAs<RegKeyObject>(handle) == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    objects.Close(handle);
    return ERROR_SUCCESS;
}

// Serves both steps of the usual pattern: a call with null data learns the size, a second one
// fetches the bytes.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD cbData) {
    ResolvedKey k = Resolve(key);
    if (k.error != ERROR_SUCCESS) {
        return k.error;
    }
    if ((k.access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    if (data != nullptr && cbData == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // A null name means the key's unnamed value, which is looked up under the empty name.
    const machine::RegValue* value = k.key->Value(valueName != nullptr ? valueName : "");
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Written before the size is checked, so the caller learns the type even when the answer is
    // ERROR_MORE_DATA.
    if (type != nullptr) {
        *type = value->type;
    }
    const auto size = static_cast<DWORD>(value->data.size());
    if (data == nullptr) {
        if (cbData != nullptr) {
            *cbData = size;
        }
        return ERROR_SUCCESS;
    }
    // For a 10-byte value and a 4-byte buffer, nothing is copied, the count becomes 10, and the
    // caller can retry with enough room.
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    // The bytes go out exactly as stored; no terminator is added to a string that was set without
    // one.
    std::copy(value->data.begin(), value->data.end(), data);
    *cbData = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD cbData) {
    auto& m = machine::Current();
    ResolvedKey k = Resolve(key);
    if (k.error != ERROR_SUCCESS) {
        return k.error;
    }
    if ((k.access & KEY_SET_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    // Null data with a zero count is allowed and stores an empty value.
    if (data == nullptr && cbData > 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (m.Reg().TakeFailure(machine::Registry::Op::Set)) {
        return ERROR_ACCESS_DENIED;
    }
    std::string name = valueName != nullptr ? valueName : "";
    // With null data the range is null to null, which makes an empty vector.
    std::vector<std::uint8_t> bytes(data, data + (data != nullptr ? cbData : 0));
    k.key->SetValue(name, type, std::move(bytes));
    if (k.key->GetHive() == machine::Hive::CurrentUser) {
        m.Reg().NoteUserHiveChanged();
    }
    // Reached only after the value is stored, so refused calls leave no line. The unnamed value
    // appears as @.
    m.Record("reg set " + FullName(*k.key) + " " + (name.empty() ? "@" : name) + " " +
             machine::RegTypeName(type) + " " + DescribeData(name, type, data, cbData));
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    auto& m = machine::Current();
    ResolvedKey k = Resolve(key);
    if (k.error != ERROR_SUCCESS) {
        return k.error;
    }
    if (m.Reg().TakeFailure(machine::Registry::Op::Flush)) {
        return ERROR_REGISTRY_IO_FAILED;
    }
    // Only the current user's hive is actually flushed. For a key in another hive the call
    // succeeds and is just recorded.
    if (k.key->GetHive() == machine::Hive::CurrentUser && !m.Reg().FlushUserHive()) {
        return ERROR_REGISTRY_IO_FAILED;
    }
    m.Record("reg flush " + FullName(*k.key));
    return ERROR_SUCCESS;
}

// Every output is optional, and the handle's access is not tested.
LONG RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD cchClass, LPDWORD, LPDWORD subKeys,
                      LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                      LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                      PFILETIME lastWriteTime) {
    ResolvedKey k = Resolve(key);
    if (k.error != ERROR_SUCCESS) {
        return k.error;
    }
    // The class is always reported as empty. The terminator is written only if the caller's count
    // leaves room for it, so this test must precede the zeroing of that count.
    if (className != nullptr && cchClass != nullptr && *cchClass > 0) {
        className[0] = '\0';
    }
    if (cchClass != nullptr) {
        *cchClass = 0;
    }
    // The longest names are worked out only when asked for: a long key costs a walk.
    DWORD longestKey = 0;
    if (maxSubKeyLen != nullptr) {
        for (const auto& sub : k.key->Subkeys()) {
            longestKey = std::max(longestKey, static_cast<DWORD>(sub->Name().size()));
        }
    }
    // Name lengths leave out the terminator: for values named ab and abcd the answer is 4, and a
    // caller needs a buffer of 5. Data sizes are plain byte counts.
    DWORD longestName = 0;
    DWORD largestData = 0;
    if (maxValueNameLen != nullptr || maxValueLen != nullptr) {
        for (const auto& value : k.key->Values()) {
            longestName = std::max(longestName, static_cast<DWORD>(value.name.size()));
            largestData = std::max(largestData, static_cast<DWORD>(value.data.size()));
        }
    }
    auto put = [](LPDWORD out, DWORD v) {
        if (out != nullptr) {
            *out = v;
        }
    };
    put(subKeys, static_cast<DWORD>(k.key->Subkeys().size()));
    put(maxSubKeyLen, longestKey);
    put(maxClassLen, 0);
    put(values, static_cast<DWORD>(k.key->Values().size()));
    put(maxValueNameLen, longestName);
    put(maxValueLen, largestData);
    put(securityDescriptor, 0);
    if (lastWriteTime != nullptr) {
        *lastWriteTime = FILETIME{0, 0};
    }
    return ERROR_SUCCESS;
}

// The index is a position in the key's current list and nothing is kept between calls. A caller
// counts up from 0 until ERROR_NO_MORE_ITEMS.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD cchName) {
    ResolvedKey k = Resolve(key);
    if (k.error != ERROR_SUCCESS) {
        return k.error;
    }
    if (name == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto& subkeys = k.key->Subkeys();
    if (index >= subkeys.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    std::string text = subkeys[index]->Name();
    // The count must include the terminator: a key named Run needs 4, and with 3 the buffer is
    // left untouched.
    if (cchName < text.size() + 1) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, text.c_str(), text.size() + 1);
    return ERROR_SUCCESS;
}
