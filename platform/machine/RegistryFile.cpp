/*
 * Turns a registry hive into REGEDIT4 text and back, and moves that text to and from disk without
 * losing the user's settings. Reading goes from LoadHiveFile through ReadSettingsText to Reader,
 * which fills a scratch key that replaces the real root's content only after the whole text was
 * accepted. A damaged file is renamed aside, while one that could not be read stays where it is;
 * the outcome tells the caller whether saving may go on. Saving writes a temporary file beside the
 * target, flushes it and renames it over the target, so the old file stays whole until the new one
 * is complete. The writer and the reader must agree on quoting, on hex forms and on which keys get
 * a line.
 */
#include "platform/machine/RegistryFile.h"

#include "platform/machine/ByteOrder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace machine {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr const char* kSetAsideMark = ".bad-";
constexpr const char* kTemporaryMark = ".tmp-";
constexpr std::size_t kReadChunk = 64 * 1024;
// Padding keeps name order equal to number order up to 999 files within one second.
constexpr std::size_t kCounterDigits = 3;
constexpr const char* kHexDigits = "0123456789abcdef";

// ---- writing ----

std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Quoted undoes exactly these two escapes, so C:\x is written as "C:\\x" and reads back as
        // C:\x.
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// A REG_SZ that reads back the same from a quoted string: one terminating zero, no other
// zero, no control characters (a line break would end the line).
bool IsPlainString(const RegValue& value) {
    if (value.type != regtype::kSz || value.data.empty() || value.data.back() != 0) {
        return false;
    }
    // Leaves out the last byte, the terminating zero. A zero further in is below 0x20, so 61 00 62
    // 00 fails here and is written in hex form instead.
    for (std::size_t i = 0; i + 1 < value.data.size(); ++i) {
        if (value.data[i] < 0x20 || value.data[i] == 0x7F) {
            return false;
        }
    }
    return true;
}

// The bytes 0A FF become 0a,ff, and empty data becomes an empty text, which HexBytes reads back as
// no bytes.
std::string HexList(const std::vector<std::uint8_t>& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 0xF];
    }
    return out;
}

// Picks the shortest form that loses nothing. A REG_DWORD that is not four bytes long cannot use
// dword: and falls through to the general form, so the bytes 01 02 of type 4 become hex(4):01,02.
std::string ValueLine(const RegValue& value) {
    std::string line = value.name.empty() ? "@" : QuoteText(value.name);
    line += '=';
    if (IsPlainString(value)) {
        line += QuoteText(std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
    } else if (value.type == regtype::kDword && value.data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", GetLe32(value.data.data()));
        line += buf;
    } else if (value.type == regtype::kBinary) {
        line += "hex:" + HexList(value.data);
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
        line += buf + HexList(value.data);
    }
    return line;
}

// A key is written when it has values, or when it is a leaf that only its own line can
// name; the others exist through the lines of their subkeys. So the text grows with the
// keys that matter, not with the square of the tree's depth. Depth first, in the order of
// the subkeys, without recursion.
void WriteKeys(const RegKey& root, std::string_view rootName, std::string& out) {
    struct Pending {
        const RegKey* key;
        std::size_t parentNameLength; // of the path text at the time it was queued
    };
    // One buffer serves all paths. With the root HKEY_CURRENT_USER (17 characters) and subkeys A
    // and B, both are queued with 17; A makes the name 19 long and queues its own child with 19,
    // and B later cuts it back to 17 before adding its name.
    std::string name(rootName);
    std::vector<Pending> pending{{&root, 0}};
    bool first = true;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (first) {
            first = false;
        } else {
            // Whatever was visited since this key was queued lies below the same parent, so the
            // first parentNameLength characters are still the parent's path.
            name.resize(next.parentNameLength);
            name += '\\';
            name += next.key->Name();
        }
        const bool isRoot = next.key == &root;
        // A root without values gets no line, as reading starts from an existing root anyway; an
        // empty hive is thus the header alone.
        if (!next.key->Values().empty() || (!isRoot && next.key->Subkeys().empty())) {
            out += "[" + name + "]\n";
            for (const auto& value : next.key->Values()) {
                out += ValueLine(value) + "\n";
            }
            out += "\n";
        }
        const auto& subkeys = next.key->Subkeys();
        // Pushed in reverse so that the first subkey is on top of the stack and is written first.
        for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it) {
            pending.push_back({it->get(), name.size()});
        }
    }
}

// ---- reading ----

class Reader {
public:
    // The lines are views into text, so text and rootName must outlive the reader.
    Reader(std::string_view text, RegKey& root, std::string_view rootName)
        : m_root(root), m_rootName(rootName) {
        SplitLines(text);
    }

    std::optional<HiveFileError> Run() {
        std::size_t i = 0;
        // Blank lines may precede the header, but a comment line may not.
        while (i < m_lines.size() && Trim(m_lines[i]).empty()) {
            ++i;
        }
        if (i == m_lines.size() || Trim(m_lines[i]) != kHeader) {
            return HiveFileError{static_cast<int>(i < m_lines.size() ? i + 1 : 0),
                                 "the file does not start with REGEDIT4"};
        }
        for (++i; i < m_lines.size(); ++i) {
            // Taken before continuation lines are joined, so an error in a long hex value names
            // the line where the value starts.
            m_lineNumber = static_cast<int>(i + 1);
            std::string line(Trim(m_lines[i]));
            if (line.empty() || line[0] == ';') {
                continue;
            }
            // Hex data may go on over several lines, each ending in a backslash.
            while (!line.empty() && line.back() == '\\' && IsHexValueLine(line) &&
                   i + 1 < m_lines.size()) {
                line.pop_back();
                line += Trim(m_lines[++i]);
            }
            if (auto error = line[0] == '[' ? KeyLine(line) : ValueLineIn(line)) {
                return error;
            }
        }
        return std::nullopt;
    }

private:
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        // The carriage return is dropped here, so files with CR LF line ends read the same as
        // those with LF.
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
            s.remove_suffix(1);
        }
        return s;
    }

    void SplitLines(std::string_view text) {
        // Skips a UTF-8 byte order mark, which would otherwise keep the first line from matching
        // the header.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        }
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            // Empty lines are kept, unlike in SplitKeyPath, because the line numbers in errors are
            // counted from this list.
            m_lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }

    static bool IsHexValueLine(const std::string& line) {
        std::size_t eq = line.find("=hex");
        return line[0] != '[' && eq != std::string::npos;
    }

    HiveFileError Error(std::string what) const { return {m_lineNumber, std::move(what)}; }

    std::optional<HiveFileError> KeyLine(const std::string& line) {
        // A first '[' and a last ']' together mean at least two characters, so the subtraction
        // below cannot wrap.
        if (line.back() != ']') {
            return Error("a key line must end with ']'");
        }
        std::string_view name(line);
        name = name.substr(1, name.size() - 2);
        if (!name.empty() && name[0] == '-') {
            return Error("deleting keys is not supported here");
        }
        std::string_view head = name.substr(0, m_rootName.size());
        // The second test makes the root's name end at a backslash or at the end of the key, so
        // HKEY_CURRENT_USERS is not taken for a key under HKEY_CURRENT_USER.
        if (!EqualsNoCase(head, m_rootName) ||
            (name.size() > m_rootName.size() && name[m_rootName.size()] != '\\')) {
            return Error("the key is not under " + std::string(m_rootName));
        }
        const auto parts = SplitKeyPath(name.substr(m_rootName.size()));
        if (parts.size() > kMaxKeyDepth) {
            return Error("a key lies more than " + std::to_string(kMaxKeyDepth) + " levels deep");
        }
        // All names are checked before the first AddSubkey, so a rejected key line creates
        // nothing.
        for (auto part : parts) {
            if (part.size() > kMaxKeyNameLength) {
                return Error("a key name is longer than " + std::to_string(kMaxKeyNameLength) +
                             " characters");
            }
        }
        // Keys are owned by their parents, so the raw pointer stays valid.
        m_current = &m_root;
        for (auto part : parts) {
            // AddSubkey returns the existing key for a known name, so a key may appear in several
            // sections and their values add up.
            m_current = m_current->AddSubkey(part).get();
        }
        return std::nullopt;
    }

    // Parses a quoted string starting at line[pos]; on return pos is past the closing quote.
    std::optional<std::string> Quoted(const std::string& line, std::size_t& pos,
                                      std::string& error) const {
        std::string out;
        // The first step passes the opening quote.
        for (++pos; pos < line.size(); ++pos) {
            char c = line[pos];
            if (c == '"') {
                ++pos;
                return out;
            }
            if (c == '\\') {
                // Other escapes are refused, since the writer makes only these two and guessing
                // would change the text.
                if (pos + 1 >= line.size() || (line[pos + 1] != '\\' && line[pos + 1] != '"')) {
                    error = "a backslash in a quoted text must come before \\ or \"";
                    return std::nullopt;
                }
                // Takes the character after the backslash as it is, so an escaped quote does not
                // end the text.
                c = line[++pos];
            }
            out += c;
        }
        error = "a quoted text is not closed";
        return std::nullopt;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    static std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text) {
        std::vector<std::uint8_t> out;
        text = Trim(text);
        // No data at all is valid and gives an empty value, unlike the nullopt for bad digits.
        if (text.empty()) {
            return out;
        }
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(',', start);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            std::string_view item = Trim(text.substr(start, end - start));
            // In 0a,ff, the search resumes at position 6, the end of the text, with an empty item
            // after two bytes, which is accepted. An empty item in the middle, as in 01,,02, is
            // refused below.
            if (item.empty() && end == text.size() && !out.empty()) {
                break; // a trailing comma
            }
            // One digit is enough for a byte, so 1,2 reads as 01 02.
            if (item.empty() || item.size() > 2) {
                return std::nullopt;
            }
            int value = 0;
            for (char c : item) {
                int d = HexDigit(c);
                if (d < 0) {
                    return std::nullopt;
                }
                value = value * 16 + d;
            }
            out.push_back(static_cast<std::uint8_t>(value));
            start = end + 1;
        }
        return out;
    }

    std::optional<HiveFileError> ValueLineIn(const std::string& line) {
        if (m_current == nullptr) {
            return Error("a value comes before any key");
        }
        std::size_t pos = 0;
        std::string name;
        std::string error;
        // The name stays empty, which is how the default value is stored.
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            // Moves pos past the closing quote, where the equals sign must follow.
            auto quoted = Quoted(line, pos, error);
            if (!quoted) {
                return Error(error);
            }
            name = *quoted;
        } else {
            return Error("a line must be a [key], a \"name\"=value or @=value");
        }
        if (name.size() > kMaxValueNameLength) {
            return Error("a value name is longer than " + std::to_string(kMaxValueNameLength) +
                         " characters");
        }
        if (pos >= line.size() || line[pos] != '=') {
            return Error("'=' expected after the value name");
        }
        // Nothing is trimmed after the equals sign, so a space before the data makes the line an
        // error.
        std::string data = line.substr(pos + 1);
        if (!data.empty() && data[0] == '"') {
            std::size_t at = 0;
            auto text = Quoted(data, at, error);
            if (!text) {
                return Error(error);
            }
            // Quoted left at just behind the closing quote; only spaces and tabs may follow.
            if (!Trim(std::string_view(data).substr(at)).empty()) {
                return Error("text after the closing quote");
            }
            std::vector<std::uint8_t> bytes(text->begin(), text->end());
            // Puts back the terminating zero that ValueLine leaves out of the quoted text.
            bytes.push_back(0);
            m_current->SetValue(name, regtype::kSz, std::move(bytes));
            return std::nullopt;
        }
        if (data.rfind("dword:", 0) == 0) {
            std::string_view digits = Trim(std::string_view(data).substr(6));
            // Eight digits are 32 bits, so the sum below cannot overflow.
            if (digits.empty() || digits.size() > 8) {
                return Error("a dword needs 1 to 8 hexadecimal digits");
            }
            std::uint32_t v = 0;
            for (char c : digits) {
                int d = HexDigit(c);
                if (d < 0) {
                    return Error("a dword needs 1 to 8 hexadecimal digits");
                }
                v = v * 16 + static_cast<std::uint32_t>(d);
            }
            std::vector<std::uint8_t> bytes(4);
            PutLe32(bytes.data(), v);
            m_current->SetValue(name, regtype::kDword, std::move(bytes));
            return std::nullopt;
        }
        std::uint32_t type = regtype::kBinary;
        std::size_t colon = data.find(':');
        if (data.rfind("hex(", 0) == 0) {
            std::size_t close = data.find(')');
            // For hex(7):00 the digits start at 4, close is 5 and colon is 6. A close of 4 means
            // no digits, one above 12 means more than eight, and the colon must follow the bracket
            // directly.
            if (close == std::string::npos || close + 1 != colon || close == 4 || close > 12) {
                return Error("hex(type): expected");
            }
            type = 0;
            for (std::size_t i = 4; i < close; ++i) {
                int d = HexDigit(data[i]);
                if (d < 0) {
                    return Error("the type of hex(type): must be hexadecimal");
                }
                type = type * 16 + static_cast<std::uint32_t>(d);
            }
        } else if (data.rfind("hex:", 0) != 0) {
            return Error("a value must be \"text\", dword:, hex: or hex(type):");
        }
        // For hex: the colon is at 3, for hex(7): at 6; either way the bytes start right after it.
        auto bytes = HexBytes(std::string_view(data).substr(colon + 1));
        if (!bytes) {
            return Error("hex data must be bytes of two hexadecimal digits separated by commas");
        }
        // A name that occurs twice under one key keeps the data of its last line.
        m_current->SetValue(name, type, std::move(*bytes));
        return std::nullopt;
    }

    RegKey& m_root;
    std::string_view m_rootName;
    std::vector<std::string_view> m_lines;
    // Null until the first key line, which is how ValueLineIn notices a value without a key.
    RegKey* m_current = nullptr;
    int m_lineNumber = 0;
};

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    // Runs from the year down to the second in fixed widths, so sorting names sorts by local time.
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// The files of a folder whose names start with `prefix`, in name order.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& folder,
                                                     const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    // With the error code overloads a folder that cannot be listed gives an empty or shorter list
    // instead of an exception.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Keeps the newest few set-aside copies of the file (their names carry the time they were
// set aside), so an editor that rewrites the file in steps cannot fill the folder.
void PruneSetAside(const std::filesystem::path& file) {
    auto copies = FilesStartingWith(file.parent_path(), file.filename().string() + kSetAsideMark);
    if (copies.size() <= kKeptSetAsideFiles) {
        return;
    }
    // The list is oldest first, so with two copies more than allowed the entries at 0 and 1 go. A
    // copy that cannot be removed is skipped.
    for (std::size_t i = 0; i + kKeptSetAsideFiles < copies.size(); ++i) {
        std::error_code ec;
        std::filesystem::remove(copies[i], ec);
    }
}

// Renames a bad settings file out of the way; the new name, or empty when it failed.
std::filesystem::path SetAside(const std::filesystem::path& file) {
    // "<name>.bad-<time>-<n>", n one past the highest of that second: names sort in the
    // order the files were set aside, even after older ones were pruned.
    const std::string stamp = file.filename().string() + kSetAsideMark + Timestamp() + "-";
    long highest = 0;
    for (const auto& earlier : FilesStartingWith(file.parent_path(), stamp)) {
        highest = std::max(
            highest, std::strtol(earlier.filename().string().c_str() + stamp.size(), nullptr, 10));
    }
    std::string counter = std::to_string(highest + 1);
    // After a highest of 4 the counter 5 becomes 005; a counter of three or more digits gets no
    // padding.
    counter.insert(0, counter.size() < kCounterDigits ? kCounterDigits - counter.size() : 0, '0');
    const std::filesystem::path target = file.parent_path() / (stamp + counter);
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        return {};
    }
    // Runs after the rename, so the new copy counts among those kept.
    PruneSetAside(file);
    return target;
}

// A file that was read and found damaged: set aside, so the next save does not lose it.
HiveFileLoad Damaged(const std::filesystem::path& file, const std::string& why) {
    std::filesystem::path aside = SetAside(file);
    // Unusable keeps the caller from saving, as a save would overwrite the only copy of the
    // damaged file.
    if (aside.empty()) {
        return {HiveFileOutcome::Unusable,
                "ombi: settings file " + file.string() + " " + why +
                    "; it could not be moved aside, so it is left untouched and settings of "
                    "this run will not be saved"};
    }
    return {HiveFileOutcome::SetAside, "ombi: settings file " + file.string() + " " + why +
                                           "; kept as " + aside.string() +
                                           ", starting with empty settings"};
}

// A file that was not read (it cannot be, or it is no settings file): nothing is known of
// its content, so it stays as it is and is not overwritten.
HiveFileLoad LeftAlone(const std::filesystem::path& file, const std::string& why) {
    return {HiveFileOutcome::LeftAlone,
            "ombi: settings file " + file.string() + " " + why +
                "; it is left as it is, and settings of this run will not be saved"};
}

// Has to run before any other call can change errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// Reads a regular file of at most kMaxHiveFileBytes without ever blocking on it or reading
// past the limit. On failure `why` says what the file is or why it cannot be read.
bool ReadSettingsText(int fd, std::string& text, std::string& why) {
    struct stat info {};
    // Asks about the open descriptor, not the path, so the checks hold for the very file that is
    // read.
    if (::fstat(fd, &info) != 0) {
        why = "cannot be read (" + ErrnoText() + ")";
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        why = "is a folder";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "is not a regular file";
        return false;
    }
    const std::string tooLarge = "is larger than " + std::to_string(kMaxHiveFileBytes) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxHiveFileBytes) {
        why = tooLarge;
        return false;
    }
    text.clear();
    char chunk[kReadChunk];
    for (;;) {
        // One byte more than the limit is allowed so that a file that is too long shows itself.
        // The text is within the limit whenever the loop gets here, so room is at least 1 and a
        // read of 0 really means the end.
        const std::size_t room = kMaxHiveFileBytes + 1 - text.size();
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, room));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            why = "cannot be read (" + ErrnoText() + ")";
            return false;
        }
        if (n == 0) {
            return true;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > kMaxHiveFileBytes) {
            why = tooLarge; // it grew while being read
            return false;
        }
    }
}

// Temporaries of saves whose process is gone (killed in the middle of a save).
void RemoveStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + kTemporaryMark;
    for (const auto& temp : FilesStartingWith(file.parent_path(), prefix)) {
        const std::string rest = temp.filename().string().substr(prefix.size());
        // The name goes on with the process id, a dash and a counter; strtol stops at the dash.
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        // Signal 0 only asks whether the process exists. Only ESRCH proves it is gone, as other
        // errors such as EPERM come from a living process. Ids of 0 or below would address process
        // groups.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
        }
    }
}

// A temporary name no other process and no other save of this one uses.
std::filesystem::path TemporaryFor(const std::filesystem::path& file) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = file;
    // The mark is added to the full path, so the temporary lies in the target's own folder and the
    // rename never crosses file systems.
    temp += kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    return temp;
}

} // namespace

std::string WriteRegedit4(const RegKey& root, std::string_view rootName) {
    std::string out = std::string(kHeader) + "\n\n";
    WriteKeys(root, rootName, out);
    return out;
}

std::optional<HiveFileError> ReadRegedit4(std::string_view text, RegKey& root,
                                          std::string_view rootName) {
    // On an error root may already hold the keys read up to that line, so callers that need all or
    // nothing pass a scratch key.
    return Reader(text, root, rootName).Run();
}

HiveFileLoad LoadHiveFile(const std::filesystem::path& file, RegKey& root,
                          std::string_view rootName) {
    // Without blocking: a FIFO in the file's place must not hold up the start.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that does not exist counts as a first start, without a message; any other
        // failure means there may be settings that must not be overwritten.
        if (errno == ENOENT) {
            return {HiveFileOutcome::Missing, ""};
        }
        return LeftAlone(file, "cannot be read (" + ErrnoText() + ")");
    }
    std::string text;
    std::string why;
    const bool read = ReadSettingsText(fd, text, why);
    ::close(fd);
    if (!read) {
        return LeftAlone(file, why);
    }
    // An empty file is an empty registry (an editor may leave one for a moment).
    if (text.empty()) {
        // Returns before root is touched, since the empty text would fail the header check and be
        // treated as damaged.
        return {HiveFileOutcome::Loaded, ""};
    }
    RegKey scratch(root.GetHive(), "");
    if (auto error = ReadRegedit4(text, scratch, rootName)) {
        std::string where = error->line > 0 ? "line " + std::to_string(error->line) + ": " : "";
        return Damaged(file, "is damaged (" + where + error->what + ")");
    }
    // Reached only when every line was accepted, so root never gets half a file.
    root.TakeContentOf(scratch);
    return {HiveFileOutcome::Loaded, ""};
}

bool SaveFileAtomically(const std::filesystem::path& file, std::string_view text,
                        std::string* error) {
    // Reads errno when called, which is why the failure paths below save it around close and
    // unlink, as those may change it.
    auto fail = [&](const std::string& what) {
        if (error != nullptr) {
            *error = what + ": " + std::strerror(errno);
        }
        return false;
    };
    std::error_code ec;
    std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            // create_directories reports through ec, so its code is copied to where fail looks for
            // it.
            errno = ec.value();
            return fail("cannot create " + folder.string());
        }
    }
    RemoveStaleTemporaries(file);
    const std::filesystem::path temp = TemporaryFor(file);
    // O_EXCL refuses a name that already exists, and mode 0600 lets only the owner read the
    // settings. The mode passes to the final file with the rename.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot create " + temp.string());
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            return fail("cannot write " + temp.string());
        }
        // A write may take only part of the text, so the loop goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the rename; otherwise a power loss could leave the
    // new name on an incomplete file.
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot flush " + temp.string());
    }
    ::close(fd);
    // The rename replaces the target in one step, so a reader sees either the whole old file or
    // the whole new one.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot replace " + file.string());
    }
    // Make the rename itself durable.
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already replaced at this point, so a folder that cannot be opened does not turn
    // the save into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// The profile should be a relative path, as joining an absolute one drops everything before it.
std::filesystem::path DefaultUserHivePath(const std::filesystem::path& profile) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // Only an absolute path is accepted here; an unset, empty or relative one falls back to
    // .config under HOME, or under the current folder when HOME is unset too.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : ".") / ".config";
    }
    return base / "ombi" / profile / "settings.reg";
}

} // namespace machine
