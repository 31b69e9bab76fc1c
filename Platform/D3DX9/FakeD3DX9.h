/*
 * Declares an in-memory ID3DXEffect that keeps parameter words, textures and pass progress itself
 * and sends the states of a pass to a device or a state manager. An effect comes from
 * D3DXCreateEffect, takes values through the Set calls, and turns them into states in BeginPass
 * and again in CommitChanges. Calls are logged per effect, while the compile counts sit in one
 * FakeD3DXCounters that all effects share.
 */
#pragma once
// The effect objects D3DXCreateEffect makes, and what a test reads of them: the calls, the
// parameter values, the commits and the device-loss notifications.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/D3DX9/D3DX9Effect.h"
#include "Platform/D3DX9/D3DX9Tex.h"
#include "Platform/D3DX9/EffectCompiler.h"
#include "Platform/Direct3D9/FakeD3D9.h"

namespace platform {

// Calls of the library counted since the last reset.
struct FakeD3DXCounters {
    // Counted on entry, before the arguments are checked, so a call with a null device raises both
    // this and FailedCompiles.
    int Compiles = 0;       // D3DXCreateEffect calls
    int FailedCompiles = 0; // of which failed
    int SurfaceLoads = 0;   // D3DXLoadSurfaceFromFileInMemory calls
    // The image calls with their formats, filters and rectangles, in order.
    std::vector<std::string> ImageCalls;
};

FakeD3DXCounters& GetFakeD3DX();
void ResetFakeD3DX();

// Holds a counted reference on its device, textures, shaders and manager until OnFinalRelease.
// Methods that return an interface through an out pointer add a reference for the caller; the
// plain readers below only lend theirs.
class FakeEffect : public FakeObject<ID3DXEffect> {
public:
    FakeEffect(IDirect3DDevice9* device, std::unique_ptr<effect::CompiledEffect> compiled);

    // ---- What a test reads ----
    // Every call with its parameter's name ("SetMatrixArray(arrBones, 8)").
    const std::vector<std::string>& Journal() const { return journal_; }
    void ClearJournal() { journal_.clear(); }
    int CountCalls(const std::string& name) const;
    // A numeric parameter's words read as floats or integers; empty for an unknown name.
    std::vector<float> Floats(const std::string& parameter) const;
    std::vector<std::int32_t> Ints(const std::string& parameter) const;
    // Null both for an unknown name and for a parameter with no texture set.
    IDirect3DBaseTexture9* Texture(const std::string& parameter) const;
    ID3DXEffectStateManager* StateManager() const { return manager_; }
    const effect::CompiledEffect& Compiled() const { return *compiled_; }
    // The flags of the last Begin that succeeded. They are kept after End and steer nothing else
    // here.
    std::uint32_t BeginFlags() const { return beginFlags_; }

    // ---- ID3DXEffect ----
    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override;
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override;
    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override;
    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) override;
    D3DXHANDLE GetParameter(D3DXHANDLE parent, std::uint32_t index) override;
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override;
    D3DXHANDLE GetTechnique(std::uint32_t index) override;
    D3DXHANDLE GetTechniqueByName(const char* name) override;
    D3DXHANDLE GetPass(D3DXHANDLE technique, std::uint32_t index) override;
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, std::uint32_t bytes) override;
    HRESULT GetValue(D3DXHANDLE parameter, void* data, std::uint32_t bytes) override;
    HRESULT SetBool(D3DXHANDLE parameter, std::int32_t value) override;
    HRESULT SetBoolArray(D3DXHANDLE parameter, const std::int32_t* values,
                         std::uint32_t count) override;
    HRESULT SetInt(D3DXHANDLE parameter, std::int32_t value) override;
    HRESULT SetIntArray(D3DXHANDLE parameter, const std::int32_t* values,
                        std::uint32_t count) override;
    HRESULT SetFloat(D3DXHANDLE parameter, float value) override;
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, std::uint32_t count) override;
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override;
    HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors,
                           std::uint32_t count) override;
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override;
    HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices,
                           std::uint32_t count) override;
    HRESULT SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX** matrices,
                                  std::uint32_t count) override;
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTechnique(D3DXHANDLE technique) override;
    D3DXHANDLE GetCurrentTechnique() override;
    HRESULT Begin(std::uint32_t* passes, std::uint32_t flags) override;
    HRESULT BeginPass(std::uint32_t pass) override;
    HRESULT CommitChanges() override;
    HRESULT EndPass() override;
    HRESULT End() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;
    HRESULT SetStateManager(ID3DXEffectStateManager* manager) override;
    HRESULT GetStateManager(ID3DXEffectStateManager** manager) override;

private:
    // Marks "no technique" or "no open pass", since 0 is a real index for both.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void OnFinalRelease() override;
    void Note(const std::string& line);
    // The parameter a handle names, or none.
    effect::ParameterInfo* ParameterOf(D3DXHANDLE handle, std::uint32_t& index);
    std::uint32_t TechniqueOf(D3DXHANDLE handle) const;
    // The convert callback gets the type of the parameter's words, the caller's array and an
    // index, so one loop serves floats, integers and booleans.
    HRESULT WriteWords(D3DXHANDLE handle, const char* call, std::uint32_t count,
                       std::uint32_t (*convert)(D3DXPARAMETER_TYPE, const void*, std::uint32_t),
                       const void* values);
    HRESULT WriteVectors(D3DXHANDLE handle, const char* call, const D3DXVECTOR4* vectors,
                         std::uint32_t count);
    HRESULT WriteMatrices(D3DXHANDLE handle, const char* call, const D3DXMATRIX* const* matrices,
                          std::uint32_t count);
    void Apply(const effect::StateAssignment& state);
    std::uint32_t StateValue(const effect::StateAssignment& state) const;
    void CreateShaders();

    IDirect3DDevice9* device_;
    std::unique_ptr<effect::CompiledEffect> compiled_;
    // One entry per compiled parameter, at the same index. Numbers of any type are kept as raw
    // 32-bit words: 1.0f in a float parameter is 0x3F800000, and 1 in an integer one is
    // 0x00000001.
    std::vector<std::vector<std::uint32_t>> values_;
    // Runs parallel to the compiled parameters, with null where no texture is set.
    std::vector<IDirect3DBaseTexture9*> textures_;
    // Runs parallel to compiled_->Shaders. A shorter list means that creating a shader failed.
    std::vector<IUnknown*> shaders_;
    ID3DXEffectStateManager* manager_ = nullptr;
    std::uint32_t technique_ = kNone;
    // Differs from kNone only between a BeginPass that succeeded and the EndPass or End after it.
    std::uint32_t pass_ = kNone;
    bool begun_ = false;
    std::uint32_t beginFlags_ = 0;
    std::vector<std::string> journal_;

    // Needs the private shaders_ and compiled_ to learn whether the constructor made every shader,
    // as a constructor has no result to return.
    friend HRESULT D3DXCreateEffect(IDirect3DDevice9*, const void*, std::uint32_t, const D3DXMACRO*,
                                    ID3DXInclude*, std::uint32_t, ID3DXEffectPool*, ID3DXEffect**,
                                    ID3DXBuffer**);
};

} // namespace platform
