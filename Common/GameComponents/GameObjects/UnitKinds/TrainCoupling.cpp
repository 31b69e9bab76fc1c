// Rail cars coupled into chains: at creation, and on contact on their rails.
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

// Cars on the same rails at most this many segments apart may couple on contact.
constexpr std::int32_t kTrainCouplingSegments = 3;
// The map's objects a car may run into are looked for within so many of its radii.
constexpr float kTrainContactReach = 2.0f;
// What a car never runs into: objects taken off the map, members inside a carrier, soldiers
// (they are sent aside before).
constexpr std::uint32_t kTrainNoContact = object_flags::kRemoved | object_flags::kPassenger |
                                          object_flags::kCrew | object_flags::kSoldier;

// The two cars run on one spline of the map.
bool TrainsShareRails(const Train& a, const Train& b) {
    return a.Rails && b.Rails && a.RailKey.First == b.RailKey.First &&
           a.RailKey.Second == b.RailKey.Second;
}

// The car's box, where it stands, meets the object's.
bool TrainTouches(const Train& car, const GameObject& object) {
    return object.GetWorldBoundingBox().OverlapsTransformed(car.GetBoundingBox(),
                                                            car.GetCurrentMatrix());
}

} // namespace

void Train::RefreshRailRender(TrainState& state) {
    state.RenderTransform.MatrixRef() = state.Transformation.GetMatrix();
    state.RenderTransform.UpdateFromMatrix();
}

void Train::CoupleTo(Train& car) {
    const TrainDesc& desc = static_cast<const TrainDesc&>(GetDesc());
    const TrainDesc& carDesc = static_cast<const TrainDesc&>(car.GetDesc());
    const Transformation& placement = car.NextState().Transformation;
    math::vec3 offset = car.GetModel().GetLocatorPosition(carDesc.ConnectorBack) -
                        GetModel().GetLocatorPosition(desc.ConnectorFront);
    offset.y = 0.0f;
    const math::vec3 position =
        placement.GetPosition() + math::TransformNormal(offset, placement.GetMatrix());
    TrainState& next = static_cast<TrainState&>(NextStateRef());
    next.Transformation.Set(position, placement.GetUp(), placement.GetHeading());
    RefreshRailRender(next);
    TrainState& current = static_cast<TrainState&>(CurrentStateRef());
    current.Transformation = next.Transformation;
    current.RenderTransform = next.RenderTransform;
    SetRenderPose(position, placement.GetUp(), placement.GetHeading());
    MarkTransformChanged();

    GameObjectFlags |= object_flags::kValuesChanged;
    car.SetChild(UnitPtr(this));
    SetParent(UnitPtr(&car));
    ApplyChanges();
    SetRailSegment(position);
    next.SetRailDirection(car.LeafNextState().RailDirection);
    Direction = car.Direction;
}

bool Train::IsNearOnRails(const Train& car) const {
    return TrainsShareRails(*this, car) &&
           std::abs(car.LeafNextState().RailSegment - LeafNextState().RailSegment) <=
               kTrainCouplingSegments;
}

void Train::CheckCollisions() {
    if (!CollectObstacles()) return;
    std::vector<GameObjectPtr> around = NearbyUnits;
    map::GameMap::ObjectList found;
    map::GameMap::Instance().FindCollidableObjectsInSphere(
        LastPosition, kTrainContactReach * ObstacleRadius, found, false);
    for (const map::MapObjectPtr& object : found) {
        if (auto* gameObject = dynamic_cast<GameObject*>(object.get()))
            around.emplace_back(gameObject);
    }
    // A coupling links other cars to this chain: its engine stays.
    Train* const engine = GetEngine();
    // The wagon the chain's coupling order drives up to on these rails is the order's to couple,
    // whichever car of the chain touches it: round a tight bend the boxes meet on the inside of
    // the curve while the cars are still farther apart along the rails than a coupling reaches.
    const Train* const approached = engine ? engine->CouplingTarget() : nullptr;
    for (const GameObjectPtr& object : around) {
        if (object->GameObjectFlags & kTrainNoContact) continue;
        auto* car = dynamic_cast<Train*>(object.get());
        if (car && car == approached && TrainsShareRails(*this, *car)) continue;
        if (car && IsNearOnRails(*car)) {
            const Train* theirs = car->GetEngine();
            if (engine == theirs || car->CouplingPartner.get() == this ||
                CouplingPartner.get() == car)
                continue;
            // Toward the other car: by their order along the rails, which on one segment (rail
            // points far apart) their segments cannot tell.
            const std::int32_t side = LeafNextState().RailDirection;
            if (engine && !theirs && side == SideOf(*car) && CoupleOnContact(side, *car)) continue;
        }
        if (!TrainTouches(*this, *object)) continue;
        // A car pushed or pulled into something is wrecked; the engine drives on.
        if (engine != this) GameObjectFlags |= object_flags::kDead;
        object->OnCollision(*this);
    }
}

bool Train::CoupleOnContact(std::int32_t side, Train& wagon) {
    Train* end = GetEndCar(side);
    // A wagon linked on both sides has no coupling point left.
    if (!end || (wagon.Parent && wagon.Child) || !TrainTouches(*end, wagon)) return false;
    Couple(*end, side, wagon);
    return true;
}

void Train::Couple(Train& end, std::int32_t side, Train& wagon) {
    if (Train* engine = GetEngine()) engine->NextUnitStateRef().CurrentSpeed = 0.0f;
    TrainState& next = static_cast<TrainState&>(wagon.NextStateRef());
    next.SetRailDirection(LeafNextState().RailDirection);
    wagon.MovingFlags |= moving_flags::kSwitching;
    wagon.CouplingPartner = &end;
    // The end car is the tail of its chain when its back faces the wagon, else the head: the
    // wagon links on where the chain has no link yet.
    if (side != end.Direction) {
        if (wagon.Parent) wagon.ReverseLinks();
        end.SetChild(UnitPtr(&wagon));
        wagon.SetParent(UnitPtr(&end));
    } else {
        if (wagon.Child) wagon.ReverseLinks();
        end.SetParent(UnitPtr(&wagon));
        wagon.SetChild(UnitPtr(&end));
    }
    if (wagon.Direction != end.Direction) {
        Transformation& place = next.Transformation;
        place.Set(place.GetPosition(), place.GetUp(),
                  math::NormalizeAngle(place.GetHeading() + math::PI));
        wagon.Direction = end.Direction;
    }
    wagon.MovingFlags |= moving_flags::kMovedThisTick | moving_flags::kTurnedThisTick;
}

void Train::ReverseLinks() {
    for (Train* car : GetChainCars())
        std::swap(car->Parent, car->Child);
}

} // namespace objects
