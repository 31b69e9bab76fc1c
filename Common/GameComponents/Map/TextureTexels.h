#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureLock.h"

namespace map {

// One locked level of a texture whose pixels the program keeps (a dynamic texture): through
// its implementation when it has one, else through its creation data. Unlocked when it goes.
class TextureTexels {
public:
    TextureTexels(const render::Texture& texture, std::int32_t mode, std::int32_t level = 0);
    ~TextureTexels();
    TextureTexels(const TextureTexels&) = delete;
    TextureTexels& operator=(const TextureTexels&) = delete;

    // False for a texture without pixels of its own (a file's, or none).
    bool IsValid() const { return surface_.Pixels != nullptr; }
    std::int32_t Width() const { return surface_.Width; }
    std::int32_t Height() const { return surface_.Height; }
    std::int32_t BytesPerTexel() const { return surface_.BytesPerTexel; }
    std::uint8_t* Texel(std::int32_t x, std::int32_t y) const {
        return surface_.Pixels + std::int64_t(y) * surface_.Pitch +
               std::int64_t(x) * surface_.BytesPerTexel;
    }
    void MarkModified() { surface_.Modified = 1; }

private:
    render::TextureImplPtr impl_;
    boost::intrusive_ptr<render::_DynamicTextureData> data_;
    render::LockedSurface surface_;
};

// Whether the texture keeps pixels whose first level is side x side texels of at least
// bytesPerTexel bytes each.
bool HasTexels(const render::Texture& texture, std::int32_t side, std::int32_t bytesPerTexel);

} // namespace map
