#pragma once
// The D3DX effect interfaces the engine compiles and drives its shader effects through, over
// our own effect language (EffectLanguage.md next to this file describes it): parameters of
// every kind, techniques and passes whose states a pass sends through the state manager.
// Nothing is compiled to machine code; shaders are device objects that carry their names.
#include <cstddef>
#include <cstdint>

#include "Platform/Direct3D9/D3D9.h"

namespace platform {

// A preprocessor definition handed to the compiler; the list ends with a null name. A null
// definition defines the name with an empty value.
struct D3DXMACRO {
    const char* Name = nullptr;
    const char* Definition = nullptr;
};

// A technique, pass or parameter of one effect.
struct D3DXHandleTag;
using D3DXHANDLE = const D3DXHandleTag*;

enum D3DXPARAMETER_CLASS : std::uint32_t {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : std::uint32_t {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
};

struct D3DXEFFECT_DESC {
    const char* Creator = nullptr;
    std::uint32_t Parameters = 0;
    std::uint32_t Techniques = 0;
    std::uint32_t Functions = 0;
};

struct D3DXPARAMETER_DESC {
    const char* Name = nullptr;
    const char* Semantic = nullptr;
    D3DXPARAMETER_CLASS Class = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE Type = D3DXPT_VOID;
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    std::uint32_t Elements = 0;
    std::uint32_t Annotations = 0;
    std::uint32_t StructMembers = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Bytes = 0;
};

struct D3DXTECHNIQUE_DESC {
    const char* Name = nullptr;
    std::uint32_t Passes = 0;
    std::uint32_t Annotations = 0;
};

struct D3DXPASS_DESC {
    const char* Name = nullptr;
    std::uint32_t Annotations = 0;
};

using D3DXMATRIX = D3DMATRIX;
struct D3DXVECTOR4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Begin flags.
constexpr std::uint32_t D3DXFX_DONOTSAVESTATE_ = 0x1;
constexpr std::uint32_t D3DXFX_DONOTSAVESHADERSTATE_ = 0x2;

enum D3DXINCLUDE_TYPE : std::uint32_t {
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
};

constexpr std::uint32_t D3DX_FILTER_NONE_ = 0x1;

// Bytes handed out by the library (compiler messages).
class ID3DXBuffer : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual std::uint32_t GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};

HRESULT D3DXCreateBuffer(std::uint32_t bytes, ID3DXBuffer** buffer);

// What the compiler asks for the text of an #include line; Close gets back the data Open gave.
class ID3DXInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData,
                         const void** data, std::uint32_t* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DXInclude() = default;
};

// Receives every state an effect pass sets, in place of the device.
class ID3DXEffectStateManager : public IUnknown {
public:
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(std::uint32_t index, std::int32_t enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) = 0;
    virtual HRESULT SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         std::uint32_t value) = 0;
    virtual HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                    std::uint32_t value) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;
    virtual HRESULT SetFVF(std::uint32_t fvf) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data,
                                             std::uint32_t vector4Count) = 0;
    virtual HRESULT SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                             std::uint32_t vector4Count) = 0;
    virtual HRESULT SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                             std::uint32_t count) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data,
                                            std::uint32_t vector4Count) = 0;
    virtual HRESULT SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                            std::uint32_t vector4Count) = 0;
    virtual HRESULT SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                            std::uint32_t count) = 0;

protected:
    ~ID3DXEffectStateManager() = default;
};

class ID3DXEffectPool : public IUnknown {
protected:
    ~ID3DXEffectPool() = default;
};

class ID3DXEffect : public IUnknown {
public:
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;
    virtual HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) = 0;
    // A top-level parameter when the parent is null; members of structures are not offered.
    virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, std::uint32_t index) = 0;
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
    virtual D3DXHANDLE GetTechnique(std::uint32_t index) = 0;
    virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
    virtual D3DXHANDLE GetPass(D3DXHANDLE technique, std::uint32_t index) = 0;

    virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, std::uint32_t bytes) = 0;
    virtual HRESULT GetValue(D3DXHANDLE parameter, void* data, std::uint32_t bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE parameter, std::int32_t value) = 0;
    virtual HRESULT SetBoolArray(D3DXHANDLE parameter, const std::int32_t* values,
                                 std::uint32_t count) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, std::int32_t value) = 0;
    virtual HRESULT SetIntArray(D3DXHANDLE parameter, const std::int32_t* values,
                                std::uint32_t count) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values,
                                  std::uint32_t count) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors,
                                   std::uint32_t count) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices,
                                   std::uint32_t count) = 0;
    virtual HRESULT SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices,
                                          std::uint32_t count) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;

    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    virtual HRESULT Begin(std::uint32_t* passes, std::uint32_t flags) = 0;
    virtual HRESULT BeginPass(std::uint32_t pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;

    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    virtual HRESULT SetStateManager(ID3DXEffectStateManager* manager) = 0;
    virtual HRESULT GetStateManager(ID3DXEffectStateManager** manager) = 0;

protected:
    ~ID3DXEffect() = default;
};

// Compiles the effect text. On failure, and on success with warnings, *errors receives the
// compiler's messages ("name(line): error: text"), one a line.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, std::uint32_t bytes,
                         const D3DXMACRO* defines, ID3DXInclude* include, std::uint32_t flags,
                         ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors);

} // namespace platform
