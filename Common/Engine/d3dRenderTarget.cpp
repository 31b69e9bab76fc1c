/*
 * Creates, binds and frees the Direct3D 9 surfaces behind render targets and shadow maps. Each
 * concrete class splits one TextureDesc into a colour and a depth part with PartDesc and hands the
 * parts to its allocators. BindTarget fetches the surfaces for a layer and passes them to Bind,
 * which sets them on the device and keeps a reference to each in bound_. UnbindTarget gives those
 * references back, and it must run before the allocators release, since a surface still referenced
 * keeps a default-pool resource alive and blocks a device reset.
 */
#include "Common/Engine/d3dRenderTarget.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"
#include "Common/Engine/d3dRenderer.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

constexpr std::uint32_t kColourWritesOff = 0;
// Direct3D 9 gives red, green, blue and alpha the bits 1, 2, 4 and 8, so 15 turns all four on.
constexpr std::uint32_t kColourWritesAll = 15;

// In a render target request, Depth carries the format of the depth buffer and not a number of
// slices, so it must not be copied: a part gets Depth 1 and a single mip level. A 512 by 512
// request gives two 512 by 512 parts that differ only in usage and format.
TextureDesc PartDesc(const TextureDesc& request, std::int32_t usage, std::int32_t format) {
    TextureDesc desc;
    desc.Type = request.Type;
    desc.Usage = usage;
    desc.Width = request.Width;
    desc.Height = request.Height;
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = format;
    return desc;
}

} // namespace

// ---- d3dBaseRenderTargetImpl ----

d3dBaseRenderTargetImpl::d3dBaseRenderTargetImpl(d3dRenderer& renderer,
                                                 boost::intrusive_ptr<_RenderTargetData> data)
    : d3dBaseTextureImpl(renderer), data_(std::move(data)) {}

LockedSurface d3dBaseRenderTargetImpl::Lock(std::int32_t, const SurfaceSelector&) {
    throw common::failure(HV3_WFILE, __LINE__, L"Improper layer to lock");
}

LockedSurface d3dBaseRenderTargetImpl::LockRegion(std::int32_t, std::int32_t, std::int32_t,
                                                  std::int32_t, std::int32_t,
                                                  const SurfaceSelector&) {
    throw common::failure(HV3_WFILE, __LINE__, L"Improper layer to lock");
}

// Create is virtual, so this rebuilds whichever kind of target the object is. The Create methods
// here release the old surfaces first, so the caller need not.
void d3dBaseRenderTargetImpl::RecreateDeviceTexture() {
    Create(data_->GetDesc());
}

void d3dBaseRenderTargetImpl::Bind(IDirect3DSurface9* colour, IDirect3DSurface9* depth) {
    IDirect3DDevice9* device = GetRenderer().GetDevice();
    // This call is virtual: for d3dNVShadowMapImpl it also turns colour writes back on, which is
    // why that class turns them off only after Bind returns.
    UnbindTarget();
    if (colour != nullptr) {
        device->SetRenderTarget(0, colour);
        // Bind adds no reference of its own; it takes over the caller's, and UnbindTarget releases
        // it once.
        bound_.push_back(colour);
    }
    if (depth != nullptr) {
        device->SetDepthStencilSurface(depth);
        bound_.push_back(depth);
    }
}

// The device is not told, so the surfaces stay set on it until others are bound. Clearing the list
// makes a second call do nothing.
void d3dBaseRenderTargetImpl::UnbindTarget() {
    for (IDirect3DSurface9* surface : bound_)
        surface->Release();
    bound_.clear();
}

// ---- d3dRenderTargetImpl ----

template <class Allocator>
d3dRenderTargetImpl<Allocator>::d3dRenderTargetImpl(d3dRenderer& renderer,
                                                    boost::intrusive_ptr<_RenderTargetData> data)
    : d3dBaseRenderTargetImpl(renderer, std::move(data)), colour_(renderer),
      depthTexture_(renderer), depthSurface_(renderer) {}

template <class Allocator>
d3dRenderTargetImpl<Allocator>::~d3dRenderTargetImpl() {
    UnbindTarget();
    LeaveRegistry();
}

template <class Allocator>
void d3dRenderTargetImpl<Allocator>::Create(const TextureDesc& desc) {
    d3dRenderer& renderer = GetRenderer();
    ReleaseDeviceTexture();
    colour_.SetDevice(renderer.GetDevice());
    depthTexture_.SetDevice(renderer.GetDevice());
    depthSurface_.SetDevice(renderer.GetDevice());
    if (!renderer.CanCreateRenderTargetTexture(desc.Format)) {
        throw TextureError{TextureError::E_FAIL_, TextureError::NotSupported};
    }
    colour_.Create(PartDesc(desc, UsageRenderTarget, desc.Format));
    // The depth word holds the depth buffer's format; undefined means none.
    const std::int32_t depth = desc.Depth;
    hasDepth_ = depth != FormatUndefined;
    // Reset so that a target made again with another depth format does not keep the earlier
    // choice.
    depthIsSurface_ = false;
    if (!hasDepth_) return;
    if (renderer.CanCreateDepthTexture(depth)) {
        depthTexture_.Create(PartDesc(desc, UsageDepthStencil, depth));
    } else if (renderer.CanCreateDepthStencilSurface(depth)) {
        depthSurface_.Create(PartDesc(desc, UsageDepthStencil, depth));
        depthIsSurface_ = true;
    } else {
        throw TextureError{TextureError::E_FAIL_, TextureError::NotSupported};
    }
}

template <class Allocator>
void d3dRenderTargetImpl<Allocator>::ReleaseDeviceTexture() {
    UnbindTarget();
    colour_.Release();
    depthTexture_.Release();
    depthSurface_.Release();
}

template <class Allocator>
void d3dRenderTargetImpl<Allocator>::BindTarget(const SurfaceSelector& layer) {
    IDirect3DSurface9* depth = nullptr;
    if (hasDepth_ && depthIsSurface_) {
        depth = depthSurface_.GetSurface();
        // One reference is added to match the Release in UnbindTarget, which would otherwise take
        // away the one the allocator relies on.
        if (depth != nullptr) depth->AddRef();
    } else if (hasDepth_) {
        depth = depthTexture_.GetSurface(layer);
    }
    // Without a depth buffer the device keeps the depth-stencil surface it has.
    Bind(colour_.GetSurface(layer), depth);
}

template <class Allocator>
void d3dRenderTargetImpl<Allocator>::Trace() const {
    DebugTrace{L"Direct3D RenderTarget Impl allocators\n"};
    colour_.Trace();
    if (depthIsSurface_) {
        depthSurface_.Trace();
    } else {
        depthTexture_.Trace();
    }
}

// The member templates are defined in this source file, so a further allocator needs its own
// instantiation here or its users will not link.
template class d3dRenderTargetImpl<_PlainAllocator>;
template class d3dRenderTargetImpl<_CubeAllocator>;

// ---- d3dNVShadowMapImpl ----

d3dNVShadowMapImpl::d3dNVShadowMapImpl(d3dRenderer& renderer,
                                       boost::intrusive_ptr<_RenderTargetData> data,
                                       std::int32_t depthFormat)
    : d3dBaseRenderTargetImpl(renderer, std::move(data)), depth_(renderer), colour_(renderer),
      depthFormat_(depthFormat) {}

d3dNVShadowMapImpl::~d3dNVShadowMapImpl() {
    // Named with its class to drop the references without touching the state manager, unlike this
    // class's own UnbindTarget.
    d3dBaseRenderTargetImpl::UnbindTarget();
    LeaveRegistry();
}

void d3dNVShadowMapImpl::Create(const TextureDesc& desc) {
    ReleaseDeviceTexture();
    colour_.SetDevice(GetRenderer().GetDevice());
    depth_.SetDevice(GetRenderer().GetDevice());
    colour_.Create(PartDesc(desc, UsageRenderTarget, FormatX8R8G8B8));
    depth_.Create(PartDesc(desc, UsageDepthStencil, depthFormat_));
}

void d3dNVShadowMapImpl::ReleaseDeviceTexture() {
    d3dBaseRenderTargetImpl::UnbindTarget();
    depth_.Release();
    colour_.Release();
}

void d3dNVShadowMapImpl::BindTarget(const SurfaceSelector& layer) {
    Bind(colour_.GetSurface(layer), depth_.GetSurface(layer));
    GetRenderer().GetStateManager().SetRenderState(D3DRS_COLORWRITEENABLE, kColourWritesOff);
}

void d3dNVShadowMapImpl::UnbindTarget() {
    d3dBaseRenderTargetImpl::UnbindTarget();
    GetRenderer().GetStateManager().SetRenderState(D3DRS_COLORWRITEENABLE, kColourWritesAll);
}

// ---- d3dFloatShadowMapImpl ----

d3dFloatShadowMapImpl::d3dFloatShadowMapImpl(d3dRenderer& renderer,
                                             boost::intrusive_ptr<_RenderTargetData> data)
    : d3dBaseRenderTargetImpl(renderer, std::move(data)), colour_(renderer), depth_(renderer) {}

d3dFloatShadowMapImpl::~d3dFloatShadowMapImpl() {
    UnbindTarget();
    LeaveRegistry();
}

// No format check is made here: d3dRenderer::CheckCaps already refuses to start on an adapter that
// cannot render to R32F.
void d3dFloatShadowMapImpl::Create(const TextureDesc& desc) {
    ReleaseDeviceTexture();
    colour_.SetDevice(GetRenderer().GetDevice());
    depth_.SetDevice(GetRenderer().GetDevice());
    colour_.Create(PartDesc(desc, UsageRenderTarget, FormatR32F));
    depth_.Create(PartDesc(desc, UsageDepthStencil, FormatD24X8));
}

void d3dFloatShadowMapImpl::ReleaseDeviceTexture() {
    UnbindTarget();
    colour_.Release();
    depth_.Release();
}

void d3dFloatShadowMapImpl::BindTarget(const SurfaceSelector& layer) {
    IDirect3DSurface9* depth = depth_.GetSurface();
    if (depth != nullptr) depth->AddRef();
    Bind(colour_.GetSurface(layer), depth);
}

} // namespace d3dRender
} // namespace render
