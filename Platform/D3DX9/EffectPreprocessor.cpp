/*
 * Turns effect source into one flat token list with macros expanded, includes pulled in and
 * inactive conditional blocks dropped. Preprocess enters the caller's macros, then Run tokenizes
 * the text, hands lines that begin with # to Directive and passes the other active tokens through
 * Emit. An include calls Run again with the same macro table, messages and output list, so its
 * definitions reach the text that follows it. For #if, Evaluate settles the names and leaves the
 * arithmetic to ExpressionReader. Errors leave as a thrown CompileError, which nothing here
 * catches.
 */
#include <cctype>
#include <climits>
#include <map>
#include <set>

#include "Platform/D3DX9/EffectCompiler.h"

namespace platform {
namespace effect {
namespace {

// The cast is needed because the cctype functions are undefined for negative values, which bytes
// above 0x7F become where char is signed.
bool IsIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Macros expanding into macros: beyond this the text is taken as broken.
constexpr std::size_t kMaxMacroNesting = 256;

// Tokenize prefers these to a single character, so "<=" is one token. Nothing longer is joined:
// "<<=" gives "<<" and "=".
const char* const kTwoCharacterPunctuators[] = {"&&", "||", "==", "!=", "<=", ">=", "<<",
                                                ">>", "++", "--", "+=", "-=", "*=", "/="};

// Here file is an index into Messages::FileNames, the same number that tokens carry.
[[noreturn]] void Fail(std::uint32_t file, std::uint32_t line, const std::string& text) {
    throw CompileError{file, line, text};
}

// One conditional block of #if / #ifdef / #ifndef.
struct Conditional {
    // State of the surrounding text when the block opened; while it is false, no branch of this
    // block can become active.
    bool ParentActive;
    bool Active;
    // Stays true once a branch has been active, so at most one branch of a block is used.
    bool Taken;
    bool SawElse;
    std::uint32_t Line;
};

class Preprocessor {
public:
    Preprocessor(ID3DXInclude* include, Messages& messages)
        : include_(include), messages_(messages) {}

    // Replaces an earlier definition of the same name. The body is stored unexpanded, so names
    // inside it take the meaning they have where the macro is used.
    void Define(const std::string& name, std::vector<Token> body) {
        macros_[name] = std::move(body);
    }

    void Run(const std::string& text, std::uint32_t file, std::uint32_t depth,
             const void* parentData, std::vector<Token>& out);

private:
    void Directive(const std::vector<Token>& line, std::vector<Conditional>& conditionals,
                   std::uint32_t depth, const void* text, std::vector<Token>& out);
    void Include(const std::vector<Token>& line, std::uint32_t depth, const void* parentData,
                 std::vector<Token>& out);
    bool Evaluate(const std::vector<Token>& line, std::size_t first);
    void Emit(const Token& token, std::vector<Token>& out, std::set<std::string>& expanding);

    ID3DXInclude* include_;
    Messages& messages_;
    std::map<std::string, std::vector<Token>> macros_;
};

// The innermost block is enough to look at, since it can't be active inside an inactive one.
bool IsActive(const std::vector<Conditional>& conditionals) {
    return conditionals.empty() || conditionals.back().Active;
}

// Handles one text, the main source or an include. The conditional stack is local, so each file
// has to close its own blocks and can't close those of the file that includes it.
void Preprocessor::Run(const std::string& text, std::uint32_t file, std::uint32_t depth,
                       const void* parentData, std::vector<Token>& out) {
    const std::vector<Token> tokens = Tokenize(text, file);
    std::vector<Conditional> conditionals;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const Token& token = tokens[i];
        if (token.AtLineStart && token.Kind == TokenKind::Punctuator && token.Text == "#") {
            std::vector<Token> line{token};
            // A directive reaches to the next token flagged as starting a line. A token after a
            // backslash and newline lacks that flag, so continued lines are gathered too. The loop
            // leaves i on the first token behind the directive.
            for (++i; i < tokens.size() && !tokens[i].AtLineStart; ++i)
                line.push_back(tokens[i]);
            Directive(line, conditionals, depth, parentData, out);
            continue;
        }
        if (IsActive(conditionals)) {
            std::set<std::string> expanding;
            Emit(token, out, expanding);
        }
        ++i;
    }
    if (!conditionals.empty()) {
        Fail(file, conditionals.back().Line, "unterminated conditional directive");
    }
}

// Appends the token or, if it names a macro, its body, expanded depth first. The set holds the
// macros being expanded at this moment, and a name found there is output as it is, which ends
// cycles: with A defined as B and B as A, the token A leads to B, then to A, and that last A is
// output.
void Preprocessor::Emit(const Token& token, std::vector<Token>& out,
                        std::set<std::string>& expanding) {
    if (token.Kind == TokenKind::Identifier) {
        const auto macro = macros_.find(token.Text);
        if (macro != macros_.end() && expanding.count(token.Text) == 0) {
            if (expanding.size() >= kMaxMacroNesting) {
                Fail(token.File, token.Line, "macro expansion nested too deeply");
            }
            expanding.insert(token.Text);
            // Each part is a copy, because its position is overwritten and the stored body must
            // stay unchanged.
            for (Token part : macro->second) {
                // The expansion stands where the name stood.
                part.File = token.File;
                part.Line = token.Line;
                part.AtLineStart = false;
                Emit(part, out, expanding);
            }
            // Released so that the name can expand again beside this use: with D defined as "N N",
            // both N expand.
            expanding.erase(token.Text);
            return;
        }
    }
    // Checked for each output token, since a few short macros that each use the next one twice can
    // grow far beyond the size of the source.
    if (out.size() >= kMaxTokens) Fail(token.File, token.Line, "effect too large");
    out.push_back(token);
}

// Takes the tokens of one directive, starting with the #. Conditionals come before the check for
// active text, because nesting must be tracked through skipped text as well.
void Preprocessor::Directive(const std::vector<Token>& line, std::vector<Conditional>& conditionals,
                             std::uint32_t depth, const void* parentData, std::vector<Token>& out) {
    const Token& hash = line[0];
    if (line.size() == 1) return; // a lone '#'
    const std::string& name = line[1].Text;
    const bool active = IsActive(conditionals);
    // The count includes the # and the directive's name, so need(3) asks for at least one token
    // after them.
    auto need = [&](std::size_t count) {
        if (line.size() < count) Fail(hash.File, hash.Line, "#" + name + " is incomplete");
    };

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        bool value = false;
        // In skipped text the condition is not looked at, but the block is still pushed so that
        // its #endif finds a match.
        if (active) {
            need(3);
            if (name == "if") {
                value = Evaluate(line, 2);
            } else {
                const bool defined = macros_.count(line[2].Text) != 0;
                value = name == "ifdef" ? defined : !defined;
            }
        }
        conditionals.push_back({active, active && value, active && value, false, hash.Line});
        return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
        if (conditionals.empty()) Fail(hash.File, hash.Line, "#" + name + " without #if");
        Conditional& block = conditionals.back();
        if (name == "endif") {
            conditionals.pop_back();
            return;
        }
        if (block.SawElse) Fail(hash.File, hash.Line, "#" + name + " after #else");
        if (name == "else") {
            block.SawElse = true;
            block.Active = block.ParentActive && !block.Taken;
        } else {
            // Short-circuiting is relied on: after a taken branch, or under an inactive parent,
            // the expression is neither required nor evaluated.
            const bool value = block.ParentActive && !block.Taken && (need(3), Evaluate(line, 2));
            block.Active = value;
        }
        // For #if 0, #elif 1, #else in active text, Active goes false, true, false and Taken goes
        // false, true, true, which is what keeps the #else out.
        block.Taken = block.Taken || block.Active;
        return;
    }
    // This also passes over #error and unknown directives in skipped text.
    if (!active) return;

    if (name == "define") {
        need(3);
        if (line[2].Kind != TokenKind::Identifier) {
            Fail(hash.File, hash.Line, "macro name must be an identifier");
        }
        // The space decides: "F(x)" is refused as a macro with arguments, while "F (x)" defines F
        // with the body "(x)".
        if (line.size() > 3 && line[3].Text == "(" && !line[3].SpaceBefore) {
            Fail(hash.File, hash.Line, "macros with arguments are not supported");
        }
        // With nothing after the name the range is empty, and the macro counts as defined but
        // expands to nothing.
        Define(line[2].Text, std::vector<Token>(line.begin() + 3, line.end()));
    } else if (name == "undef") {
        need(3);
        macros_.erase(line[2].Text);
    } else if (name == "include") {
        Include(line, depth, parentData, out);
    } else if (name == "error") {
        std::string text;
        for (std::size_t i = 2; i < line.size(); ++i) {
            text += (i > 2 && line[i].SpaceBefore ? " " : "") + line[i].Text;
        }
        Fail(hash.File, hash.Line, "#error " + text);
    } else if (name == "pragma") {
        // String tokens alone are collected, so parentheses around the message drop out.
        if (line.size() > 2 && line[2].Text == "message") {
            std::string text;
            for (std::size_t i = 3; i < line.size(); ++i) {
                if (line[i].Kind == TokenKind::String) text += line[i].Text;
            }
            messages_.Warning(hash.File, hash.Line, text);
        }
        // Other pragmas tune a real compiler's output; nothing to do here.
    } else if (name != "line") {
        // #line does not get here: it is accepted without effect, and reported positions stay
        // those of the text itself.
        Fail(hash.File, hash.Line, "unknown preprocessor directive #" + name);
    }
}

// Works on the unexpanded tokens, so macros have no effect in an #include. A name in angle
// brackets arrives in pieces and is joined again: a, /, b, ., fxh become "a/b.fxh".
void Preprocessor::Include(const std::vector<Token>& line, std::uint32_t depth,
                           const void* parentData, std::vector<Token>& out) {
    const Token& hash = line[0];
    std::string fileName;
    D3DXINCLUDE_TYPE type = D3DXINC_LOCAL;
    if (line.size() == 3 && line[2].Kind == TokenKind::String) {
        fileName = line[2].Text;
    } else if (line.size() >= 4 && line[2].Text == "<" && line.back().Text == ">") {
        type = D3DXINC_SYSTEM;
        for (std::size_t i = 3; i + 1 < line.size(); ++i)
            fileName += line[i].Text;
    } else {
        Fail(hash.File, hash.Line, "#include expects \"file\" or <file>");
    }
    // The main source has depth 0. This limit is what stops a file that includes itself without a
    // guard.
    if (depth >= kMaxIncludeDepth) Fail(hash.File, hash.Line, "#include nested too deeply");
    const void* data = nullptr;
    std::uint32_t bytes = 0;
    if (include_ == nullptr ||
        FAILED_(include_->Open(type, fileName.c_str(), parentData, &data, &bytes))) {
        Fail(hash.File, hash.Line, "cannot open include file '" + fileName + "'");
    }
    // The include's data goes back to it however the included text ends.
    struct Closer {
        ID3DXInclude* include;
        const void* data;
        ~Closer() { include->Close(data); }
    } closer{include_, data};
    // The length comes from the handler, not from a terminating zero; null data gives an empty
    // text.
    const std::string text(static_cast<const char*>(data), data ? bytes : 0);
    // Added before Run so that messages about the included text can name it. A file included twice
    // gets two entries.
    messages_.FileNames.push_back(fileName);
    const auto file = static_cast<std::uint32_t>(messages_.FileNames.size() - 1);
    // Nested includes receive data as their parent, so it has to stay open until Run returns;
    // closer is destroyed after that, also when Run throws.
    Run(text, file, depth + 1, data, out);
}

// #if expressions: integers, defined, ! ~ unary - +, * / %, + -, < <= > >=, == !=, &&, ||.
class ExpressionReader {
public:
    // Both arguments are kept by reference and must outlive the reader.
    ExpressionReader(const std::vector<Token>& tokens, const Token& at)
        : tokens_(tokens), at_(at) {}

    // Recursive descent with one method per precedence level, from Or as the loosest down to
    // Unary. Tokens left over are an error, as in "1 2".
    long long Read() {
        const long long value = Or();
        if (next_ != tokens_.size()) Bad();
        return value;
    }

private:
    [[noreturn]] void Bad() { Fail(at_.File, at_.Line, "invalid #if expression"); }
    bool Accept(const char* text) {
        if (next_ < tokens_.size() && tokens_[next_].Text == text) {
            ++next_;
            return true;
        }
        return false;
    }
    long long Or() {
        long long value = And();
        // The right side is called first; with value in front, C++ would skip the call once the
        // result is known and leave its tokens unread. And does the same.
        while (Accept("||"))
            value = (And() != 0) || value != 0;
        return value;
    }
    long long And() {
        long long value = Equality();
        while (Accept("&&"))
            value = (Equality() != 0) && value != 0;
        return value;
    }
    long long Equality() {
        long long value = Relation();
        for (;;) {
            if (Accept("==")) {
                value = value == Relation();
            } else if (Accept("!=")) {
                value = value != Relation();
            } else {
                return value;
            }
        }
    }
    // Comparisons give 0 or 1 and chain from the left: 3 > 2 > 1 becomes 1 > 1, which is 0.
    long long Relation() {
        long long value = Sum();
        for (;;) {
            if (Accept("<=")) {
                value = value <= Sum();
            } else if (Accept(">=")) {
                value = value >= Sum();
            } else if (Accept("<")) {
                value = value < Sum();
            } else if (Accept(">")) {
                value = value > Sum();
            } else {
                return value;
            }
        }
    }
    // The loop keeps subtraction left-associative, so 10 - 3 - 2 is 5. Unsigned arithmetic wraps
    // on overflow, where signed arithmetic would be undefined.
    long long Sum() {
        long long value = Product();
        for (;;) {
            if (Accept("+")) {
                value = Wrap(static_cast<unsigned long long>(value) + Product());
            } else if (Accept("-")) {
                value = Wrap(static_cast<unsigned long long>(value) - Product());
            } else {
                return value;
            }
        }
    }
    long long Product() {
        long long value = Unary();
        for (;;) {
            const bool multiply = Accept("*");
            const bool divide = !multiply && Accept("/");
            const bool remainder = !multiply && !divide && Accept("%");
            if (!multiply && !divide && !remainder) return value;
            const long long right = Unary();
            if (multiply) {
                value = Wrap(static_cast<unsigned long long>(value) * right);
            } else if (right == 0 || (value == LLONG_MIN && right == -1)) {
                // Also reached for the lowest long long divided by -1, whose result does not fit
                // the type.
                Fail(at_.File, at_.Line, "division by zero in #if");
            } else {
                value = divide ? value / right : value % right;
            }
        }
    }
    long long Unary() {
        if (Accept("!")) return Unary() == 0;
        if (Accept("~")) return ~Unary();
        if (Accept("-")) return Wrap(0ull - static_cast<unsigned long long>(Unary()));
        if (Accept("+")) return Unary();
        if (Accept("(")) {
            const long long value = Or();
            if (!Accept(")")) Bad();
            return value;
        }
        if (next_ >= tokens_.size()) Bad();
        const Token& token = tokens_[next_++];
        if (token.Kind == TokenKind::Identifier) return 0; // an undefined name
        if (token.Kind != TokenKind::Number) Bad();
        return Number(token.Text);
    }
    long long Number(const std::string& text) {
        std::size_t used = 0;
        unsigned long long value = 0;
        try {
            // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and 10 is 10. A value beyond 64
            // bits throws and ends as an invalid expression.
            value = std::stoull(text, &used, 0);
        } catch (const std::exception&) { Bad(); }
        // Integer suffixes are skipped; whatever else remains, such as the ".5" of 1.5, is
        // rejected below.
        while (used < text.size() &&
               (text[used] == 'u' || text[used] == 'U' || text[used] == 'l' || text[used] == 'L')) {
            ++used;
        }
        if (used != text.size()) Bad();
        return Wrap(value);
    }
    static long long Wrap(unsigned long long value) { return static_cast<long long>(value); }

    const std::vector<Token>& tokens_;
    const Token& at_;
    std::size_t next_ = 0;
};

// Expanding first would replace the very name being asked about: with FOO defined as 1, "defined
// FOO" would turn into "defined 1".
bool Preprocessor::Evaluate(const std::vector<Token>& line, std::size_t first) {
    // "defined NAME" and "defined(NAME)" are decided before the macros are expanded.
    std::vector<Token> resolved;
    for (std::size_t i = first; i < line.size(); ++i) {
        if (line[i].Kind == TokenKind::Identifier && line[i].Text == "defined") {
            std::size_t name = i + 1;
            const bool parenthesis = name < line.size() && line[name].Text == "(";
            if (parenthesis) ++name;
            if (name >= line.size() || line[name].Kind != TokenKind::Identifier ||
                (parenthesis && (name + 1 >= line.size() || line[name + 1].Text != ")"))) {
                Fail(line[0].File, line[0].Line, "invalid #if expression");
            }
            Token value = line[i];
            value.Kind = TokenKind::Number;
            value.Text = macros_.count(line[name].Text) ? "1" : "0";
            resolved.push_back(value);
            // Leaves i on the last token used, as the loop steps past it.
            i = parenthesis ? name + 1 : name;
            continue;
        }
        std::set<std::string> expanding;
        Emit(line[i], resolved, expanding);
    }
    // Also reached when the expression consists of macros with empty bodies.
    if (resolved.empty()) Fail(line[0].File, line[0].Line, "#if without an expression");
    return ExpressionReader(resolved, line[0]).Read() != 0;
}

} // namespace

// An index out of range falls back to the first name, so FileNames must hold at least one entry.
void Messages::Error(std::uint32_t file, std::uint32_t line, const std::string& text) {
    const std::string& name = file < FileNames.size() ? FileNames[file] : FileNames.front();
    Text += name + "(" + std::to_string(line) + "): error: " + text + "\n";
    HasErrors = true;
}

// Leaves HasErrors as it was, unlike Error.
void Messages::Warning(std::uint32_t file, std::uint32_t line, const std::string& text) {
    const std::string& name = file < FileNames.size() ? FileNames[file] : FileNames.front();
    Text += name + "(" + std::to_string(line) + "): warning: " + text + "\n";
}

// Lines count from 1. Besides its text, each token records whether it is the first on its line,
// which is how Run finds directives, and whether space came before it, which #define depends on.
std::vector<Token> Tokenize(const std::string& text, std::uint32_t file) {
    std::vector<Token> tokens;
    std::uint32_t line = 1;
    bool atLineStart = true;
    bool space = false;
    std::size_t i = 0;
    const std::size_t size = text.size();
    auto push = [&](TokenKind kind, std::string value, std::uint32_t at) {
        if (tokens.size() >= kMaxTokens) Fail(file, at, "effect too large");
        tokens.push_back({kind, std::move(value), file, at, atLineStart, space});
        atLineStart = false;
        space = false;
    };
    while (i < size) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            atLineStart = true;
            space = true;
            continue;
        }
        if (c == '\\' && i + 1 < size && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
            // A line continued on the next: the directive goes on.
            i += text[i + 1] == '\r' && i + 2 < size && text[i + 2] == '\n' ? 3 : 2;
            ++line;
            space = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < size && text[i + 1] == '/') {
            // Stops in front of the newline, so that the newline case above still counts the line
            // and marks the start of the next.
            while (i < size && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < size && text[i + 1] == '*') {
            const std::uint32_t start = line;
            i += 2;
            while (i + 1 < size && !(text[i] == '*' && text[i + 1] == '/')) {
                // The line is counted but not marked as a new start, so a directive continues
                // behind a block comment that spans lines.
                if (text[i] == '\n') ++line;
                ++i;
            }
            if (i + 1 >= size) Fail(file, start, "unterminated comment");
            i += 2;
            space = true;
            continue;
        }
        const std::uint32_t at = line;
        if (IsIdentifierStart(c)) {
            const std::size_t start = i;
            while (i < size && IsIdentifierPart(text[i]))
                ++i;
            push(TokenKind::Identifier, text.substr(start, i - start), at);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < size && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            const std::size_t start = i;
            // A sign belongs to the number just after an exponent letter: 1e-5 is one token, but
            // 0x1E-3 ends after 0x1E, where E is a digit.
            while (i < size && (IsIdentifierPart(text[i]) || text[i] == '.' ||
                                ((text[i] == '+' || text[i] == '-') &&
                                 (text[i - 1] == 'e' || text[i - 1] == 'E') &&
                                 text.compare(start, 2, "0x") != 0))) {
                ++i;
            }
            push(TokenKind::Number, text.substr(start, i - start), at);
            continue;
        }
        if (c == '"') {
            std::string value;
            ++i;
            while (i < size && text[i] != '"' && text[i] != '\n') {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the string.
                if (text[i] == '\\' && i + 1 < size && text[i + 1] != '\n') ++i;
                value += text[i++];
            }
            if (i >= size || text[i] != '"') Fail(file, at, "unterminated string");
            ++i;
            push(TokenKind::String, std::move(value), at);
            continue;
        }
        if (std::string("{}[]();,:=<>+-*/%!&|^~?.#").find(c) != std::string::npos && c != '\0') {
            std::string value(1, c);
            for (const char* pair : kTwoCharacterPunctuators) {
                if (i + 1 < size && text[i] == pair[0] && text[i + 1] == pair[1]) value = pair;
            }
            i += value.size();
            push(TokenKind::Punctuator, std::move(value), at);
            continue;
        }
        Fail(file, at,
             "unexpected character 0x" + std::string(1, "0123456789abcdef"[(c >> 4) & 15]) +
                 std::string(1, "0123456789abcdef"[c & 15]));
    }
    return tokens;
}

// The source is file 0, so its name is expected to be the first in messages.FileNames before the
// call; includes are appended behind it.
std::vector<Token> Preprocess(const std::string& source, const D3DXMACRO* defines,
                              ID3DXInclude* include, Messages& messages) {
    Preprocessor preprocessor(include, messages);
    // The array ends at a null Name, and a null array means no macros. If a name occurs twice, the
    // later entry wins.
    for (const D3DXMACRO* macro = defines; macro != nullptr && macro->Name != nullptr; ++macro) {
        preprocessor.Define(macro->Name, macro->Definition ? Tokenize(macro->Definition, 0)
                                                           : std::vector<Token>());
    }
    std::vector<Token> out;
    preprocessor.Run(source, 0, 0, nullptr, out);
    return out;
}

} // namespace effect
} // namespace platform
