#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/Engine/EffectImpl.h"
#include "Platform/D3DX9/D3DX9Effect.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// What the effect tables say of a parameter. Kinds: 0 void, 1 bool, 2 int, 3 float,
// 4..6 float vectors of 2..4, 7 a 4 x 4 float matrix, 8 a structure, 9 a texture; other
// types keep the kind of the parameter before them (void for the first).
struct EffectParameterDesc {
    std::wstring Name;
    std::int32_t Kind = 0;
    std::uint32_t Elements = 0;
};

// The Direct3D implementation of an effect: one compiled effect file, its parameters and
// techniques in tables that the setters address by index.
class d3dEffect : public EffectImpl {
public:
    explicit d3dEffect(d3dRenderer& renderer);
    ~d3dEffect() override;

    // Compiles the file of that name. The first load of a text that does not compile throws;
    // a reload that fails keeps the effect loaded before.
    void Load(const std::wstring& name) override;
    std::int32_t Begin() override;
    void BeginPass(std::int32_t pass) override;
    void EndPass() override;
    void End() override;
    EffectHandle GetTechniqueByName(const std::wstring& name) override;
    EffectHandle GetPassByName(EffectHandle technique, const std::wstring& name) override;
    void GetTechniqueNames(std::vector<std::wstring>& names) override;
    void GetParameterNames(std::vector<std::wstring>& names) override;
    bool HasParameter(const std::wstring& name) override;
    // The parameter's name as the table holds it; GetParameterDesc gives the whole record.
    std::wstring GetParameterInfo(const std::wstring& name) override;
    EffectHandle GetParameterByName(const std::wstring& name) override;
    void SetTechnique(EffectHandle technique) override;
    void SetValue(EffectHandle parameter, const void* data, std::int32_t bytes) override;
    void SetTexture(EffectHandle parameter, TexturePtr texture) override;
    void SetMatrixPointerArray(EffectHandle parameter, const math::mat4x4* const* matrices,
                               std::int32_t count) override;
    void SetMatrixPointers(EffectHandle parameter, const math::mat4x4* const* matrices) override;
    void SetMatrixArray(EffectHandle parameter, const math::mat4x4* matrices) override;
    void SetMatrix(EffectHandle parameter, const math::mat4x4& matrix) override;
    void SetVectorArray(EffectHandle parameter, const math::vec4* vectors,
                        std::int32_t count) override;
    void SetVectors(EffectHandle parameter, const math::vec4* vectors) override;
    void SetVector(EffectHandle parameter, const math::vec4& vector) override;
    void SetVector3Array(EffectHandle parameter, const math::vec3* vectors) override;
    void SetVector3(EffectHandle parameter, const math::vec3& vector) override;
    void SetVector2Array(EffectHandle parameter, const math::vec2* vectors) override;
    void SetVector2(EffectHandle parameter, const math::vec2& vector) override;
    void SetFloatArray(EffectHandle parameter, const float* values) override;
    void SetFloat(EffectHandle parameter, float value) override;
    void SetIntArray(EffectHandle parameter, const std::int32_t* values) override;
    void SetInt(EffectHandle parameter, std::int32_t value) override;
    void SetBoolArray(EffectHandle parameter, const std::uint8_t* values) override;
    void SetBool(EffectHandle parameter, bool value) override;
    // Straight to the device, not through the effect.
    void SetWorldMatrix(const math::mat4x4& matrix);

    EffectParameterDesc GetParameterDesc(const std::wstring& name);
    void SetStateManager(platform::ID3DXEffectStateManager* manager);
    void OnLostDevice();
    void OnResetDevice();
    platform::ID3DXEffect* GetD3DEffect() const { return effect_; }
    // The pass names of a technique, in order.
    std::vector<std::wstring> GetPassNames(EffectHandle technique) const;

private:
    struct Parameter {
        platform::D3DXHANDLE Handle = nullptr;
        EffectParameterDesc Desc;
    };
    struct Pass {
        platform::D3DXHANDLE Handle = nullptr;
        std::wstring Name;
    };
    struct Technique {
        platform::D3DXHANDLE Handle = nullptr;
        std::wstring Name;
        std::vector<Pass> Passes;
    };

    void BuildTables();
    // The index of the first name equal to the one asked, letter case ignored, or -1.
    std::int32_t FindParameter(const std::wstring& name) const;
    [[noreturn]] void Fail(const wchar_t* message, const std::wstring& argument,
                           const std::wstring& more = std::wstring()) const;
    platform::D3DXHANDLE ParameterHandle(EffectHandle parameter) const;
    std::uint32_t Elements(EffectHandle parameter) const;

    d3dRenderer& renderer_;
    platform::IDirect3DDevice9* device_;
    platform::ID3DXEffect* effect_ = nullptr;
    std::vector<Parameter> parameters_;
    std::vector<Technique> techniques_;
};

namespace detail {

// Resolves the #include lines of effects, always below "Effects/".
class d3dEffectIncludes : public platform::ID3DXInclude {
public:
    virtual ~d3dEffectIncludes() = default;
    platform::HRESULT Open(platform::D3DXINCLUDE_TYPE type, const char* fileName,
                           const void* parentData, const void** data,
                           std::uint32_t* bytes) override;
    platform::HRESULT Close(const void* data) override;
};

} // namespace detail

} // namespace d3dRender
} // namespace render
