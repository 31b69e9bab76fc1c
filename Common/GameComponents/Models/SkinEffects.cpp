#include "Common/GameComponents/Models/SkinEffects.h"

#include "Common/Engine/Camera.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Models/ModelEffectInstance.h"
#include "Common/GameComponents/Models/Subset.h"

namespace models {

namespace {

math::vec4 ColourWithoutAlpha(const math::color4& colour) {
    return {colour.r, colour.g, colour.b, 0.0f};
}

float BillboardGameTime() {
    return GameTimer::Instance().GetClock().GetGameTime();
}

} // namespace

SkinDrawMode CurrentSkinDrawMode() {
    if (render::PointLightHelper::IsDeferredLighting()) return SkinDrawMode::DeferredLighting;
    const render::Renderer* renderer = ::GetRenderer();
    if (renderer != nullptr && (renderer->GetRenderModeFlags() & render::Renderer::ShadowPass))
        return SkinDrawMode::ShadowMap;
    return SkinDrawMode::Normal;
}

MainLightValues::MainLightValues(const render::DirLight* light) {
    if (light == nullptr) return;
    Direction = light->Dir;
    Diffuse = ColourWithoutAlpha(light->Diffuse);
    Ambient = ColourWithoutAlpha(light->Ambient);
}

// ---- SkinEffect ----

SkinEffect::SkinEffect(render::EffectImplPtr impl, const wchar_t* name, std::int32_t priority)
    : BasicEffect(std::move(impl)), WarFogHelper(*GetImpl()), ShadowHelper(*GetImpl()),
      PointLightHelper(*GetImpl(), PointLightHelper::Technique::Wanted), name_(name),
      priority_(priority) {
    render::EffectImpl& e = *GetImpl();
    techniqueDraw_ = e.GetTechniqueByName(L"TechDraw");
    techniqueShadow_ = e.GetTechniqueByName(L"TechShadow");
    bones_ = e.GetParameterByName(L"arrBones");
    frames_ = e.GetParameterByName(L"arrFrames");
    params_ = e.GetParameterByName(L"vParams");
    materialAmbient_ = e.GetParameterByName(L"cMatAmbient");
    lightDiffuse_ = e.GetParameterByName(L"cLightDiffuse");
    lightAmbient_ = e.GetParameterByName(L"cLightAmbient");
    lightDirection_ = e.GetParameterByName(L"vLightDir");
    materialDiffuse_ = e.GetParameterByName(L"cMatDiffuse");
    baseTexture_ = e.GetParameterByName(L"tBaseTexture");
    viewProjection_ = e.GetParameterByName(L"matViewProj");
    world_ = e.GetParameterByName(L"matWorld");
}

SkinEffect::~SkinEffect() {
    LeaveRegistry();
}

void SkinEffect::SetInstanceParameters(const ModelEffectInstance& instance) {
    render::EffectImpl& e = *GetImpl();
    e.SetVector(params_, instance.GetParams());
    e.SetMatrix(world_, instance.GetWorldMatrix());
    const auto& bones = instance.GetBoneTransforms();
    e.SetMatrixPointerArray(bones_, bones.data(), static_cast<std::int32_t>(bones.size()));
    const auto& frames = instance.GetFrameVectors();
    e.SetVectorArray(frames_, frames.data(), static_cast<std::int32_t>(frames.size()));
}

void SkinEffect::SetMaterialColours(const Subset& subset) {
    render::EffectImpl& e = *GetImpl();
    e.SetVector(materialDiffuse_, ColourWithoutAlpha(subset.Material.Diffuse));
    e.SetVector(materialAmbient_, ColourWithoutAlpha(subset.Material.Ambient));
}

void SkinEffect::SetLight(const MainLightValues& light, float w) {
    render::EffectImpl& e = *GetImpl();
    const math::vec3& d = light.Direction;
    e.SetVector(lightDirection_, math::vec4(d.x, d.y, d.z, w));
    e.SetVector(lightDiffuse_, light.Diffuse);
    e.SetVector(lightAmbient_, light.Ambient);
}

std::int32_t SkinEffect::BeginTechnique(render::EffectHandle technique) {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(technique);
    return e.Begin();
}

// ---- SkinMeshEffect ----

SkinMeshEffect::SkinMeshEffect(render::EffectImplPtr impl)
    : SkinEffect(std::move(impl), kName, kPriority),
      damageTexture_(GetImpl()->GetParameterByName(L"tDamageTexture")) {}

std::int32_t SkinMeshEffect::Begin() {
    render::EffectImpl& e = *GetImpl();
    switch (CurrentSkinDrawMode()) {
        case SkinDrawMode::DeferredLighting:
            e.SetTechnique(GetTechnique());
            e.SetMatrix(viewProjection_, render::CurrentViewProjection());
            return e.Begin();
        case SkinDrawMode::ShadowMap: {
            const std::int32_t passes = BeginTechnique(techniqueShadow_);
            ApplyShadowPass(e);
            return passes;
        }
        case SkinDrawMode::Normal:
            break;
    }
    const MainLightValues light(render::RequireRenderer().GetLightCamera());
    const std::int32_t passes = BeginTechnique(techniqueDraw_);
    ApplyWarFog(e);
    const float bias = ApplyAlternate(e);
    SetLight(light, bias);
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    return passes;
}

void SkinMeshEffect::SetMaterial(const Subset& subset) {
    SetTexture(baseTexture_, subset.Material.Texture);
    if (CurrentSkinDrawMode() != SkinDrawMode::Normal) return;
    render::EffectImpl& e = *GetImpl();
    e.SetVector(materialDiffuse_, ColourWithoutAlpha(subset.Material.Diffuse));
    SetTexture(damageTexture_, subset.DamageTexture);
    e.SetVector(materialAmbient_, ColourWithoutAlpha(subset.Material.Ambient));
}

// ---- SkinBillboardEffect ----

SkinBillboardEffect::SkinBillboardEffect(render::EffectImplPtr impl)
    : SkinEffect(std::move(impl), kName, kPriority),
      billboardUp_(GetImpl()->GetParameterByName(L"vBillBrdUp")),
      billboardRight_(GetImpl()->GetParameterByName(L"vBillBrdRight")) {}

void SkinBillboardEffect::SetBillboardAxes(const math::vec3& up, const math::vec3& right) {
    render::EffectImpl& e = *GetImpl();
    e.SetVector(billboardUp_, math::vec4(up.x, up.y, up.z, 0.0f));
    e.SetVector(billboardRight_, math::vec4(right.x, right.y, right.z, BillboardGameTime()));
}

std::int32_t SkinBillboardEffect::Begin() {
    render::Renderer& renderer = render::RequireRenderer();
    const render::DirLight* light = renderer.GetLightCamera();
    const render::Camera* camera = renderer.GetCamera();
    const math::vec3 cameraUp = camera != nullptr ? camera->Up : math::vec3();
    const math::vec3 cameraRight = camera != nullptr ? camera->Right : math::vec3();
    render::EffectImpl& e = *GetImpl();
    switch (CurrentSkinDrawMode()) {
        case SkinDrawMode::DeferredLighting:
            e.SetTechnique(GetTechnique());
            SetBillboardAxes(cameraUp, cameraRight);
            e.SetMatrix(viewProjection_, render::CurrentViewProjection());
            return e.Begin();
        case SkinDrawMode::ShadowMap: {
            const std::int32_t passes = BeginTechnique(techniqueShadow_);
            ResetWarFog(e);
            ApplyShadowPass(e);
            // Turned to the light that casts the shadow.
            if (light != nullptr)
                SetBillboardAxes(light->Up, light->Right);
            else
                SetBillboardAxes(math::vec3(), math::vec3());
            return passes;
        }
        case SkinDrawMode::Normal:
            break;
    }
    const std::int32_t passes = BeginTechnique(techniqueDraw_);
    ApplyWarFog(e);
    SetBillboardAxes(cameraUp, cameraRight);
    SetLight(MainLightValues(light), 0.0f);
    e.SetMatrix(viewProjection_, render::CurrentViewProjection());
    return passes;
}

void SkinBillboardEffect::SetMaterial(const Subset& subset) {
    SetTexture(baseTexture_, subset.Material.Texture);
    if (CurrentSkinDrawMode() == SkinDrawMode::Normal) SetMaterialColours(subset);
}

SkinEffectPtr GetSkinMeshEffect() {
    return render::SharedEffect<SkinMeshEffect>(::GetRenderer());
}

SkinEffectPtr GetSkinBillboardEffect() {
    return render::SharedEffect<SkinBillboardEffect>(::GetRenderer());
}

} // namespace models
