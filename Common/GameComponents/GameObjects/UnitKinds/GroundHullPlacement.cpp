// How a tracked or wheeled hull stands on the ground: its state on the cell's height and
// slope, its drawn hull across the ground under its four pivots (an amphibian floating at its
// waterline), on a carrier's deck, and the rock that sways it after a start, a stop or a shot.
#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/GameObjects/UnitKinds/GroundHull.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/GameObjects/Units/VisualDetail.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr std::int32_t kHullWaterTerrain = 9;
// Height changes within this leave the hull where it is.
constexpr float kHullHeightBand = 0.03f;
// Up directions closer than this count as the same.
constexpr float kHullUpTolerance = 0.0001f;
constexpr int kHullPivotCount = 4;

bool HullSameUp(const math::vec3& a, const math::vec3& b) {
    return std::fabs(1.0f - math::Dot(a, b)) <= kHullUpTolerance;
}

// Where the vertical line through the point meets the deck; false for an upright deck.
bool HullDeckHeight(const math::plane& deck, const math::vec3& point, float& height) {
    math::vec3 hit;
    if (!deck.IntersectLine(hit, point, point + math::vec3::UNIT_Y)) return false;
    height = hit.y;
    return true;
}

// The four pivots under the next placement, each on its ground; false when one is off the map.
bool HullPivotGround(const Unit& unit, const HullGround& ground, math::vec3 (&pivots)[4]) {
    map::GameMap& map = map::GameMap::Instance();
    const UnitDesc& desc = unit.GetUnitDesc();
    const math::mat4x4& matrix = unit.NextState().Transformation.GetMatrix();
    float shake = 0.0f;
    if (ground.Shake) shake = GetTerrainRockFactor(map.GetTerrainType(matrix.GetTranslation()));
    for (int k = 0; k < kHullPivotCount; ++k) {
        math::vec3& pivot = pivots[k];
        pivot = math::TransformCoord(unit.GetPivotPosition(k), matrix);
        float height = 0.0f;
        if (!map.GetGroundHeight(pivot, height)) return false;
        if (ground.Shake)
            height += math::GetPresentationRandom().NextSignedFloat(1.0f) * desc.RockPower * shake;
        float deck = 0.0f;
        if (ground.Deck && HullDeckHeight(*ground.Deck, pivot, deck))
            height = std::max(height, deck);
        if (desc.IsAmphibian) {
            float surface = 0.0f;
            map.GetSurfaceHeight(pivot, surface);
            height = std::max(height, surface - unit.WaterlineHeight);
        }
        pivot.y = height;
    }
    return true;
}

} // namespace

bool IsHullRocking(const Unit& unit) {
    const std::int32_t start = unit.Rocking.Tick;
    return start != 0 &&
           static_cast<float>(start + kHullRockTicks) > static_cast<float>(unit.NextState().Epoch);
}

bool RockHullUp(const Unit& unit, math::vec3& up) {
    if (!IsVisualDetailOn() || !IsHullRocking(unit)) return false;
    const GameTimer& timer = GameTimer::Instance();
    const float perTick = timer.GetSecondsPerTick();
    const float elapsed =
        timer.GetClock().GetGameTime() - static_cast<float>(unit.Rocking.Tick) * perTick;
    const float duration = static_cast<float>(kHullRockTicks) * perTick;
    math::mat4x4 frame = unit.CurrentState().Transformation.GetMatrix();
    if (unit.Rocking.Locator >= 0)
        frame = math::Multiply(unit.GetLocatorTransform(unit.Rocking.Locator), frame);
    // A damped sway: two and a half swings dying out over the rock's time.
    const float angle = std::sin(math::HALF_PI * (duration - elapsed) / duration) *
                        std::sin(math::TWO_PI * elapsed) * unit.Rocking.Amplitude;
    math::mat4x4 turn;
    turn.RotationAxis({frame(2, 0), frame(2, 1), frame(2, 2)}, angle);
    up.TransformNormal(turn);
    return true;
}

RenderPose InterpolateHullPose(const Unit& unit, float factor) {
    return InterpolateRenderPose(unit.CurrentUnitState().RenderTransform,
                                 unit.NextUnitState().RenderTransform, factor);
}

void PlaceHullOnGround(Unit& unit) {
    if (!(unit.GameObjectFlags & object_flags::kTransformChanged)) return;
    Transformation& place = unit.NextStateRef().Transformation;
    math::vec3 position = place.GetPosition();
    map::GameMap& map = map::GameMap::Instance();
    if (unit.GetUnitDesc().IsAmphibian && map.GetTerrainType(position) == kHullWaterTerrain) {
        position.y = -unit.WaterlineHeight;
        place.Set(position, math::vec3::UNIT_Y, place.GetHeading());
    } else {
        float height = 0.0f;
        const math::vec3 normal = map.GetCellHeightNormal(position, height);
        const bool sameUp = HullSameUp(normal, place.GetUp());
        if (std::fabs(height - position.y) <= kHullHeightBand) {
            if (!sameUp) place.SetUpVector(normal);
        } else if (sameUp) {
            place.MoveTo({position.x, height, position.z});
        } else {
            place.Set({position.x, height, position.z}, normal, place.GetHeading());
        }
    }
    unit.PlaceCargo();
}

bool PlaceHullRender(Unit& unit, const HullGround& ground) {
    math::vec3 pivots[kHullPivotCount];
    if (!HullPivotGround(unit, ground, pivots)) return false;
    UnitState& next = unit.NextUnitStateRef();
    math::vec3 normal = math::Cross(pivots[2] - pivots[0], pivots[3] - pivots[1]);
    if (normal.Length() <= math::EPSILON) {
        // Pivots that span no ground (a model without them) tilt nothing: the hull is drawn
        // upright as it stands.
        normal = next.Transformation.GetUp();
    } else {
        normal.Normalize();
        if (normal.y < 0.0f) normal = -normal;
    }
    math::vec3 position = next.Transformation.GetPosition();
    if (!ground.KeepHeight)
        position.y = (pivots[0].y + pivots[1].y + pivots[2].y + pivots[3].y) * 0.25f;
    next.RenderTransform.SetPlacement(position, normal, next.Transformation.GetHeading());
    unit.GameObjectFlags &= ~object_flags::kPlacementRenderPending;
    return true;
}

void PlaceHullOnDeck(Unit& unit, const math::plane& deck, const math::mat4x4& offset,
                     bool keepHeight) {
    if (unit.GameObjectFlags & object_flags::kTransformChanged) {
        Transformation& place = unit.NextStateRef().Transformation;
        const math::vec3 position = place.GetPosition();
        float height = 0.0f;
        const math::vec3 normal = map::GameMap::Instance().GetCellHeightNormal(position, height);
        float onDeck = 0.0f;
        if (HullDeckHeight(deck, position, onDeck) && onDeck > height) {
            place.Set({position.x, onDeck, position.z}, deck.Normal, place.GetHeading());
        } else {
            place.Set({position.x, height, position.z}, normal, place.GetHeading());
        }
        unit.PlaceCargo();
    }
    if (!PlaceHullRender(unit, {&deck, false, keepHeight})) {
        unit.SetRenderTransform(
            math::Multiply(unit.NextState().Transformation.GetMatrix(), offset));
        return;
    }
    unit.SetRenderTransform(
        math::Multiply(unit.NextUnitState().RenderTransform.GetMatrix(), offset));
}

} // namespace objects
