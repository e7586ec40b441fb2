/*
 * Cuts the text of a resource script into tokens, one for each call of Next. Next skips blanks and
 * comments, then chooses by the first character which kind of token to read; the Lex methods leave
 * m_pos just past what they read. m_line and m_lineStart follow the newlines passed, to give
 * tokens their line and to tell whether a '#' may start a directive. Bad input ends in a
 * CompileError thrown by Fail.
 */
#include "tools/rc/Lexer.h"

#include "tools/rc/CompileError.h"

#include <cstdio>

namespace rc {

namespace {

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything but a hex digit, which LexNumber uses to find the end of the digits.
int HexValue(char c) {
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

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::string_view kPunctuation = ",|&+-~(){}";
constexpr std::uint64_t kMaxNumber = 0xFFFFFFFFu;

} // namespace

// Only identifiers can match, so a string with the text NOT is not the keyword. Case is ignored
// for ASCII letters alone, whatever the locale.
bool Token::IsKeyword(std::string_view word) const {
    if (kind != TokenKind::Identifier || text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Upper(text[i]) != Upper(word[i])) {
            return false;
        }
    }
    return true;
}

// firstLine lets text taken from the middle of a file report its lines as they are in that file.
// The name is shared with each token, so a token can outlive the lexer and still say where it came
// from.
Lexer::Lexer(std::string file, std::string text, int firstLine)
    : m_file(std::make_shared<const std::string>(std::move(file))), m_text(std::move(text)),
      m_line(firstLine) {
    // A byte-order mark says nothing we do not assume already.
    if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        m_pos = 3;
    }
}

void Lexer::Fail(int line, const std::string& message) const {
    throw CompileError(*m_file, line, message);
}

Token Lexer::Make(TokenKind kind, int line) const {
    Token token;
    token.kind = kind;
    token.file = m_file;
    token.line = line;
    return token;
}

void Lexer::SkipBlanksAndComments() {
    while (!AtEnd()) {
        char c = Peek();
        if (c == '\n') {
            ++m_line;
            // A newline inside a block comment sets this too, so a '#' after a comment that spans
            // lines still counts as first on its line.
            m_lineStart = true;
            ++m_pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++m_pos;
        } else if (c == '/' && Peek(1) == '/') {
            while (!AtEnd() && Peek() != '\n') {
                ++m_pos;
            }
        } else if (c == '/' && Peek(1) == '*') {
            int start = m_line;
            m_pos += 2;
            while (!(Peek() == '*' && Peek(1) == '/')) {
                if (AtEnd()) {
                    // Reports the line where the comment opened, since by now m_line is at the end
                    // of the text.
                    Fail(start, "comment not closed");
                }
                if (Peek() == '\n') {
                    ++m_line;
                    m_lineStart = true;
                }
                ++m_pos;
            }
            m_pos += 2;
        } else {
            return;
        }
    }
}

Token Lexer::Next() {
    SkipBlanksAndComments();
    if (AtEnd()) {
        return Make(TokenKind::End, m_line);
    }
    bool lineStart = m_lineStart;
    // Cleared before the token is read; only passing another newline sets it again.
    m_lineStart = false;
    char c = Peek();
    if (c == '#') {
        if (!lineStart) {
            Fail(m_line, "'#' must begin its line");
        }
        return LexDirective();
    }
    // Must come before the identifier test, which would take the L as a name. The prefix is
    // dropped: L"x" and "x" give the same token.
    if (c == 'L' && Peek(1) == '"') {
        ++m_pos;
        return LexString();
    }
    if (IsIdentStart(c)) {
        Token token = Make(TokenKind::Identifier, m_line);
        while (IsIdentChar(Peek())) {
            token.text += Peek();
            ++m_pos;
        }
        return token;
    }
    if (IsDigit(c)) {
        return LexNumber();
    }
    if (c == '"') {
        return LexString();
    }
    if (kPunctuation.find(c) != std::string_view::npos) {
        Token token = Make(TokenKind::Punct, m_line);
        token.text = std::string(1, c);
        ++m_pos;
        return token;
    }
    // As unsigned char, a byte such as 0xE9 prints as 0xE9 instead of being sign-extended.
    auto byte = static_cast<unsigned char>(c);
    char message[64];
    if (byte >= 0x20 && byte < 0x7F) {
        std::snprintf(message, sizeof message, "unexpected character '%c'", c);
    } else {
        std::snprintf(message, sizeof message, "unexpected byte 0x%02X", byte);
    }
    Fail(m_line, message);
}

// Keeps the rest of the line unlexed as the token's text, without the '#'. The newline is left for
// SkipBlanksAndComments, which counts it and marks the next line's start.
Token Lexer::LexDirective() {
    Token token = Make(TokenKind::Directive, m_line);
    ++m_pos; // '#'
    while (!AtEnd() && Peek() != '\n') {
        token.text += Peek();
        ++m_pos;
    }
    return token;
}

Token Lexer::LexNumber() {
    Token token = Make(TokenKind::Number, m_line);
    std::uint64_t value = 0;
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
        m_pos += 2;
        if (HexValue(Peek()) < 0) {
            Fail(m_line, "hexadecimal number without digits");
        }
        while (HexValue(Peek()) >= 0) {
            value = value * 16 + static_cast<std::uint64_t>(HexValue(Peek()));
            // Checked after each digit, so value is at most 0xFFFFFFFF before the next
            // multiplication and the 64-bit sum cannot overflow. 4294967295 passes, 4294967296
            // fails.
            if (value > kMaxNumber) {
                Fail(m_line, "number does not fit in 32 bits");
            }
            ++m_pos;
        }
    } else {
        while (IsDigit(Peek())) {
            value = value * 10 + static_cast<std::uint64_t>(Peek() - '0');
            if (value > kMaxNumber) {
                Fail(m_line, "number does not fit in 32 bits");
            }
            ++m_pos;
        }
    }
    // Suffixes are skipped in any mix and change nothing: 5UL is 5. What follows must not continue
    // a word, so 12ab is an error and not 12 followed by a name.
    while (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u') {
        ++m_pos;
    }
    if (IsIdentChar(Peek())) {
        Fail(m_line, "malformed number");
    }
    token.value = static_cast<std::uint32_t>(value);
    return token;
}

// Expects m_pos on the opening quote. The text is stored with quotes removed and escapes resolved;
// other bytes, UTF-8 included, pass through unchanged.
Token Lexer::LexString() {
    Token token = Make(TokenKind::String, m_line);
    ++m_pos; // opening quote
    for (;;) {
        if (AtEnd() || Peek() == '\n') {
            Fail(token.line, "string not closed on its line");
        }
        char c = Peek();
        if (c == '"') {
            // A doubled quote stands for one quote and has to be tested before the closing one:
            // "a""b" yields a"b.
            if (Peek(1) == '"') {
                token.text += '"';
                m_pos += 2;
                continue;
            }
            ++m_pos;
            return token;
        }
        if (c == '\\') {
            char e = Peek(1);
            switch (e) {
            case 'n':
                token.text += '\n';
                break;
            case 'r':
                token.text += '\r';
                break;
            case 't':
                token.text += '\t';
                break;
            case 'a':
                token.text += '\a';
                break;
            case '\\':
                token.text += '\\';
                break;
            case '"':
                token.text += '"';
                break;
            default:
                Fail(m_line, "unknown escape in string (write the character itself)");
            }
            // Skips the backslash and its letter together, so the quote in \" is not seen as the
            // end of the string. The default case never gets here because Fail throws.
            m_pos += 2;
            continue;
        }
        if (c == '\0') {
            Fail(m_line, "NUL byte in string");
        }
        token.text += c;
        ++m_pos;
    }
}

} // namespace rc
