#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WaterSettings.h"

namespace render {

// The sea's surface: a reflection cube map, a depth-colour gradient and moving bump maps,
// lit by the light camera and shadowed by the shadow map.
class WaterEffect : public BasicEffect, public ShadowHelper, public PointLightHelper {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 500;

    // Looks up the technique and parameters, then loads the default settings' textures.
    explicit WaterEffect(EffectImplPtr impl);
    ~WaterEffect() override;

    // In this order: the reflection, the bump map generated from the height image, the
    // gradient, the numbers, the low-detail bump texture.
    void LoadTextures(const WaterSettings& settings);

    // The technique and the frame's values; the pass count.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    const TexturePtr& GetReflection() const { return reflection_; }
    const TexturePtr& GetGradient() const { return gradient_; }
    const TexturePtr& GetBumpMap() const { return bumpMap_; }
    const TexturePtr& GetLowDetailBump() const { return lowDetailBump_; }

private:
    EffectHandle technique_;
    EffectHandle viewProjection_;
    EffectHandle lightDirection_;
    EffectHandle lightDiffuse_;
    EffectHandle lightAmbient_;
    EffectHandle eye_;
    EffectHandle cubeMap_;
    EffectHandle gradientTexture_;
    EffectHandle bumpTexture_;
    EffectHandle bumpSpeed_;
    EffectHandle parameters_;
    TexturePtr reflection_;
    TexturePtr gradient_;
    TexturePtr bumpMap_;
    TexturePtr lowDetailBump_;
    math::vec4 bumpSpeeds_{0.5f, 0.5f, 0.5f, 0.5f};
    math::vec4 parameterValues_;
};

using WaterEffectPtr = boost::intrusive_ptr<WaterEffect>;

// What the render queue draws water with: every instance is the same.
class WaterEffectInstance : public EffectInstance {
public:
    explicit WaterEffectInstance(BasicEffectPtr effect);

    void Apply() override {}
    bool Equals(std::int32_t, const EffectInstance&) const override { return true; }
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t) override {}
};

// A tileable bump map (V8U8) from a height image's first byte a texel: each texel's two bytes
// are the halved height differences of its horizontal and vertical neighbours, wrapping at the
// edges. A height image that cannot be loaded is logged and gives a flat 1 x 1 map.
TexturePtr CreateBumpMap(const std::wstring& fileName);

} // namespace render
