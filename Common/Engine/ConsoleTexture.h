#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureImpl.h"

namespace render {

class ConsoleRenderer;

// The console back end's textures: they keep what they are made of in memory and draw
// nothing. The base cannot be locked; each leaves the console renderer's texture registry when
// it goes.
class ConsoleTextureImpl : public TextureImpl {
public:
    explicit ConsoleTextureImpl(ConsoleRenderer& renderer);
    ~ConsoleTextureImpl() override;

    // Both throw "Can't lock Texture".
    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& selector) override;
    LockedSurface LockRegion(std::int32_t mode, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom,
                             const SurfaceSelector& selector) override;
    void Unlock(const LockedSurface& surface) override;
    void Create(const TextureDesc& desc) override;
    void LoadFromBuffer(const poly::PolyBuf& buffer) override;
    void Save(const std::wstring& fileName, ImageFileFormat format,
              poly::PolyContext folder) override;
    void Commit(bool force) override;
    // All zero with the undefined format.
    TextureDesc GetDesc() const override;

    std::wstring GetName() const override;
    bool HasName() const override { return !GetName().empty(); }

protected:
    ConsoleRenderer& GetRenderer() const { return renderer_; }

private:
    ConsoleRenderer& renderer_;
};

// A texture made from a file (its bytes, whole) or empty from a description.
class StaticConsoleTextureImpl : public ConsoleTextureImpl {
public:
    StaticConsoleTextureImpl(ConsoleRenderer& renderer, TextureDataPtr data,
                             poly::PolyContext folder);
    ~StaticConsoleTextureImpl() override;

    // The whole pixel buffer, whatever the selector; a file's bytes lie as one row.
    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& selector) override;
    // A zero-filled buffer of the description's size, one level.
    void Create(const TextureDesc& desc) override;
    // The file's bytes: a 1 x 1 texture of the raw-file format.
    void LoadFromBuffer(const poly::PolyBuf& buffer) override;
    TextureDesc GetDesc() const override { return desc_; }
    TextureDataPtr GetData() const override { return data_; }

    // The file's name in its folder, or the creation data's name.
    std::wstring GetName() const override;
    void SetFullName(const std::wstring& fullName) { fullName_ = fullName; }
    const std::vector<std::uint8_t>& GetPixels() const { return pixels_; }

private:
    TextureDataPtr data_;
    poly::PolyContext folder_;
    std::wstring fullName_;
    std::vector<std::uint8_t> pixels_;
    TextureDesc desc_;
};

// A texture whose levels live in its dynamic creation data.
class DynamicConsoleTextureImpl : public ConsoleTextureImpl {
public:
    DynamicConsoleTextureImpl(ConsoleRenderer& renderer,
                              boost::intrusive_ptr<_DynamicTextureData> data);
    ~DynamicConsoleTextureImpl() override;

    // Locks and unlocks the surfaces of the data.
    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& selector) override;
    void Unlock(const LockedSurface& surface) override;
    TextureDesc GetDesc() const override { return data_->GetDesc(); }
    TextureDataPtr GetData() const override { return data_; }
    std::wstring GetName() const override { return data_->GetName(); }

private:
    boost::intrusive_ptr<_DynamicTextureData> data_;
};

// A render target or shadow map: only its description.
class RTSMConsoleTextureImpl : public ConsoleTextureImpl {
public:
    RTSMConsoleTextureImpl(ConsoleRenderer& renderer, TextureDataPtr data, const TextureDesc& desc);
    ~RTSMConsoleTextureImpl() override;

    TextureDesc GetDesc() const override { return desc_; }
    TextureDataPtr GetData() const override { return data_; }
    // Render targets have no name.
    std::wstring GetName() const override { return std::wstring(); }

private:
    TextureDataPtr data_;
    TextureDesc desc_;
};

} // namespace render
