#pragma once
// The effect compiler: preprocessor, parser and the compiled form an effect object runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/D3DX9/D3DX9Effect.h"

namespace platform {
namespace effect {

// ---- Tokens ----

enum class TokenKind { Identifier, Number, String, Punctuator, End };

struct Token {
    TokenKind Kind = TokenKind::End;
    std::string Text;
    // Index into the compilation's file names, and the 1-based line.
    std::uint32_t File = 0;
    std::uint32_t Line = 0;
    bool AtLineStart = false;
    bool SpaceBefore = false;
};

// What stops a compilation: the place and the text of its error.
struct CompileError {
    std::uint32_t File;
    std::uint32_t Line;
    std::string Text;
};

// Messages written for the caller, one a line, and the names of the files they point into.
struct Messages {
    std::vector<std::string> FileNames;
    std::string Text;
    bool HasErrors = false;

    void Error(std::uint32_t file, std::uint32_t line, const std::string& text);
    void Warning(std::uint32_t file, std::uint32_t line, const std::string& text);
};

// The effect text with includes read, conditionals decided and macros expanded. Throws
// CompileError.
std::vector<Token> Preprocess(const std::string& source, const D3DXMACRO* defines,
                              ID3DXInclude* include, Messages& messages);

// Splits text into tokens (used for the main text, included files and macro definitions).
std::vector<Token> Tokenize(const std::string& text, std::uint32_t file);

// ---- States a pass sets ----

enum class StateKind {
    Render,        // SetRenderState (code)
    Sampler,       // SetSamplerState (index, code)
    Stage,         // SetTextureStageState (index, code)
    Texture,       // SetTexture (index) from a texture parameter
    SamplerObject, // the states of a sampler parameter on a sampler (index)
    VertexShader,
    PixelShader,
};

enum class ValueSet {
    Number,
    Float,
    Bool,
    Cull,
    Fill,
    Shade,
    Blend,
    BlendOp,
    Compare,
    StencilOp,
    Fog,
    ZBuffer,
    MaterialSource,
    Address,
    Filter,
    TextureOp,
    TextureArgument,
    Object, // a texture, sampler or shader
};

struct StateInfo {
    const char* Name;
    StateKind Kind;
    std::uint32_t Code;
    ValueSet Values;
};

// The state of that name (letter case ignored), or none.
const StateInfo* FindState(const std::string& name);
// The value a name stands for among the set's names (letter case ignored).
bool FindNamedValue(ValueSet set, const std::string& name, std::uint32_t& value);

constexpr std::uint32_t kNoParameter = 0xFFFFFFFFu;

// A state and its value: a constant, or a parameter read when the pass begins.
struct StateAssignment {
    StateKind Kind = StateKind::Render;
    ValueSet Values = ValueSet::Number;
    std::uint32_t Index = 0;
    std::uint32_t Code = 0;
    std::uint32_t Constant = 0;
    std::uint32_t Parameter = kNoParameter;
    // Shaders: the effect's shader, or kNoParameter for none.
    std::uint32_t Shader = kNoParameter;
};

// ---- The compiled effect ----

struct ParameterInfo {
    std::string Name;
    std::string Semantic;
    D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE Type = D3DXPT_VOID;
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    std::uint32_t Elements = 0;
    std::uint32_t StructMembers = 0;
    std::uint32_t Annotations = 0;
    // 32-bit words of the value (numeric parameters and structures).
    std::uint32_t Words = 0;
    std::vector<std::uint32_t> Initial;
    std::string StringValue;
    // Sampler parameters: their sampler_state block.
    std::vector<StateAssignment> SamplerStates;

    // The numeric type of every word: structures hold floats.
    D3DXPARAMETER_TYPE WordType() const { return Type == D3DXPT_VOID ? D3DXPT_FLOAT : Type; }
    bool IsNumeric() const { return Class != D3DXPC_OBJECT; }
    bool IsTexture() const { return Type >= D3DXPT_TEXTURE && Type <= D3DXPT_TEXTURECUBE; }
    bool IsSampler() const { return Type >= D3DXPT_SAMPLER && Type <= D3DXPT_SAMPLERCUBE; }
    // Words of one element.
    std::uint32_t ElementWords() const { return Elements == 0 ? Words : Words / Elements; }
};

struct PassInfo {
    std::string Name;
    std::uint32_t Annotations = 0;
    std::vector<StateAssignment> States;
};

struct TechniqueInfo {
    std::string Name;
    std::uint32_t Annotations = 0;
    std::vector<PassInfo> Passes;
};

struct ShaderInfo {
    bool Pixel = false;
    std::string Profile;
    std::string Function;
    std::uint32_t Major = 0;
    std::uint32_t Minor = 0;
};

struct CompiledEffect {
    std::vector<ParameterInfo> Parameters;
    std::vector<TechniqueInfo> Techniques;
    std::vector<ShaderInfo> Shaders;
    std::uint32_t Functions = 0;
};

// Preprocesses and parses; null with errors in the messages when the text is not an effect.
std::unique_ptr<CompiledEffect> Compile(const std::string& source, const D3DXMACRO* defines,
                                        ID3DXInclude* include, Messages& messages);

// Limits that keep a broken or hostile text from exhausting memory.
constexpr std::uint32_t kMaxIncludeDepth = 16;
constexpr std::size_t kMaxTokens = 1u << 20;
constexpr std::uint32_t kMaxArrayElements = 1u << 16;
constexpr std::uint64_t kMaxParameterBytes = 1u << 24;

} // namespace effect
} // namespace platform
