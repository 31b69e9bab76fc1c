// The Direct3D renderer's texture operations: creation by usage and type, files, reloads,
// render targets and the shadow pass, the screen texture and read-back.
#include <algorithm>
#include <cstring>
#include <memory>

#include <boost/context/detail/exception.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/DDSFile.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"
#include "Common/Engine/d3dFormats.h"
#include "Common/Engine/d3dImageTransfer.h"
#include "Common/Engine/d3dRenderTarget.h"
#include "Common/Engine/d3dRenderer.h"
#include "Common/Engine/d3dTexture.h"
#include "Platform/D3DX9/D3DX9Tex.h"
#include "Platform/Win32/DebugOutput.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Bit of shadow_.Flags that CreateShadowMapImpl sets when either kind of shadow map can be made
// and clears when neither can.
constexpr std::uint32_t kShadowsAvailable = 0x1;
// The fit modes of ReadSurfaceARGB: the first trims the source rectangle to the destination's
// proportions, the second shrinks one destination side to the source's. With any other value both
// stay as given and the image is stretched.
constexpr std::int32_t kFitSourceToDestination = 0;
constexpr std::int32_t kFitDestinationToSource = 1;

// Turns the run-time texture type into a compile-time allocator, so that one implementation
// template serves plain, volume and cube textures. An unknown type gives null, which
// CreateTextureImpl hands on to its caller without registering anything.
template <template <class> class Impl, class... Arguments>
TextureImplPtr MakeByType(std::int32_t type, Arguments&&... arguments) {
    switch (type) {
        case TexturePlain:
            return new Impl<_PlainAllocator>(std::forward<Arguments>(arguments)...);
        case TextureVolume:
            return new Impl<_VolumeAllocator>(std::forward<Arguments>(arguments)...);
        case TextureCube:
            return new Impl<_CubeAllocator>(std::forward<Arguments>(arguments)...);
        default:
            return nullptr;
    }
}

// The usage bits and resource types by the names texture traces give them.
std::wstring UsageText(std::uint32_t usage) {
    static const std::pair<std::uint32_t, const wchar_t*> kBits[] = {
        {D3DUSAGE_DEPTHSTENCIL_, L"DS"},    {D3DUSAGE_DYNAMIC_, L"Dyn"},
        {D3DUSAGE_RENDERTARGET_, L"RT"},    {D3DUSAGE_WRITEONLY_, L"W/O"},
        {D3DUSAGE_AUTOGENMIPMAP_, L"AGMM"}, {D3DUSAGE_DMAP_, L"DMap"},
        {D3DUSAGE_POINTS_, L"Pts"},         {D3DUSAGE_SOFTWAREPROCESSING_, L"Soft"},
    };
    // Names are joined in table order, not bit order, so a render target with automatic mipmaps
    // reads "RT|AGMM". Bits without an entry are dropped, and a usage of 0 gives an empty text.
    std::wstring text;
    for (const auto& bit : kBits) {
        if (!(usage & bit.first)) continue;
        if (!text.empty()) text += L"|";
        text += bit.second;
    }
    return text;
}

const wchar_t* ResourceTypeText(D3DRESOURCETYPE type) {
    static const wchar_t* const kNames[] = {L"Surface",       L"Volume",      L"Texture",
                                            L"VolumeTexture", L"CubeTexture", L"VertexBuffer",
                                            L"IndexBuffer"};
    // Direct3D numbers its resource types from 1, hence the shift by one: type 3, a texture, takes
    // kNames[2]. The range test keeps 0 and values above 7 from indexing outside the table.
    return type >= 1 && type <= 7 ? kNames[type - 1] : L"Unknown";
}

// Each byte as "%2X", a row to a line.
void TraceRows(const std::uint8_t* bits, std::int32_t pitch, std::uint32_t rows,
               std::uint64_t rowBytes) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::wstring line;
        const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
        for (std::uint64_t i = 0; i < rowBytes; ++i) {
            // The high digit is left blank when it is zero, so each byte takes two columns and
            // rows stay aligned: 10 prints as " A" and 171 as "AB".
            line += row[i] >= 16 ? kDigits[row[i] >> 4] : L' ';
            line += kDigits[row[i] & 15];
        }
        line += L"\n";
        OutputDebugStringW(line.c_str());
    }
}

// Expects a surface the caller has already locked and unlocks it itself, so the caller must not
// unlock it again but still has to release it.
void TraceSurfaceRows(IDirect3DSurface9* surface, D3DLOCKED_RECT& locked,
                      const D3DSURFACE_DESC& desc) {
    const std::int32_t format = FromD3DFormat(desc.Format);
    // Compressed formats store blocks of 4x4 texels, so a row of memory covers four lines of the
    // image. The division rounds up to count a partial last block: a height of 10 gives (10 + 3) /
    // 4 = 3 rows.
    const std::uint32_t rows = IsCompressedFormat(format) ? (desc.Height + 3) / 4 : desc.Height;
    TraceRows(
        static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, rows,
        static_cast<std::uint64_t>(GetRowPitch(format, static_cast<std::int32_t>(desc.Width))));
    surface->UnlockRect();
}

// Being noreturn lets callers use it as a guard and go on as if the test had passed, and lets
// GetRenderTargetData end without a return value.
[[noreturn]] void ThrowFailure(const wchar_t* text) {
    throw common::failure(HV3_WFILE, __LINE__, text);
}

[[noreturn]] void ThrowSurfaceFailure(std::int32_t width, std::int32_t height) {
    throw common::failure(HV3_WFILE, __LINE__, L"Couldn't create surface %dx%d [ARGB8]") % width %
        height;
}

} // namespace

// ---- Creation ----

TextureImplPtr d3dRenderer::CreateTextureImpl(const TextureDesc& desc, TextureDataPtr data) {
    TextureImplPtr impl;
    switch (desc.Usage) {
        case UsageStatic:
            impl = MakeByType<d3dStaticTextureImpl>(desc.Type, *this, data, poly::GetFileSystem());
            break;
        case UsageDynamic: {
            // Dynamic textures need creation data of their own kind. With null data or data of
            // another class the cast gives null, no implementation is made and the function
            // returns null.
            boost::intrusive_ptr<_DynamicTextureData> dynamic(
                dynamic_cast<_DynamicTextureData*>(data.get()));
            if (dynamic) impl = MakeByType<d3dDynamicTextureImpl>(desc.Type, *this, dynamic);
            break;
        }
        case UsageRenderTarget:
            // Render targets and shadow maps create and register themselves in their own
            // functions, so these cases return at once and skip the shared steps below, which
            // would register them twice.
            return CreateRenderTargetImpl(desc, std::move(data));
        case UsageShadowMap:
            return CreateShadowMapImpl(desc, std::move(data));
        default:
            break;
    }
    if (!impl) return nullptr;
    // Create runs before Register, so a texture whose creation throws never enters the registry
    // and is freed by its smart pointer.
    impl->Create(desc);
    textures_.Register(*impl);
    return impl;
}

TextureImplPtr d3dRenderer::CreateRenderTargetImpl(const TextureDesc& desc, TextureDataPtr data) {
    boost::intrusive_ptr<_RenderTargetData> target(dynamic_cast<_RenderTargetData*>(data.get()));
    if (!target) return nullptr;
    TextureImplPtr impl;
    // Only plain and cube targets exist; a volume falls through both tests and gives null. The
    // type comes from the desc argument, while the creation below uses the description held by the
    // target data.
    if (desc.Type == TexturePlain) impl = new d3dRenderTargetImpl<_PlainAllocator>(*this, target);
    if (desc.Type == TextureCube) impl = new d3dRenderTargetImpl<_CubeAllocator>(*this, target);
    if (!impl) return nullptr;
    impl->Create(target->GetDesc());
    textures_.Register(*impl);
    return impl;
}

// Chooses the shadow technique from what the device supports: a depth texture first, D24S8 before
// D16, then an R32F colour target, then no shadows. Each path removes the other two macros before
// or while setting its own, so exactly one of NVSHADOWS, FLOATSHADOWS and NOSHADOWS is left
// defined for the effects.
TextureImplPtr d3dRenderer::CreateShadowMapImpl(const TextureDesc& desc, TextureDataPtr data) {
    boost::intrusive_ptr<_RenderTargetData> target(dynamic_cast<_RenderTargetData*>(data.get()));
    std::int32_t depth = FormatUndefined;
    if (CanCreateDepthTexture(FormatD24S8)) {
        depth = FormatD24S8;
    } else if (CanCreateDepthTexture(FormatD16)) {
        depth = FormatD16;
    }
    const bool floats = CanCreateRenderTargetTexture(FormatR32F);
    TextureImplPtr impl;
    if (depth != FormatUndefined) {
        RemoveEffectMacro(L"FLOATSHADOWS");
        RemoveEffectMacro(L"NOSHADOWS");
        SetEffectMacro(L"NVSHADOWS", L"");
        shadow_.Flags |= kShadowsAvailable;
        // The macros and the flag are settled whether or not render target data was given. Without
        // it no implementation is made, yet the effects are still rebuilt below and the function
        // then returns null.
        if (target) impl = new d3dNVShadowMapImpl(*this, target, depth);
    } else {
        RemoveEffectMacro(L"NVSHADOWS");
        if (floats) {
            RemoveEffectMacro(L"NOSHADOWS");
            SetEffectMacro(L"FLOATSHADOWS", L"");
            shadow_.Flags |= kShadowsAvailable;
            if (target) impl = new d3dFloatShadowMapImpl(*this, target);
        } else {
            RemoveEffectMacro(L"FLOATSHADOWS");
            SetEffectMacro(L"NOSHADOWS", L"");
            shadow_.Flags &= ~kShadowsAvailable;
        }
    }
    // Every effect is compiled again with the changed macros.
    RestoreEffects();
    if (!impl) return nullptr;
    impl->Create(desc);
    textures_.Register(*impl);
    return impl;
}

TextureImplPtr d3dRenderer::LoadTextureImpl(const std::wstring& fileName, TextureDataPtr data,
                                            poly::PolyContext folder) {
    const poly::PolyPath path(fileName);
    // The registry is searched by full path, so asking twice for one file gives the same
    // implementation. In that case the data argument is not used and the file is not read again.
    if (auto* known = dynamic_cast<TextureImpl*>(textures_.Find(folder.GetFullPath(path)))) {
        return TextureImplPtr(known);
    }
    const poly::PolyBuf file = poly::ReadWholeFile(folder, path);
    TextureImplPtr impl = MakeByType<d3dStaticTextureImpl>(
        GetDDSTextureType(file.GetData(), file.GetSize()), *this, data, folder);
    try {
        impl->LoadFromBuffer(file);
    } catch (const TextureError&) { throw; } catch (const boost::context::detail::forced_unwind&) {
        throw;
    } catch (...) { throw TextureError{TextureError::E_FAIL_, TextureError::GenericReadError}; }
    textures_.Register(*impl);
    return impl;
}

// ---- Reloads and formats ----

void d3dRenderer::ReloadTexture(TexturePtr texture) {
    if (!texture) return;
    auto* impl = dynamic_cast<d3dBaseTextureImpl*>(texture->GetImpl().get());
    // Only static textures are read again from their file; dynamic textures and render targets are
    // left as they are.
    if (impl != nullptr && impl->GetDesc().Usage == UsageStatic) impl->ReloadFromFile();
}

void d3dRenderer::ReloadTextures() {
    // Named ones first, then the unnamed ones in order of arrival.
    std::vector<BasicManagedResource*> all;
    for (const auto& named : textures_.GetNamed())
        all.push_back(named.second);
    all.insert(all.end(), textures_.GetUnnamed().begin(), textures_.GetUnnamed().end());
    for (BasicManagedResource* resource : all) {
        auto* impl = dynamic_cast<d3dBaseTextureImpl*>(resource);
        if (impl != nullptr && impl->GetDesc().Usage == UsageStatic) impl->ReloadFromFile();
    }
}

bool d3dRenderer::IsTextureFormatSupported(std::int32_t format) {
    if (!IsDepthOrUndefinedFormat(format) && !IsColorFormat(format)) return false;
    // Depth and colour formats are both asked about as surfaces here, whereas
    // IsFormatSupportedForUsage asks about colour formats as textures. The two can therefore
    // disagree on a colour format that the device can store but not sample.
    return CheckFormat(0, D3DRTYPE_SURFACE, format);
}

bool d3dRenderer::IsFormatSupportedForUsage(std::int32_t format) {
    if (IsDepthOrUndefinedFormat(format)) return CheckFormat(0, D3DRTYPE_SURFACE, format);
    if (IsColorFormat(format)) return CheckFormat(0, D3DRTYPE_TEXTURE, format);
    return false;
}

// ---- Render targets ----

void d3dRenderer::SetRenderTarget(TexturePtr texture, const SurfaceSelector& layer) {
    if (!texture || !texture->GetData() || !texture->GetData()->IsRenderTarget()) return;
    auto* target = dynamic_cast<d3dBaseRenderTargetImpl*>(texture->GetImpl().get());
    if (target == nullptr) return;
    SavedTarget saved;
    // Both getters add a reference to the surface they return. The stack entry holds those
    // references until RestoreRenderTarget releases them. They have to be read before BindTarget,
    // which replaces the bindings.
    device_->GetRenderTarget(0, &saved.Colour);
    device_->GetDepthStencilSurface(&saved.Depth);
    if (view_ != nullptr) saved.SavedViewport = view_->GetViewport();
    saved.Texture = texture;
    targetStack_.push_back(saved);
    target->BindTarget(layer);
    SetViewport(target->GetTargetViewport());
}

void d3dRenderer::RestoreRenderTarget() {
    if (targetStack_.empty()) return;
    // Copied out of the stack because the entry is popped before its surfaces are used.
    SavedTarget saved = targetStack_.back();
    if (saved.Texture && saved.Texture->GetData() && saved.Texture->GetData()->IsRenderTarget()) {
        if (auto* target = dynamic_cast<d3dBaseRenderTargetImpl*>(saved.Texture->GetImpl().get())) {
            target->UnbindTarget();
        }
    }
    targetStack_.pop_back();
    // Direct3D 9 does not accept a null render target 0, so a missing colour surface is skipped. A
    // null depth surface is valid and means no depth buffer, so that call is made without a test.
    if (saved.Colour != nullptr) device_->SetRenderTarget(0, saved.Colour);
    device_->SetDepthStencilSurface(saved.Depth);
    if (saved.Colour != nullptr) saved.Colour->Release();
    if (saved.Depth != nullptr) saved.Depth->Release();
    // The viewport goes last because setting render target 0 resets it to the full size of the new
    // target.
    SetViewport(saved.SavedViewport);
}

// Opens the shadow pass, which EndShadowMap must close. What is queued in between is drawn only
// there, while the shadow map is still bound.
void d3dRenderer::BeginShadowMap(const SurfaceSelector& layer) {
    ResetTextureStages();
    renderModeFlags_ |= ShadowPass;
    SetRenderTarget(shadow_.ShadowMap, layer);
    // White and a depth of 1.0 both stand for the farthest distance, so texels that no caster
    // covers hold the far value.
    ClearView(ClearTarget | ClearDepth, math::color4(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    SetCamera(lightCamera_);
}

void d3dRenderer::EndShadowMap() {
    device_->BeginScene();
    if (renderQueue_) renderQueue_->Draw();
    device_->EndScene();
    // The queue is emptied after drawing so that the shadow pass's items are not drawn again in
    // the next pass. Only then is the former target put back, since the draw above must land in
    // the shadow map.
    if (renderQueue_) renderQueue_->Clear();
    RestoreRenderTarget();
    renderModeFlags_ &= ~static_cast<std::uint32_t>(ShadowPass);
}

// ---- The screen texture ----

TexturePtr d3dRenderer::SetScreenTexture(TexturePtr texture) {
    TexturePtr previous = screenTexture_;
    if (texture && texture->GetImpl() && texture->GetData() &&
        texture->GetData()->IsRenderTarget()) {
        screenTexture_ = std::move(texture);
        renderToScreenTexture_ = true;
    } else {
        screenTexture_.reset();
        renderToScreenTexture_ = false;
    }
    return previous;
}

// Returns whether the target was redirected. The matching EndRenderToScreenTexture needs the same
// enable value and an unchanged flag, or the target stack gets out of balance.
bool d3dRenderer::BeginRenderToScreenTexture(bool enable) {
    if (!renderToScreenTexture_ || !enable) return false;
    SetRenderTarget(screenTexture_, SurfaceSelector());
    return true;
}

bool d3dRenderer::EndRenderToScreenTexture(bool enable) {
    if (!renderToScreenTexture_ || !enable) return false;
    RestoreRenderTarget();
    return true;
}

void d3dRenderer::SaveScreenTexture(bool useScreenTexture, const std::wstring& fileName,
                                    ImageFileFormat format, poly::PolyContext folder) {
    if (renderToScreenTexture_ && useScreenTexture) {
        auto* impl = dynamic_cast<d3dBaseTextureImpl*>(screenTexture_->GetImpl().get());
        IDirect3DSurface9* surface =
            impl != nullptr ? impl->GetSurface(SurfaceSelector()) : nullptr;
        SaveSurfaceToFile(surface, fileName, format, std::move(folder));
        // GetSurface hands over a reference, so it is released here once the file has been
        // written.
        if (surface != nullptr) surface->Release();
        return;
    }
    SaveViewImage(fileName, format, std::move(folder));
}

void d3dRenderer::SaveViewImage(const std::wstring& fileName, ImageFileFormat format,
                                poly::PolyContext folder) {
    if (view_ != nullptr) view_->SaveImage(fileName, format, std::move(folder));
}

// ---- Read-back ----

TexturePtr d3dRenderer::CreateTextureFromData(const std::vector<TexturePtr>& textures,
                                              const TextureDesc& desc) {
    return AssembleTexture(*this, textures, desc);
}

TexturePtr d3dRenderer::CopyTexture(TexturePtr texture) {
    auto* source = texture ? dynamic_cast<d3dBaseTextureImpl*>(texture->GetImpl().get()) : nullptr;
    if (source == nullptr) return nullptr;
    const TextureDesc from = source->GetDesc();
    // Whatever the source is, the copy is a plain dynamic ARGB8 texture with one mip level, taken
    // from the surface that the default selector picks.
    TextureDesc desc;
    desc.Type = TexturePlain;
    desc.Usage = UsageDynamic;
    desc.Width = from.Width;
    desc.Height = from.Height;
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = FormatA8R8G8B8;
    TexturePtr copy(new Texture(desc));
    auto* target = dynamic_cast<d3dDynamicTextureImpl<_PlainAllocator>*>(copy->GetImpl().get());
    IDirect3DSurface9* level = source->GetSurface(SurfaceSelector());
    IDirect3DSurface9* system = nullptr;
    // GetRenderTargetData needs a system memory surface of the source's own size and format, so
    // the pixels come down unconverted first and D3DX converts them to ARGB8 afterwards. If a step
    // fails, the rest is skipped and the copy is returned without the source's pixels.
    if (target != nullptr && level != nullptr &&
        SUCCEEDED_(device_->CreateOffscreenPlainSurface(
            static_cast<std::uint32_t>(from.Width), static_cast<std::uint32_t>(from.Height),
            ToD3DFormat(from.Format), D3DPOOL_SYSTEMMEM, &system, nullptr)) &&
        SUCCEEDED_(device_->GetRenderTargetData(level, system))) {
        IDirect3DSurface9* into = target->GetSurface(SurfaceSelector());
        if (into != nullptr) {
            D3DXLoadSurfaceFromSurface(into, nullptr, nullptr, system, nullptr, nullptr,
                                       D3DX_FILTER_NONE_, 0);
            into->Release();
            // The copy's pixels live in its creation data too, so device loss keeps them.
            target->ReadBack();
        }
    }
    if (system != nullptr) system->Release();
    if (level != nullptr) level->Release();
    return copy;
}

// Reading a target this way is not offered by this renderer: every call throws, whatever the
// arguments.
LockedSurface d3dRenderer::GetRenderTargetData(TexturePtr, const SurfaceSelector&) {
    ThrowFailure(L"Invalid Texture for GetDepthData");
}

// Converts a surface, or a clipped part of it, to ARGB8 pixels owned by the result. The width and
// height are updated in place to the size really used. The surface stays the caller's to release,
// also when this throws.
void d3dRenderer::ReadSurfaceARGB(IDirect3DSurface9* surface, LockedSurface& result,
                                  const ClipRect* source, std::int32_t& width, std::int32_t& height,
                                  std::int32_t fitMode) {
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    const auto surfaceWidth = static_cast<std::int32_t>(desc.Width);
    const auto surfaceHeight = static_cast<std::int32_t>(desc.Height);
    RECT from{0, 0, surfaceWidth, surfaceHeight};
    if (source != nullptr) {
        // The rectangle is cut to the surface: from (-10, 0) to (50, 50) on a 40x40 surface
        // becomes (0, 0) to (40, 40). One wholly outside ends up empty or inverted and is refused
        // below.
        from.left = std::max(source->Left, 0);
        from.top = std::max(source->Top, 0);
        from.right = std::min(source->Right, surfaceWidth);
        from.bottom = std::min(source->Bottom, surfaceHeight);
    }
    // A size of -1 means the clipped source's own size, so it can be settled only after the
    // clipping.
    if (width == -1) width = from.right - from.left;
    if (height == -1) height = from.bottom - from.top;
    // Nothing to read or nowhere to put it: refused before any ratio is taken.
    if (width <= 0 || height <= 0 || from.right <= from.left || from.bottom <= from.top) {
        ThrowSurfaceFailure(width, height);
    }
    // Held in 64 bits because the products below multiply two sides and could overflow 32 bits.
    const std::int64_t sourceWidth = from.right - from.left;
    const std::int64_t sourceHeight = from.bottom - from.top;
    // Source taller than the destination, in proportion: sourceWidth / sourceHeight < width /
    // height, compared without division.
    const bool sourceTaller =
        sourceWidth * height < static_cast<std::int64_t>(width) * sourceHeight;
    if (fitMode == kFitSourceToDestination) {
        if (sourceTaller) {
            // Trims the source from the bottom, keeping its top left corner. A 100x200 source for
            // a 100x100 destination keeps 100 * 100 / 100 = 100 rows; a 200x100 source for 50x50
            // keeps 100 columns instead.
            from.bottom = from.top + static_cast<std::int32_t>(sourceWidth * height / width);
        } else {
            from.right = from.left + static_cast<std::int32_t>(sourceHeight * width / height);
        }
    } else if (fitMode == kFitDestinationToSource) {
        if (sourceTaller) {
            // Narrows the destination so that the whole source fits undistorted: a 100x200 source
            // into 100x100 gives a width of 100 * 100 / 200 = 50.
            width = static_cast<std::int32_t>(static_cast<std::int64_t>(height) * sourceWidth /
                                              sourceHeight);
        } else {
            height = static_cast<std::int32_t>(static_cast<std::int64_t>(width) * sourceHeight /
                                               sourceWidth);
        }
    }
    IDirect3DSurface9* scratch = nullptr;
    // Tested again because the fit can round a side down to zero: a 1x1000 source into 100x100
    // gives a width of 100 * 1 / 1000 = 0.
    if (width <= 0 || height <= 0 ||
        FAILED_(device_->CreateOffscreenPlainSurface(
            static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), D3DFMT_A8R8G8B8,
            D3DPOOL_SCRATCH, &scratch, nullptr))) {
        ThrowSurfaceFailure(width, height);
    }
    const RECT to{0, 0, width, height};
    D3DLOCKED_RECT locked;
    // D3DX converts the format and scales in one call, and the box filter averages source texels
    // when shrinking. The scratch surface can be locked, which the source need not allow.
    if (FAILED_(D3DXLoadSurfaceFromSurface(scratch, nullptr, &to, surface, nullptr, &from,
                                           D3DX_FILTER_BOX_, 0)) ||
        FAILED_(scratch->LockRect(&locked, nullptr, D3DLOCK_READONLY_))) {
        scratch->Release();
        ThrowFailure(L"Couldn't load surfacefrom surface");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::shared_ptr<std::uint8_t[]> pixels(
        new std::uint8_t[rowBytes * static_cast<std::size_t>(height)]);
    // Copied row by row because the locked pitch may be larger than the row. The result is packed:
    // a width of 3 gives a pitch of exactly 12 bytes.
    for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(pixels.get() + rowBytes * static_cast<std::size_t>(y),
                    static_cast<std::uint8_t*>(locked.pBits) +
                        static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                    rowBytes);
    }
    scratch->UnlockRect();
    scratch->Release();
    result.Mode = LockRead;
    result.Width = width;
    result.Height = height;
    result.BytesPerTexel = 4;
    result.Pitch = width * 4;
    result.Format = FormatA8R8G8B8;
    // The result shares ownership of the buffer and Pixels points into it, so the pixels outlive
    // the scratch surface released above.
    result.OwnedPixels = pixels;
    result.Pixels = pixels.get();
}

LockedSurface d3dRenderer::LockARGB(TexturePtr texture, const ClipRect* source, std::int32_t width,
                                    std::int32_t height, std::int32_t fitMode,
                                    const SurfaceSelector& layer) {
    if (!texture || !texture->GetData()) ThrowFailure(L"Invalid Texture for LockARGB");
    auto* impl = dynamic_cast<d3dBaseTextureImpl*>(texture->GetImpl().get());
    if (impl == nullptr) ThrowFailure(L"Invalid Texture (no Impl)");
    impl->Commit(false);
    LockedSurface result;
    if (impl->GetDesc().Type != TextureVolume) {
        IDirect3DSurface9* surface = impl->GetSurface(layer);
        if (surface == nullptr) ThrowFailure(L"Couldn't extract Direct3DSurface from Texture");
        // The surface reference from GetSurface has to be given back on both ways out, so a
        // failure is caught only to release it and is then thrown on.
        try {
            ReadSurfaceARGB(surface, result, source, width, height, fitMode);
        } catch (...) {
            surface->Release();
            throw;
        }
        surface->Release();
        return result;
    }
    // A volume's slice goes through a one-level scratch volume and a surface of its shape.
    void* asked = nullptr;
    IDirect3DBaseTexture9* base = impl->GetD3DTexture();
    if (base == nullptr || FAILED_(base->QueryInterface(IID_IDirect3DVolumeTexture9_, &asked))) {
        ThrowFailure(L"Couldn't extract Direct3DSurface from Texture");
    }
    auto* volume = static_cast<IDirect3DVolumeTexture9*>(asked);
    D3DVOLUME_DESC level;
    IDirect3DVolumeTexture9* scratch = nullptr;
    IDirect3DVolume9* from = nullptr;
    IDirect3DVolume9* into = nullptr;
    IDirect3DSurface9* slice = nullptr;
    // Captures the pointers by reference and skips null ones, so it can run after any step and
    // frees just what exists by then. The volume is included because QueryInterface added a
    // reference to it.
    auto release = [&] {
        for (IUnknown* object : {static_cast<IUnknown*>(slice), static_cast<IUnknown*>(into),
                                 static_cast<IUnknown*>(from), static_cast<IUnknown*>(scratch),
                                 static_cast<IUnknown*>(volume)}) {
            if (object != nullptr) object->Release();
        }
    };
    D3DLOCKED_BOX box;
    // The chain stops at the first failure, and its order matters: the level's description must be
    // known before the slice is checked and the scratch objects are sized. Depth shrinks with the
    // mip level, so a volume 16 deep has only slices 0 to 3 at level 2.
    const bool ready =
        SUCCEEDED_(volume->GetLevelDesc(static_cast<std::uint32_t>(layer.MipLevel), &level)) &&
        layer.Slice >= 0 && static_cast<std::uint32_t>(layer.Slice) < level.Depth &&
        SUCCEEDED_(device_->CreateVolumeTexture(level.Width, level.Height, 1, 1, 0, level.Format,
                                                D3DPOOL_SCRATCH, &scratch, nullptr)) &&
        SUCCEEDED_(volume->GetVolumeLevel(static_cast<std::uint32_t>(layer.MipLevel), &from)) &&
        SUCCEEDED_(scratch->GetVolumeLevel(0, &into)) &&
        SUCCEEDED_(device_->CreateOffscreenPlainSurface(level.Width, level.Height, level.Format,
                                                        D3DPOOL_SCRATCH, &slice, nullptr));
    if (!ready) {
        release();
        ThrowFailure(L"Couldn't extract Direct3DSurface from Texture");
    }
    D3DBOX sliceBox;
    sliceBox.Right = level.Width;
    sliceBox.Bottom = level.Height;
    sliceBox.Front = static_cast<std::uint32_t>(layer.Slice);
    // Back is exclusive, so slice 3 is the box from 3 to 4, one texel deep like the scratch
    // volume.
    sliceBox.Back = sliceBox.Front + 1;
    const RECT whole{0, 0, static_cast<std::int32_t>(level.Width),
                     static_cast<std::int32_t>(level.Height)};
    bool copied = SUCCEEDED_(D3DXLoadVolumeFromVolume(into, nullptr, nullptr, from, nullptr,
                                                      &sliceBox, D3DX_FILTER_NONE_, 0)) &&
                  SUCCEEDED_(into->LockBox(&box, nullptr, D3DLOCK_READONLY_));
    if (copied) {
        // The locked slice is read as plain memory with its row pitch, which turns volume data
        // into a surface that ReadSurfaceARGB can take. The box is unlocked whether or not this
        // load succeeds.
        copied = SUCCEEDED_(D3DXLoadSurfaceFromMemory(
            slice, nullptr, nullptr, box.pBits, level.Format,
            static_cast<std::uint32_t>(box.RowPitch), nullptr, &whole, D3DX_FILTER_NONE_, 0));
        into->UnlockBox();
    }
    try {
        if (!copied) ThrowFailure(L"Couldn't load surfacefrom surface");
        ReadSurfaceARGB(slice, result, source, width, height, fitMode);
    } catch (...) {
        release();
        throw;
    }
    release();
    return result;
}

void d3dRenderer::TraceTextureData(TexturePtr texture) {
    auto* impl = texture ? dynamic_cast<d3dBaseTextureImpl*>(texture->GetImpl().get()) : nullptr;
    if (impl == nullptr) return;
    IDirect3DBaseTexture9* base = impl->GetD3DTexture();
    void* asked = nullptr;
    // Only plain textures offer this interface; for cubes and volumes the query fails and the
    // trace ends with a message.
    if (base == nullptr || FAILED_(base->QueryInterface(IID_IDirect3DTexture9_, &asked))) {
        DebugTrace{L"Can't get texture from shadow map\n"};
        return;
    }
    auto* plain = static_cast<IDirect3DTexture9*>(asked);
    D3DSURFACE_DESC desc;
    plain->GetLevelDesc(0, &desc);
    DebugTrace(L"Texture Level %d data:\n") % 0;
    DebugTrace(L"W=%d,H=%d,Format=%s,Usage=%s,Type=%s\n") % desc.Width % desc.Height %
        GetFormatName(FromD3DFormat(desc.Format)) % UsageText(desc.Usage) %
        ResourceTypeText(desc.Type);
    IDirect3DSurface9* level = nullptr;
    D3DLOCKED_RECT locked;
    // Direct locking fails for textures such as those in the default pool that are not dynamic.
    // The level is then copied into a scratch surface of the same size and format, and that is
    // traced instead.
    if (SUCCEEDED_(plain->GetSurfaceLevel(0, &level)) &&
        SUCCEEDED_(level->LockRect(&locked, nullptr, D3DLOCK_READONLY_))) {
        TraceSurfaceRows(level, locked, desc);
    } else {
        DebugTrace{L"NonLocable texture, try to get data\n"};
        IDirect3DSurface9* scratch = nullptr;
        if (FAILED_(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                         D3DPOOL_SCRATCH, &scratch, nullptr))) {
            DebugTrace{L"Can't create surface for import non-locable data\n"};
        } else if (level == nullptr) {
            DebugTrace(L"Can't get surface %d from texture\n") % 0;
        } else if (FAILED_(D3DXLoadSurfaceFromSurface(scratch, nullptr, nullptr, level, nullptr,
                                                      nullptr,
                                                      D3DX_FILTER_BOX_ | D3DX_FILTER_DITHER_, 0)) ||
                   FAILED_(scratch->LockRect(&locked, nullptr, D3DLOCK_READONLY_))) {
            DebugTrace{L"Can't lock offscreen surface for non-locable src texture\n"};
        } else {
            TraceSurfaceRows(scratch, locked, desc);
        }
        // Sits after the whole chain so that the scratch surface is released on each branch that
        // created it.
        if (scratch != nullptr) scratch->Release();
    }
    if (level != nullptr) level->Release();
    plain->Release();
    DebugTrace{L"End_Trace\n"};
}

} // namespace d3dRender
} // namespace render
