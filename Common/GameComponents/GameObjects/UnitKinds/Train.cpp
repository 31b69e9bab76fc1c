#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"

#include <vector>

#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/DebugShapeBatch.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/Model.h"

namespace objects {

namespace {
// Bits of the class word a car's binding sets and clears.
constexpr std::uint32_t kTrainClassSet = class_flags::kAlwaysVisible | 0x80u;
constexpr std::uint32_t kTrainClassCleared = class_flags::kSpecial | class_flags::kOwnedByCurrent;
// The model's frame groups of a whole and of a wrecked car.
constexpr int kTrainWholeGroup = 0;
constexpr int kTrainWreckedGroup = 1;
// Debug colours: the box in an unloading zone and elsewhere, the destination of a move.
constexpr std::uint32_t kTrainUnloadZoneColour = 0xffff40ffu;
constexpr std::uint32_t kTrainBoxColour = 0xff0080ffu;
constexpr std::uint32_t kTrainDestinationColour = 0xffffff00u;

// A model without a wrecked frame group (a desc may name any model) keeps its look.
bool TrainHasWreckedLook(const ObjectModel& model) {
    const boost::intrusive_ptr<models::Model>& shape = model.GetModel();
    return shape && static_cast<int>(shape->Groups.size()) > kTrainWreckedGroup;
}
} // namespace

void TrainState::SetRailDirection(std::int32_t direction) {
    RailDirection = direction;
    NextRailPoint = direction == 0 ? RailSegment + 1 : RailSegment;
}

Train::Train() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Train::Train(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Train::~Train() = default;

bool Train::IsLocomotiveDesc(const UnitDesc& desc) {
    return RailDrive(desc).MaxSpeed > 0.0f;
}

const UnitDesc::TerrainDescriptor& Train::RailDrive(const UnitDesc& desc) {
    for (const UnitDesc::TerrainDescriptor& terrain : desc.TerrainDescriptors) {
        if (terrain.MaxSpeed > 0.0f) return terrain;
    }
    return desc.TerrainDescriptors[0];
}

void Train::ReinitializeFromDesc() {
    Unit::ReinitializeFromDesc();
    using namespace ability_flags;
    if (IsLocomotiveDesc(GetUnitDesc())) {
        AbilityFlags = (AbilityFlags | kCanTow | kCanMove) & ~kCanBeTowed;
        ClassFlags |= class_flags::kSelectable;
    } else {
        AbilityFlags = (AbilityFlags & ~kCanTow) | kCanBeTowed;
    }
    AbilityFlags &= ~kCanRotate;
    ClassFlags = (ClassFlags | kTrainClassSet) & ~kTrainClassCleared;
}

void Train::UpdateMoveAbility() {
    Unit::UpdateMoveAbility();
    // Whatever the unit's update allows, a car moves as its binding made it: along the rails
    // only, and by itself only when it drives. A wagon let go by its engine stays a wagon.
    // Its orders follow: no turning on the spot, and no move for a wagon.
    if (!IsLocomotive()) {
        AbilityFlags &= ~ability_flags::kCanMove;
        EnabledOrders &= ~order_bits::kMove;
    }
    AbilityFlags &= ~ability_flags::kCanRotate;
    EnabledOrders &= ~order_bits::kRotate;
}

void Train::LeavePlay() {
    CouplingPartner.reset();
    Unit::LeavePlay();
}

void Train::ReleaseHeld() {
    // Out of play for good (dead, gone, or released with the mission), the car never runs its
    // coupling orders again: the wagons waiting for it are let go while its orders name them.
    ReleaseWaitingWagons();
    Unit::ReleaseHeld();
}

void Train::Live(std::int32_t tick) {
    // Wrecked by what it ran into in an earlier tick: a collision found in this tick's move
    // takes the car in the next one.
    const bool wrecked = (GameObjectFlags & object_flags::kDead) != 0;
    MarkStateChanged();
    LeafBase::Live(tick);
    if (!wrecked || !(GameObjectFlags & object_flags::kDead)) return;
    ResetOrders();
    // The dead bit only marked the wreck: no death was completed, so the unit's death below
    // raises the die event and counts the loss.
    GameObjectFlags &= ~object_flags::kDead;
    Die(Remains::With);
}

void Train::Die(Remains remains) {
    if (Child) Child->NextUnitStateRef().CurrentSpeed = 0.0f;
    if (TrainHasWreckedLook(GetModel()))
        GetModel().SwitchGroups(kTrainWholeGroup, kTrainWreckedGroup);
    CouplingPartner.reset();
    LeafBase::Die(remains);
}

void Train::Render() {
    if (map::GameMap::Instance().IsInside(GetPosition())) LeafBase::Render();
}

void Train::RenderDebugInfo(map::DebugShapeBatch& batch) {
    LeafBase::RenderDebugInfo(batch);
    batch.AddBox(GetBoundingBox(), 1.0f, InUnloadZone ? kTrainUnloadZoneColour : kTrainBoxColour,
                 GetCurrentMatrix());
    if (!(MovingFlags & moving_flags::kMoving)) return;
    const math::vec3& destination = NextUnitState().RouteDestination;
    batch.AddPoint(destination, kTrainDestinationColour);
    batch.AddCircle(ObstacleRadius, kTrainDestinationColour, destination);
}

void Train::Disappear() {
    // Counted while the links that kept them are cut.
    std::vector<boost::intrusive_ptr<Train>> chain;
    for (Train* car : GetChainCars()) {
        if (car != this) chain.emplace_back(car);
    }
    for (const boost::intrusive_ptr<Train>& car : chain) {
        car->DetachFromParent();
        car->DetachChild();
    }
    for (const boost::intrusive_ptr<Train>& car : chain)
        car->LeafBase::Disappear();
    LeafBase::Disappear();
}

void Train::DisappearAlone() {
    // As at its death; leaving play then cuts the links on both sides.
    if (Child) Child->NextUnitStateRef().CurrentSpeed = 0.0f;
    LeafBase::Disappear();
}

template <class Archive>
void TrainState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void TrainSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Train::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::TrainState)
HV3_INSTANTIATE_SERIALIZE(objects::TrainSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Train::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Train)
