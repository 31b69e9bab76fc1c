#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/FileSystem/PolyBuf.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/Engine/ManagedResource.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureLock.h"

namespace render {

// A back end's texture: the object a graphics interface binds, rebuilt from the texture's
// creation data whenever needed. It leaves its back end's texture registry when it goes.
class TextureImpl : public common::basic_counted, public BasicManagedResource {
public:
    TextureImpl() = default;

    virtual LockedSurface Lock(std::int32_t mode, const SurfaceSelector& selector) = 0;
    // The rectangle [left, right) x [top, bottom); the record points at its first texel.
    virtual LockedSurface LockRegion(std::int32_t mode, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom,
                                     const SurfaceSelector& selector) = 0;
    virtual void Unlock(const LockedSurface& surface) = 0;
    virtual void Create(const TextureDesc& desc) = 0;
    virtual void LoadFromBuffer(const poly::PolyBuf& buffer) = 0;
    virtual void Save(const std::wstring& fileName, ImageFileFormat format,
                      poly::PolyContext folder) = 0;
    // Uploads pending changes (dynamic textures of a graphics interface).
    virtual void Commit(bool force) = 0;
    // Writes "Basic Pure Virtual TextureImpl" to the debugger output.
    virtual void Dump() const;
    virtual TextureDesc GetDesc() const = 0;
    // The creation data the implementation was made from; none for the base.
    virtual TextureDataPtr GetData() const;
};

using TextureImplPtr = boost::intrusive_ptr<TextureImpl>;

} // namespace render
