/*
 * Evaluates the 32-bit numeric expressions and style lists of a resource script by recursive
 * descent over a TokenSource. ParseExpression and ParseStyle each build an Evaluator that takes
 * tokens as it goes and stops at the first one that cannot continue the expression, leaving it for
 * the caller. LineTokens supplies the tokens of a single line. Errors leave through FailAt, which
 * throws a CompileError carrying the token's place.
 */
#include "tools/rc/Expressions.h"

#include "tools/rc/CompileError.h"

namespace rc {

namespace {

// Deep enough for any real script, shallow enough that hostile nesting cannot exhaust
// the stack.
constexpr int kMaxDepth = 64;

// One method per precedence level, loosest first: Or, And, Add, Unary, Primary. So 1 | 2 & 2 + 1
// is 1 | (2 & 3), which gives 3. And is public because ParseStyle has to stop before each '|'.
class Evaluator {
public:
    Evaluator(TokenSource& tokens, const Symbols& symbols) : m_tokens(tokens), m_symbols(symbols) {}

    std::uint32_t Or() {
        std::uint32_t value = And();
        while (m_tokens.Peek().IsPunct('|')) {
            m_tokens.Take();
            value |= And();
        }
        return value;
    }

    std::uint32_t And() {
        std::uint32_t value = Add();
        while (m_tokens.Peek().IsPunct('&')) {
            m_tokens.Take();
            value &= Add();
        }
        return value;
    }

private:
    std::uint32_t Add() {
        std::uint32_t value = Unary();
        for (;;) {
            if (m_tokens.Peek().IsPunct('+')) {
                m_tokens.Take();
                value += Unary();
            } else if (m_tokens.Peek().IsPunct('-')) {
                m_tokens.Take();
                value -= Unary();
            } else {
                return value;
            }
        }
    }

    std::uint32_t Unary() {
        const Token& next = m_tokens.Peek();
        if (next.IsPunct('-') || next.IsPunct('~')) {
            Token op = m_tokens.Take();
            Enter(op);
            std::uint32_t operand = Unary();
            --m_depth;
            // Arithmetic is unsigned and wraps modulo 2^32, so -1 gives 0xFFFFFFFF.
            return op.text[0] == '-' ? 0u - operand : ~operand;
        }
        return Primary();
    }

    std::uint32_t Primary() {
        Token token = m_tokens.Take();
        if (token.kind == TokenKind::Number) {
            return token.value;
        }
        if (token.kind == TokenKind::Identifier) {
            auto value = m_symbols.Find(token.text);
            if (!value) {
                FailAt(token, "unknown name '" + token.text + "'");
            }
            // FailAt does not return, so this is reached only when the name was found.
            return *value;
        }
        if (token.IsPunct('(')) {
            Enter(token);
            std::uint32_t value = Or();
            --m_depth;
            Token close = m_tokens.Take();
            if (!close.IsPunct(')')) {
                FailAt(close, "expected ')' but found " + Describe(close));
            }
            return value;
        }
        FailAt(token, "expected a number but found " + Describe(token));
    }

    // Counts the unary operators and parentheses open at this point, the two places where the
    // grammar recurses. Callers decrement after the operand; a throw skips that, which does no
    // harm because the Evaluator is abandoned with it.
    void Enter(const Token& token) {
        if (++m_depth > kMaxDepth) {
            FailAt(token, "expression nested too deeply");
        }
    }

    TokenSource& m_tokens;
    const Symbols& m_symbols;
    int m_depth = 0;
};

} // namespace

// Reads the whole line up front, so lexical errors surface here and not during evaluation. The End
// token is stored too, which means m_tokens is never empty.
LineTokens::LineTokens(Lexer lexer) {
    for (;;) {
        Token token = lexer.Next();
        if (token.kind == TokenKind::Directive) {
            FailAt(token, "'#' inside a directive");
        }
        bool end = token.kind == TokenKind::End;
        m_tokens.push_back(std::move(token));
        if (end) {
            return;
        }
    }
}

Token LineTokens::Take() {
    Token token = m_tokens[m_next];
    // Stays on the closing End token, so Peek and Take remain valid however often they are called
    // after the last real token.
    if (m_next + 1 < m_tokens.size()) {
        ++m_next;
    }
    return token;
}

void FailAt(const Token& token, const std::string& message) {
    throw CompileError(token.file ? *token.file : std::string("<script>"), token.line, message);
}

std::string Describe(const Token& token) {
    switch (token.kind) {
    case TokenKind::End:
        return "end of file";
    case TokenKind::Number:
        // Number tokens carry no text, so the value is printed in decimal: 0x10 reads as "number
        // 16".
        return "number " + std::to_string(token.value);
    case TokenKind::String:
        return "a string";
    case TokenKind::Directive:
        return "a directive";
    case TokenKind::Identifier:
    case TokenKind::Punct:
        break;
    }
    return "'" + token.text + "'";
}

std::uint32_t ParseExpression(TokenSource& tokens, const Symbols& symbols) {
    return Evaluator(tokens, symbols).Or();
}

// Applies the items from left to right, so a later one overrides an earlier one. With initial 6,
// "NOT 2 | 1" goes to 4 and then 5.
std::uint32_t ParseStyle(TokenSource& tokens, const Symbols& symbols, std::uint32_t initial) {
    std::uint32_t style = initial;
    for (;;) {
        bool clear = tokens.Peek().IsKeyword("NOT");
        if (clear) {
            tokens.Take();
        }
        // And, not Or: Or would swallow the '|' and the items after it, and a NOT would then clear
        // them all.
        std::uint32_t bits = Evaluator(tokens, symbols).And();
        style = clear ? (style & ~bits) : (style | bits);
        if (!tokens.Peek().IsPunct('|')) {
            return style;
        }
        tokens.Take();
    }
}

} // namespace rc
