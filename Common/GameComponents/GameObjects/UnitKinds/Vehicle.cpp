/*
 * Carries a ground vehicle through the explosion of its cargo and passes hull placement, rocking
 * and drawing to shared hull helpers. Die chooses between flooding, a cargo explosion and the base
 * class's death. ExplosionCountdown ties the rest together: ExplodeCargo or ResumeDeath sets it,
 * Live counts it down and makes the death final, and the two animation methods read it to draw the
 * jump. At 0 the vehicle is drawn and updated as an ordinary one.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"

#include <cmath>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/UnitKinds/GroundHull.h"
#include "Common/GameComponents/GameObjects/Units/VisualDetail.h"
#include "Common/GameComponents/Map/MapObjectFlags.h"

namespace objects {

namespace {

// Ticks an exploded vehicle jumps before it dies for good.
constexpr std::int32_t kCargoExplosionTicks = 4;
// A cargo explosion has no terrain entry and leaves no crater.
constexpr std::int32_t kCargoExplosionTerrain = 14;
// Fuel above this share of a full tank explodes.
constexpr float kCargoExplosionFuelShare = 0.1f;

} // namespace

Vehicle::Vehicle() : LeafBase(kCategory, 0, 0) {}

Vehicle::Vehicle(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, 0, 0) {}

Vehicle::~Vehicle() = default;

void Vehicle::ReinitializeFromDesc() {
    LeafBase::ReinitializeFromDesc();
    ExplosionCountdown = 0;
}

void Vehicle::Die(Remains remains) {
    // A second call on a dead vehicle must not flood it or set off its cargo again.
    if (GameObjectFlags & object_flags::kDead) return;
    // Tested before the cargo, so a vehicle that floods does not explode even with ammunition
    // aboard.
    if (FloodsOnDeath(*this)) {
        StartFlooding();
        return;
    }
    const UnitDesc& desc = GetUnitDesc();
    // One round is enough whatever the fuel. The fuel test is strict: with a desc's Fuel of 200,
    // 20 left does not explode and 21 does.
    const bool cargo = Ammo >= 1 || Fuel > static_cast<float>(desc.Fuel) * kCargoExplosionFuelShare;
    if (desc.CargoExplosionDesc.empty() || !cargo) {
        LeafBase::Die(remains);
        return;
    }
    // The caller's choice of remains ends here: after an explosion Live finishes the death with
    // Remains::With.
    ExplodeCargo();
}

void Vehicle::ExplodeCargo() {
    ExplosionCountdown = kCargoExplosionTicks;
    ResetOrders();
    ResetPassengerOrders();
    CompleteDeath();
    // Die has already read fuel and ammunition for its choice, so both can go now; the cargo
    // visual is refreshed only once they are zero.
    SetFuel(0.0f);
    SetAmmo(0);
    UpdateCargoLevelVisual();
    const UnitDesc& desc = GetUnitDesc();
    DamageParts(desc.Health);
    // A desc that cannot be made is logged; the countdown runs all the same.
    SpawnExplosion(desc.CargoExplosionDesc, CurrentState().Transformation, kCargoExplosionTerrain,
                   L"Incorrect CargoExplosionDesc(%s) in %s!");
}

void Vehicle::Live(std::int32_t tick) {
    LeafBase::Live(tick);
    // Only an exploded cargo counts down: a flooded vehicle, dead as well, sinks to the bottom
    // and leaves its remains there.
    if (!(GameObjectFlags & object_flags::kDead) || ExplosionCountdown < 1) return;
    // From 4, three calls leave 3, 2 and 1 and the fourth goes on to the final death. The
    // countdown then stays at 0, where the test above returns, so the death is finished once.
    if (--ExplosionCountdown > 0) return;
    // Called on Unit by name: Vehicle::Die would return at once, as the vehicle already counts as
    // dead.
    Unit::Die(Remains::With);
    CreateStandingRemains();
}

void Vehicle::ResumeDeath() {
    LeafBase::ResumeDeath();
    // It has to be 1, since Live passes over a countdown of 0 and would not finish the death. A
    // sinking vehicle keeps 0 and is left to its sinking.
    if (!(RuntimeFlags & runtime_flags::kSinking)) ExplosionCountdown = 1;
}

void Vehicle::FixPlacement() {
    PlaceHullOnGround(*this);
    FixPlacementRender();
}

void Vehicle::FixPlacementRender() {
    // Without the pending flag the drawn hull is left as it is.
    if (!(GameObjectFlags & object_flags::kPlacementRenderPending)) return;
    HullGround ground;
    ground.Shake = IsVisualDetailOn();
    if (!PlaceHullRender(*this, ground)) SyncRenderState();
}

void Vehicle::PlaceRenderTransform(const math::plane& deck, const math::mat4x4& offset) {
    PlaceHullOnDeck(*this, deck, offset, true);
}

void Vehicle::DoUpdateAnimation(float factor) {
    if (ExplosionCountdown >= 1 || IsHullRocking(*this)) RenderFlags |= render_flags::kApplied;
    LeafBase::DoUpdateAnimation(factor);
}

void Vehicle::InterpolateRenderTransform(float factor) {
    RenderPose pose = InterpolateHullPose(*this, factor);
    if (ExplosionCountdown != 0) {
        // Up over the first two ticks, down over the last two; tilted by the id at detail.
        const float lift =
            std::sin((static_cast<float>(ExplosionCountdown) - factor) * math::PI * 0.25f);
        // With the countdown at 4 and factor 0 the sine is that of pi, so no lift; at 2 it is that
        // of pi/2, the full lift of 1. Countdown 4 with factor 1 equals 3 with factor 0, so the
        // height does not skip between ticks.
        pose.Position.y += lift;
        if (IsVisualDetailOn()) {
            // Two different remainders make neighbouring ids lean differently: at full lift id 8
            // adds 0.1 to x and takes 0.1 from z. The sums change the length of Up, hence the
            // Normalize.
            pose.Up.x += static_cast<float>(Id % 5 - 2) * lift * 0.1f;
            pose.Up.z += static_cast<float>(Id % 6 - 3) * lift * 0.1f;
            pose.Up.Normalize();
        }
        RenderFlags |= render_flags::kApplied;
    } else if (RockHullUp(*this, pose.Up)) {
        // Reached only without a countdown, so jump and rocking are not mixed.
        RenderFlags |= render_flags::kApplied;
    }
    SetRenderPose(pose.Position, pose.Up, pose.Heading);
}

boost::intrusive_ptr<GameObjectCommandDesc>
Vehicle::GetContextCommandDesc(GameObjectPtr target, const math::vec3& pickStart,
                               const math::vec3& pickPoint) {
    return OfferFollow(*this, target,
                       LeafBase::GetContextCommandDesc(target, pickStart, pickPoint));
}

void Vehicle::SetMovingState(UnitState& state, std::int32_t value) {
    // Goes before the base call, so the rocking is judged on the state as it was before the
    // change.
    StartHullRock(*this, state, value, {0.5f, 0.25f});
    LeafBase::SetMovingState(state, value);
}

template <class Archive>
void VehicleState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void VehicleSaveState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitSave",
                                       boost::serialization::base_object<UnitSaveState>(*this));
}

template <class Archive>
void Vehicle::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

// The serialize templates have their bodies in this .cpp, so they must be instantiated here for
// other units to link to them.
HV3_INSTANTIATE_SERIALIZE(objects::VehicleState)
HV3_INSTANTIATE_SERIALIZE(objects::VehicleSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Vehicle::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Vehicle)
