/*
 * Turns the preprocessed token list into a CompiledEffect by recursive descent, one top-level item
 * at a time. Structs and function names go into tables inside the parser, while parameters,
 * techniques and shaders are appended to the effect, and states refer to them by index. Lookups
 * search just what has been parsed so far, so the text has to declare a thing before it uses it.
 * Shader bodies are skipped by counting brackets and not checked. The first error throws a
 * CompileError, which Compile turns into a message and a null result.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <strings.h>

#include "Platform/D3DX9/EffectCompiler.h"

namespace platform {
namespace effect {
namespace {

// Values calls itself for each nested brace or constructor, so this bounds the stack depth. The
// outermost call is depth 0, and depth 65 is the first to fail.
constexpr int kMaxInitializerNesting = 64;

// Copies the representation instead of converting the value: 1.0f gives 0x3F800000, not 1. Values
// are stored as 32-bit words whatever their type, so floats pass through here.
std::uint32_t BitsOfFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Ignores letter case. Type uses it for the texture, sampler and shader names; the numeric type
// names and the keywords are compared exactly.
bool SameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// A type as written before a name.
struct TypeInfo {
    D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE Type = D3DXPT_VOID;
    std::uint32_t Rows = 1;
    std::uint32_t Columns = 1;
    // 32-bit words of one value. It stays 0 for objects and void, so a texture or sampler
    // parameter ends up with no numeric storage.
    std::uint32_t Words = 0;
    std::uint32_t StructMembers = 0;
    bool IsVoid = false;
};

// Keeps references to the tokens and the effect, so both must outlive it. The position starts at 0
// and is not reset, so one parser serves one run.
class Parser {
public:
    Parser(const std::vector<Token>& tokens, CompiledEffect& effect)
        : tokens_(tokens), effect_(effect) {}

    void Run() {
        while (!AtEnd())
            TopLevel();
    }

private:
    // ---- Tokens ----
    bool AtEnd() const { return next_ >= tokens_.size(); }
    // Past the last token this yields a shared End token with empty text, so callers can look
    // ahead and compare text without checking the bounds first.
    const Token& Peek(std::size_t ahead = 0) const {
        static const Token end;
        return next_ + ahead < tokens_.size() ? tokens_[next_ + ahead] : end;
    }
    [[noreturn]] void Fail(const std::string& text) const {
        const Token& at = AtEnd() ? (tokens_.empty() ? Peek() : tokens_.back()) : Peek();
        throw CompileError{at.File, at.Line, text};
    }
    [[noreturn]] void Unexpected() const {
        if (AtEnd()) Fail("syntax error: unexpected end of file");
        Fail("syntax error: unexpected token '" + Peek().Text + "'");
    }
    // Throws at the end of input. Loops that wait for a closing bracket rely on this to stop when
    // the bracket is absent. The returned reference points into the token list, which does not
    // change during parsing, so it stays valid after further calls.
    const Token& Take() {
        if (AtEnd()) Unexpected();
        return tokens_[next_++];
    }
    // Moves on only when the token matches. String tokens are ruled out so that a literal whose
    // text happens to be a bracket or keyword is not mistaken for one.
    bool Accept(const char* text) {
        if (!AtEnd() && Peek().Kind != TokenKind::String && Peek().Text == text) {
            ++next_;
            return true;
        }
        return false;
    }
    void Expect(const char* text) {
        if (!Accept(text)) Unexpected();
    }
    std::string Identifier() {
        if (AtEnd() || Peek().Kind != TokenKind::Identifier) Unexpected();
        return Take().Text;
    }
    // Skips a bracketed run, the opening bracket already taken.
    void SkipBalanced(const char* open, const char* close) {
        // Depth starts at 1 for the bracket the caller took. After the first bracket of "(a, (b))"
        // it goes 1, 2, 1, 0 and stops just behind the last one. Brackets inside string literals
        // do not count.
        std::size_t depth = 1;
        while (depth > 0) {
            const Token& token = Take();
            if (token.Kind == TokenKind::String) continue;
            if (token.Text == open) ++depth;
            if (token.Text == close) --depth;
        }
    }

    // ---- Top level ----
    void TopLevel() {
        if (Accept(";")) return;
        // These two keywords are matched before Declaration, which would otherwise read them as
        // type names and fail.
        if (Peek().Kind == TokenKind::Identifier && Peek().Text == "struct") {
            ++next_;
            StructDefinition();
            return;
        }
        if (Peek().Kind == TokenKind::Identifier && Peek().Text == "technique") {
            ++next_;
            Technique();
            return;
        }
        Declaration();
    }

    // Records only the size and the member count; member names and semantics are read and dropped.
    // For "float4x4 m; float3 v[2];" the total is 16 + 3 * 2 = 22 words and 2 members.
    void StructDefinition() {
        const std::string name = Identifier();
        if (structs_.count(name) != 0) Fail("redefinition of struct '" + name + "'");
        Expect("{");
        TypeInfo info;
        info.Class = D3DXPC_STRUCT;
        info.Type = D3DXPT_VOID;
        std::uint64_t words = 0;
        while (!Accept("}")) {
            const TypeInfo member = Type();
            // Excluding nested structs and objects keeps a struct a flat run of numbers, which
            // lets an initializer fill it word by word.
            if (member.Class == D3DXPC_OBJECT || member.Class == D3DXPC_STRUCT || member.IsVoid) {
                Fail("structure members must be numeric");
            }
            for (;;) {
                Identifier();
                const std::uint32_t elements = ArraySize();
                // ArraySize returns 0 for a plain member, which still takes up one element.
                words += static_cast<std::uint64_t>(member.Words) * std::max(1u, elements);
                // Checked after each member, so the 64-bit sum cannot overflow and the later cast
                // to 32 bits loses nothing.
                if (words * 4 > kMaxParameterBytes) Fail("structure too large");
                ++info.StructMembers;
                Semantic();
                if (!Accept(",")) break;
            }
            Expect(";");
        }
        // The semicolon after the closing brace is optional.
        Accept(";");
        info.Words = static_cast<std::uint32_t>(words);
        // The name is entered after the body has been read, so a member cannot use the struct
        // being defined.
        structs_[name] = info;
    }

    void Technique() {
        TechniqueInfo technique;
        // Technique and pass names are both optional and stay empty when left out.
        if (Peek().Kind == TokenKind::Identifier) technique.Name = Take().Text;
        technique.Annotations = Annotations();
        Expect("{");
        while (!Accept("}")) {
            if (!(Peek().Kind == TokenKind::Identifier && Peek().Text == "pass")) Unexpected();
            ++next_;
            PassInfo pass;
            if (Peek().Kind == TokenKind::Identifier) pass.Name = Take().Text;
            pass.Annotations = Annotations();
            Expect("{");
            // Each pass of this loop reads one complete state, including its semicolon.
            while (!Accept("}"))
                pass.States.push_back(Assignment(false));
            technique.Passes.push_back(std::move(pass));
        }
        effect_.Techniques.push_back(std::move(technique));
    }

    // Functions and variables begin alike, with qualifiers, a type and a name; the token after the
    // name decides. In "float a, b[2];" the type is shared, but each name has its own array size,
    // semantic, annotations and initializer.
    void Declaration() {
        bool isStatic = false;
        for (;;) {
            const std::string& word = Peek().Text;
            if (Peek().Kind != TokenKind::Identifier) break;
            // Of the qualifiers only static has an effect. The others are accepted and skipped, in
            // any order and number.
            if (word == "static") {
                isStatic = true;
            } else if (word != "uniform" && word != "extern" && word != "shared" &&
                       word != "const" && word != "volatile" && word != "row_major" &&
                       word != "column_major" && word != "inline") {
                break;
            }
            ++next_;
        }
        const TypeInfo type = Type();
        const std::string name = Identifier();
        if (Accept("(")) {
            Function(name);
            return;
        }
        // Tested only after the function case, because void is a valid return type.
        if (type.IsVoid) Fail("'" + name + "': a variable cannot be void");
        std::string current = name;
        for (;;) {
            Variable(type, current, isStatic);
            if (!Accept(",")) break;
            current = Identifier();
        }
        Expect(";");
    }

    // Keeps the name alone, for the check that ObjectValue makes on a compile expression. A
    // prototype is enough to make the name known there.
    void Function(const std::string& name) {
        SkipBalanced("(", ")");
        Semantic();
        if (Accept(";")) {
            functions_.insert(name);
            return;
        }
        Expect("{");
        SkipBalanced("{", "}");
        if (functions_.insert(name).second) ++effect_.Functions;
    }

    // Reads what follows the name in a fixed order: array size, semantic, annotations,
    // initializer. The size has to come first, since it fixes how many words the initializer may
    // fill.
    void Variable(const TypeInfo& type, const std::string& name, bool isStatic) {
        ParameterInfo parameter;
        parameter.Name = name;
        parameter.Class = type.Class;
        parameter.Type = type.Type;
        // TypeInfo defaults to 1 by 1, which would be wrong for objects and structs, so their
        // dimensions are set to 0 here.
        parameter.Rows = type.Class == D3DXPC_OBJECT || type.Class == D3DXPC_STRUCT ? 0 : type.Rows;
        parameter.Columns =
            type.Class == D3DXPC_OBJECT || type.Class == D3DXPC_STRUCT ? 0 : type.Columns;
        parameter.StructMembers = type.StructMembers;
        parameter.Elements = ArraySize();
        // A float4 with [3] needs 4 * 3 = 12 words. The product is taken in 64 bits because the
        // largest struct times the largest array does not fit in 32.
        const std::uint64_t words =
            static_cast<std::uint64_t>(type.Words) * std::max(1u, parameter.Elements);
        if (words * 4 > kMaxParameterBytes) Fail("'" + name + "': array size too large");
        parameter.Words = static_cast<std::uint32_t>(words);
        parameter.Semantic = Semantic();
        parameter.Annotations = Annotations();
        // Zero the whole value first: Initializer writes by index into this storage, and a short
        // list leaves the remaining words at 0.
        parameter.Initial.assign(parameter.Words, 0);
        if (Accept("=")) Initializer(parameter);
        // A static variable is the effect's own, not a parameter.
        if (isStatic) return;
        for (const ParameterInfo& other : effect_.Parameters) {
            if (other.Name == name) Fail("redefinition of '" + name + "'");
        }
        effect_.Parameters.push_back(std::move(parameter));
    }

    // Returns 0 for "no brackets". An explicit size of 0 is refused, so callers can take 0 to mean
    // a single value.
    std::uint32_t ArraySize() {
        if (!Accept("[")) return 0;
        const Token& size = Take();
        if (size.Kind != TokenKind::Number) Fail("array size must be a number");
        char* end = nullptr;
        // Base 0 also reads hexadecimal and octal, so "0x10" is 16 and "010" is 8. A number too
        // large for the type comes back as the maximum and fails the limit below.
        const unsigned long long count = std::strtoull(size.Text.c_str(), &end, 0);
        if (*end != '\0' || count == 0) Fail("invalid array size '" + size.Text + "'");
        if (count > kMaxArrayElements) Fail("array size too large");
        Expect("]");
        if (Peek().Text == "[") Fail("arrays of arrays are not supported");
        return static_cast<std::uint32_t>(count);
    }

    std::string Semantic() {
        if (!Accept(":")) return std::string();
        return Identifier();
    }

    // Parses "< type name = value; ... >" and keeps nothing but the count. The values are checked
    // for syntax and then discarded.
    std::uint32_t Annotations() {
        if (!Accept("<")) return 0;
        std::uint32_t count = 0;
        while (!Accept(">")) {
            const TypeInfo type = Type();
            Identifier();
            Expect("=");
            if (type.Type == D3DXPT_STRING) {
                if (Take().Kind != TokenKind::String) Fail("a string annotation needs a string");
            } else {
                std::vector<double> values;
                Values(values);
            }
            Expect(";");
            ++count;
        }
        return count;
    }

    // ---- Types ----
    TypeInfo Type() {
        const std::string word = Identifier();
        TypeInfo info;
        // Structs are looked up first, so a struct that has the name of a built-in type hides it.
        const auto found = structs_.find(word);
        if (found != structs_.end()) return found->second;
        if (word == "void") {
            info.IsVoid = true;
            return info;
        }
        if (word == "vector") return Numeric(D3DXPT_FLOAT, 1, 4, D3DXPC_VECTOR);
        if (word == "matrix") return Numeric(D3DXPT_FLOAT, 4, 4, D3DXPC_MATRIX_COLUMNS);
        if (word == "string") return Object(D3DXPT_STRING);
        if (SameText(word, "texture")) return Object(D3DXPT_TEXTURE);
        if (SameText(word, "texture1D")) return Object(D3DXPT_TEXTURE1D);
        if (SameText(word, "texture2D")) return Object(D3DXPT_TEXTURE2D);
        if (SameText(word, "texture3D")) return Object(D3DXPT_TEXTURE3D);
        if (SameText(word, "textureCUBE")) return Object(D3DXPT_TEXTURECUBE);
        if (SameText(word, "sampler")) return Object(D3DXPT_SAMPLER);
        if (SameText(word, "sampler1D")) return Object(D3DXPT_SAMPLER1D);
        if (SameText(word, "sampler2D")) return Object(D3DXPT_SAMPLER2D);
        if (SameText(word, "sampler3D")) return Object(D3DXPT_SAMPLER3D);
        if (SameText(word, "samplerCUBE")) return Object(D3DXPT_SAMPLERCUBE);
        if (SameText(word, "vertexshader")) return Object(D3DXPT_VERTEXSHADER);
        if (SameText(word, "pixelshader")) return Object(D3DXPT_PIXELSHADER);

        static const std::pair<const char*, D3DXPARAMETER_TYPE> bases[] = {
            {"bool", D3DXPT_BOOL},   {"int", D3DXPT_INT},    {"uint", D3DXPT_INT},
            {"dword", D3DXPT_INT},   {"half", D3DXPT_FLOAT}, {"float", D3DXPT_FLOAT},
            {"double", D3DXPT_FLOAT}};
        for (const auto& base : bases) {
            const std::size_t length = std::strlen(base.first);
            // Splits a numeric type into base and suffix. "float4x3" leaves "4x3", giving 4 rows,
            // 3 columns and 12 words; "int2" is a vector of 2. A suffix that fits no form falls
            // through to the unknown type error.
            if (word.compare(0, length, base.first) != 0) continue;
            const std::string rest = word.substr(length);
            if (rest.empty()) return Numeric(base.second, 1, 1, D3DXPC_SCALAR);
            const auto digit = [](char c) { return c >= '1' && c <= '4'; };
            if (rest.size() == 1 && digit(rest[0])) {
                return Numeric(base.second, 1, static_cast<std::uint32_t>(rest[0] - '0'),
                               D3DXPC_VECTOR);
            }
            if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2])) {
                return Numeric(base.second, static_cast<std::uint32_t>(rest[0] - '0'),
                               static_cast<std::uint32_t>(rest[2] - '0'), D3DXPC_MATRIX_COLUMNS);
            }
        }
        --next_;
        Fail("unknown type '" + word + "'");
    }

    static TypeInfo Numeric(D3DXPARAMETER_TYPE type, std::uint32_t rows, std::uint32_t columns,
                            D3DXPARAMETER_CLASS cls) {
        TypeInfo info;
        info.Class = cls;
        info.Type = type;
        info.Rows = rows;
        info.Columns = columns;
        info.Words = rows * columns;
        return info;
    }

    static TypeInfo Object(D3DXPARAMETER_TYPE type) {
        TypeInfo info;
        info.Class = D3DXPC_OBJECT;
        info.Type = type;
        return info;
    }

    // ---- Values ----
    // Numbers of an initializer: a literal, a braced list or a constructor like float3(1, 2, 3).
    void Values(std::vector<double>& values, int depth = 0) {
        // 65536 * 16 = 1048576 values, enough for the longest array of 4x4 matrices. It stops the
        // list from growing until Initializer can compare it with the real size.
        if (values.size() > kMaxArrayElements * 16u) Fail("too many initializers");
        if (depth > kMaxInitializerNesting) Fail("initializer nested too deeply");
        // Braces only group: "{1, {2, 3}}" appends 1, 2, 3, and the nesting is not compared with
        // the shape of the type.
        if (Accept("{")) {
            if (Accept("}")) return;
            do {
                if (Peek().Text == "}") break; // a trailing comma
                Values(values, depth + 1);
            } while (Accept(","));
            Expect("}");
            return;
        }
        // An identifier followed by a parenthesis is a constructor. Type checks that it names a
        // known type, but its result is not used, so the arguments are appended as they are.
        if (Peek().Kind == TokenKind::Identifier && Peek(1).Text == "(") {
            const std::string word = Peek().Text;
            if (word != "true" && word != "false") {
                Type();
                Expect("(");
                if (Accept(")")) return;
                do {
                    Values(values, depth + 1);
                } while (Accept(","));
                Expect(")");
                return;
            }
        }
        values.push_back(Scalar());
    }

    double Scalar() {
        bool negative = false;
        // Each minus flips the sign, so "- - 3" is 3 and "- + 3" is -3.
        while (Peek().Text == "-" || Peek().Text == "+")
            negative ^= Take().Text == "-";
        const Token& token = Take();
        if (token.Kind == TokenKind::Identifier) {
            if (token.Text == "true") return negative ? -1.0 : 1.0;
            if (token.Text == "false") return 0.0;
        }
        if (token.Kind != TokenKind::Number) {
            --next_;
            Unexpected();
        }
        std::string text = token.Text;
        // Strips float and half suffixes, so "1.5f" becomes "1.5". The hexadecimal test keeps
        // "0x1F" whole, where F is a digit.
        while (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'h' ||
                                 text.back() == 'H')) {
            if (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0) break;
            text.pop_back();
        }
        char* end = nullptr;
        const bool hex = text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0;
        const double value = hex ? static_cast<double>(std::strtoull(text.c_str(), &end, 16))
                                 : std::strtod(text.c_str(), &end);
        // Rejects text with no digits, text with characters left over, and decimals too large for
        // a double, such as 1e999, which strtod returns as infinity.
        if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) {
            --next_;
            Fail("invalid number '" + token.Text + "'");
        }
        return negative ? -value : value;
    }

    // Converts one number to the stored word: for bool anything but zero gives 1, an int drops its
    // fraction, and other types keep float bits.
    static std::uint32_t Word(D3DXPARAMETER_TYPE type, double value) {
        switch (type) {
            case D3DXPT_BOOL:
                return value != 0.0 ? 1 : 0;
            case D3DXPT_INT: {
                // Converting a double outside the int range is undefined in C++, so the value is
                // clamped first. -1 becomes 0xFFFFFFFF.
                const double clamped = std::fmax(std::fmin(value, 2147483647.0), -2147483648.0);
                return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
            }
            default:
                return BitsOfFloat(static_cast<float>(value));
        }
    }

    // Expects Variable to have set the type and sized Initial already. Samplers take a block of
    // states, strings one literal, and numbers and structs a list of values; other objects are
    // refused.
    void Initializer(ParameterInfo& parameter) {
        if (parameter.IsSampler()) {
            if (!(Peek().Kind == TokenKind::Identifier && SameText(Peek().Text, "sampler_state"))) {
                Fail("a sampler is initialised with sampler_state");
            }
            ++next_;
            Expect("{");
            while (!Accept("}"))
                parameter.SamplerStates.push_back(Assignment(true));
            return;
        }
        if (parameter.Type == D3DXPT_STRING) {
            const Token& text = Take();
            if (text.Kind != TokenKind::String) Fail("a string is initialised with a string");
            parameter.StringValue = text.Text;
            return;
        }
        if (!parameter.IsNumeric()) Fail("'" + parameter.Name + "' cannot be initialised");
        std::vector<double> values;
        Values(values);
        // Too many values is an error, too few is not: a float4 given {1, 2} holds 1, 2, 0, 0.
        if (values.size() > parameter.Words) Fail("too many initializers");
        for (std::size_t i = 0; i < values.size(); ++i) {
            parameter.Initial[i] = Word(parameter.WordType(), values[i]);
        }
    }

    // Leaves the index alone when nothing matches. The pointer is good only until the next
    // parameter is appended, whereas the index stays valid because the list only grows.
    const ParameterInfo* FindParameter(const std::string& name, std::uint32_t& index) const {
        for (std::size_t i = 0; i < effect_.Parameters.size(); ++i) {
            if (effect_.Parameters[i].Name == name) {
                index = static_cast<std::uint32_t>(i);
                return &effect_.Parameters[i];
            }
        }
        return nullptr;
    }

    // "State [index] = value;" in a pass or a sampler_state block.
    StateAssignment Assignment(bool inSampler) {
        const std::string name = Identifier();
        const StateInfo* state = FindState(name);
        if (state == nullptr) {
            --next_;
            Fail("unknown state '" + name + "'");
        }
        // A sampler_state block may hold only settings of the sampler itself and its texture; a
        // pass accepts any state FindState knows.
        if (inSampler && state->Kind != StateKind::Sampler && state->Kind != StateKind::Texture) {
            Fail("'" + name + "' is not a sampler state");
        }
        StateAssignment assignment;
        assignment.Kind = state->Kind;
        assignment.Values = state->Values;
        assignment.Code = state->Code;
        // The index is optional and stays 0 when left out.
        if (Accept("[")) {
            const Token& index = Take();
            char* end = nullptr;
            const unsigned long value = std::strtoul(index.Text.c_str(), &end, 0);
            if (index.Kind != TokenKind::Number || *end != '\0' || value > 260) {
                Fail("invalid state index '" + index.Text + "'");
            }
            assignment.Index = static_cast<std::uint32_t>(value);
            Expect("]");
        }
        Expect("=");
        // The set of values that the state takes, not the text after the equals sign, picks the
        // parser for the value.
        if (state->Values == ValueSet::Object) {
            ObjectValue(assignment);
        } else {
            StateValue(assignment);
        }
        Expect(";");
        return assignment;
    }

    // Accepts a parameter in angle brackets, a name from the state's own set, or a number. The
    // first stores an index to be read when the pass begins; the other two store a finished
    // constant.
    void StateValue(StateAssignment& assignment) {
        if (Accept("<")) {
            const std::string name = Identifier();
            const ParameterInfo* parameter = FindParameter(name, assignment.Parameter);
            if (parameter == nullptr) Fail("undeclared identifier '" + name + "'");
            // The state takes one word, so vectors, matrices, structs and arrays are refused.
            if (parameter->Class != D3DXPC_SCALAR || parameter->Elements != 0) {
                Fail("'" + name + "' is not a single number");
            }
            Expect(">");
            return;
        }
        if (Peek().Kind == TokenKind::Identifier) {
            const std::string word = Take().Text;
            std::uint32_t value = 0;
            if (!FindNamedValue(assignment.Values, word, value)) {
                --next_;
                Fail("invalid value '" + word + "'");
            }
            // Names stand for integers, so a float state needs a conversion before the bits are
            // taken: a name worth 1 is stored as 0x3F800000.
            assignment.Constant = assignment.Values == ValueSet::Float
                                      ? BitsOfFloat(static_cast<float>(value))
                                      : value;
            return;
        }
        const double value = Scalar();
        if (assignment.Values == ValueSet::Float) {
            assignment.Constant = BitsOfFloat(static_cast<float>(value));
        } else if (value < 0) {
            assignment.Constant = static_cast<std::uint32_t>(
                static_cast<std::int32_t>(std::fmax(value, -2147483648.0)));
        } else {
            // A double holds every 32-bit integer exactly, so a literal such as 0xFF00FF00 keeps
            // all its bits. Larger numbers stop at 4294967295.
            assignment.Constant = static_cast<std::uint32_t>(std::fmin(value, 4294967295.0));
        }
    }

    void ObjectValue(StateAssignment& assignment) {
        // Returns with Parameter and Shader both still kNoParameter, which is how an explicit null
        // is recorded.
        if (Accept("NULL") || Accept("null")) return;
        const bool shader =
            assignment.Kind == StateKind::VertexShader || assignment.Kind == StateKind::PixelShader;
        if (shader) {
            // The form is "compile vs_2_0 Main()". Here the profile and the function name are
            // checked, while the argument list is only skipped.
            if (!Accept("compile")) Unexpected();
            ShaderInfo info;
            info.Pixel = assignment.Kind == StateKind::PixelShader;
            info.Profile = Identifier();
            if (!Profile(info)) {
                --next_;
                Fail("invalid profile '" + info.Profile + "'");
            }
            info.Function = Identifier();
            if (functions_.count(info.Function) == 0) {
                --next_;
                Fail("undeclared identifier '" + info.Function + "'");
            }
            Expect("(");
            SkipBalanced("(", ")");
            assignment.Shader = ShaderIndex(info);
            return;
        }
        Expect("<");
        const std::string name = Identifier();
        const ParameterInfo* parameter = FindParameter(name, assignment.Parameter);
        if (parameter == nullptr) Fail("undeclared identifier '" + name + "'");
        // A Texture state needs a texture parameter; the other kind that gets this far needs a
        // sampler. Arrays are refused, since the assignment has no place for an element number.
        const bool fits =
            assignment.Kind == StateKind::Texture ? parameter->IsTexture() : parameter->IsSampler();
        if (!fits || parameter->Elements != 0) Fail("'" + name + "' cannot be used here");
        Expect(">");
    }

    // Reads Pixel and Profile, which the caller must set first, and fills Major and Minor.
    // "vs_2_0" gives 2 and 0. The prefix must suit the state, so a ps_ profile on a vertex shader
    // fails.
    static bool Profile(ShaderInfo& info) {
        const std::string& profile = info.Profile;
        const char* prefix = info.Pixel ? "ps_" : "vs_";
        if (profile.size() != 6 || profile.compare(0, 3, prefix) != 0 || profile[4] != '_') {
            return false;
        }
        const char major = profile[3];
        const char minor = profile[5];
        if (major < '1' || major > '3') return false;
        info.Major = static_cast<std::uint32_t>(major - '0');
        if (minor >= '0' && minor <= '4') {
            // The a and b variants exist for major version 2 only and are recorded as minor 1, so
            // "ps_2_a" gives 2 and 1.
            info.Minor = static_cast<std::uint32_t>(minor - '0');
        } else if ((minor == 'a' || minor == 'b') && major == '2') {
            info.Minor = 1;
        } else {
            return false;
        }
        return true;
    }

    // Passes that name the same function and profile for the same kind of shader share one entry,
    // so the list does not grow with every pass.
    std::uint32_t ShaderIndex(const ShaderInfo& info) {
        for (std::size_t i = 0; i < effect_.Shaders.size(); ++i) {
            const ShaderInfo& known = effect_.Shaders[i];
            if (known.Pixel == info.Pixel && known.Profile == info.Profile &&
                known.Function == info.Function) {
                return static_cast<std::uint32_t>(i);
            }
        }
        effect_.Shaders.push_back(info);
        return static_cast<std::uint32_t>(effect_.Shaders.size() - 1);
    }

    const std::vector<Token>& tokens_;
    CompiledEffect& effect_;
    // Index of the next token to read. Stepping it back is valid only right after a token was
    // taken.
    std::size_t next_ = 0;
    // Both tables serve name checks during parsing and are gone once the parser is.
    std::map<std::string, TypeInfo> structs_;
    std::set<std::string> functions_;
};

} // namespace

std::unique_ptr<CompiledEffect> Compile(const std::string& source, const D3DXMACRO* defines,
                                        ID3DXInclude* include, Messages& messages) {
    // Tokens and errors carry an index into this list, and index 0 is used even when there are no
    // tokens, so an entry must exist before anything can fail.
    if (messages.FileNames.empty()) messages.FileNames.push_back("memory");
    try {
        const std::vector<Token> tokens = Preprocess(source, defines, include, messages);
        auto effect = std::make_unique<CompiledEffect>();
        Parser(tokens, *effect).Run();
        return effect;
    } catch (const CompileError& error) {
        messages.Error(error.File, error.Line, error.Text);
        return nullptr;
    }
}

} // namespace effect
} // namespace platform
