// Splits resource-script text into tokens. Preprocessor lines come out whole, for the
// token stream to act on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace rc {

enum class TokenKind { End, Identifier, Number, String, Punct, Directive };

struct Token {
    TokenKind kind = TokenKind::End;
    // Identifier name, punctuation character, directive line after '#', or the string's
    // decoded text (UTF-8, escapes resolved).
    std::string text;
    std::uint32_t value = 0; // numbers
    std::shared_ptr<const std::string> file;
    int line = 0;

    bool IsPunct(char c) const {
        return kind == TokenKind::Punct && text.size() == 1 && text[0] == c;
    }
    // Keywords of the script are not case-sensitive.
    bool IsKeyword(std::string_view word) const;
};

class Lexer {
public:
    Lexer(std::string file, std::string text, int firstLine = 1);

    Token Next();
    const std::string& File() const { return *m_file; }

private:
    [[noreturn]] void Fail(int line, const std::string& message) const;
    void SkipBlanksAndComments();
    Token Make(TokenKind kind, int line) const;
    Token LexDirective();
    Token LexNumber();
    Token LexString();
    char Peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }

    std::shared_ptr<const std::string> m_file;
    std::string m_text;
    std::size_t m_pos = 0;
    int m_line;
    bool m_lineStart = true; // nothing but blanks since the last newline
};

} // namespace rc
