#pragma once
#include <array>
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/EffectInstance.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WarFog.h"

namespace render {
class Camera;
}

namespace partsys {

// The up and right axes of the three planes particle quads lie in, by the emitters'
// PlaneType: 0 the camera's view plane, 1 the horizontal plane (X and -Z), 2 world up and the
// camera's right vector. Without a camera the view plane is that of X and Y.
struct QuadAxes {
    static constexpr int kPlaneCount = 3;
    std::array<math::vec4, kPlaneCount> Up;
    std::array<math::vec4, kPlaneCount> Right;

    explicit QuadAxes(const render::Camera* camera = nullptr);
};

// The shader effect particles are drawn with, one of three kinds over "Effects/particles". The
// quads of a particle lie in one of three planes, spanned by the pairs of up and right axes
// it uploads: 0 the camera's view plane, 1 the horizontal plane (X and -Z), 2 world up and
// the camera's right vector.
class PartEffect : public render::BasicEffect {
public:
    static constexpr const wchar_t* kFile = L"Effects/particles";
    static constexpr int kAxisCount = QuadAxes::kPlaneCount;

    // Technique by index: 0 "TechReplace", 1 "TechAdd", any other "TechGrass"; the kind's
    // registry name and priority.
    PartEffect(std::int32_t technique, const wchar_t* name, std::int32_t priority,
               render::EffectImplPtr impl);
    ~PartEffect() override;

    std::int32_t GetPriority() const override { return priority_; }
    std::wstring GetName() const override { return name_; }

    // Switches fog off until End, then the technique, the camera's view-projection and axes.
    std::int32_t Begin() override;
    // Fog back on when Begin switched it off.
    void End() override;

    std::int32_t GetTechniqueIndex() const { return techniqueIndex_; }
    const std::array<math::vec4, kAxisCount>& GetUpAxes() const { return upAxes_; }
    const std::array<math::vec4, kAxisCount>& GetRightAxes() const { return rightAxes_; }
    render::EffectHandle GetTextureParameter() const { return texture_; }

protected:
    // The technique, then the view-projection and the axes of the current camera.
    std::int32_t BeginTechnique();
    // Selects the technique and begins it: the number of passes.
    std::int32_t SelectAndBegin();
    // The view-projection and the axes of the current camera (the last camera's without one).
    void SetViewParameters();

private:
    std::int32_t techniqueIndex_;
    // Kept here, so that the registry entry can be left by this class's destructor.
    const wchar_t* name_;
    std::int32_t priority_;
    render::EffectHandle technique_;
    render::EffectHandle texture_;
    render::EffectHandle viewProjection_;
    render::EffectHandle upAxis_;
    render::EffectHandle rightAxis_;
    std::array<math::vec4, kAxisCount> upAxes_;
    std::array<math::vec4, kAxisCount> rightAxes_;
    bool fogWasOn_ = false;
};

using PartEffectPtr = boost::intrusive_ptr<PartEffect>;

// Drawn over what is behind: registered as "PER", priority 710.
class PartEffectReplace : public PartEffect {
public:
    static constexpr const wchar_t* kName = L"PER";
    explicit PartEffectReplace(render::EffectImplPtr impl);
};

// Added to what is behind: registered as "PEA", priority 700.
class PartEffectAdd : public PartEffect {
public:
    static constexpr const wchar_t* kName = L"PEA";
    explicit PartEffectAdd(render::EffectImplPtr impl);
};

// The map's grass: registered as "PEG", priority 690. It leaves fog as it is, receives the
// shadow of the main light, is darkened by the war fog and gives the shader the game time
// ("fTime") to sway the blades by.
class PartEffectGrass : public PartEffect {
public:
    static constexpr const wchar_t* kName = L"PEG";
    explicit PartEffectGrass(render::EffectImplPtr impl);
    std::int32_t Begin() override;
    void End() override;

private:
    render::WarFogHelper warFog_;
    render::ShadowHelper shadow_;
    render::EffectHandle time_;
};

// The effect registered with the process renderer under the kind's name, made and registered
// when there is none; null without a renderer.
PartEffectPtr GetPartEffectAdd();
PartEffectPtr GetPartEffectReplace();
PartEffectPtr GetPartEffectGrass();

// The process-wide table of the three effects by the emitters' Technique: 0 Replace, 1 Add,
// 2 Grass. Empty until CreatePartEffects fills the empty places, or until the first look at
// it after RequestPartEffects (the manager's reset) does, so that a mission that draws no
// particle makes no effect; ReleasePartEffects empties it and ends the request (its
// shutdown).
void CreatePartEffects();
void RequestPartEffects();
void ReleasePartEffects();
// The effect of the table's place, or null for an empty place or an index outside 0..2.
PartEffectPtr GetPartEffect(std::int32_t technique);

// One draw's parameters of particles: the effect and the texture. The render queue batches
// the draws of one texture together in the first pass.
class PartEffectInstance : public render::EffectInstance {
public:
    // The table's Replace effect (none while the table is empty), no texture, technique 0.
    PartEffectInstance();
    ~PartEffectInstance() override;

    // Binds the texture to "tPartTex".
    void Apply() override;
    // In pass 0, another particle instance of the same texture; never in later passes.
    bool Equals(std::int32_t pass, const render::EffectInstance& other) const override;
    // 1 for pass 0, 4 for later passes.
    std::int32_t PassType(std::int32_t pass) const override;
    void SetPassParameters(std::int32_t pass) override;

    void SetEffect(PartEffectPtr effect);
    // The index and the effect of that place of the table.
    void SetEffectType(std::int32_t technique);
    void SetTexture(render::TexturePtr texture) { texture_ = std::move(texture); }

    std::int32_t GetEffectType() const { return technique_; }
    const render::TexturePtr& GetTexture() const { return texture_; }

private:
    render::TexturePtr texture_;
    std::int32_t technique_ = 0;
};

} // namespace partsys
