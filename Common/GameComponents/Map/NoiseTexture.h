#pragma once
#include <cstdint>
#include <optional>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Random.h"

namespace render {
class Texture;
}

namespace map {

class MapInfo;

// The map's noise texture: 512 x 512 texels of two bytes of Gaussian noise, with mip levels
// that average the level above, and the scale that maps patch metres to its texels.
//
// Building it takes its values off the runtime generator at once (the generator moves past
// them, as it would drawing each), but writes the texels only when the texture is first asked
// for: a load pays for moving the generator, and the texels cost nothing until drawn with.
class NoiseTexture {
public:
    static constexpr std::int32_t kSize = 512;

    NoiseTexture();
    ~NoiseTexture();

    // Builds the texture for the map parameters; anything failing leaves it without texture
    // (and, when no texels could be had, the generator where it was).
    void Build(const MapInfo& info);
    void Release();
    // The texture, its texels written on the first call; null when there is none.
    const boost::intrusive_ptr<render::Texture>& GetTexture() const;

    std::int32_t Level = 1;
    std::int32_t Size = kSize;
    float Scale = 0.0f;

private:
    mutable boost::intrusive_ptr<render::Texture> texture_;
    // Where the texels' values start, until they are written.
    mutable std::optional<math::GaussianSource> unwritten_;
};

} // namespace map
