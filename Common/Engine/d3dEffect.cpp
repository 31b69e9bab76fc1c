/*
 * Compiles an effect file through D3DX and drives the resulting ID3DXEffect. Load compiles the
 * text, with d3dEffectIncludes supplying its #include files, and BuildTables then copies
 * techniques, passes and parameters into vectors. The handles given to callers are indexes into
 * these vectors, which the setters turn back into D3DX handles. Drawing goes Begin, then BeginPass
 * and EndPass for each pass, then End, with the renderer told of the active effect in between.
 * Apart from Begin and the device and state manager calls, the methods that use effect_ do not
 * test it, so they need a successful Load first.
 */
#include "Common/Engine/d3dEffect.h"

#include <cstring>
#include <memory>
#include <optional>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/MessageBox.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/d3dRenderer.h"
#include "Platform/Win32/MessageBox.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// The type gives a first answer and the class may then replace it. A float3 starts as 3 and
// becomes 2 + 3 = 5, and a float4x4 becomes 7. A float3x3 stays 3 and an int4 stays 2, because
// only float vectors and 4 x 4 float matrices have kinds of their own.
std::int32_t KindOf(const D3DXPARAMETER_DESC& desc, std::int32_t previous) {
    std::int32_t kind = previous;
    switch (desc.Type) {
        case D3DXPT_VOID:
            kind = 0;
            break;
        case D3DXPT_BOOL:
            kind = 1;
            break;
        case D3DXPT_INT:
            kind = 2;
            break;
        case D3DXPT_FLOAT:
            kind = 3;
            break;
        case D3DXPT_TEXTURE:
        case D3DXPT_TEXTURE1D:
        case D3DXPT_TEXTURE2D:
        case D3DXPT_TEXTURE3D:
        case D3DXPT_TEXTURECUBE:
            kind = 9;
            break;
        default:
            // Types without a kind, such as samplers, keep the value passed in as previous.
            break;
    }
    const bool isFloat = desc.Type == D3DXPT_FLOAT;
    if (desc.Class == D3DXPC_VECTOR && isFloat && desc.Columns >= 2 && desc.Columns <= 4) {
        kind = 2 + static_cast<std::int32_t>(desc.Columns);
    } else if ((desc.Class == D3DXPC_MATRIX_ROWS || desc.Class == D3DXPC_MATRIX_COLUMNS) &&
               isFloat && desc.Rows == 4 && desc.Columns == 4) {
        kind = 7;
    } else if (desc.Class == D3DXPC_STRUCT) {
        // Needed after the type switch, since D3DX reports structures with the type void.
        kind = 8;
    }
    return kind;
}

// Gives the count in the unit the array setters use. Float vectors and 4 x 4 float matrices count
// whole items, while other vectors and matrices count single numbers: a float3x3 gives 9, and an
// array of two gives 18. D3DX reports 0 elements for a parameter that is not an array, so a plain
// float or float4 gives 0.
std::uint32_t ElementsOf(const D3DXPARAMETER_DESC& desc) {
    const bool isFloat = desc.Type == D3DXPT_FLOAT;
    const bool matrix = desc.Class == D3DXPC_MATRIX_ROWS || desc.Class == D3DXPC_MATRIX_COLUMNS;
    if (desc.Class == D3DXPC_VECTOR && isFloat) return desc.Elements;
    if (matrix && isFloat && desc.Rows == 4 && desc.Columns == 4) return desc.Elements;
    if (desc.Class == D3DXPC_VECTOR || matrix) {
        const std::uint32_t size = desc.Rows * desc.Columns;
        return desc.Elements != 0 ? size * desc.Elements : size;
    }
    return desc.Elements;
}

// Lookups ignore letter case by the rules of the global locale, so changing that locale can change
// which names match.
bool SameName(const std::wstring& a, const std::wstring& b) {
    return common::CompareNoCase(a, b, std::locale()) == 0;
}

// Hands over the same memory without copying or transposing, so the matrix must stay alive during
// the D3DX call.
const D3DXMATRIX* EffectMatrix(const math::mat4x4* matrix) {
    static_assert(sizeof(D3DXMATRIX) == sizeof(math::mat4x4), "matrices share their layout");
    return reinterpret_cast<const D3DXMATRIX*>(matrix);
}

// Include failures are kept here and raised once the compiler has returned, so that no
// exception crosses the compiler.
class PendingIncludeError {
public:
    // A single slot shared by all effects: Open fills it, and Load empties it before compiling and
    // again afterwards. Compilations must therefore not overlap.
    static std::optional<common::failure>& Get() {
        static std::optional<common::failure> pending;
        return pending;
    }
};

} // namespace

// The device pointer is copied once here and used for compiling and for SetWorldMatrix, so the
// effect relies on the renderer keeping that device.
d3dEffect::d3dEffect(d3dRenderer& renderer) : renderer_(renderer), device_(renderer.GetDevice()) {}

d3dEffect::~d3dEffect() {
    LeaveRegistry();
    if (effect_ != nullptr) effect_->Release();
}

// Nothing of the current effect is touched until the new one has compiled. The name, the D3DX
// object and the tables are then replaced together, after which indexes obtained earlier may refer
// to other entries.
void d3dEffect::Load(const std::wstring& name) {
    poly::PolyBuf file;
    try {
        file = poly::ReadWholeFile(poly::GetFileSystem(), poly::PolyPath(name));
    } catch (const common::io_error& error) {
        const std::wstring text = error.GetText();
        // The user sees the message first, and the caller then gets the same text as an exception.
        common::MessageBox shown(L"error loading effect \"%s\"(%s)", L"LoadingEffect",
                                 MB_ICONERROR_ | MB_TASKMODAL_, nullptr, false);
        (shown % name % text).Show();
        throw common::failure(HV3_WFILE, __LINE__, L"error loading effect \"%s\"(%s)") % name %
            text;
    }

    detail::d3dEffectIncludes includes;
    // Clears what an earlier compilation may have left, so that an old error is not raised for
    // this file.
    PendingIncludeError::Get().reset();
    ID3DXEffect* made = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT result =
        D3DXCreateEffect(device_, file.GetSize() > 0 ? file.GetData() : "",
                         static_cast<std::uint32_t>(file.GetSize()),
                         renderer_.GetEffectMacroArray(), &includes, 0, nullptr, &made, &errors);
    // The buffer can also hold warnings from a successful compilation, so it is logged and
    // released whatever the result.
    if (errors != nullptr) {
        const std::wstring text = common::FromAnsi(
            static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        debug::Log(boost::wformat(L"Error occured while compiling effect:\n%s") % text);
        errors->Release();
    }
    // Tested before the result, because a missing include also makes the compilation fail and this
    // error names the file. It is thrown on a reload too, with the old effect left in place.
    if (std::optional<common::failure> pending = std::move(PendingIncludeError::Get())) {
        // Moving out of an optional leaves it engaged, so the slot has to be emptied explicitly.
        PendingIncludeError::Get().reset();
        if (made != nullptr) made->Release();
        throw *pending;
    }
    if (FAILED_(result) || made == nullptr) {
        if (made != nullptr) made->Release();
        if (effect_ != nullptr) return; // a reload: the effect loaded before stays
        throw common::failure(HV3_WFILE, __LINE__, L"Error creating effect %s (%X)") % name %
            static_cast<std::uint32_t>(result);
    }
    // Set only after success, so the name in later error texts belongs to the effect that is
    // loaded.
    SetName(name);
    // The old object is released only now that its replacement exists.
    if (effect_ != nullptr) effect_->Release();
    effect_ = made;
    BuildTables();
}

// Reads everything from effect_, which must already be the new object. Entries keep the order of
// D3DX, so a table index equals the D3DX index, and BeginPass can take what GetPassByName returns.
void d3dEffect::BuildTables() {
    D3DXEFFECT_DESC desc;
    effect_->GetDesc(&desc);
    techniques_.clear();
    for (std::uint32_t i = 0; i < desc.Techniques; ++i) {
        Technique technique;
        technique.Handle = effect_->GetTechnique(i);
        D3DXTECHNIQUE_DESC techniqueDesc;
        effect_->GetTechniqueDesc(technique.Handle, &techniqueDesc);
        // The text belongs to the D3DX effect, so the table takes its own copy.
        technique.Name = common::FromAnsi(techniqueDesc.Name);
        // The pass lists are filled, so that GetPassByName finds passes.
        for (std::uint32_t p = 0; p < techniqueDesc.Passes; ++p) {
            Pass pass;
            pass.Handle = effect_->GetPass(technique.Handle, p);
            D3DXPASS_DESC passDesc;
            effect_->GetPassDesc(pass.Handle, &passDesc);
            pass.Name = common::FromAnsi(passDesc.Name);
            technique.Passes.push_back(pass);
        }
        techniques_.push_back(std::move(technique));
    }
    parameters_.clear();
    // Lives outside the loop because KindOf falls back on the kind of the parameter before. A
    // float4 followed by a sampler gives 6 and 6.
    std::int32_t kind = 0;
    for (std::uint32_t i = 0; i < desc.Parameters; ++i) {
        Parameter parameter;
        // A null parent asks for top-level parameters; members of structures get no entries.
        parameter.Handle = effect_->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC parameterDesc;
        effect_->GetParameterDesc(parameter.Handle, &parameterDesc);
        kind = KindOf(parameterDesc, kind);
        parameter.Desc.Name = common::FromAnsi(parameterDesc.Name);
        parameter.Desc.Kind = kind;
        parameter.Desc.Elements = ElementsOf(parameterDesc);
        parameters_.push_back(std::move(parameter));
    }
}

// Returns the number of passes, or 0 without an effect or after a failure, so a loop over the
// passes simply does not run.
std::int32_t d3dEffect::Begin() {
    if (effect_ == nullptr) return 0;
    // Registered before D3DX begins, and taken back below if that fails, so the renderer is not
    // left with an effect that is not active.
    renderer_.SetCommitEffect(effect_);
    std::uint32_t passes = 0;
    // With these flags D3DX does not save device and shader states, so what the passes set remains
    // in force after End.
    const HRESULT result =
        effect_->Begin(&passes, D3DXFX_DONOTSAVESTATE_ | D3DXFX_DONOTSAVESHADERSTATE_);
    if (FAILED_(result)) {
        renderer_.SetCommitEffect(nullptr);
        DebugTrace(L"Failed to begin effect (errorcode=%X)\n") % static_cast<std::uint32_t>(result);
        return 0;
    }
    return static_cast<std::int32_t>(passes);
}

void d3dEffect::BeginPass(std::int32_t pass) {
    effect_->BeginPass(static_cast<std::uint32_t>(pass));
}

void d3dEffect::EndPass() {
    effect_->EndPass();
}

// Closes a successful Begin and undoes its registration with the renderer.
void d3dEffect::End() {
    effect_->End();
    renderer_.SetCommitEffect(nullptr);
}

// The message must contain exactly one %s, for the argument. The effect name goes before it and
// more is appended through the last %s, so pass "P0" of technique "Glow" ends as "Pass P0 not
// found in technique Glow".
void d3dEffect::Fail(const wchar_t* message, const std::wstring& argument,
                     const std::wstring& more) const {
    ThrowFormatted(EffectException(HV3_WFILE, __LINE__,
                                   L"Error in effect %s\n " + std::wstring(message) + L"%s"),
                   GetName(), argument, more);
}

// The first match wins if several names differ only in case. Fail does not return, so no value is
// needed after it.
EffectHandle d3dEffect::GetTechniqueByName(const std::wstring& name) {
    for (std::size_t i = 0; i < techniques_.size(); ++i) {
        if (SameName(techniques_[i].Name, name)) return static_cast<EffectHandle>(i);
    }
    Fail(L"Technique %s not found", name);
}

EffectHandle d3dEffect::GetPassByName(EffectHandle technique, const std::wstring& name) {
    // An index out of range throws std::out_of_range. A negative one does too, as the cast makes
    // it very large.
    const Technique& found = techniques_.at(static_cast<std::size_t>(technique));
    for (std::size_t i = 0; i < found.Passes.size(); ++i) {
        if (SameName(found.Passes[i].Name, name)) return static_cast<EffectHandle>(i);
    }
    Fail(L"Pass %s not found in technique ", name, found.Name);
}

std::vector<std::wstring> d3dEffect::GetPassNames(EffectHandle technique) const {
    std::vector<std::wstring> names;
    for (const Pass& pass : techniques_.at(static_cast<std::size_t>(technique)).Passes) {
        names.push_back(pass.Name);
    }
    return names;
}

void d3dEffect::GetTechniqueNames(std::vector<std::wstring>& names) {
    names.clear();
    for (const Technique& technique : techniques_)
        names.push_back(technique.Name);
}

void d3dEffect::GetParameterNames(std::vector<std::wstring>& names) {
    names.clear();
    for (const Parameter& parameter : parameters_)
        names.push_back(parameter.Desc.Name);
}

// The one parameter search behind the other lookups: HasParameter turns -1 into false, while the
// others turn it into an exception.
std::int32_t d3dEffect::FindParameter(const std::wstring& name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (SameName(parameters_[i].Desc.Name, name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool d3dEffect::HasParameter(const std::wstring& name) {
    return FindParameter(name) >= 0;
}

// Returns a copy, which stays valid when a reload rebuilds the table.
EffectParameterDesc d3dEffect::GetParameterDesc(const std::wstring& name) {
    const std::int32_t found = FindParameter(name);
    if (found < 0) Fail(L"Parameter %s not found", name);
    return parameters_[static_cast<std::size_t>(found)].Desc;
}

std::wstring d3dEffect::GetParameterInfo(const std::wstring& name) {
    return GetParameterDesc(name).Name;
}

EffectHandle d3dEffect::GetParameterByName(const std::wstring& name) {
    const std::int32_t found = FindParameter(name);
    if (found < 0) Fail(L"Parameter %s not found", name);
    return found;
}

// The checked access makes a bad index throw here instead of passing a wild handle to D3DX.
D3DXHANDLE d3dEffect::ParameterHandle(EffectHandle parameter) const {
    return parameters_.at(static_cast<std::size_t>(parameter)).Handle;
}

// The count as ElementsOf worked it out. Setters without a count argument read this many items, so
// the caller's array must hold at least that many.
std::uint32_t d3dEffect::Elements(EffectHandle parameter) const {
    return parameters_.at(static_cast<std::size_t>(parameter)).Desc.Elements;
}

void d3dEffect::SetTechnique(EffectHandle technique) {
    effect_->SetTechnique(techniques_.at(static_cast<std::size_t>(technique)).Handle);
}

void d3dEffect::SetValue(EffectHandle parameter, const void* data, std::int32_t bytes) {
    effect_->SetValue(ParameterHandle(parameter), data, static_cast<std::uint32_t>(bytes));
}

void d3dEffect::SetTexture(EffectHandle parameter, TexturePtr texture) {
    effect_->SetTexture(ParameterHandle(parameter), renderer_.ResolveTexture(texture));
}

void d3dEffect::SetMatrixPointerArray(EffectHandle parameter, const math::mat4x4* const* matrices,
                                      std::int32_t count) {
    // D3DX declares the pointer array as non-const, hence the const_cast. Only the type changes;
    // the caller's array is passed as it is.
    effect_->SetMatrixPointerArray(
        ParameterHandle(parameter),
        reinterpret_cast<const D3DXMATRIX**>(const_cast<const math::mat4x4**>(matrices)),
        static_cast<std::uint32_t>(count));
}

void d3dEffect::SetMatrixPointers(EffectHandle parameter, const math::mat4x4* const* matrices) {
    SetMatrixPointerArray(parameter, matrices, static_cast<std::int32_t>(Elements(parameter)));
}

void d3dEffect::SetMatrixArray(EffectHandle parameter, const math::mat4x4* matrices) {
    effect_->SetMatrixArray(ParameterHandle(parameter), EffectMatrix(matrices),
                            Elements(parameter));
}

void d3dEffect::SetMatrix(EffectHandle parameter, const math::mat4x4& matrix) {
    effect_->SetMatrix(ParameterHandle(parameter), EffectMatrix(&matrix));
}

void d3dEffect::SetVectorArray(EffectHandle parameter, const math::vec4* vectors,
                               std::int32_t count) {
    static_assert(sizeof(D3DXVECTOR4) == sizeof(math::vec4), "vectors share their layout");
    // The count comes from the caller here, while SetVectors takes it from the table.
    effect_->SetVectorArray(ParameterHandle(parameter),
                            reinterpret_cast<const D3DXVECTOR4*>(vectors),
                            static_cast<std::uint32_t>(count));
}

void d3dEffect::SetVectors(EffectHandle parameter, const math::vec4* vectors) {
    SetVectorArray(parameter, vectors, static_cast<std::int32_t>(Elements(parameter)));
}

void d3dEffect::SetVector(EffectHandle parameter, const math::vec4& vector) {
    const D3DXVECTOR4 value{vector.x, vector.y, vector.z, vector.w};
    effect_->SetVector(ParameterHandle(parameter), &value);
}

// Passes the vectors as one run of floats, which relies on x, y and z lying next to each other
// with no padding. An array of 4 gives 3 * 4 = 12 floats.
void d3dEffect::SetVector3Array(EffectHandle parameter, const math::vec3* vectors) {
    effect_->SetFloatArray(ParameterHandle(parameter), &vectors->x, 3 * Elements(parameter));
}

void d3dEffect::SetVector3(EffectHandle parameter, const math::vec3& vector) {
    // D3DX takes four components here, so the missing one is filled with 0.
    const D3DXVECTOR4 value{vector.x, vector.y, vector.z, 0.0f};
    effect_->SetVector(ParameterHandle(parameter), &value);
}

// Works like SetVector3Array with two floats per element: an array of 4 gives 8.
void d3dEffect::SetVector2Array(EffectHandle parameter, const math::vec2* vectors) {
    effect_->SetFloatArray(ParameterHandle(parameter), &vectors->x, 2 * Elements(parameter));
}

void d3dEffect::SetVector2(EffectHandle parameter, const math::vec2& vector) {
    const D3DXVECTOR4 value{vector.x, vector.y, 0.0f, 0.0f};
    effect_->SetVector(ParameterHandle(parameter), &value);
}

// For a float3x3 the table says 9, so nine floats are read.
void d3dEffect::SetFloatArray(EffectHandle parameter, const float* values) {
    effect_->SetFloatArray(ParameterHandle(parameter), values, Elements(parameter));
}

void d3dEffect::SetFloat(EffectHandle parameter, float value) {
    effect_->SetFloat(ParameterHandle(parameter), value);
}

void d3dEffect::SetIntArray(EffectHandle parameter, const std::int32_t* values) {
    effect_->SetIntArray(ParameterHandle(parameter), values, Elements(parameter));
}

void d3dEffect::SetInt(EffectHandle parameter, std::int32_t value) {
    effect_->SetInt(ParameterHandle(parameter), value);
}

void d3dEffect::SetBoolArray(EffectHandle parameter, const std::uint8_t* values) {
    const std::uint32_t count = Elements(parameter);
    // A D3DX BOOL is 32 bits wide, so the bytes cannot be passed directly; each one is widened
    // into a temporary array first.
    std::vector<std::int32_t> widened(values, values + count);
    effect_->SetBoolArray(ParameterHandle(parameter), widened.data(), count);
}

void d3dEffect::SetBool(EffectHandle parameter, bool value) {
    effect_->SetBool(ParameterHandle(parameter), value ? 1 : 0);
}

void d3dEffect::SetWorldMatrix(const math::mat4x4& matrix) {
    device_->SetTransform(D3DTS_WORLD, EffectMatrix(&matrix));
}

// Without a loaded effect the call does nothing and is not remembered, so it has to come after
// Load.
void d3dEffect::SetStateManager(ID3DXEffectStateManager* manager) {
    if (effect_ != nullptr) effect_->SetStateManager(manager);
}

// D3DX needs this before the device is reset, so that the effect lets go of its device resources,
// and OnResetDevice after the reset.
void d3dEffect::OnLostDevice() {
    if (effect_ != nullptr) effect_->OnLostDevice();
}

void d3dEffect::OnResetDevice() {
    if (effect_ != nullptr) effect_->OnResetDevice();
}

namespace detail {

// Called by the compiler during Load for each #include. On success the compiler borrows the block
// until it calls Close; on failure the error waits in the shared slot and the code returned here
// stops the compilation.
HRESULT d3dEffectIncludes::Open(D3DXINCLUDE_TYPE, const char* fileName, const void*,
                                const void** data, std::uint32_t* bytes) {
    const std::wstring name = common::FromAnsi(fileName);
    // Declared outside the try block so that the error text can name the path.
    const poly::PolyPath path(L"Effects/" + name);
    try {
        // The effect file names it: it must stay in "Effects/".
        poly::CheckNameBelowFolder(name);
        poly::PolyBuf file = poly::ReadWholeFile(poly::GetFileSystem(), path);
        // The extra byte stays 0, as make_unique clears the array, and ends the text. It is not
        // counted in the size reported to the compiler.
        auto block = std::make_unique<char[]>(file.GetSize() + 1);
        if (file.GetSize() > 0) std::memcpy(block.get(), file.GetData(), file.GetSize());
        *bytes = static_cast<std::uint32_t>(file.GetSize());
        *data = block.release();
        return S_OK_;
    } catch (const common::exception& error) {
        PendingIncludeError::Get().emplace(
            common::failure(HV3_WFILE, __LINE__, L"Error opening effect include file %s (%s)") %
            path.Join() % error.GetText());
        return E_FAIL_;
    }
}

HRESULT d3dEffectIncludes::Close(const void* data) {
    // Matches the char array that Open released from its unique_ptr, so the cast back to char and
    // the array form of delete are both required.
    delete[] static_cast<const char*>(data);
    return S_OK_;
}

} // namespace detail

} // namespace d3dRender
} // namespace render
