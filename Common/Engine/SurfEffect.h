#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"

namespace render {

// The shore surf: strips drawn with a scrolling texture that each instance brings.
class SurfEffect : public BasicEffect {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 1200;

    explicit SurfEffect(EffectImplPtr impl);
    ~SurfEffect() override;

    // The first technique, the camera and the two time values; the pass count.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    void SetTexture(TexturePtr texture);
    // Set by the owner before drawing.
    void SetTime(float first, float second) {
        time_[0] = first;
        time_[1] = second;
    }

private:
    EffectHandle viewProjection_;
    EffectHandle timeHandle_;
    EffectHandle texture_;
    float time_[2] = {0.0f, 0.0f};
};

using SurfEffectPtr = boost::intrusive_ptr<SurfEffect>;

// A surf strip's texture; strips of one texture (or of textures made from the same data)
// draw together.
class SurfEffectInstance : public EffectInstance {
public:
    explicit SurfEffectInstance(BasicEffectPtr effect);

    void Apply() override;
    bool Equals(std::int32_t depth, const EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t depth) override;

    TexturePtr Texture;
};

} // namespace render
