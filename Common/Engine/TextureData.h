#pragma once
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureLock.h"
#include "Common/Engine/TextureMipLevelData.h"

namespace render {

// How to make a texture again: what archives keep of a texture (model materials, fonts), from
// which the back end rebuilds its implementation whenever it needs one.
class TextureData : public common::basic_counted {
public:
    TextureData() = default;
    ~TextureData() override;

    // The file name; the base has none.
    virtual const std::wstring& GetName() const;
    // The empty description for the base.
    virtual TextureDesc GetDesc() const;
    virtual bool IsStatic() const { return false; }
    virtual bool IsDynamic() const { return false; }
    virtual bool IsRenderTarget() const { return false; }
    virtual bool IsShadowMap() const { return false; }
    // Describes the data on the debugger output.
    virtual void Dump() const;

private:
    friend class boost::serialization::access;
    // No items of its own.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

using TextureDataPtr = boost::intrusive_ptr<TextureData>;

// The one data object that stands for "no texture": every kind test is false, so a texture
// holding it never gets an implementation. Never freed.
TextureDataPtr GetNullTextureData();

// A texture made from a file (by name) or created empty from a description.
class _StaticTextureData : public TextureData {
public:
    _StaticTextureData() = default;
    explicit _StaticTextureData(const std::wstring& name);
    explicit _StaticTextureData(const TextureDesc& desc);

    const std::wstring& GetName() const override { return name_; }
    TextureDesc GetDesc() const override { return desc_; }
    bool IsStatic() const override { return true; }
    void Dump() const override;

private:
    friend class boost::serialization::access;
    // "TextureData" (the base part), "Name". The description is not stored.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::wstring name_;
    TextureDesc desc_;
};

// A texture whose pixels live here, level by level.
class _DynamicTextureData : public TextureData {
public:
    _DynamicTextureData() = default;
    // Builds the levels of the description (SetDescription).
    explicit _DynamicTextureData(const TextureDesc& desc);

    TextureDesc GetDesc() const override { return desc_; }
    bool IsDynamic() const override { return true; }
    void Dump() const override;

    // Replaces the levels by zero-filled ones for the description: a plain texture halves its
    // width and height down to 1 x 1 (or until the requested count), a volume texture also its
    // depth, a cube map is width x width with six faces. The description's level count becomes
    // the number built. Throws TextureError (CreateFailed) for a level too big to hold.
    void SetDescription(const TextureDesc& desc);

    std::vector<TextureMipLevelData>& GetLevels() { return levels_; }
    const std::vector<TextureMipLevelData>& GetLevels() const { return levels_; }

    // Locks the selected surface (the slice of a volume texture, the face of a cube map). A
    // surface held by another lock that excludes this one raises TextureError (MultiLockForWrite);
    // a selector outside the texture raises TextureError (InvalidLockMode).
    LockedSurface Lock(std::int32_t mode, const SurfaceSelector& selector);
    // The same for the rectangle [left, right) x [top, bottom) of the surface, which must lie
    // within it; the record points at its first texel.
    LockedSurface LockRegion(std::int32_t mode, std::int32_t left, std::int32_t top,
                             std::int32_t right, std::int32_t bottom,
                             const SurfaceSelector& selector);
    // Drops one lock of the record's surface, keeping the record's modified flag.
    void Unlock(const LockedSurface& surface);

private:
    friend class boost::serialization::access;
    // "TextureData" (the base part), "Description", "Levels". A load is refused unless the
    // levels are exactly those the description makes, each consistent with its format.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    // Throws the archive's exception unless the levels are those of the description.
    void CheckLevels() const;
    TextureMipLevelData::SurfaceData* FindSurface(const SurfaceSelector& selector,
                                                  TextureMipLevelData*& level);

    TextureDesc desc_;
    std::vector<TextureMipLevelData> levels_;
};

// The description of a render target or shadow map and the viewport that draws into it. Not
// stored in archives.
class _RenderTargetData : public TextureData {
public:
    explicit _RenderTargetData(const TextureDesc& desc);

    TextureDesc GetDesc() const override { return desc_; }
    bool IsRenderTarget() const override { return true; }
    bool IsShadowMap() const override { return desc_.Usage == UsageShadowMap; }
    void Dump() const override;

    const Viewport& GetViewport() const { return viewport_; }

private:
    TextureDesc desc_;
    Viewport viewport_;
};

// The shape of each level a description makes: width, height and surface count.
struct TextureLevelShape {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Surfaces = 0;
};
std::vector<TextureLevelShape> GetLevelShapes(const TextureDesc& desc);

} // namespace render

BOOST_CLASS_EXPORT_KEY2(render::_StaticTextureData, "render::_StaticTextureData")
BOOST_CLASS_EXPORT_KEY2(render::_DynamicTextureData, "render::_DynamicTextureData")
