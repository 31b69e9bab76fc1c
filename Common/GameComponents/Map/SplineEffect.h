#pragma once
// The effects of the terrain modifiers (the meshes a relief patch lays over its ground): their
// own texture blended with the patch's colour map, lit, fogged and shadowed; and their pass of
// the deferred point lights. One of each per renderer, built from "Effects/splines".
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WarFog.h"
#include "Common/GameComponents/Map/MapEffectSupport.h"

namespace render {
class Renderer;
}

namespace map {

class SplineEffect : public render::BasicEffect,
                     public render::WarFogHelper,
                     public render::ShadowHelper {
public:
    static constexpr const wchar_t* kName = L"SplineEffect";
    static constexpr const wchar_t* kFile = L"Effects/splines";
    static constexpr std::int32_t kPriority = 15;

    explicit SplineEffect(render::EffectImplPtr impl);
    ~SplineEffect() override;

    // "TechDraw", the war fog, the camera, the light and the shadow map ("cLightAmbient" with
    // the depth bias as w). Returns the pass count.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    void SetBaseTexture(render::TexturePtr texture, bool enableAlpha);
    // The patch's colour map and the patch's origin it is laid from.
    void SetColorTexture(render::TexturePtr texture, const math::vec4& origin);

private:
    render::EffectHandle technique_;
    render::EffectHandle viewProjection_;
    render::EffectHandle lightDirection_;
    render::EffectHandle lightDiffuse_;
    render::EffectHandle lightAmbient_;
    render::EffectHandle baseTexture_;
    render::EffectHandle colorTexture_;
    render::EffectHandle enableAlpha_;
    render::EffectHandle origin_;
};

class SplineDeferLightEffect : public render::BasicEffect {
public:
    static constexpr const wchar_t* kName = L"SDLE";
    static constexpr const wchar_t* kFile = L"Effects/splines";
    static constexpr std::int32_t kPriority = 16;

    explicit SplineDeferLightEffect(render::EffectImplPtr impl);
    ~SplineDeferLightEffect() override;

    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

private:
    render::EffectHandle technique_;
    render::EffectHandle viewProjection_;
};

// The renderer's one effect of each, made on first use; null without a renderer.
boost::intrusive_ptr<SplineEffect> GetSplineEffect(render::Renderer* renderer);
boost::intrusive_ptr<SplineDeferLightEffect> GetSplineDeferLightEffect(render::Renderer* renderer);

// One modifier's draw: its texture and alpha switch in the first pass, the patch's colour map
// and origin in the others.
class SplineEffectInstance : public render::EffectInstance {
public:
    explicit SplineEffectInstance(boost::intrusive_ptr<SplineEffect> effect);

    void Apply() override;
    // The first pass only, with the same base texture and alpha switch.
    bool Equals(std::int32_t depth, const render::EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t depth) override;

    void SetColorTexture(render::TexturePtr texture, const math::vec4& origin);

    std::uint8_t EnableAlpha = 0;
    render::TexturePtr BaseTexture;
    render::TexturePtr ColorTexture;
    math::vec4 Origin{0.0f, 0.0f, 0.0f, 0.0f};

private:
    SplineEffect* Effect() const { return static_cast<SplineEffect*>(effect_.get()); }
};

class SplineDeferLightEffectInstance : public UniformEffectInstance {
public:
    explicit SplineDeferLightEffectInstance(boost::intrusive_ptr<SplineDeferLightEffect> effect);
};

} // namespace map
