#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace render {
class Texture;
}

namespace map {

class MapInfo;

// The map's noise texture: 512 x 512 texels of two bytes of Gaussian noise, with mip levels
// that average the level above, and the scale that maps patch metres to its texels.
struct NoiseTexture {
    static constexpr std::int32_t kSize = 512;

    boost::intrusive_ptr<render::Texture> Texture;
    std::int32_t Level = 1;
    std::int32_t Size = kSize;
    float Scale = 0.0f;

    // Builds the texture for the map parameters; anything failing leaves it without texture.
    void Build(const MapInfo& info);
    void Release();
};

} // namespace map
