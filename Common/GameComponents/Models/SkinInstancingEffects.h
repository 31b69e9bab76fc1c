#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/BasicEffect.h"
#include "Common/Engine/EffectHelpers.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/WarFog.h"
#include "Common/GameComponents/Models/SkinEffects.h"

namespace models {

class ModelEffectInstance;

// The effects that draw a rigid subset for many objects at once: the model mesh in stream 0
// and one instance record per object in stream 1. A record starts with the first three
// columns of (the subset's bone transform x the object's world matrix); the variants append
// their frame values. Each variant owns its vertex declaration and, while it lives, its entry
// in the renderer's registry.
class SkinInstancingEffectBase : public render::BasicEffect,
                                 public render::WarFogHelper,
                                 public render::ShadowHelper,
                                 public render::PointLightHelper {
public:
    // Bytes of the record's matrix part.
    static constexpr std::int32_t kMatrixBytes = 48;

    ~SkinInstancingEffectBase() override;

    // Gives the vertex declaration back to the renderer.
    virtual void ReleaseDeclaration();
    std::int32_t GetPriority() const override { return priority_; }
    std::wstring GetName() const override { return name_; }
    // The material of the instance's subset.
    virtual void SetMaterial(const ModelEffectInstance& instance) = 0;
    // The instance's record, GetInstanceSize bytes at destination.
    virtual void WriteInstance(void* destination, const ModelEffectInstance& instance) const;
    virtual std::int32_t GetInstanceSize() const { return kMatrixBytes; }

    const std::vector<render::VertexElement>& GetVertexElements() const { return elements_; }

protected:
    SkinInstancingEffectBase(render::EffectImplPtr impl, const wchar_t* name, std::int32_t priority,
                             const wchar_t* const (&techniques)[3]);

    // The record's 12 matrix floats into values; the count written.
    static std::size_t WriteMatrixPart(float* values, const ModelEffectInstance& instance);
    // Has the renderer make the declaration of the elements.
    void CreateDeclaration(std::vector<render::VertexElement> elements);
    // The renderer draws with this variant's declaration (first thing in Begin).
    void SetDeclaration();
    // "cMatDiffuse" and "cMatAmbient" with w 0.
    void SetMaterialColours(const ModelEffectInstance& instance);

    SkinBeginHandles begin_;
    render::EffectHandle materialAmbient_;
    render::EffectHandle materialDiffuse_;
    render::EffectHandle baseTexture_;

private:
    const wchar_t* name_;
    std::int32_t priority_;
    std::vector<render::VertexElement> elements_;
    render::VertexDeclaration* declaration_ = nullptr;
};

// What tells the five mesh variants apart.
struct MeshInstancingVariant {
    std::int32_t FrameCount;
    const wchar_t* Name;
    std::int32_t Priority;
    const wchar_t* Techniques[3]; // drawing, shadow-map pass, deferred lighting
};
inline constexpr MeshInstancingVariant kMeshInstancingVariants[] = {
    {1, L"MSkin1", 202, {L"TechDrawInst1", L"TechShadowInst1", L"TechDeferLight1"}},
    {4, L"MSkin4", 204, {L"TechDrawInst4", L"TechShadowInst4", L"TechDeferLight4"}},
    {16, L"MSkin16", 206, {L"TechDrawInst16", L"TechShadowInst16", L"TechDeferLight16"}},
    {24, L"MSkin24", 208, {L"TechDrawInst24", L"TechShadowInst24", L"TechDeferLight24"}},
    {32, L"MSkin32", 210, {L"TechDrawInst32", L"TechShadowInst32", L"TechDeferLight32"}},
};
constexpr std::size_t kMeshInstancingVariantCount =
    sizeof(kMeshInstancingVariants) / sizeof(kMeshInstancingVariants[0]);

// A mesh subset of up to FrameCount frames: one value per frame (its damage, or -1 when the
// frame is hidden or beyond the subset's frames), then, above one frame, the StartFrame.
class SkinMeshInstancingEffect : public SkinInstancingEffectBase {
public:
    std::int32_t Begin() override;
    void SetMaterial(const ModelEffectInstance& instance) override;
    void WriteInstance(void* destination, const ModelEffectInstance& instance) const override;
    std::int32_t GetInstanceSize() const override;
    std::int32_t GetFrameCount() const { return frameCount_; }

protected:
    SkinMeshInstancingEffect(render::EffectImplPtr impl, const MeshInstancingVariant& variant);

private:
    std::int32_t frameCount_;
    render::EffectHandle damageTexture_;
};

// The mesh variant of kMeshInstancingVariants[Index], registered under its own name.
template <std::size_t Index>
class SkinMeshInstancingVariant final : public SkinMeshInstancingEffect {
public:
    static constexpr const wchar_t* kName = kMeshInstancingVariants[Index].Name;
    static constexpr const wchar_t* kFile = L"Effects/mskin";

    explicit SkinMeshInstancingVariant(render::EffectImplPtr impl)
        : SkinMeshInstancingEffect(std::move(impl), kMeshInstancingVariants[Index]) {}
};
using SkinMeshInstancingEffect1 = SkinMeshInstancingVariant<0>;
using SkinMeshInstancingEffect4 = SkinMeshInstancingVariant<1>;
using SkinMeshInstancingEffect16 = SkinMeshInstancingVariant<2>;
using SkinMeshInstancingEffect24 = SkinMeshInstancingVariant<3>;
using SkinMeshInstancingEffect32 = SkinMeshInstancingVariant<4>;

// A single-frame billboard subset: the record ends with the visibility of frame 0. Drawn as
// the skinned billboard is: turned to the camera, or to the light in the shadow-map pass.
class SkinBillboardInstancingEffect1 : public SkinInstancingEffectBase {
public:
    static constexpr const wchar_t* kName = L"BBSkin1";
    static constexpr const wchar_t* kFile = L"Effects/bbskin";
    static constexpr std::int32_t kPriority = 214;

    explicit SkinBillboardInstancingEffect1(render::EffectImplPtr impl);

    std::int32_t Begin() override;
    void SetMaterial(const ModelEffectInstance& instance) override;
    void WriteInstance(void* destination, const ModelEffectInstance& instance) const override;
    std::int32_t GetInstanceSize() const override { return kMatrixBytes + 4; }
};

using SkinInstancingEffectPtr = boost::intrusive_ptr<SkinInstancingEffectBase>;

// The number of instancing effects, indexed by an EffectClass's instancing bucket minus one.
constexpr std::size_t kInstancingEffectCount = 6;
// The mesh variant of that index (0..4) registered with the process renderer, made when there
// is none; null without a renderer or for another index.
SkinInstancingEffectPtr GetSkinMeshInstancingEffect(std::size_t index);
SkinInstancingEffectPtr GetSkinBillboardInstancingEffect1();

} // namespace models
