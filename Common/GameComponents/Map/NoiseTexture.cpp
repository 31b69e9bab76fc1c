/*
 * Creates a noise texture and fills it lazily from a saved random source. Build keeps a copy of
 * the source in unwritten_ and moves the runtime generator on; GetTexture later replays the copy
 * into the texels. Later random draws therefore do not depend on when, or whether, the texture is
 * used.
 */
#include "Common/GameComponents/Map/NoiseTexture.h"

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

// Must agree with the V8U8 format set in Build, which has two 8-bit channels.
constexpr std::int32_t kNoiseBytesPerTexel = 2;

// Every level's texels: the top one from the source's values, each byte the low 8 bits of
// trunc(127 x value), in rows; each further one the average of the four texels above.
void FillNoiseLevels(const render::Texture& texture, std::int32_t levels,
                     math::GaussianSource source) {
    {
        // The enclosing block ends the write lock on level 0 before the loop below locks it for
        // reading.
        TextureTexels top(texture, render::LockWrite, 0);
        if (!top.IsValid()) throw std::runtime_error("noise texture without texels");
        std::vector<float> row(static_cast<std::size_t>(top.Width()) * kNoiseBytesPerTexel);
        for (std::int32_t y = 0; y < top.Height(); ++y) {
            source.Draw(row.data(), row.size());
            const float* value = row.data();
            for (std::int32_t x = 0; x < top.Width(); ++x) {
                std::uint8_t* texel = top.Texel(x, y);
                for (std::int32_t b = 0; b < kNoiseBytesPerTexel; ++b) {
                    // 0.5 scales to 63.5 and is stored as 63; -0.5 gives -63, stored as 193.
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
                    // Texel (3, 1) takes its four values from (6, 2), (7, 2), (6, 3) and (7, 3) of
                    // the level above.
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

NoiseTexture::NoiseTexture() = default;

NoiseTexture::~NoiseTexture() = default;

void NoiseTexture::Build(const MapInfo& info) {
    const float d = static_cast<float>(info.TerrainCellsPerPatch());
    // With 32 cells per patch and a patch size of 64 this is 30 / 2048, about 0.0146. It is set
    // even if no texture can be made.
    Scale = (d - 2.0f) / (d * info.PatchSize());
    Release();
    try {
        render::TextureDesc desc;
        desc.Type = render::TexturePlain;
        desc.Usage = render::UsageDynamic;
        desc.Width = desc.Height = Size;
        desc.Depth = 1;
        desc.MipLevels = Level;
        desc.Format = render::FormatV8U8;
        boost::intrusive_ptr<render::Texture> texture(new render::Texture(desc));
        // Checks that the texels can be locked before the generator is touched.
        if (!TextureTexels(*texture, render::LockRead, 0).IsValid()) return;
        // The top level's values, taken now and drawn when the texels are first wanted.
        math::GaussianSource source = math::GaussianSource::Current();
        // Copied before Draw advances the source. Drawing to null skips the values, 512 x 512 x 2
        // = 524288 at the default size, which must match what FillNoiseLevels draws for the top
        // level.
        unwritten_ = source;
        source.Draw(nullptr, static_cast<std::size_t>(Size) * Size * kNoiseBytesPerTexel);
        source.MakeCurrent();
        texture_ = std::move(texture);
    } catch (const std::exception&) { Release(); }
}

void NoiseTexture::Release() {
    texture_.reset();
    // Dropped with the texture, so that an old source never fills a new one.
    unwritten_.reset();
}

const boost::intrusive_ptr<render::Texture>& NoiseTexture::GetTexture() const {
    if (texture_ && unwritten_) {
        const math::GaussianSource source = *unwritten_;
        // Cleared first, so the fill is tried only once; if it throws, the texture is dropped.
        unwritten_.reset();
        try {
            // The level count comes from the texture itself, since the public Level may have
            // changed since Build.
            FillNoiseLevels(*texture_, texture_->GetData()->GetDesc().MipLevels, source);
        } catch (const std::exception&) { texture_.reset(); }
    }
    return texture_;
}

} // namespace map
