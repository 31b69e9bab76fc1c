/*
 * Locks one level of a texture for direct access to its texels and unlocks it through the same
 * object that locked it. A separate check tells whether the creation data holds texels of the
 * needed size.
 */
#include "Common/GameComponents/Map/TextureTexels.h"

#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureImpl.h"

namespace map {

TextureTexels::TextureTexels(const render::Texture& texture, std::int32_t mode,
                             std::int32_t level) {
    render::SurfaceSelector selector;
    selector.MipLevel = level;
    // An implementation rules out the creation data: when its lock yields no pixels, the object
    // stays invalid.
    if (texture.GetImpl()) {
        impl_ = texture.GetImpl();
        surface_ = impl_->Lock(mode, selector);
        return;
    }
    data_ = dynamic_cast<render::_DynamicTextureData*>(texture.GetData().get());
    if (data_) surface_ = data_->Lock(mode, selector);
}

TextureTexels::~TextureTexels() {
    if (surface_.Pixels == nullptr) return;
    if (impl_) {
        impl_->Unlock(surface_);
    } else if (data_) {
        data_->Unlock(surface_);
    }
}

bool HasTexels(const render::Texture& texture, std::int32_t side, std::int32_t bytesPerTexel) {
    const auto* data = dynamic_cast<const render::_DynamicTextureData*>(texture.GetData().get());
    if (data == nullptr || data->GetLevels().empty()) return false;
    // Only the first level and its first surface count; 4-byte texels also pass when 1 byte is
    // asked for.
    const render::TextureMipLevelData& level = data->GetLevels().front();
    return level.GetWidth() == side && level.GetHeight() == side &&
           level.GetBytesPerTexel() >= bytesPerTexel && !level.GetSurfaces().empty() &&
           level.GetSurfaces().front().GetPixels() != nullptr;
}

} // namespace map
