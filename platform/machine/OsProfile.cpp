/*
 * Looks up the fixed traits of each simulated system and language, by enum value or by exact,
 * case-sensitive name. Enum lookups return a reference to a constant table row and fall back to a
 * default row, while name lookups return nullopt. MultiByteLength takes the code page held in such
 * a language row and counts a text's characters with it.
 */
#include "platform/machine/OsProfile.h"

#include <array>

namespace machine {

namespace {

constexpr std::array<OsProfile, 6> kProfiles{{
    {OsVersion::Win95, 4, 0, 950, 1, "95", "Windows 95"},
    {OsVersion::Win98, 4, 10, 1998, 1, "98", "Windows 98"},
    {OsVersion::WinMe, 4, 90, 3000, 1, "me", "Windows Me"},
    {OsVersion::Win2000, 5, 0, 2195, 2, "2000", "Windows 2000"},
    {OsVersion::WinXP, 5, 1, 2600, 2, "xp", "Windows XP"},
    {OsVersion::WinVista, 6, 0, 6000, 2, "vista", "Windows Vista"},
}};

constexpr std::array<LanguageProfile, 3> kLanguages{{
    {Language::En, 1033, 1252, "en"},
    {Language::ZhTw, 1028, 950, "zh-tw"},
    {Language::ZhCn, 2052, 936, "zh-cn"},
}};

bool IsLeadByte(unsigned char c, std::uint32_t codePage) {
    // False for every byte on 1252, so there each byte counts as one character.
    return (codePage == 950 || codePage == 936) && c >= 0x81 && c <= 0xFE;
}

} // namespace

const OsProfile& ProfileFor(OsVersion version) {
    for (const auto& p : kProfiles) {
        if (p.version == version) {
            return p;
        }
    }
    // Index 3 is the Windows 2000 row, so reordering the table changes this fallback.
    return kProfiles[3];
}

std::optional<OsVersion> OsVersionFromName(std::string_view name) {
    for (const auto& p : kProfiles) {
        if (name == p.name) {
            return p.version;
        }
    }
    return std::nullopt;
}

const LanguageProfile& LanguageFor(Language language) {
    for (const auto& l : kLanguages) {
        if (l.language == language) {
            return l;
        }
    }
    return kLanguages[0];
}

std::optional<Language> LanguageFromName(std::string_view name) {
    for (const auto& l : kLanguages) {
        if (name == l.name) {
            return l.language;
        }
    }
    return std::nullopt;
}

std::size_t MultiByteLength(std::string_view text, std::uint32_t codePage) {
    std::size_t count = 0;
    // The bytes 41 A4 A4 give 2 on code page 950 and 3 on 1252.
    for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        // A lead byte swallows its trail byte, unless the text ends right after it.
        if (IsLeadByte(static_cast<unsigned char>(text[i]), codePage) && i + 1 < text.size() &&
            text[i + 1] != '\0') {
            ++i;
        }
        ++count;
    }
    return count;
}

} // namespace machine
