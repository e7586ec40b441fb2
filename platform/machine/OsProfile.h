// The operating system a simulated PC runs, and its language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

enum class OsVersion { Win95, Win98, WinMe, Win2000, WinXP, WinVista };

struct OsProfile {
    OsVersion version;
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t build;
    std::uint32_t platformId; // 1 for the 9x family, 2 for NT
    const char* name;         // as scenario files spell it: "95", "98", "me", ...
    const char* productName;  // as its maker names it: "Windows Me", "Windows XP", ...

    bool Is9x() const { return platformId == 1; }
    // The ASPI manager ships with 98 and Me only.
    bool HasAspiLibrary() const {
        return version == OsVersion::Win98 || version == OsVersion::WinMe;
    }
    bool HasSetupApi() const { return !Is9x(); }
};

const OsProfile& ProfileFor(OsVersion version);
std::optional<OsVersion> OsVersionFromName(std::string_view name);

enum class Language { En, ZhTw, ZhCn };

struct LanguageProfile {
    Language language;
    std::uint16_t langId;   // 1033, 1028, 2052
    std::uint32_t codePage; // 1252, 950, 936
    const char* name;       // "en", "zh-tw", "zh-cn"
};

const LanguageProfile& LanguageFor(Language language);
std::optional<Language> LanguageFromName(std::string_view name);

// Characters (not bytes) of a zero-terminated text in the given ANSI code page: a lead byte
// and its trail byte count once on the double-byte code pages.
std::size_t MultiByteLength(std::string_view text, std::uint32_t codePage);

} // namespace machine
