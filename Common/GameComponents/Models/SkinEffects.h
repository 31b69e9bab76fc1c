#pragma once
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/WarFog.h"

namespace render {
class DirLight;
}

namespace models {

class ModelEffectInstance;
class Subset;

// How the skinned effects draw now, from the renderer's state: point lights deferred, into the
// shadow map, or normally with the main light, war fog and shadows.
enum class SkinDrawMode { Normal, ShadowMap, DeferredLighting };
SkinDrawMode CurrentSkinDrawMode();

// A colour as the skinned effects upload it: its alpha 0.
math::vec4 ColourWithoutAlpha(const math::color4& colour);

// The main light's values the skinned effects upload; zero without a light.
struct MainLightValues {
    math::vec3 Direction;
    math::vec4 Diffuse;
    math::vec4 Ambient;

    explicit MainLightValues(const render::DirLight* light);
};

// What a skinned effect's Begin sets: the techniques of the three draw modes, the camera's
// and the main light's parameters and, on billboards, their axes.
struct SkinBeginHandles {
    render::EffectHandle Draw = 0;
    render::EffectHandle Shadow = 0;
    render::EffectHandle Deferred = 0;
    render::EffectHandle ViewProjection = 0;
    render::EffectHandle LightDirection = 0;
    render::EffectHandle LightDiffuse = 0;
    render::EffectHandle LightAmbient = 0;
    render::EffectHandle BillboardUp = 0;
    render::EffectHandle BillboardRight = 0;

    // The techniques by name and the parameters but the billboard axes.
    SkinBeginHandles(render::EffectImpl& impl, const wchar_t* draw, const wchar_t* shadow,
                     render::EffectHandle deferred);
    // "vBillBrdUp" and "vBillBrdRight".
    void FindBillboardAxes(render::EffectImpl& impl);
};

// Begin of a skinned mesh effect: deferred lighting with the view-projection; the shadow-map
// pass; or the main light with war fog and the shadow map of the alternate bias, which the
// light's direction carries in w. The number of passes.
std::int32_t BeginSkinMesh(render::EffectImpl& impl, const SkinBeginHandles& handles,
                           const render::WarFogHelper& fog, const render::ShadowHelper& shadow);
// Begin of a skinned billboard effect: the billboards turn to the camera (to the light in the
// shadow-map pass, drawing no war fog) and receive no shadow; the light's direction has w 0.
std::int32_t BeginSkinBillboard(render::EffectImpl& impl, const SkinBeginHandles& handles,
                                const render::WarFogHelper& fog,
                                const render::ShadowHelper& shadow);

// What the skinned-mesh and skinned-billboard effects share: the skinning parameters, the
// material and light parameters, the techniques of the three draw modes, and the registry
// entry they leave when they go.
class SkinEffect : public render::BasicEffect,
                   public render::WarFogHelper,
                   public render::ShadowHelper,
                   public render::PointLightHelper {
public:
    ~SkinEffect() override;

    std::int32_t GetPriority() const override { return priority_; }
    std::wstring GetName() const override { return name_; }

    // The subset's material; only its texture in the shadow-map pass and with deferred
    // lighting.
    virtual void SetMaterial(const Subset& subset) = 0;
    // "vParams", "matWorld", then the palette's bone transforms ("arrBones") and one vector
    // per frame ("arrFrames") of the instance.
    void SetInstanceParameters(const ModelEffectInstance& instance);

protected:
    SkinEffect(render::EffectImplPtr impl, const wchar_t* name, std::int32_t priority);

    // "cMatDiffuse" and "cMatAmbient" with w 0.
    void SetMaterialColours(const Subset& subset);

    SkinBeginHandles begin_;
    render::EffectHandle bones_;
    render::EffectHandle frames_;
    render::EffectHandle params_;
    render::EffectHandle materialAmbient_;
    render::EffectHandle materialDiffuse_;
    render::EffectHandle baseTexture_;
    render::EffectHandle world_;

private:
    // Kept here, so that the registry entry can be left by this class's destructor.
    const wchar_t* name_;
    std::int32_t priority_;
};

// The effect of mesh subsets: registered as "MSkin", priority 200. Meshes receive the main
// light's shadow and show their damage through a damage texture.
class SkinMeshEffect : public SkinEffect {
public:
    static constexpr const wchar_t* kName = L"MSkin";
    static constexpr const wchar_t* kFile = L"Effects/mskin";
    static constexpr std::int32_t kPriority = 200;

    explicit SkinMeshEffect(render::EffectImplPtr impl);

    std::int32_t Begin() override;
    void SetMaterial(const Subset& subset) override;

private:
    render::EffectHandle damageTexture_;
};

// The effect of billboard subsets (EffectClass bit 0): registered as "BBSkin", priority 212.
// Billboards turn to the camera (or to the light in the shadow-map pass), receive no shadow
// and take the game time with their right axis.
class SkinBillboardEffect : public SkinEffect {
public:
    static constexpr const wchar_t* kName = L"BBSkin";
    static constexpr const wchar_t* kFile = L"Effects/bbskin";
    static constexpr std::int32_t kPriority = 212;

    explicit SkinBillboardEffect(render::EffectImplPtr impl);

    std::int32_t Begin() override;
    void SetMaterial(const Subset& subset) override;
};

using SkinEffectPtr = boost::intrusive_ptr<SkinEffect>;

// The effect registered with the process renderer under the kind's name, made on its effect
// file and registered when there is none; null without a renderer. An effect file that
// cannot be loaded fails here and registers nothing.
SkinEffectPtr GetSkinMeshEffect();
SkinEffectPtr GetSkinBillboardEffect();

} // namespace models
