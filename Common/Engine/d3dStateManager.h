#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Platform/D3DX9/D3DX9Effect.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {
namespace d3dRender {

// The renderer's one effect state manager: every render state, sampler and stage state,
// texture, shader, stream, index buffer, FVF and declaration goes through it, and a set that
// would not change the device is dropped. Owned by the renderer, so not counted. Indices past
// the cache (vertex-texture samplers, samplers past the fixed-function count) are forwarded
// to the device uncached.
class d3dStateManager : public platform::ID3DXEffectStateManager {
public:
    d3dStateManager() = default;
    d3dStateManager(const d3dStateManager&) = delete;
    d3dStateManager& operator=(const d3dStateManager&) = delete;
    virtual ~d3dStateManager() = default;

    // ---- ID3DXEffectStateManager ----
    platform::HRESULT QueryInterface(const platform::IID& iid, void** object) override;
    std::uint32_t AddRef() override { return 0; }
    std::uint32_t Release() override { return 0; }
    platform::HRESULT SetTransform(platform::D3DTRANSFORMSTATETYPE state,
                                   const platform::D3DMATRIX* matrix) override;
    platform::HRESULT SetMaterial(const platform::D3DMATERIAL9* material) override;
    platform::HRESULT SetLight(std::uint32_t index, const platform::D3DLIGHT9* light) override;
    platform::HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override;
    platform::HRESULT SetRenderState(platform::D3DRENDERSTATETYPE state,
                                     std::uint32_t value) override;
    platform::HRESULT SetTexture(std::uint32_t sampler,
                                 platform::IDirect3DBaseTexture9* texture) override;
    platform::HRESULT SetTextureStageState(std::uint32_t stage,
                                           platform::D3DTEXTURESTAGESTATETYPE type,
                                           std::uint32_t value) override;
    platform::HRESULT SetSamplerState(std::uint32_t sampler, platform::D3DSAMPLERSTATETYPE type,
                                      std::uint32_t value) override;
    platform::HRESULT SetNPatchMode(float segments) override;
    platform::HRESULT SetFVF(std::uint32_t fvf) override;
    platform::HRESULT SetVertexShader(platform::IDirect3DVertexShader9* shader) override;
    platform::HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data,
                                               std::uint32_t count) override;
    platform::HRESULT SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                               std::uint32_t count) override;
    platform::HRESULT SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                               std::uint32_t count) override;
    platform::HRESULT SetPixelShader(platform::IDirect3DPixelShader9* shader) override;
    platform::HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data,
                                              std::uint32_t count) override;
    platform::HRESULT SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                              std::uint32_t count) override;
    platform::HRESULT SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                              std::uint32_t count) override;
    // Skipped only when buffer, offset and stride all equal the cached record.
    virtual platform::HRESULT SetStreamSource(std::uint32_t stream,
                                              platform::IDirect3DVertexBuffer9* buffer,
                                              std::uint32_t offset, std::uint32_t stride);
    virtual platform::HRESULT SetIndices(platform::IDirect3DIndexBuffer9* buffer);

    // Binds the device, writes the default states to it and resets the cache to them; a null
    // device only clears the binding.
    void SetDevice(platform::IDirect3DDevice9* device);
    platform::IDirect3DDevice9* GetDevice() const { return device_; }
    platform::HRESULT SetVertexDeclaration(platform::IDirect3DVertexDeclaration9* declaration);
    // Always reaches the device: the frequency first, then the stream.
    platform::HRESULT SetStreamSourceWithFrequency(std::uint32_t stream,
                                                   platform::IDirect3DVertexBuffer9* buffer,
                                                   std::uint32_t offset, std::uint32_t stride,
                                                   std::uint32_t frequency);
    // The device drops stream 0 and the index buffer after a user-pointer draw.
    void ForgetUserPointerStreams();
    void ResetStreamFrequencies();
    void SetCommitEffect(platform::ID3DXEffect* effect) { commitEffect_ = effect; }
    platform::ID3DXEffect* GetCommitEffect() const { return commitEffect_; }
    void CommitEffectChanges();
    std::uint32_t GetRenderState(platform::D3DRENDERSTATETYPE state) const;
    // Forgets every cached value, so that the next set of each reaches the device.
    void ForgetCache();

    // The render states written at SetDevice, in order.
    static const std::vector<std::uint32_t>& DefaultStateOrder();

private:
    // A cached value; one not known (after ForgetCache) never matches.
    template <class T>
    struct Cached {
        T Value{};
        bool Known = true;
        bool Matches(const T& value) const { return Known && Value == value; }
        void Set(const T& value) {
            Value = value;
            Known = true;
        }
    };
    static constexpr std::uint32_t kSamplerValues = 15;
    static constexpr std::uint32_t kStageValues = 36;
    using SamplerRecord = std::array<Cached<std::uint32_t>, kSamplerValues>;
    using StageRecord = std::array<Cached<std::uint32_t>, kStageValues>;
    struct StreamRecord {
        platform::IDirect3DVertexBuffer9* Buffer = nullptr;
        std::uint32_t Offset = 0;
        std::uint32_t Stride = 0;
        bool operator==(const StreamRecord& o) const {
            return Buffer == o.Buffer && Offset == o.Offset && Stride == o.Stride;
        }
    };

    platform::IDirect3DDevice9* device_ = nullptr;
    std::array<Cached<std::uint32_t>, platform::kRenderStateCount> renderStates_{};
    std::vector<SamplerRecord> samplers_;
    std::vector<StageRecord> stages_;
    std::vector<Cached<platform::IDirect3DBaseTexture9*>> textures_;
    std::vector<Cached<StreamRecord>> streams_;
    Cached<platform::IDirect3DPixelShader9*> pixelShader_;
    Cached<platform::IDirect3DVertexShader9*> vertexShader_;
    Cached<platform::IDirect3DIndexBuffer9*> indices_;
    Cached<platform::IDirect3DVertexDeclaration9*> declaration_;
    Cached<std::uint32_t> fvf_;
    platform::ID3DXEffect* commitEffect_ = nullptr;
};

} // namespace d3dRender
} // namespace render
