#pragma once
#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/TextureData.h"
#include "Common/Engine/d3dTexture.h"
#include "Common/Engine/d3dTextureAllocators.h"

namespace render {
namespace d3dRender {

// Textures the renderer draws into: render targets and shadow maps. They live in the default
// pool, so device loss releases them and they come back empty. They cannot be locked.
class d3dBaseRenderTargetImpl : public d3dBaseTextureImpl {
public:
    d3dBaseRenderTargetImpl(d3dRenderer& renderer, boost::intrusive_ptr<_RenderTargetData> data);

    // Both throw "Improper layer to lock".
    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& layer) override;
    LockedSurface LockRegion(std::int32_t mode, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom,
                             const SurfaceSelector& layer) override;
    void Unlock(const LockedSurface&) override {}
    void LoadFromBuffer(const poly::PolyBuf&) override {}
    void Commit(bool) override {}
    TextureDataPtr GetData() const override { return data_; }
    const Viewport& GetTargetViewport() const override { return data_->GetViewport(); }
    bool IsDefaultPool() const override { return true; }
    // Made again, empty, from the creation data's description.
    void RecreateDeviceTexture() override;

    // Makes the texture's layer the device's colour target and its depth buffer the
    // depth-stencil surface; UnbindTarget drops what BindTarget took.
    virtual void BindTarget(const SurfaceSelector& layer) = 0;
    virtual void UnbindTarget();

protected:
    // Binds the colour surface and the depth surface (none: the depth-stencil surface stays),
    // keeping a reference to each until UnbindTarget.
    void Bind(platform::IDirect3DSurface9* colour, platform::IDirect3DSurface9* depth);
    const boost::intrusive_ptr<_RenderTargetData>& GetTargetData() const { return data_; }

private:
    boost::intrusive_ptr<_RenderTargetData> data_;
    std::vector<platform::IDirect3DSurface9*> bound_;
};

// A plain or cube render target with an optional depth buffer: a texture when the adapter can
// make one of the depth format, else a depth-stencil surface.
template <class Allocator>
class d3dRenderTargetImpl : public d3dBaseRenderTargetImpl {
public:
    d3dRenderTargetImpl(d3dRenderer& renderer, boost::intrusive_ptr<_RenderTargetData> data);
    ~d3dRenderTargetImpl() override;

    // TextureError 7 when the colour format or the depth format cannot be a target here.
    void Create(const TextureDesc& desc) override;
    TextureDesc GetDesc() const override { return colour_.GetDesc(UsageStatic); }
    platform::IDirect3DBaseTexture9* GetD3DTexture() override { return colour_.GetTexture(); }
    void ReleaseDeviceTexture() override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) override {
        return colour_.GetSurface(layer);
    }
    void Trace() const override;
    void BindTarget(const SurfaceSelector& layer) override;

    bool HasDepth() const { return hasDepth_; }
    bool IsDepthSurface() const { return depthIsSurface_; }

private:
    Allocator colour_;
    Allocator depthTexture_;
    _DepthStencilSurfaceAllocator depthSurface_;
    bool hasDepth_ = false;
    bool depthIsSurface_ = false;
};

// The shadow map of adapters that make depth textures: drawn into its depth texture (what the
// effects read) with colour writes off.
class d3dNVShadowMapImpl : public d3dBaseRenderTargetImpl {
public:
    d3dNVShadowMapImpl(d3dRenderer& renderer, boost::intrusive_ptr<_RenderTargetData> data,
                       std::int32_t depthFormat);
    ~d3dNVShadowMapImpl() override;

    void Create(const TextureDesc& desc) override;
    TextureDesc GetDesc() const override { return depth_.GetDesc(UsageStatic); }
    platform::IDirect3DBaseTexture9* GetD3DTexture() override { return depth_.GetTexture(); }
    void ReleaseDeviceTexture() override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) override {
        return depth_.GetSurface(layer);
    }
    void Trace() const override {}
    void BindTarget(const SurfaceSelector& layer) override;
    void UnbindTarget() override;

    std::int32_t GetDepthFormat() const { return depthFormat_; }

private:
    _PlainAllocator depth_;
    _PlainAllocator colour_;
    std::int32_t depthFormat_;
};

// The shadow map of adapters that render to R32F: depth written as colour.
class d3dFloatShadowMapImpl : public d3dBaseRenderTargetImpl {
public:
    d3dFloatShadowMapImpl(d3dRenderer& renderer, boost::intrusive_ptr<_RenderTargetData> data);
    ~d3dFloatShadowMapImpl() override;

    void Create(const TextureDesc& desc) override;
    TextureDesc GetDesc() const override { return colour_.GetDesc(UsageStatic); }
    platform::IDirect3DBaseTexture9* GetD3DTexture() override { return colour_.GetTexture(); }
    void ReleaseDeviceTexture() override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) override {
        return colour_.GetSurface(layer);
    }
    void Trace() const override {}
    void BindTarget(const SurfaceSelector& layer) override;

private:
    _PlainAllocator colour_;
    _DepthStencilSurfaceAllocator depth_;
};

} // namespace d3dRender
} // namespace render
