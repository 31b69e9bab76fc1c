// The draw passes of an object: its model's subsets queued for the scene, shadow, lighting and
// editor passes, its instanced subsets into the frame's batch, the marker of an object without
// a model and the debug overlays.
#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"

namespace objects {

namespace {

constexpr math::color4 kMarkerWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::uint32_t kRadiusColour = 0xff555555;
constexpr std::uint32_t kBoxColour = 0xffff0000;
// The box is drawn a little inside the model so that its edges stay visible.
constexpr float kDebugBoxScale = 0.95f;

} // namespace

bool GameObject::IsDrawable() const {
    return !(GameObjectFlags & object_flags::kRemoved) &&
           ((RenderFlags & render_flags::kShown) ||
            (GameObjectFlags & object_flags::kInContainer)) &&
           model_.HasModel();
}

void GameObject::Render() {
    if (IsDrawable()) model_.QueueSubsetsFiltered();
}

void GameObject::RenderShadow() {
    if (IsDrawable()) model_.QueueSubsetsFiltered();
}

void GameObject::RenderLighting() {
    if (IsDrawable()) model_.QueueSubsets();
}

void GameObject::RenderToBatch(managers::InstancingManager& batch) {
    if (IsDrawable()) model_.AddToInstanceBatch(batch);
}

void GameObject::RenderMarker(const math::color4& colour) {
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr) return;
    renderer->AuxDrawCircle(GetPosition(), math::vec3::UNIT_Y, 0.5f, 8, colour,
                            math::mat4x4::Identity());
}

void GameObject::RenderEditor() {
    if (model_.HasModel())
        model_.QueueSubsetsFiltered();
    else
        RenderMarker(kMarkerWhite);
}

void GameObject::RenderEditorLighting() {
    if (model_.HasModel())
        model_.QueueSubsets();
    else
        RenderMarker(kMarkerWhite);
}

void GameObject::RenderDebugPass() {
    if ((DebugFlags() & debug_flags::kDebugModelPass) && model_.HasModel()) model_.QueueSubsets();
}

void GameObject::RenderDebugInfo(map::DebugShapeBatch& batch) {
    const std::uint32_t flags = DebugFlags();
    RenderDebugPass();
    const math::mat4x4& placement = GetRenderPlacement();
    if ((flags & debug_flags::kDrawRadius) && desc_)
        batch.AddTransformedCircle(desc_->BoundingRadius, kRadiusColour, placement);
    if ((flags & debug_flags::kDrawBoxes) && (GameObjectFlags & object_flags::kShowBox))
        batch.AddBox(GetBoundingBox(), kDebugBoxScale, kBoxColour, placement);
    if (flags & debug_flags::kDrawDamageZones) model_.RenderDamageZones();
}

} // namespace objects
