#include "Common/GameComponents/Map/NoiseTexture.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <vector>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureLock.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/TextureTexels.h"

namespace map {

namespace {

constexpr std::int32_t kNoiseBytesPerTexel = 2;

void FillNoiseLevels(const render::Texture& texture, std::int32_t levels) {
    {
        TextureTexels top(texture, render::LockWrite, 0);
        if (!top.IsValid()) throw std::runtime_error("noise texture without texels");
        // A row's values drawn at once: the same values in the same order as one draw per
        // byte, in a fraction of the time.
        std::vector<float> row(static_cast<std::size_t>(top.Width()) * kNoiseBytesPerTexel);
        for (std::int32_t y = 0; y < top.Height(); ++y) {
            math::RandomGaussians(row.data(), row.size());
            const float* value = row.data();
            for (std::int32_t x = 0; x < top.Width(); ++x) {
                std::uint8_t* texel = top.Texel(x, y);
                for (std::int32_t b = 0; b < kNoiseBytesPerTexel; ++b) {
                    const auto scaled = static_cast<std::int32_t>(127.0f * *value++);
                    texel[b] = static_cast<std::uint8_t>(scaled & 0xFF);
                }
            }
        }
        top.MarkModified();
    }
    for (std::int32_t level = 1; level < levels; ++level) {
        const TextureTexels above(texture, render::LockRead, level - 1);
        TextureTexels below(texture, render::LockWrite, level);
        if (!above.IsValid() || !below.IsValid()) throw std::runtime_error("noise level missing");
        for (std::int32_t y = 0; y < below.Height(); ++y) {
            for (std::int32_t x = 0; x < below.Width(); ++x) {
                for (std::int32_t b = 0; b < kNoiseBytesPerTexel; ++b) {
                    const std::int32_t sum =
                        above.Texel(2 * x, 2 * y)[b] + above.Texel(2 * x + 1, 2 * y)[b] +
                        above.Texel(2 * x, 2 * y + 1)[b] + above.Texel(2 * x + 1, 2 * y + 1)[b];
                    below.Texel(x, y)[b] = static_cast<std::uint8_t>(sum / 4);
                }
            }
        }
        below.MarkModified();
    }
}

} // namespace

void NoiseTexture::Build(const MapInfo& info) {
    const float d = static_cast<float>(info.TerrainCellsPerPatch());
    Scale = (d - 2.0f) / (d * info.PatchSize());
    Texture.reset();
    try {
        render::TextureDesc desc;
        desc.Type = render::TexturePlain;
        desc.Usage = render::UsageDynamic;
        desc.Width = desc.Height = Size;
        desc.Depth = 1;
        desc.MipLevels = Level;
        desc.Format = render::FormatV8U8;
        boost::intrusive_ptr<render::Texture> texture(new render::Texture(desc));
        FillNoiseLevels(*texture, texture->GetData()->GetDesc().MipLevels);
        Texture = std::move(texture);
    } catch (const std::exception&) { Texture.reset(); }
}

void NoiseTexture::Release() {
    Texture.reset();
}

} // namespace map
