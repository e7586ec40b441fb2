/*
 * Feeds a resource-script parser one token at a time and carries out the preprocessor lines on the
 * way, so the parser never meets a directive. A stack of lexers stands for the open files: an
 * include pushes one, its end pops it, and reading goes on in the file below. Directives run when
 * the token after them is fetched, so a mere peek can open a file or change the symbol table
 * shared with the caller.
 */
#include "tools/rc/TokenStream.h"

#include "tools/rc/CompileError.h"

namespace rc {

namespace {

// Newline is left out on purpose: this is for blanks within one directive line.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// System headers that scripts include for the constants; ours are built in.
bool IsSystemHeader(const std::string& name) {
    // Compared in lower case because scripts written for Windows spell these names in any case,
    // such as <Windows.h>.
    std::string lower = Lower(name);
    return lower == "windows.h" || lower == "winres.h" || lower == "winresrc.h" ||
           lower == "afxres.h";
}

} // namespace

TokenStream::TokenStream(SourceFiles& files, const std::string& path, Symbols& symbols)
    : m_files(files), m_symbols(symbols) {
    Push(path, nullptr);
}

// `from` is the directive that asked for the file, and null only for the script itself. That first
// call finds an empty stack, so the depth check cannot reach the null pointer. The limit of 16
// counts the script too, and it is what stops a file that includes itself.
void TokenStream::Push(const std::string& path, const Token* from) {
    if (m_lexers.size() >= kMaxIncludeDepth) {
        FailAt(*from, "#include nested too deeply");
    }
    std::string error;
    auto text = m_files.Read(path, error);
    if (!text) {
        if (from == nullptr) {
            throw CompileError(path, 0, error);
        }
        FailAt(*from, error);
    }
    m_lexers.emplace_back(path, std::move(*text));
}

const Token& TokenStream::Peek() {
    if (!m_peeked) {
        m_peeked = Fetch();
    }
    return *m_peeked;
}

Token TokenStream::Take() {
    Peek();
    Token token = std::move(*m_peeked);
    m_peeked.reset();
    return token;
}

// The end of an included file is swallowed and reading resumes in the includer. The outermost
// lexer is never popped, so back() stays valid and its End reaches the caller. An include changes
// the stack, hence the fresh look at back() on each round.
Token TokenStream::Fetch() {
    for (;;) {
        Token token = m_lexers.back().Next();
        if (token.kind == TokenKind::End && m_lexers.size() > 1) {
            m_lexers.pop_back();
            continue;
        }
        if (token.kind == TokenKind::Directive) {
            Directive(token);
            continue;
        }
        return token;
    }
}

void TokenStream::Directive(const Token& token) {
    std::string line = Trim(token.text);
    std::size_t nameEnd = 0;
    while (nameEnd < line.size() && IsNameChar(line[nameEnd])) {
        ++nameEnd;
    }
    std::string name = line.substr(0, nameEnd);
    std::string argument = Trim(line.substr(nameEnd));
    // Only a fully empty line passes: text that starts with some other character leaves the name
    // empty but not the argument, and ends in the unsupported error below.
    if (name.empty() && argument.empty()) {
        return; // a lone '#' does nothing
    }
    if (name == "include") {
        Include(token, argument);
    } else if (name == "define") {
        Define(token, argument);
    } else if (name == "undef") {
        m_symbols.Undefine(argument);
    } else if (name == "pragma") {
        Pragma(token, argument);
    } else {
        FailAt(token, "unsupported directive '#" + name + "'");
    }
}

void TokenStream::Include(const Token& token, const std::string& argument) {
    if (argument.size() >= 2 && argument.front() == '<' && argument.back() == '>') {
        std::string header = argument.substr(1, argument.size() - 2);
        // A known system header adds nothing to the stack, as its constants are already in the
        // symbol table.
        if (!IsSystemHeader(header)) {
            FailAt(token,
                   "cannot include <" + header + ">; name files beside the script in quotes");
        }
        return;
    }
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') {
        FailAt(token, "#include needs a file name in quotes");
    }
    std::string error;
    // The name is taken relative to the file holding the directive, which may itself be an
    // included one.
    auto path = ResolveRelative(*token.file, argument.substr(1, argument.size() - 2), error);
    if (!path) {
        FailAt(token, error);
    }
    Push(*path, &token);
}

void TokenStream::Define(const Token& token, const std::string& argument) {
    std::size_t nameEnd = 0;
    while (nameEnd < argument.size() && IsNameChar(argument[nameEnd])) {
        ++nameEnd;
    }
    std::string name = argument.substr(0, nameEnd);
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
        FailAt(token, "#define needs a name");
    }
    // Only a parenthesis touching the name marks a macro with arguments: "A(x) 1" is refused,
    // while "A (1)" defines A as 1.
    if (nameEnd < argument.size() && argument[nameEnd] == '(') {
        FailAt(token, "#define with arguments is not supported");
    }
    // The rest of the line gets its own lexer, started at the directive's file and line so that
    // errors in the value point there.
    LineTokens body(Lexer(*token.file, argument.substr(nameEnd), token.line));
    if (body.Peek().kind == TokenKind::End) {
        FailAt(token, "#define " + name + " needs a number");
    }
    // The value is worked out now and stored as a number. After "#define B A" with A at 5,
    // redefining A leaves B at 5.
    std::uint32_t value = ParseExpression(body, m_symbols);
    if (body.Peek().kind != TokenKind::End) {
        FailAt(body.Peek(), "unexpected " + Describe(body.Peek()) + " after the value of " + name);
    }
    m_symbols.Define(name, value);
}

void TokenStream::Pragma(const Token& token, const std::string& argument) {
    // Blanks are dropped first, so "code_page ( 65001 )" compares equal to the compact form.
    std::string compact;
    for (char c : argument) {
        if (!IsBlank(c)) {
            compact += c;
        }
    }
    if (compact == "once") {
        return;
    }
    if (compact.rfind("code_page(", 0) == 0) {
        if (compact != "code_page(65001)") {
            FailAt(token, "scripts are UTF-8: only #pragma code_page(65001) is accepted");
        }
        return;
    }
    FailAt(token, "unsupported #pragma");
}

} // namespace rc
