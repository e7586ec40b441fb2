// The tokens of a script with its preprocessor lines carried out: #include of files
// beside it, numeric #define and #undef, #pragma code_page(65001).
#pragma once

#include "tools/rc/Expressions.h"
#include "tools/rc/Lexer.h"
#include "tools/rc/SourceFiles.h"
#include "tools/rc/Symbols.h"

#include <optional>
#include <string>
#include <vector>

namespace rc {

class TokenStream : public TokenSource {
public:
    // Reads the script at `path`; throws CompileError when it cannot.
    TokenStream(SourceFiles& files, const std::string& path, Symbols& symbols);

    const Token& Peek() override;
    Token Take() override;

private:
    static constexpr std::size_t kMaxIncludeDepth = 16;

    Token Fetch();
    void Directive(const Token& token);
    void Include(const Token& token, const std::string& argument);
    void Define(const Token& token, const std::string& argument);
    void Pragma(const Token& token, const std::string& argument);
    void Push(const std::string& path, const Token* from);

    SourceFiles& m_files;
    Symbols& m_symbols;
    std::vector<Lexer> m_lexers; // the include stack, innermost last
    std::optional<Token> m_peeked;
};

} // namespace rc
