#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"

namespace render {

// Deferred lighting: applies the lights gathered in the scene texture, which the effect owns
// (a 512 x 512 floating-point render target). One per renderer
// (Renderer::GetApplyLightEffect).
class ApplyLightEffect : public BasicEffect {
public:
    static const wchar_t* const kName;
    static const wchar_t* const kFile;
    static constexpr std::int32_t kPriority = 600;
    static constexpr std::int32_t kSceneSize = 512;

    explicit ApplyLightEffect(EffectImplPtr impl);
    ~ApplyLightEffect() override;

    // The scene texture and the inverse of the current camera's view-projection.
    std::int32_t Begin() override;
    std::int32_t GetPriority() const override { return kPriority; }
    std::wstring GetName() const override { return kName; }

    const TexturePtr& GetSceneTexture() const { return scene_; }

private:
    EffectHandle sceneHandle_;
    EffectHandle inverseViewProjection_;
    TexturePtr scene_;
};

using ApplyLightEffectPtr = boost::intrusive_ptr<ApplyLightEffect>;

// The screen quad the lights are applied over. Every draw shares one node: the instance has
// no parameters of its own.
class ApplyLightEffectInstance : public EffectInstance {
public:
    // The quad's vertices: a position and two four-component texture coordinates.
    static constexpr std::uint32_t kQuadFormat = 0xA0202;

    // On the process-wide renderer's applied-light effect.
    ApplyLightEffectInstance();

    void Apply() override {}
    bool Equals(std::int32_t depth, const EffectInstance& other) const override;
    std::int32_t PassType(std::int32_t depth) const override;
    void SetPassParameters(std::int32_t) override {}

    const geometry::Mesh& GetQuad() const { return quad_; }
    std::int32_t Counter = 0;

private:
    geometry::Mesh quad_;
};

} // namespace render
