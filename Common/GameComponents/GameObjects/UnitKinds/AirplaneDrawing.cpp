// How an airplane is seen: its record in the map's visibility, its model in the draw passes at
// the interpolated placement, the shadow and lighting passes only where the light looks, the
// debug overlay of its patrol and its turn, and the fall smoke carried along.
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"

#include <cmath>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Path.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

namespace {

constexpr std::uint32_t kAirplaneDebugColour = 0xFF8080FF;
// The line the airplane lines up with reaches this far each way; its heading this far ahead.
constexpr float kAirplaneDirectionReach = 100.0f;
constexpr float kAirplaneForwardReach = 20.0f;

} // namespace

void Airplane::SetMapVisibilityMode(std::uint32_t mode) {
    map::GameMap::Instance().GetVisibilityMap().SetObjectMode(*this, mode);
}

void Airplane::SetPlayer(boost::intrusive_ptr<Player> player) {
    Unit::SetPlayer(std::move(player));
    if (!GetHolder()) SetMapVisibilityMode(kVisibilityFlying);
}

void Airplane::Render() {
    SetRenderPlacement(GetRenderTransform());
    GameObject::Render();
}

void Airplane::RenderEditor() {
    SetRenderPlacement(GetRenderTransform());
    GameObject::RenderEditor();
}

void Airplane::RenderEditorLighting() {
    SetRenderPlacement(GetRenderTransform());
    GameObject::RenderEditorLighting();
}

bool Airplane::IsLitByLightCamera() {
    if (!IsDrawable()) return false;
    const render::Renderer* renderer = ::GetRenderer();
    const render::DirLight* light = renderer != nullptr ? renderer->GetLightCamera() : nullptr;
    if (light == nullptr) return false;
    const math::mat4x4 placement = GetRenderTransform();
    if (!light->OverlapsBox(math::box::Transform(GetBoundingBox(), placement))) return false;
    SetRenderPlacement(placement);
    return true;
}

void Airplane::RenderShadow() {
    if (IsLitByLightCamera()) GameObject::RenderShadow();
}

void Airplane::RenderLighting() {
    if (IsLitByLightCamera()) GameObject::RenderLighting();
}

void Airplane::RenderDebugInfo(map::DebugShapeBatch& batch) {
    Unit::RenderDebugInfo(batch);
    batch.AddPoint(PatrolCentre, kAirplaneDebugColour);
    batch.AddCircle(PatrolRadius, kAirplaneDebugColour, PatrolCentre);
    const AirplaneState& next = LeafNextState();
    if (!IsFlying() || !Path || next.DesiredDirection.LengthSquared() <= math::EPSILON) return;
    const math::vec3 position = next.Transformation.GetPosition();
    const math::vec3 forward = GetForwardDirection(next);
    // The circle the airplane turns on at its present speed, on the side of its way point.
    if (next.MaxTurnSpeed > math::EPSILON) {
        math::vec3 side = math::Normalized(math::Cross(forward, math::vec3::UNIT_Y));
        if (math::Dot(side, next.Waypoint - position) < 0.0f) side = -side;
        const float radius = std::fabs(next.CurrentSpeed) / next.MaxTurnSpeed;
        batch.AddCircle(radius, kAirplaneDebugColour, position + side * radius);
    }
    const math::vec3 reach = next.DesiredDirection * kAirplaneDirectionReach;
    batch.AddLine(next.Waypoint - reach, next.Waypoint + reach, kAirplaneDebugColour);
    batch.AddLine(position, position + forward * kAirplaneForwardReach, kAirplaneDebugColour);
}

void Airplane::UpdateAttachedParticles(const math::mat4x4& transform) {
    Unit::UpdateAttachedParticles(transform);
    const int locator = GetAirplaneDesc().FallSmokeDesc.Locator;
    // A smoke at a locator the model lacks stays where it is.
    if (FallSmoke && GetModel().IsValidLocator(locator))
        FallSmoke->SetTransform(math::Multiply(GetModel().GetLocatorTransform(locator), transform));
}

void Airplane::UpdateParticleSystems() {
    Unit::UpdateParticleSystems();
    if (FallSmoke) FallSmoke->SetVisible(ParticleSystemsVisible());
}

} // namespace objects
