// Numeric expressions of a resource script: numbers, names, ( ), unary - and ~, binary
// + - & |; and style lists, where NOT clears bits from the defaults instead of adding.
#pragma once

#include "tools/rc/Lexer.h"
#include "tools/rc/Symbols.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual const Token& Peek() = 0;
    virtual Token Take() = 0;
};

// The tokens of one line, for the body of a #define.
class LineTokens : public TokenSource {
public:
    explicit LineTokens(Lexer lexer);
    const Token& Peek() override { return m_tokens[m_next]; }
    Token Take() override;

private:
    std::vector<Token> m_tokens; // ends with an End token
    std::size_t m_next = 0;
};

[[noreturn]] void FailAt(const Token& token, const std::string& message);
// How a token reads in a message: "'BEGIN'", "number 5", "end of file".
std::string Describe(const Token& token);

std::uint32_t ParseExpression(TokenSource& tokens, const Symbols& symbols);
std::uint32_t ParseStyle(TokenSource& tokens, const Symbols& symbols, std::uint32_t initial);

} // namespace rc
