/*
 * Draws skinned subsets one instance at a time through two effects, one for meshes and one for
 * billboards. Begin asks for the current draw mode, selects the matching technique and uploads the
 * camera, light, fog and shadow values that mode needs; SetMaterial and SetInstanceParameters then
 * supply what belongs to a subset and to an instance. The mode is read again on each call and not
 * stored, so the renderer's state must not change between Begin and SetMaterial. The two free
 * Begin functions take handles and helpers as arguments, which lets effects outside the SkinEffect
 * classes use them as well.
 */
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

float BillboardGameTime() {
    return GameTimer::Instance().GetClock().GetGameTime();
}

} // namespace

math::vec4 ColourWithoutAlpha(const math::color4& colour) {
    return {colour.r, colour.g, colour.b, 0.0f};
}

// Deferred lighting is tested first and so wins when the shadow flag is set as well. Without a
// renderer, and with no deferred lighting, the answer is Normal.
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

// ---- Begin of the skinned effects ----

SkinBeginHandles::SkinBeginHandles(render::EffectImpl& impl, const wchar_t* draw,
                                   const wchar_t* shadow, render::EffectHandle deferred)
    : Draw(impl.GetTechniqueByName(draw)), Shadow(impl.GetTechniqueByName(shadow)),
      Deferred(deferred), ViewProjection(impl.GetParameterByName(L"matViewProj")),
      LightDirection(impl.GetParameterByName(L"vLightDir")),
      LightDiffuse(impl.GetParameterByName(L"cLightDiffuse")),
      LightAmbient(impl.GetParameterByName(L"cLightAmbient")) {}

// Kept apart from the constructor because mesh effects have no use for the axes; their two handles
// stay 0.
void SkinBeginHandles::FindBillboardAxes(render::EffectImpl& impl) {
    BillboardUp = impl.GetParameterByName(L"vBillBrdUp");
    BillboardRight = impl.GetParameterByName(L"vBillBrdRight");
}

namespace {

// The technique has to be selected first, since Begin starts the one that is current and returns
// its number of passes.
std::int32_t BeginTechnique(render::EffectImpl& impl, render::EffectHandle technique) {
    impl.SetTechnique(technique);
    return impl.Begin();
}

// "vLightDir" (direction, w), "cLightDiffuse" and "cLightAmbient".
void SetLight(render::EffectImpl& impl, const SkinBeginHandles& handles,
              const MainLightValues& light, float w) {
    // The direction needs only three components, so the fourth is free for w: the shadow bias for
    // meshes, 0 for billboards.
    const math::vec3& d = light.Direction;
    impl.SetVector(handles.LightDirection, math::vec4(d.x, d.y, d.z, w));
    impl.SetVector(handles.LightDiffuse, light.Diffuse);
    impl.SetVector(handles.LightAmbient, light.Ambient);
}

// "vBillBrdUp" (w 0) and "vBillBrdRight" (w the game time in seconds).
void SetBillboardAxes(render::EffectImpl& impl, const SkinBeginHandles& handles,
                      const math::vec3& up, const math::vec3& right) {
    impl.SetVector(handles.BillboardUp, math::vec4(up.x, up.y, up.z, 0.0f));
    impl.SetVector(handles.BillboardRight,
                   math::vec4(right.x, right.y, right.z, BillboardGameTime()));
}

} // namespace

// The two special modes return from inside the switch, so the main light is fetched for normal
// drawing only.
std::int32_t BeginSkinMesh(render::EffectImpl& e, const SkinBeginHandles& handles,
                           const render::WarFogHelper& fog, const render::ShadowHelper& shadow) {
    switch (CurrentSkinDrawMode()) {
        case SkinDrawMode::DeferredLighting:
            e.SetTechnique(handles.Deferred);
            // Deferred drawing uploads no main light, war fog or shadow values here, only the
            // camera's matrix.
            e.SetMatrix(handles.ViewProjection, render::CurrentViewProjection());
            return e.Begin();
        case SkinDrawMode::ShadowMap: {
            const std::int32_t passes = BeginTechnique(e, handles.Shadow);
            shadow.ApplyShadowPass(e);
            return passes;
        }
        case SkinDrawMode::Normal:
            break;
    }
    // A null light is accepted: direction and colours then stay zero and are still uploaded, so no
    // values of an earlier draw remain.
    const MainLightValues light(render::RequireRenderer().GetLightCamera());
    const std::int32_t passes = BeginTechnique(e, handles.Draw);
    fog.ApplyWarFog(e);
    // Must run before SetLight, because the bias it returns travels in the w of the light
    // direction.
    const float bias = shadow.ApplyAlternate(e);
    SetLight(e, handles, light, bias);
    e.SetMatrix(handles.ViewProjection, render::CurrentViewProjection());
    return passes;
}

// Unlike the mesh version, this one needs the renderer in every mode, because the axes come from
// its camera or its light.
std::int32_t BeginSkinBillboard(render::EffectImpl& e, const SkinBeginHandles& handles,
                                const render::WarFogHelper& fog,
                                const render::ShadowHelper& shadow) {
    render::Renderer& renderer = render::RequireRenderer();
    const render::DirLight* light = renderer.GetLightCamera();
    const render::Camera* camera = renderer.GetCamera();
    // Without a camera the axes are default vectors, so the upload below still happens and
    // replaces older ones.
    const math::vec3 cameraUp = camera != nullptr ? camera->Up : math::vec3();
    const math::vec3 cameraRight = camera != nullptr ? camera->Right : math::vec3();
    switch (CurrentSkinDrawMode()) {
        case SkinDrawMode::DeferredLighting:
            e.SetTechnique(handles.Deferred);
            SetBillboardAxes(e, handles, cameraUp, cameraRight);
            e.SetMatrix(handles.ViewProjection, render::CurrentViewProjection());
            return e.Begin();
        case SkinDrawMode::ShadowMap: {
            const std::int32_t passes = BeginTechnique(e, handles.Shadow);
            // The shadow pass draws no war fog, so the fog is reset here where the normal path
            // applies it.
            fog.ResetWarFog(e);
            shadow.ApplyShadowPass(e);
            // Turned to the light that casts the shadow.
            if (light != nullptr)
                SetBillboardAxes(e, handles, light->Up, light->Right);
            else
                SetBillboardAxes(e, handles, math::vec3(), math::vec3());
            return passes;
        }
        case SkinDrawMode::Normal:
            break;
    }
    const std::int32_t passes = BeginTechnique(e, handles.Draw);
    fog.ApplyWarFog(e);
    SetBillboardAxes(e, handles, cameraUp, cameraRight);
    // No shadow map is applied in this mode, so there is no bias to pass and w is 0.
    SetLight(e, handles, MainLightValues(light), 0.0f);
    e.SetMatrix(handles.ViewProjection, render::CurrentViewProjection());
    return passes;
}

// ---- SkinEffect ----

SkinEffect::SkinEffect(render::EffectImplPtr impl, const wchar_t* name, std::int32_t priority)
    : BasicEffect(std::move(impl)), WarFogHelper(*GetImpl()), ShadowHelper(*GetImpl()),
      PointLightHelper(*GetImpl(), PointLightHelper::Technique::Wanted),
      begin_(*GetImpl(), L"TechDraw", L"TechShadow", GetTechnique()), name_(name),
      priority_(priority) {
    // The constructor's impl has been moved into BasicEffect by now and is empty, so from the
    // second base on everything goes through GetImpl(). The bases are built before begin_, which
    // is why GetTechnique() can already be asked for the deferred technique there.
    render::EffectImpl& e = *GetImpl();
    bones_ = e.GetParameterByName(L"arrBones");
    frames_ = e.GetParameterByName(L"arrFrames");
    params_ = e.GetParameterByName(L"vParams");
    materialAmbient_ = e.GetParameterByName(L"cMatAmbient");
    materialDiffuse_ = e.GetParameterByName(L"cMatDiffuse");
    baseTexture_ = e.GetParameterByName(L"tBaseTexture");
    world_ = e.GetParameterByName(L"matWorld");
}

// The entry is left here and not in a base destructor, because GetName and GetPriority still
// resolve to this class's overrides while this body runs.
SkinEffect::~SkinEffect() {
    LeaveRegistry();
}

void SkinEffect::SetInstanceParameters(const ModelEffectInstance& instance) {
    render::EffectImpl& e = *GetImpl();
    e.SetVector(params_, instance.GetParams());
    e.SetMatrix(world_, instance.GetWorldMatrix());
    const auto& bones = instance.GetBoneTransforms();
    // An array of pointers, not of matrices: the transforms are read where they lie at the moment
    // of this call, so bones must be composed before it.
    e.SetMatrixPointerArray(bones_, bones.data(), static_cast<std::int32_t>(bones.size()));
    const auto& frames = instance.GetFrameVectors();
    // The frame vectors come from the instance itself, so a change of frame states shows only
    // after the instance has been updated.
    e.SetVectorArray(frames_, frames.data(), static_cast<std::int32_t>(frames.size()));
}

void SkinEffect::SetMaterialColours(const Subset& subset) {
    render::EffectImpl& e = *GetImpl();
    e.SetVector(materialDiffuse_, ColourWithoutAlpha(subset.Material.Diffuse));
    e.SetVector(materialAmbient_, ColourWithoutAlpha(subset.Material.Ambient));
}

// ---- SkinMeshEffect ----

SkinMeshEffect::SkinMeshEffect(render::EffectImplPtr impl)
    : SkinEffect(std::move(impl), kName, kPriority),
      damageTexture_(GetImpl()->GetParameterByName(L"tDamageTexture")) {}

std::int32_t SkinMeshEffect::Begin() {
    // The effect is passed twice because it is both the war fog helper and the shadow helper.
    return BeginSkinMesh(*GetImpl(), begin_, *this, *this);
}

void SkinMeshEffect::SetMaterial(const Subset& subset) {
    SetTexture(baseTexture_, subset.Material.Texture);
    // The base texture above is needed in every mode; the colours and the damage texture serve
    // normal drawing only, so the other passes skip their upload.
    if (CurrentSkinDrawMode() != SkinDrawMode::Normal) return;
    render::EffectImpl& e = *GetImpl();
    e.SetVector(materialDiffuse_, ColourWithoutAlpha(subset.Material.Diffuse));
    SetTexture(damageTexture_, subset.DamageTexture);
    e.SetVector(materialAmbient_, ColourWithoutAlpha(subset.Material.Ambient));
}

// ---- SkinBillboardEffect ----

SkinBillboardEffect::SkinBillboardEffect(render::EffectImplPtr impl)
    : SkinEffect(std::move(impl), kName, kPriority) {
    // The base class has already built begin_ without the axes, and Begin uploads through these
    // handles in every mode.
    begin_.FindBillboardAxes(*GetImpl());
}

std::int32_t SkinBillboardEffect::Begin() {
    return BeginSkinBillboard(*GetImpl(), begin_, *this, *this);
}

void SkinBillboardEffect::SetMaterial(const Subset& subset) {
    SetTexture(baseTexture_, subset.Material.Texture);
    // Same split as for meshes, but without a damage texture, which billboards do not have.
    if (CurrentSkinDrawMode() == SkinDrawMode::Normal) SetMaterialColours(subset);
}

SkinEffectPtr GetSkinMeshEffect() {
    return render::SharedEffect<SkinMeshEffect>(::GetRenderer());
}

SkinEffectPtr GetSkinBillboardEffect() {
    return render::SharedEffect<SkinBillboardEffect>(::GetRenderer());
}

} // namespace models
