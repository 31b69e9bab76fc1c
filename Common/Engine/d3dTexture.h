#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureImpl.h"
#include "Common/Engine/d3dTextureAllocators.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// The Direct3D textures: what the renderer binds, releases at device loss and makes again
// after it, reloads from files and writes to the debugger output.
class d3dBaseTextureImpl : public TextureImpl {
public:
    explicit d3dBaseTextureImpl(d3dRenderer& renderer);

    void Save(const std::wstring& fileName, ImageFileFormat format,
              poly::PolyContext folder) override;

    virtual platform::IDirect3DBaseTexture9* GetD3DTexture() = 0;
    virtual void ReleaseDeviceTexture() = 0;
    virtual void RecreateDeviceTexture() = 0;
    // Static textures read their file again; the others do nothing.
    virtual void ReloadFromFile();
    // The surface of a layer with a reference; none for volumes.
    virtual platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) = 0;
    // "Direct3D Basic Texture Impl without allocators\n" for the base.
    virtual void Trace() const;
    virtual std::int32_t Reserved18() { return 0; }
    virtual std::int32_t Reserved19() { return 0; }
    // The viewport of a render target; the others throw "Viewport not supported".
    virtual const Viewport& GetTargetViewport() const;
    // Default-pool textures are released at device loss and made again after the reset.
    virtual bool IsDefaultPool() const { return false; }

    // Registered by their full file name (static textures from files), else unnamed.
    std::wstring GetName() const override { return std::wstring(); }
    bool HasName() const override { return !GetName().empty(); }

protected:
    d3dRenderer& GetRenderer() const { return renderer_; }

private:
    d3dRenderer& renderer_;
};

using d3dBaseTextureImplPtr = boost::intrusive_ptr<d3dBaseTextureImpl>;

// A texture made from a file (kept by its full name) or empty from a description, in the
// managed pool.
template <class Allocator>
class d3dStaticTextureImpl : public d3dBaseTextureImpl {
public:
    d3dStaticTextureImpl(d3dRenderer& renderer, TextureDataPtr data, poly::PolyContext folder);
    ~d3dStaticTextureImpl() override;

    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& layer) override;
    LockedSurface LockRegion(std::int32_t mode, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom,
                             const SurfaceSelector& layer) override;
    void Unlock(const LockedSurface& surface) override;
    void Create(const TextureDesc& desc) override;
    void LoadFromBuffer(const poly::PolyBuf& buffer) override;
    void Commit(bool) override {}
    TextureDesc GetDesc() const override { return allocator_.GetDesc(UsageStatic); }
    TextureDataPtr GetData() const override { return data_; }

    platform::IDirect3DBaseTexture9* GetD3DTexture() override { return allocator_.GetTexture(); }
    void ReleaseDeviceTexture() override { allocator_.Release(); }
    void RecreateDeviceTexture() override;
    void ReloadFromFile() override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) override {
        return allocator_.GetSurface(layer);
    }
    void Trace() const override;
    std::wstring GetName() const override { return fullName_; }
    virtual std::wstring GetFileName() const;

    Allocator& GetAllocator() { return allocator_; }

private:
    Allocator allocator_;
    // What was created: Format 51 until then.
    TextureDesc desc_;
    TextureDataPtr data_;
    poly::PolyContext folder_;
    std::wstring fullName_;
};

// A texture whose levels live in its dynamic creation data: locks reach the CPU copy, and
// written levels reach Direct3D at the next Commit.
template <class Allocator>
class d3dDynamicTextureImpl : public d3dBaseTextureImpl {
public:
    d3dDynamicTextureImpl(d3dRenderer& renderer, boost::intrusive_ptr<_DynamicTextureData> data);
    ~d3dDynamicTextureImpl() override;

    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& layer) override;
    LockedSurface LockRegion(std::int32_t mode, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom,
                             const SurfaceSelector& layer) override;
    void Unlock(const LockedSurface& surface) override;
    // The data's description (the argument is not used); every level uploaded.
    void Create(const TextureDesc& desc) override;
    void LoadFromBuffer(const poly::PolyBuf& buffer) override;
    // Uploads the dirty levels when something was written, or every level when forced.
    void Commit(bool force) override;
    TextureDesc GetDesc() const override { return data_->GetDesc(); }
    TextureDataPtr GetData() const override { return data_; }

    platform::IDirect3DBaseTexture9* GetD3DTexture() override;
    void ReleaseDeviceTexture() override { allocator_.Release(); }
    void RecreateDeviceTexture() override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) override {
        return allocator_.GetSurface(layer);
    }
    void Trace() const override;
    virtual std::wstring GetFileName() const { return data_->GetName(); }

    // The texture's level read back into the CPU copy (a copy made on the device).
    void ReadBack() { allocator_.ReadBack(*data_); }
    Allocator& GetAllocator() { return allocator_; }
    bool IsWritten() const { return written_; }

private:
    Allocator allocator_;
    boost::intrusive_ptr<_DynamicTextureData> data_;
    bool written_ = false;
};

// The renderer's fallback: one opaque white texel, published as what a missing texture binds.
// It follows device loss as the default-pool textures do, so the fallback is published again
// after every reset.
class d3dNullTexture : public d3dDynamicTextureImpl<_PlainAllocator> {
public:
    explicit d3dNullTexture(d3dRenderer& renderer);
    ~d3dNullTexture() override;

    void Create(const TextureDesc& desc) override;
    void ReleaseDeviceTexture() override;
    void RecreateDeviceTexture() override;
    bool IsDefaultPool() const override { return true; }

    static TextureDesc Description();
};

} // namespace d3dRender
} // namespace render
