/*
 * Creates effects from source text and plays their passes into a device or a state manager.
 * D3DXCreateEffect compiles the source, builds a FakeEffect and hands it out only once all its
 * shaders exist. Handles are packed numbers, which the methods decode into an index for compiled_
 * and the vectors parallel to it. The Set calls only change stored words and textures; these reach
 * the device or manager when BeginPass or CommitChanges runs Apply over the states of the pass.
 * Callers go through Begin, BeginPass, EndPass and End in that order, which begun_ and pass_
 * track.
 */
#include <algorithm>
#include <cstring>
#include <sstream>

#include "Platform/D3DX9/FakeD3DX9.h"
#include "Platform/Direct3D9/CallText.h"

namespace platform {
namespace {

// Kinds start at 1 so that a handle is not null even for index 0.
enum HandleKind : std::uintptr_t { ParameterHandle = 1, TechniqueHandle = 2, PassHandle = 3 };

// The low 28 bits hold the index and the kind sits above them. Parameter 5 is 0x10000005 and
// technique 0 is 0x20000000.
constexpr std::uint32_t kHandleIndexBits = 28;
// For a pass, the index is split again: the low 12 bits are the pass and the 16 above them its
// technique. Pass 2 of technique 1 has the index 0x1002 and the handle 0x30001002.
constexpr std::uint32_t kPassBits = 12;

// The index must fit in kHandleIndexBits. Nothing masks it here, and a larger one would spill into
// the kind.
D3DXHANDLE MakeHandle(HandleKind kind, std::uint32_t index) {
    return reinterpret_cast<D3DXHANDLE>((static_cast<std::uintptr_t>(kind) << kHandleIndexBits) |
                                        index);
}

// No mask is applied, so a value with bits set above the kind matches none of the three kinds, and
// the callers turn it down.
HandleKind KindOfHandle(D3DXHANDLE handle) {
    return static_cast<HandleKind>(reinterpret_cast<std::uintptr_t>(handle) >> kHandleIndexBits);
}

std::uint32_t IndexOfHandle(D3DXHANDLE handle) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle) &
                                      ((1u << kHandleIndexBits) - 1));
}

// Copies the bits with memcpy, since reading the word through a float pointer would break the
// aliasing rules.
float WordAsFloat(std::uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

std::uint32_t FloatAsWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// The word a parameter of that type keeps for a number given as a float or an integer.
std::uint32_t FromFloat(D3DXPARAMETER_TYPE type, float value) {
    switch (type) {
        case D3DXPT_BOOL:
            return value != 0.0f ? 1 : 0;
        case D3DXPT_INT: {
            // Casting a float outside the int32 range is undefined, so the value is clamped first.
            // 2147483520 is the largest float below 2^31; 3e9 becomes that, and a NaN ends up as
            // -2147483648. Within the range the cast cuts off the fraction: 2.9 gives 2 and -2.9
            // gives -2.
            const float clamped = std::max(-2147483648.0f, std::min(value, 2147483520.0f));
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
        }
        default:
            return FloatAsWord(value);
    }
}

// The parameter's type decides the word, not the caller's. The number 3 is stored as 1 in a BOOL,
// as 3 in an INT, and as 0x40400000, the bits of 3.0f, in any other type.
std::uint32_t FromInt(D3DXPARAMETER_TYPE type, std::int32_t value) {
    switch (type) {
        case D3DXPT_BOOL:
            return value != 0 ? 1 : 0;
        case D3DXPT_INT:
            return static_cast<std::uint32_t>(value);
        default:
            return FloatAsWord(static_cast<float>(value));
    }
}

std::uint32_t ConvertFloat(D3DXPARAMETER_TYPE type, const void* values, std::uint32_t i) {
    return FromFloat(type, static_cast<const float*>(values)[i]);
}

std::uint32_t ConvertInt(D3DXPARAMETER_TYPE type, const void* values, std::uint32_t i) {
    return FromInt(type, static_cast<const std::int32_t*>(values)[i]);
}

// Brings the value to 0 or 1 before the type is looked at, so SetBool with 7 leaves 1 in an INT
// parameter and 1.0f in a FLOAT one.
std::uint32_t ConvertBool(D3DXPARAMETER_TYPE type, const void* values, std::uint32_t i) {
    return FromInt(type, static_cast<const std::int32_t*>(values)[i] != 0 ? 1 : 0);
}

// Shader code that names its function: the version, a comment holding the name, the end.
std::vector<std::uint32_t> ShaderTokens(const effect::ShaderInfo& shader) {
    const std::string name = shader.Profile + ":" + shader.Function;
    // Rounds up and leaves room for at least one NUL: 11 characters take 3 words, and 12 take 4.
    const std::uint32_t words = static_cast<std::uint32_t>((name.size() + 4) / 4);
    std::vector<std::uint32_t> code;
    // The version token of Direct3D 9 shader code has 0xFFFF in its high half for a pixel shader
    // and 0xFFFE for a vertex shader, then the major and minor version. Pixel version 2.0 gives
    // 0xFFFF0200.
    code.push_back((shader.Pixel ? 0xFFFF0000u : 0xFFFE0000u) | (shader.Major << 8) | shader.Minor);
    // A comment token has 0xFFFE in its low half and its length in words above it, so 3 words of
    // text give 0x0003FFFE. The length must equal the words appended below, or a reader that skips
    // the comment misses the end token.
    code.push_back(0xFFFEu | (words << 16));
    std::vector<std::uint32_t> text(words, 0);
    std::memcpy(text.data(), name.data(), name.size());
    code.insert(code.end(), text.begin(), text.end());
    code.push_back(0x0000FFFFu);
    return code;
}

class FakeD3DXBuffer final : public FakeObject<ID3DXBuffer> {
public:
    explicit FakeD3DXBuffer(std::uint32_t bytes)
        : FakeObject<ID3DXBuffer>("D3DXBuffer", nullptr, D3DPOOL_SYSTEMMEM), bytes_(bytes, 0) {}
    void* GetBufferPointer() override { return bytes_.data(); }
    std::uint32_t GetBufferSize() override { return static_cast<std::uint32_t>(bytes_.size()); }

private:
    // Swapping with an empty vector gives the memory back, which clear() does not promise. The
    // size reads 0 afterwards.
    void OnFinalRelease() override { std::vector<std::uint8_t>().swap(bytes_); }
    std::vector<std::uint8_t> bytes_;
};

// The messages as a buffer: the text and a closing NUL.
ID3DXBuffer* TextBuffer(const std::string& text) {
    ID3DXBuffer* buffer = nullptr;
    D3DXCreateBuffer(static_cast<std::uint32_t>(text.size() + 1), &buffer);
    std::memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
    return buffer;
}

} // namespace

// The counters are created at the first call and live for the whole run. ResetFakeD3DX assigns
// over them, so a reference taken before a reset stays valid and reads the new zeros.
FakeD3DXCounters& GetFakeD3DX() {
    static FakeD3DXCounters counters;
    return counters;
}

void ResetFakeD3DX() {
    GetFakeD3DX() = FakeD3DXCounters();
}

HRESULT D3DXCreateBuffer(std::uint32_t bytes, ID3DXBuffer** buffer) {
    if (buffer == nullptr) return D3DERR_INVALIDCALL_;
    *buffer = MakeFake<FakeD3DXBuffer>(bytes);
    return D3D_OK_;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, std::uint32_t bytes,
                         const D3DXMACRO* defines, ID3DXInclude* include, std::uint32_t,
                         ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** errors) {
    ++GetFakeD3DX().Compiles;
    // Both outputs are cleared before the first return, so a caller never finds a stale pointer in
    // them after a failure.
    if (errors != nullptr) *errors = nullptr;
    if (effect != nullptr) *effect = nullptr;
    if (device == nullptr || effect == nullptr || (data == nullptr && bytes != 0)) {
        ++GetFakeD3DX().FailedCompiles;
        return D3DERR_INVALIDCALL_;
    }
    // Asked before compiling, so a planned failure returns its own code and leaves no messages.
    const HRESULT planned = GetFakeD3D().Failures.Check("D3DX", "D3DXCreateEffect");
    if (FAILED_(planned)) {
        ++GetFakeD3DX().FailedCompiles;
        return planned;
    }
    effect::Messages messages;
    const std::string source(static_cast<const char*>(data), bytes);
    std::unique_ptr<effect::CompiledEffect> compiled =
        effect::Compile(source, defines, include, messages);
    if (compiled == nullptr) {
        ++GetFakeD3DX().FailedCompiles;
        if (errors != nullptr) *errors = TextBuffer(messages.Text);
        return E_FAIL_;
    }
    FakeEffect* made = MakeFake<FakeEffect>(device, std::move(compiled));
    // CreateShaders stops at the first shader the device refuses, and unequal sizes are the only
    // sign of it. The list has to be complete, because Apply indexes it with the shader numbers of
    // the compiled effect.
    if (made->shaders_.size() != made->compiled_->Shaders.size()) {
        made->Release();
        ++GetFakeD3DX().FailedCompiles;
        messages.Error(0, 0, "cannot create the effect's shaders");
        if (errors != nullptr) *errors = TextBuffer(messages.Text);
        return E_FAIL_;
    }
    // A compile that succeeded can still have messages. With none, *errors stays null.
    if (errors != nullptr && !messages.Text.empty()) *errors = TextBuffer(messages.Text);
    *effect = made;
    return D3D_OK_;
}

// ---- The effect ----

FakeEffect::FakeEffect(IDirect3DDevice9* device, std::unique_ptr<effect::CompiledEffect> compiled)
    : FakeObject<ID3DXEffect>("Effect", dynamic_cast<FakeDevice9*>(device), D3DPOOL_MANAGED),
      device_(device), compiled_(std::move(compiled)) {
    // The device must not be null here; D3DXCreateEffect has already checked that.
    device_->AddRef();
    // Values are stored in the order of Parameters. textures_ gets an entry for each parameter as
    // well, numeric ones included, so that one index works for both vectors.
    for (const effect::ParameterInfo& parameter : compiled_->Parameters) {
        values_.push_back(parameter.Initial);
    }
    textures_.assign(compiled_->Parameters.size(), nullptr);
    // The first technique is current from the start, so Begin works without SetTechnique. An
    // effect with no techniques keeps kNone, and its Begin fails.
    if (!compiled_->Techniques.empty()) technique_ = 0;
    CreateShaders();
}

// A refused shader is not appended, so OnFinalRelease can release the entries without a null
// check.
void FakeEffect::CreateShaders() {
    for (const effect::ShaderInfo& shader : compiled_->Shaders) {
        const std::vector<std::uint32_t> code = ShaderTokens(shader);
        IUnknown* made = nullptr;
        if (shader.Pixel) {
            IDirect3DPixelShader9* pixel = nullptr;
            if (FAILED_(device_->CreatePixelShader(code.data(), &pixel))) return;
            made = pixel;
        } else {
            IDirect3DVertexShader9* vertex = nullptr;
            if (FAILED_(device_->CreateVertexShader(code.data(), &vertex))) return;
            made = vertex;
        }
        shaders_.push_back(made);
    }
}

// Gives back the references the effect took. The device comes last, so that the textures, shaders
// and manager go while it is still held.
void FakeEffect::OnFinalRelease() {
    for (IDirect3DBaseTexture9*& texture : textures_) {
        if (texture != nullptr) texture->Release();
        texture = nullptr;
    }
    for (IUnknown* shader : shaders_)
        shader->Release();
    shaders_.clear();
    if (manager_ != nullptr) manager_->Release();
    manager_ = nullptr;
    device_->Release();
}

// Adds a line only while the Journal switch of GetFakeD3D() is on. Calls made with it off are
// missing from CountCalls too.
void FakeEffect::Note(const std::string& line) {
    if (GetFakeD3D().Journal) journal_.push_back(line);
}

int FakeEffect::CountCalls(const std::string& name) const {
    return static_cast<int>(std::count_if(journal_.begin(), journal_.end(), [&](const auto& l) {
        // The opening parenthesis is part of the match, so counting "SetMatrix" leaves out lines
        // that begin with "SetMatrixArray(".
        return l.compare(0, name.size() + 1, name + "(") == 0;
    }));
}

std::vector<float> FakeEffect::Floats(const std::string& parameter) const {
    for (std::size_t i = 0; i < compiled_->Parameters.size(); ++i) {
        if (compiled_->Parameters[i].Name != parameter) continue;
        std::vector<float> floats;
        // The bits are reinterpreted, not converted: an integer parameter holding 1 reads as about
        // 1.4e-45 here.
        for (std::uint32_t word : values_[i])
            floats.push_back(WordAsFloat(word));
        return floats;
    }
    return {};
}

std::vector<std::int32_t> FakeEffect::Ints(const std::string& parameter) const {
    for (std::size_t i = 0; i < compiled_->Parameters.size(); ++i) {
        if (compiled_->Parameters[i].Name != parameter) continue;
        // Float words come out as their bit patterns, so 1.0f reads as 1065353216.
        return std::vector<std::int32_t>(values_[i].begin(), values_[i].end());
    }
    return {};
}

IDirect3DBaseTexture9* FakeEffect::Texture(const std::string& parameter) const {
    for (std::size_t i = 0; i < compiled_->Parameters.size(); ++i) {
        if (compiled_->Parameters[i].Name == parameter) return textures_[i];
    }
    return nullptr;
}

// ---- Descriptions and handles ----

HRESULT FakeEffect::GetDesc(D3DXEFFECT_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL_;
    desc->Creator = "effect compiler";
    desc->Parameters = static_cast<std::uint32_t>(compiled_->Parameters.size());
    desc->Techniques = static_cast<std::uint32_t>(compiled_->Techniques.size());
    desc->Functions = compiled_->Functions;
    return D3D_OK_;
}

// The index may be used only when the result is not null. A handle of another kind leaves it
// untouched, while a number past the end is written to it before the range check fails.
effect::ParameterInfo* FakeEffect::ParameterOf(D3DXHANDLE handle, std::uint32_t& index) {
    if (handle == nullptr || KindOfHandle(handle) != ParameterHandle) return nullptr;
    index = IndexOfHandle(handle);
    return index < compiled_->Parameters.size() ? &compiled_->Parameters[index] : nullptr;
}

std::uint32_t FakeEffect::TechniqueOf(D3DXHANDLE handle) const {
    if (handle == nullptr || KindOfHandle(handle) != TechniqueHandle) return kNone;
    const std::uint32_t index = IndexOfHandle(handle);
    return index < compiled_->Techniques.size() ? index : kNone;
}

HRESULT FakeEffect::GetParameterDesc(D3DXHANDLE handle, D3DXPARAMETER_DESC* desc) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    if (parameter == nullptr || desc == nullptr) return D3DERR_INVALIDCALL_;
    // The names point into compiled_, so the caller may read them only while the effect lives.
    desc->Name = parameter->Name.c_str();
    desc->Semantic = parameter->Semantic.empty() ? nullptr : parameter->Semantic.c_str();
    desc->Class = parameter->Class;
    desc->Type = parameter->Type;
    desc->Rows = parameter->Rows;
    desc->Columns = parameter->Columns;
    desc->Elements = parameter->Elements;
    desc->Annotations = parameter->Annotations;
    desc->StructMembers = parameter->StructMembers;
    desc->Flags = 0;
    // A word is 4 bytes, so 16 words give 64. Parameters that are not numeric report 0, in line
    // with SetValue and GetValue, which refuse them.
    desc->Bytes = parameter->IsNumeric() ? parameter->Words * 4 : 0;
    return D3D_OK_;
}

HRESULT FakeEffect::GetTechniqueDesc(D3DXHANDLE handle, D3DXTECHNIQUE_DESC* desc) {
    const std::uint32_t index = TechniqueOf(handle);
    if (index == kNone || desc == nullptr) return D3DERR_INVALIDCALL_;
    const effect::TechniqueInfo& technique = compiled_->Techniques[index];
    desc->Name = technique.Name.c_str();
    desc->Passes = static_cast<std::uint32_t>(technique.Passes.size());
    desc->Annotations = technique.Annotations;
    return D3D_OK_;
}

HRESULT FakeEffect::GetPassDesc(D3DXHANDLE handle, D3DXPASS_DESC* desc) {
    if (handle == nullptr || KindOfHandle(handle) != PassHandle || desc == nullptr) {
        return D3DERR_INVALIDCALL_;
    }
    const std::uint32_t index = IndexOfHandle(handle);
    // Undoes the packing of GetPass: 0x1002 splits into technique 1 and pass 2. The technique is
    // checked first, because the pass check reads that technique's list.
    const std::uint32_t technique = index >> kPassBits;
    const std::uint32_t pass = index & ((1u << kPassBits) - 1);
    if (technique >= compiled_->Techniques.size() ||
        pass >= compiled_->Techniques[technique].Passes.size()) {
        return D3DERR_INVALIDCALL_;
    }
    const effect::PassInfo& info = compiled_->Techniques[technique].Passes[pass];
    desc->Name = info.Name.c_str();
    desc->Annotations = info.Annotations;
    return D3D_OK_;
}

// Handles reach top-level parameters only; asking with a parent gives null.
D3DXHANDLE FakeEffect::GetParameter(D3DXHANDLE parent, std::uint32_t index) {
    if (parent != nullptr || index >= compiled_->Parameters.size()) return nullptr;
    return MakeHandle(ParameterHandle, index);
}

D3DXHANDLE FakeEffect::GetParameterByName(D3DXHANDLE parent, const char* name) {
    if (parent != nullptr || name == nullptr) return nullptr;
    // The match is exact, including case, and the first parameter of that name wins.
    for (std::size_t i = 0; i < compiled_->Parameters.size(); ++i) {
        if (compiled_->Parameters[i].Name == name) {
            return MakeHandle(ParameterHandle, static_cast<std::uint32_t>(i));
        }
    }
    return nullptr;
}

D3DXHANDLE FakeEffect::GetTechnique(std::uint32_t index) {
    if (index >= compiled_->Techniques.size()) return nullptr;
    return MakeHandle(TechniqueHandle, index);
}

D3DXHANDLE FakeEffect::GetTechniqueByName(const char* name) {
    if (name == nullptr) return nullptr;
    for (std::size_t i = 0; i < compiled_->Techniques.size(); ++i) {
        if (compiled_->Techniques[i].Name == name) {
            return MakeHandle(TechniqueHandle, static_cast<std::uint32_t>(i));
        }
    }
    return nullptr;
}

D3DXHANDLE FakeEffect::GetPass(D3DXHANDLE technique, std::uint32_t index) {
    const std::uint32_t owner = TechniqueOf(technique);
    // The owner is tested before it indexes Techniques. The last two tests keep both numbers
    // inside their bit fields: without them, pass 4096 of technique 0 would get the handle of pass
    // 0 of technique 1.
    if (owner == kNone || index >= compiled_->Techniques[owner].Passes.size() ||
        index >= (1u << kPassBits) || owner >= (1u << (kHandleIndexBits - kPassBits))) {
        return nullptr;
    }
    return MakeHandle(PassHandle, (owner << kPassBits) | index);
}

// ---- Values ----

HRESULT FakeEffect::SetValue(D3DXHANDLE handle, const void* data, std::uint32_t bytes) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    // Noted before the checks, as in the other setters, so refused calls appear in the journal
    // too, with "?" for a handle that names no parameter.
    Note(CallText("SetValue", parameter ? parameter->Name : "?", bytes));
    if (parameter == nullptr || data == nullptr || !parameter->IsNumeric() ||
        bytes > parameter->Words * 4) {
        return D3DERR_INVALIDCALL_;
    }
    // A raw copy without conversion, so the data must already have the parameter's word type. A
    // smaller size changes only the front: 8 bytes into four float words set the first two and
    // leave the others.
    std::memcpy(values_[index].data(), data, bytes);
    return D3D_OK_;
}

// Reads the stored words back without a journal line. A size below the full one returns only the
// front.
HRESULT FakeEffect::GetValue(D3DXHANDLE handle, void* data, std::uint32_t bytes) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    if (parameter == nullptr || data == nullptr || !parameter->IsNumeric() ||
        bytes > parameter->Words * 4) {
        return D3DERR_INVALIDCALL_;
    }
    std::memcpy(data, values_[index].data(), bytes);
    return D3D_OK_;
}

// The common path of the six bool, int and float setters. A count above Words refuses the whole
// call before anything is written; a smaller one leaves the words after it as they were.
HRESULT FakeEffect::WriteWords(D3DXHANDLE handle, const char* call, std::uint32_t count,
                               std::uint32_t (*convert)(D3DXPARAMETER_TYPE, const void*,
                                                        std::uint32_t),
                               const void* values) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    Note(CallText(call, parameter ? parameter->Name : "?", count));
    if (parameter == nullptr || values == nullptr || !parameter->IsNumeric() ||
        count > parameter->Words) {
        return D3DERR_INVALIDCALL_;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // SetFloat with 2.5 on an INT parameter stores 2, because the conversion follows the
        // parameter's word type.
        values_[index][i] = convert(parameter->WordType(), values, i);
    }
    return D3D_OK_;
}

HRESULT FakeEffect::SetBool(D3DXHANDLE parameter, std::int32_t value) {
    return WriteWords(parameter, "SetBool", 1, &ConvertBool, &value);
}

HRESULT FakeEffect::SetBoolArray(D3DXHANDLE parameter, const std::int32_t* values,
                                 std::uint32_t count) {
    return WriteWords(parameter, "SetBoolArray", count, &ConvertBool, values);
}

HRESULT FakeEffect::SetInt(D3DXHANDLE parameter, std::int32_t value) {
    return WriteWords(parameter, "SetInt", 1, &ConvertInt, &value);
}

HRESULT FakeEffect::SetIntArray(D3DXHANDLE parameter, const std::int32_t* values,
                                std::uint32_t count) {
    return WriteWords(parameter, "SetIntArray", count, &ConvertInt, values);
}

HRESULT FakeEffect::SetFloat(D3DXHANDLE parameter, float value) {
    return WriteWords(parameter, "SetFloat", 1, &ConvertFloat, &value);
}

HRESULT FakeEffect::SetFloatArray(D3DXHANDLE parameter, const float* values, std::uint32_t count) {
    return WriteWords(parameter, "SetFloatArray", count, &ConvertFloat, values);
}

HRESULT FakeEffect::WriteVectors(D3DXHANDLE handle, const char* call, const D3DXVECTOR4* vectors,
                                 std::uint32_t count) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    Note(CallText(call, parameter ? parameter->Name : "?", count));
    // With Elements at 0, std::max still allows one vector, so SetVector works on a parameter that
    // is not an array.
    if (parameter == nullptr || vectors == nullptr || !parameter->IsNumeric() ||
        count > std::max(1u, parameter->Elements)) {
        return D3DERR_INVALIDCALL_;
    }
    // Elements are packed at a stride of ElementWords, and components beyond that width are
    // dropped. With 3 words per element, w is lost and vector 1 starts at word 3. With more than
    // 4, only the first 4 words of each element change.
    const std::uint32_t width = std::min(4u, parameter->ElementWords());
    for (std::uint32_t e = 0; e < count; ++e) {
        const float components[4] = {vectors[e].x, vectors[e].y, vectors[e].z, vectors[e].w};
        for (std::uint32_t c = 0; c < width; ++c) {
            values_[index][e * parameter->ElementWords() + c] =
                FromFloat(parameter->WordType(), components[c]);
        }
    }
    return D3D_OK_;
}

HRESULT FakeEffect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
    return WriteVectors(parameter, "SetVector", vector, 1);
}

HRESULT FakeEffect::SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors,
                                   std::uint32_t count) {
    return WriteVectors(parameter, "SetVectorArray", vectors, count);
}

HRESULT FakeEffect::WriteMatrices(D3DXHANDLE handle, const char* call,
                                  const D3DXMATRIX* const* matrices, std::uint32_t count) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    Note(CallText(call, parameter ? parameter->Name : "?", count));
    if (parameter == nullptr || matrices == nullptr ||
        (parameter->Class != D3DXPC_MATRIX_ROWS && parameter->Class != D3DXPC_MATRIX_COLUMNS) ||
        count > std::max(1u, parameter->Elements)) {
        return D3DERR_INVALIDCALL_;
    }
    for (std::uint32_t e = 0; e < count; ++e) {
        if (matrices[e] == nullptr) return D3DERR_INVALIDCALL_;
        // Values are stored row by row for both matrix classes, with no transpose. With 4 rows, 3
        // columns and 12 words per element, m[2][1] of matrix 1 goes to word 12 + 2 * 3 + 1 = 19.
        for (std::uint32_t r = 0; r < parameter->Rows; ++r) {
            for (std::uint32_t c = 0; c < parameter->Columns; ++c) {
                values_[index][e * parameter->ElementWords() + r * parameter->Columns + c] =
                    FromFloat(parameter->WordType(), matrices[e]->m[r][c]);
            }
        }
    }
    return D3D_OK_;
}

HRESULT FakeEffect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    // Passes the address of the local pointer as a list of one. A null matrix therefore gets past
    // the check of the list and is caught by the check of each element.
    return WriteMatrices(parameter, "SetMatrix", &matrix, 1);
}

HRESULT FakeEffect::SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices,
                                   std::uint32_t count) {
    std::vector<const D3DXMATRIX*> pointers;
    // The list stops one past kMaxArrayElements, so a huge count does not walk far through the
    // caller's memory. WriteMatrices still gets the full count and compares it with Elements
    // before it reads a pointer, which relies on Elements staying within that limit.
    for (std::uint32_t i = 0; matrices != nullptr && i < count && i <= effect::kMaxArrayElements;
         ++i) {
        pointers.push_back(matrices + i);
    }
    return WriteMatrices(parameter, "SetMatrixArray", matrices ? pointers.data() : nullptr, count);
}

HRESULT FakeEffect::SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices,
                                          std::uint32_t count) {
    return WriteMatrices(parameter, "SetMatrixPointerArray", matrices, count);
}

HRESULT FakeEffect::SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    Note(CallText("SetTexture", parameter ? parameter->Name : "?", texture));
    if (parameter == nullptr || !parameter->IsTexture()) return D3DERR_INVALIDCALL_;
    // The new reference is taken before the old one is dropped. In the other order, setting the
    // same texture again could destroy it when the effect holds the last reference.
    if (texture != nullptr) texture->AddRef();
    if (textures_[index] != nullptr) textures_[index]->Release();
    textures_[index] = texture;
    return D3D_OK_;
}

HRESULT FakeEffect::GetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9** texture) {
    std::uint32_t index = 0;
    const effect::ParameterInfo* parameter = ParameterOf(handle, index);
    if (parameter == nullptr || texture == nullptr || !parameter->IsTexture()) {
        return D3DERR_INVALIDCALL_;
    }
    *texture = textures_[index];
    // The caller gets a reference of its own and must release it. With no texture set, the call
    // succeeds and gives null.
    if (*texture != nullptr) (*texture)->AddRef();
    return D3D_OK_;
}

// ---- Techniques and passes ----

HRESULT FakeEffect::SetTechnique(D3DXHANDLE technique) {
    const std::uint32_t index = TechniqueOf(technique);
    Note(CallText("SetTechnique",
                  index == kNone ? std::string("?") : compiled_->Techniques[index].Name));
    if (index == kNone) return D3DERR_INVALIDCALL_;
    technique_ = index;
    return D3D_OK_;
}

D3DXHANDLE FakeEffect::GetCurrentTechnique() {
    return technique_ == kNone ? nullptr : MakeHandle(TechniqueHandle, technique_);
}

HRESULT FakeEffect::Begin(std::uint32_t* passes, std::uint32_t flags) {
    Note(CallText("Begin", Hex{flags}));
    // The count is cleared before the planned failure is asked, so a caller that ignores the
    // result loops over zero passes. begun_ stays false then, and no End is due.
    if (passes != nullptr) *passes = 0;
    const HRESULT planned = GetFakeD3D().Failures.Check("ID3DXEffect", "Begin");
    if (FAILED_(planned)) return planned;
    // Begin does not nest: a second one before End fails and leaves the first in force.
    if (passes == nullptr || technique_ == kNone || begun_) return D3DERR_INVALIDCALL_;
    begun_ = true;
    beginFlags_ = flags;
    *passes = static_cast<std::uint32_t>(compiled_->Techniques[technique_].Passes.size());
    return D3D_OK_;
}

HRESULT FakeEffect::BeginPass(std::uint32_t pass) {
    Note(CallText("BeginPass", pass));
    // begun_ is tested first because it vouches for technique_: Begin sets it only with a current
    // technique. An open pass has to be ended before the next one starts.
    if (!begun_ || pass_ != kNone || pass >= compiled_->Techniques[technique_].Passes.size()) {
        return D3DERR_INVALIDCALL_;
    }
    pass_ = pass;
    for (const effect::StateAssignment& state :
         compiled_->Techniques[technique_].Passes[pass].States) {
        Apply(state);
    }
    return D3D_OK_;
}

HRESULT FakeEffect::CommitChanges() {
    Note("CommitChanges()");
    // Outside a pass there is nothing to refresh, and the call still succeeds. The next BeginPass
    // reads the current values anyway.
    if (pass_ == kNone) return D3D_OK_;
    // The states that read parameters follow their new values.
    for (const effect::StateAssignment& state :
         compiled_->Techniques[technique_].Passes[pass_].States) {
        if (state.Parameter != effect::kNoParameter) Apply(state);
    }
    return D3D_OK_;
}

// Changes the bookkeeping only. The device and the manager are not called, so the states stay as
// the pass set them.
HRESULT FakeEffect::EndPass() {
    Note("EndPass()");
    if (pass_ == kNone) return D3DERR_INVALIDCALL_;
    pass_ = kNone;
    return D3D_OK_;
}

HRESULT FakeEffect::End() {
    Note("End()");
    if (!begun_) return D3DERR_INVALIDCALL_;
    begun_ = false;
    // Also closes a pass that was left open; otherwise BeginPass would fail after the next Begin.
    pass_ = kNone;
    return D3D_OK_;
}

std::uint32_t FakeEffect::StateValue(const effect::StateAssignment& state) const {
    if (state.Parameter == effect::kNoParameter) return state.Constant;
    const effect::ParameterInfo& parameter = compiled_->Parameters[state.Parameter];
    // Apply asks for a value for each kind of state, including those that name a parameter without
    // words. Such a parameter gives 0.
    const std::uint32_t word = values_[state.Parameter].empty() ? 0 : values_[state.Parameter][0];
    const bool floatWord = parameter.WordType() == D3DXPT_FLOAT;
    if (state.Values == effect::ValueSet::Float) {
        // A state that takes a float needs float bits: an integer parameter holding 2 gives
        // 0x40000000, the bits of 2.0f.
        return floatWord ? word : FloatAsWord(static_cast<float>(static_cast<std::int32_t>(word)));
    }
    // The opposite case: a float parameter holding 2.0 gives the integer 2, with the same clamping
    // as in the setters.
    return floatWord ? FromFloat(D3DXPT_INT, WordAsFloat(word)) : word;
}

void FakeEffect::Apply(const effect::StateAssignment& state) {
    using effect::StateKind;
    // A manager takes the device's place entirely. Each branch below calls one or the other, so
    // with a manager set the device sees a state only if the manager passes it on.
    ID3DXEffectStateManager* manager = manager_;
    const std::uint32_t value = StateValue(state);
    // A missing texture is sent as null rather than skipped, so a texture from an earlier pass
    // does not stay bound.
    auto texture = [&](std::uint32_t sampler, std::uint32_t parameter) {
        IDirect3DBaseTexture9* bound =
            parameter == effect::kNoParameter ? nullptr : textures_[parameter];
        if (manager) {
            manager->SetTexture(sampler, bound);
        } else {
            device_->SetTexture(sampler, bound);
        }
    };
    auto sampler = [&](std::uint32_t index, std::uint32_t type, std::uint32_t v) {
        const auto samplerType = static_cast<D3DSAMPLERSTATETYPE>(type);
        if (manager) {
            manager->SetSamplerState(index, samplerType, v);
        } else {
            device_->SetSamplerState(index, samplerType, v);
        }
    };
    switch (state.Kind) {
        case StateKind::Render: {
            const auto renderState = static_cast<D3DRENDERSTATETYPE>(state.Code);
            if (manager) {
                manager->SetRenderState(renderState, value);
            } else {
                device_->SetRenderState(renderState, value);
            }
            break;
        }
        case StateKind::Sampler:
            sampler(state.Index, state.Code, value);
            break;
        case StateKind::Stage: {
            const auto type = static_cast<D3DTEXTURESTAGESTATETYPE>(state.Code);
            if (manager) {
                manager->SetTextureStageState(state.Index, type, value);
            } else {
                device_->SetTextureStageState(state.Index, type, value);
            }
            break;
        }
        case StateKind::Texture:
            texture(state.Index, state.Parameter);
            break;
        case StateKind::SamplerObject:
            // With no sampler parameter only the texture is unbound; the sampler states keep their
            // values.
            if (state.Parameter == effect::kNoParameter) {
                texture(state.Index, effect::kNoParameter);
                break;
            }
            // A sampler parameter carries its own list of states. They all go to the sampler
            // number of the outer state, and the index of the inner one is not used. Values are
            // read afresh, so CommitChanges picks up a texture set since BeginPass.
            for (const effect::StateAssignment& inner :
                 compiled_->Parameters[state.Parameter].SamplerStates) {
                if (inner.Kind == StateKind::Texture) {
                    texture(state.Index, inner.Parameter);
                } else {
                    sampler(state.Index, inner.Code, StateValue(inner));
                }
            }
            break;
        case StateKind::VertexShader: {
            // shaders_ holds IUnknown pointers, so the cast goes down to the concrete class and
            // then to the interface. It is unchecked: the entry must be a FakeVertexShader9, which
            // depends on CreateShaders choosing by shader.Pixel and on the device making objects
            // of that class.
            auto* shader = state.Shader == effect::kNoParameter
                               ? nullptr
                               : static_cast<IDirect3DVertexShader9*>(
                                     static_cast<FakeVertexShader9*>(shaders_[state.Shader]));
            if (manager) {
                manager->SetVertexShader(shader);
            } else {
                device_->SetVertexShader(shader);
            }
            break;
        }
        case StateKind::PixelShader: {
            auto* shader = state.Shader == effect::kNoParameter
                               ? nullptr
                               : static_cast<IDirect3DPixelShader9*>(
                                     static_cast<FakePixelShader9*>(shaders_[state.Shader]));
            if (manager) {
                manager->SetPixelShader(shader);
            } else {
                device_->SetPixelShader(shader);
            }
            break;
        }
    }
}

// ---- Device and manager ----

HRESULT FakeEffect::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    // This reference belongs to the caller, who must release it.
    device_->AddRef();
    *device = device_;
    return D3D_OK_;
}

// The journal line is the only effect. Values, textures, shaders and an open pass stay as they
// are, and the same holds for OnResetDevice.
HRESULT FakeEffect::OnLostDevice() {
    Note("OnLostDevice()");
    return D3D_OK_;
}

HRESULT FakeEffect::OnResetDevice() {
    Note("OnResetDevice()");
    return D3D_OK_;
}

HRESULT FakeEffect::SetStateManager(ID3DXEffectStateManager* manager) {
    Note("SetStateManager()");
    // Takes the new reference first, as SetTexture does, so setting the current manager again
    // cannot destroy it. Null sends the states to the device again.
    if (manager != nullptr) manager->AddRef();
    if (manager_ != nullptr) manager_->Release();
    manager_ = manager;
    return D3D_OK_;
}

HRESULT FakeEffect::GetStateManager(ID3DXEffectStateManager** manager) {
    if (manager == nullptr) return D3DERR_INVALIDCALL_;
    *manager = manager_;
    // Adds a reference for the caller. With no manager set, the call succeeds and gives null.
    if (manager_ != nullptr) manager_->AddRef();
    return D3D_OK_;
}

} // namespace platform
