// How an airfield stands: always upright on the mean height of its cell, drawn upright on the
// precise ground, and marked in the editor with its runway and its seats.
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"

#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/AuxBatch.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr math::color4 kAirfieldMarkColour{1.0f, 0.7f, 0.2f, 1.0f};
constexpr float kAirfieldRunwayEndRadius = 0.7f;
constexpr float kAirfieldSeatRadius = 1.5f;
constexpr std::int32_t kAirfieldMarkSegments = 6;

} // namespace

void Airfield::FixPlacement() {
    // Does nothing while the placement is held or the transform has not changed, so repeated calls
    // leave a settled airfield alone.
    if (KeepsPlacementHeld() || !(GameObjectFlags & object_flags::kTransformChanged)) return;
    Transformation& place = NextStateRef().Transformation;
    place.FitToGround(map::GameMap::Instance().GetCellHeight(place.GetPosition()),
                      math::vec3::UNIT_Y);
    // Comes after the fit to the ground, so that the cargo and then the drawn placement follow the
    // corrected transformation.
    PlaceCargo();
    FixPlacementRender();
}

void Airfield::FixPlacementRender() {
    PlaceRenderOnGround(math::vec3::UNIT_Y);
}

void Airfield::RenderEditor() {
    Unit::RenderEditor();
    render::Renderer* renderer = ::GetRenderer();
    if (renderer == nullptr || (GameObjectFlags & object_flags::kRemoved) ||
        !(RenderFlags & render_flags::kPickable))
        return;
    const AirfieldDesc& desc = static_cast<const AirfieldDesc&>(GetDesc());
    // Locator positions are passed as they are, in the model's own frame; this matrix goes with
    // each draw call to bring them into the world.
    const math::mat4x4& frame = GetCurrentMatrix();
    // The marks show through the ground and the airplanes standing on them.
    render::AuxState& state = renderer->GetAuxBatch().GetState();
    // The state belongs to the renderer's shared batch. It is set to 1 again at the end, so a
    // return added between the two would leave the flag at 0 for later drawing.
    state.Flag1 = 0;
    const math::vec3 start = GetLocatorPosition(desc.AirfieldStartLocator);
    const math::vec3 end = GetLocatorPosition(desc.AirfieldEndLocator);
    // Unit vector from the end back to the start, the axis of both end circles: start (0,0,30) and
    // end (0,0,-10) give (0,0,40), normalized to (0,0,1). The seat circles use the upright axis
    // instead.
    const math::vec3 along = math::Normalized(start - end);
    renderer->AuxDrawLine(start, end, kAirfieldMarkColour, frame);
    for (const math::vec3& point : {start, end})
        renderer->AuxDrawCircle(point, along, kAirfieldRunwayEndRadius, kAirfieldMarkSegments,
                                kAirfieldMarkColour, frame);
    for (const CargoDescription& seat : desc.PassengersDescriptors) {
        // A seat with a negative locator has no place on the model to mark; ExecuteLoad takes an
        // airplane given such a seat off the map.
        if (seat.Locator < 0) continue;
        renderer->AuxDrawCircle(GetLocatorPosition(seat.Locator), math::vec3::UNIT_Y,
                                kAirfieldSeatRadius, kAirfieldMarkSegments, kAirfieldMarkColour,
                                frame);
    }
    state.Flag1 = 1;
}

} // namespace objects
