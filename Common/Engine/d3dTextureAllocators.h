#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/FileSystem/PolyBuf.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureLock.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// A Direct3D texture of one kind and its lock words, one per lockable unit (a level of a plain
// texture, a slice of a volume level, a face of a cube level): bits 0..9 the number of locks,
// bits 10..15 their mode. The texture implementations hold one per Direct3D object.
class d3dTextureAllocator {
public:
    explicit d3dTextureAllocator(d3dRenderer& renderer);
    virtual ~d3dTextureAllocator();
    d3dTextureAllocator(const d3dTextureAllocator&) = delete;
    d3dTextureAllocator& operator=(const d3dTextureAllocator&) = delete;

    // Usage 2 makes a render target and 3 a depth-stencil texture in the default pool,
    // anything else a managed texture. TextureError 7 when the adapter refuses the format,
    // 9 when creation fails.
    void Create(const TextureDesc& desc);
    // From an image file's bytes, at the image's own size and levels. TextureError 5.
    virtual void CreateFromBuffer(const poly::PolyBuf& buffer) = 0;
    // Reads the file through the folder and creates from it; a failure other than a texture
    // error becomes TextureError (E_FAIL, 1).
    void LoadFromFile(poly::PolyContext folder, const std::wstring& name);
    // Replaces the texture by the file's; on any failure logs "Error reloading texture %s"
    // and keeps the old one.
    void ReloadFromFile(poly::PolyContext folder, const std::wstring& name);

    // A layer in mode 1 (shared with other readers) or 2. TextureError 8 when the layer is
    // held in a mode that excludes this one, 4 when Direct3D refuses the lock.
    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& layer);
    LockedSurface LockRect(std::int32_t mode, std::int32_t left, std::int32_t top,
                           std::int32_t right, std::int32_t bottom, const SurfaceSelector& layer);
    void Unlock(const SurfaceSelector& layer);

    // Type of the allocator, the given usage, level 0's size, the level count and format.
    TextureDesc GetDesc(std::int32_t usage) const;
    // The surface of the layer with a reference; none for a volume.
    virtual platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) const = 0;
    platform::IDirect3DBaseTexture9* GetTexture() const { return texture_; }

    // Copies the dirty units of the CPU copy (all when forced) into the texture, and the
    // texture into the CPU copy.
    void Upload(_DynamicTextureData& data, bool force);
    void ReadBack(_DynamicTextureData& data);

    void Release();
    void SetDevice(platform::IDirect3DDevice9* device) { device_ = device; }
    platform::IDirect3DDevice9* GetDevice() const { return device_; }
    // "...Allocator\n", then "(Format=%s)\n".
    void Trace() const;

    // The texture type the allocator makes (1 plain, 2 volume, 3 cube).
    virtual std::int32_t GetType() const = 0;

protected:
    struct LevelShape {
        std::uint32_t Width = 0;
        std::uint32_t Height = 0;
        std::uint32_t Depth = 1;
        platform::D3DFORMAT Format = platform::D3DFMT_UNKNOWN;
    };
    struct LockedBits {
        std::int32_t Pitch = 0;
        std::uint8_t* Bits = nullptr;
    };

    virtual platform::HRESULT CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                            platform::D3DFORMAT format, platform::D3DPOOL pool) = 0;
    virtual platform::D3DRESOURCETYPE GetResourceType() const = 0;
    virtual LevelShape GetLevel(std::uint32_t level) const = 0;
    // Lockable units of a level.
    virtual std::uint32_t UnitsOf(const LevelShape& level) const = 0;
    virtual std::uint32_t UnitOf(const SurfaceSelector& layer) const = 0;
    virtual platform::HRESULT LockUnit(const SurfaceSelector& layer, std::int32_t mode,
                                       const platform::RECT* rect, LockedBits& locked) = 0;
    virtual void UnlockUnit(const SurfaceSelector& layer) = 0;
    virtual const wchar_t* GetTraceName() const = 0;
    // Takes the created texture (or none).
    void SetTexture(platform::IDirect3DBaseTexture9* texture);
    void ResetLockWords();
    std::uint32_t GetLevelCount() const;

    d3dRenderer& renderer_;
    platform::IDirect3DDevice9* device_ = nullptr;

private:
    // The lock word of a layer; none outside the texture.
    std::uint32_t* WordOf(const SurfaceSelector& layer);
    LockedSurface LockLayer(std::int32_t mode, const SurfaceSelector& layer,
                            const platform::RECT* rect);

    platform::IDirect3DBaseTexture9* texture_ = nullptr;
    std::vector<std::uint32_t> lockWords_;
};

class _PlainAllocator : public d3dTextureAllocator {
public:
    using d3dTextureAllocator::d3dTextureAllocator;
    void CreateFromBuffer(const poly::PolyBuf& buffer) override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) const override;
    std::int32_t GetType() const override { return TexturePlain; }
    platform::IDirect3DTexture9* GetPlainTexture() const;

protected:
    platform::HRESULT CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                    platform::D3DFORMAT format, platform::D3DPOOL pool) override;
    platform::D3DRESOURCETYPE GetResourceType() const override {
        return platform::D3DRTYPE_TEXTURE;
    }
    LevelShape GetLevel(std::uint32_t level) const override;
    std::uint32_t UnitsOf(const LevelShape&) const override { return 1; }
    std::uint32_t UnitOf(const SurfaceSelector& layer) const override;
    platform::HRESULT LockUnit(const SurfaceSelector& layer, std::int32_t mode,
                               const platform::RECT* rect, LockedBits& locked) override;
    void UnlockUnit(const SurfaceSelector& layer) override;
    const wchar_t* GetTraceName() const override;
};

class _VolumeAllocator : public d3dTextureAllocator {
public:
    using d3dTextureAllocator::d3dTextureAllocator;
    void CreateFromBuffer(const poly::PolyBuf& buffer) override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector&) const override {
        return nullptr;
    }
    std::int32_t GetType() const override { return TextureVolume; }
    platform::IDirect3DVolumeTexture9* GetVolumeTexture() const;

protected:
    platform::HRESULT CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                    platform::D3DFORMAT format, platform::D3DPOOL pool) override;
    platform::D3DRESOURCETYPE GetResourceType() const override {
        return platform::D3DRTYPE_VOLUMETEXTURE;
    }
    LevelShape GetLevel(std::uint32_t level) const override;
    std::uint32_t UnitsOf(const LevelShape& level) const override { return level.Depth; }
    std::uint32_t UnitOf(const SurfaceSelector& layer) const override;
    platform::HRESULT LockUnit(const SurfaceSelector& layer, std::int32_t mode,
                               const platform::RECT* rect, LockedBits& locked) override;
    void UnlockUnit(const SurfaceSelector& layer) override;
    const wchar_t* GetTraceName() const override;
};

class _CubeAllocator : public d3dTextureAllocator {
public:
    using d3dTextureAllocator::d3dTextureAllocator;
    void CreateFromBuffer(const poly::PolyBuf& buffer) override;
    platform::IDirect3DSurface9* GetSurface(const SurfaceSelector& layer) const override;
    std::int32_t GetType() const override { return TextureCube; }
    platform::IDirect3DCubeTexture9* GetCubeTexture() const;

protected:
    platform::HRESULT CreateTexture(const TextureDesc& desc, std::uint32_t usage,
                                    platform::D3DFORMAT format, platform::D3DPOOL pool) override;
    platform::D3DRESOURCETYPE GetResourceType() const override {
        return platform::D3DRTYPE_CUBETEXTURE;
    }
    LevelShape GetLevel(std::uint32_t level) const override;
    std::uint32_t UnitsOf(const LevelShape&) const override { return 6; }
    std::uint32_t UnitOf(const SurfaceSelector& layer) const override;
    platform::HRESULT LockUnit(const SurfaceSelector& layer, std::int32_t mode,
                               const platform::RECT* rect, LockedBits& locked) override;
    void UnlockUnit(const SurfaceSelector& layer) override;
    const wchar_t* GetTraceName() const override;
};

// One depth-stencil surface (render targets whose depth cannot be a texture, float shadow
// maps).
class _DepthStencilSurfaceAllocator {
public:
    explicit _DepthStencilSurfaceAllocator(d3dRenderer& renderer);
    ~_DepthStencilSurfaceAllocator();
    _DepthStencilSurfaceAllocator(const _DepthStencilSurfaceAllocator&) = delete;
    _DepthStencilSurfaceAllocator& operator=(const _DepthStencilSurfaceAllocator&) = delete;

    // TextureError 7 when the adapter refuses the format, 9 when creation fails.
    void Create(const TextureDesc& desc);
    TextureDesc GetDesc(std::int32_t usage) const;
    platform::IDirect3DSurface9* GetSurface() const { return surface_; }
    void Release();
    void SetDevice(platform::IDirect3DDevice9* device) { device_ = device; }
    void Trace() const;

private:
    d3dRenderer& renderer_;
    platform::IDirect3DDevice9* device_ = nullptr;
    platform::IDirect3DSurface9* surface_ = nullptr;
};

// Copies the pixels of one lock record into another: the destination's width and height, the
// smaller of the two texel sizes, each record's pitch.
void CopyLockedPixels(const LockedSurface& destination, const LockedSurface& source);

} // namespace d3dRender
} // namespace render
