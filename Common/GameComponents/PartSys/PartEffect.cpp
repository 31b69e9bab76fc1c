/*
 * Wraps the three particle techniques as effects, shares one of each through a table indexed by
 * technique number, and ties them to draws through PartEffectInstance. An effect's Begin selects
 * and starts its technique, then uploads the camera matrix and the quad axes; each Begin needs its
 * End, which for Replace and Add also restores the fog. GetPartEffect fills empty table places
 * only after RequestPartEffects, so without that or a direct CreatePartEffects it returns null.
 */
#include "Common/GameComponents/PartSys/PartEffect.h"

#include "Common/Engine/Camera.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/ResourceRegistry.h"
#include "Common/Engine/SharedEffect.h"
#include "Common/Engine/Texture2DEffect.h"
#include "Common/GameComponents/GameTimer.h"

namespace partsys {

namespace {

// Every number other than 0 and 1 gets the grass technique; GetPartEffect, by contrast, returns
// null for numbers outside the table.
const wchar_t* TechniqueName(std::int32_t technique) {
    switch (technique) {
        case 0:
            return L"TechReplace";
        case 1:
            return L"TechAdd";
        default:
            return L"TechGrass";
    }
}

// The w of 0 marks a direction, which the translation part of a matrix does not move.
math::vec4 Direction(const math::vec3& v) {
    return math::vec4(v.x, v.y, v.z, 0.0f);
}

// Replace, Add, Grass.
constexpr std::int32_t kEffectCount = 3;

// The table is built on first use, so a PartEffectInstance constructed during static
// initialisation already finds it ready.
std::array<PartEffectPtr, kEffectCount>& EffectTable() {
    static std::array<PartEffectPtr, kEffectCount> table;
    return table;
}

// Whether the next look at the table fills its empty places.
bool partEffectsRequested = false;

} // namespace

// Without a camera the fixed axes stand: planes 0 and 2 are upright in X and Y, while plane 1 lies
// flat, with X as its up and -Z as its right.
QuadAxes::QuadAxes(const render::Camera* camera)
    : Up{math::vec4(0.0f, 1.0f, 0.0f, 0.0f), math::vec4(1.0f, 0.0f, 0.0f, 0.0f),
         math::vec4(0.0f, 1.0f, 0.0f, 0.0f)},
      Right{math::vec4(1.0f, 0.0f, 0.0f, 0.0f), math::vec4(0.0f, 0.0f, -1.0f, 0.0f),
            math::vec4(1.0f, 0.0f, 0.0f, 0.0f)} {
    if (camera == nullptr) return;
    // Plane 0 takes both camera axes and so faces the view. Plane 2 takes only the camera's right
    // and keeps the world's Y as up. Plane 1 ignores the camera.
    Up[0] = Direction(camera->Up);
    Right[0] = Right[2] = Direction(camera->Right);
}

PartEffect::PartEffect(std::int32_t technique, const wchar_t* name, std::int32_t priority,
                       render::EffectImplPtr impl)
    : BasicEffect(std::move(impl)), techniqueIndex_(technique), name_(name), priority_(priority) {
    render::EffectImpl& e = *GetImpl();
    technique_ = e.GetTechniqueByName(TechniqueName(technique));
    texture_ = e.GetParameterByName(L"tPartTex");
    viewProjection_ = e.GetParameterByName(L"matViewProj");
    upAxis_ = e.GetParameterByName(L"vUpAxis");
    rightAxis_ = e.GetParameterByName(L"vRightAxis");
    // Starting values from the camera-less axes, so that there is something to upload before a
    // camera has been seen.
    const QuadAxes axes;
    upAxes_ = axes.Up;
    rightAxes_ = axes.Right;
}

PartEffect::~PartEffect() {
    LeaveRegistry();
}

std::int32_t PartEffect::Begin() {
    render::Renderer* renderer = ::GetRenderer();
    // Remembers whether fog was on, so that End turns it back on only if this Begin turned it off.
    fogWasOn_ = renderer != nullptr && renderer->IsFogEnabled();
    if (fogWasOn_) renderer->EnableFog(false);
    return BeginTechnique();
}

void PartEffect::End() {
    GetImpl()->End();
    if (!fogWasOn_) return;
    fogWasOn_ = false;
    if (render::Renderer* renderer = ::GetRenderer()) renderer->EnableFog(true);
}

std::int32_t PartEffect::BeginTechnique() {
    const std::int32_t passes = SelectAndBegin();
    SetViewParameters();
    return passes;
}

std::int32_t PartEffect::SelectAndBegin() {
    render::EffectImpl& e = *GetImpl();
    e.SetTechnique(technique_);
    return e.Begin();
}

void PartEffect::SetViewParameters() {
    render::EffectImpl& e = *GetImpl();
    const render::Renderer* renderer = ::GetRenderer();
    // With no renderer or camera the matrix parameter is left alone and the axes of the last
    // camera are uploaded again.
    if (const render::Camera* camera = renderer ? renderer->GetCamera() : nullptr) {
        e.SetMatrix(viewProjection_, camera->GetViewProjection());
        const QuadAxes axes(camera);
        upAxes_ = axes.Up;
        rightAxes_ = axes.Right;
    }
    e.SetVectorArray(upAxis_, upAxes_.data(), kAxisCount);
    e.SetVectorArray(rightAxis_, rightAxes_.data(), kAxisCount);
}

PartEffectReplace::PartEffectReplace(render::EffectImplPtr impl)
    : PartEffect(0, kName, 710, std::move(impl)) {}

PartEffectAdd::PartEffectAdd(render::EffectImplPtr impl)
    : PartEffect(1, kName, 700, std::move(impl)) {}

// The base class has already taken over impl by the time the members are built, so they look up
// their parameters through GetImpl().
PartEffectGrass::PartEffectGrass(render::EffectImplPtr impl)
    : PartEffect(2, kName, 690, std::move(impl)), warFog_(*GetImpl()), shadow_(*GetImpl()),
      time_(GetImpl()->GetParameterByName(L"fTime")) {}

// Unlike the base class, this leaves the renderer's fog switch alone and sets the shadow and war
// fog parameters instead, after the technique has begun.
std::int32_t PartEffectGrass::Begin() {
    const std::int32_t passes = SelectAndBegin();
    shadow_.Apply(*GetImpl());
    warFog_.ApplyWarFog(*GetImpl());
    SetViewParameters();
    GetImpl()->SetFloat(time_, GameTimer::Instance().GetClock().GetGameTime());
    return passes;
}

// Begin here never touches fogWasOn_, so there is no fog to restore.
void PartEffectGrass::End() {
    GetImpl()->End();
}

PartEffectPtr GetPartEffectAdd() {
    return render::SharedEffect<PartEffectAdd>(::GetRenderer());
}

PartEffectPtr GetPartEffectReplace() {
    return render::SharedEffect<PartEffectReplace>(::GetRenderer());
}

PartEffectPtr GetPartEffectGrass() {
    return render::SharedEffect<PartEffectGrass>(::GetRenderer());
}

// Fills only the empty places, so repeated calls keep the effects already held.
void CreatePartEffects() {
    auto& table = EffectTable();
    if (table[1] == nullptr) table[1] = GetPartEffectAdd();
    if (table[0] == nullptr) table[0] = GetPartEffectReplace();
    if (table[2] == nullptr) table[2] = GetPartEffectGrass();
}

void RequestPartEffects() {
    partEffectsRequested = true;
}

void ReleasePartEffects() {
    // Clearing the request as well keeps the next GetPartEffect from filling the table again; it
    // returns null until effects are requested or created anew.
    partEffectsRequested = false;
    for (PartEffectPtr& effect : EffectTable())
        effect = nullptr;
}

PartEffectPtr GetPartEffect(std::int32_t technique) {
    if (technique < 0 || technique >= kEffectCount) return nullptr;
    // One empty place makes CreatePartEffects try all the empty ones, and a place that stays null
    // is tried again on the next call for it.
    if (partEffectsRequested && EffectTable()[technique] == nullptr) CreatePartEffects();
    return EffectTable()[technique];
}

// ---- PartEffectInstance ----

PartEffectInstance::PartEffectInstance() : EffectInstance(GetPartEffect(0)) {}

PartEffectInstance::~PartEffectInstance() = default;

void PartEffectInstance::Apply() {
    // The static cast relies on effect_ holding a PartEffect; both setters below accept or look up
    // nothing else.
    auto* effect = static_cast<PartEffect*>(effect_.get());
    if (effect != nullptr) effect->SetTexture(effect->GetTextureParameter(), texture_);
}

// Matches only for pass 0 and another particle instance with the same texture; for other kinds of
// instance the dynamic_cast gives null. The technique takes no part in the comparison.
bool PartEffectInstance::Equals(std::int32_t pass, const render::EffectInstance& other) const {
    if (pass != 0) return false;
    const auto* particles = dynamic_cast<const PartEffectInstance*>(&other);
    return particles != nullptr && render::SameTexture(texture_, particles->texture_);
}

std::int32_t PartEffectInstance::PassType(std::int32_t pass) const {
    return pass == 0 ? 1 : 4;
}

void PartEffectInstance::SetPassParameters(std::int32_t pass) {
    if (pass == 0) Apply();
}

void PartEffectInstance::SetEffect(PartEffectPtr effect) {
    effect_ = std::move(effect);
}

// A technique outside 0 to 2, or one whose table place is empty, leaves effect_ null, and Apply
// then does nothing.
void PartEffectInstance::SetEffectType(std::int32_t technique) {
    technique_ = technique;
    effect_ = GetPartEffect(technique);
}

} // namespace partsys
