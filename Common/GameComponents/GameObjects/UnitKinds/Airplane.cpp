/*
 * Covers the airplane's creation, its save record, its binding to the desc and the model groups
 * that show its flight state. ActionState ties these together: it selects the wheels and
 * propellers and decides whether the flight values are stored. FillSaveState copies the next state
 * into the record, and RestoreLinks brings it back once the objects can be found by id. Activate
 * and RestoreLinks both take the placement relative to the holder, so the holder has to be set
 * before that step. OrderBombingRun stands apart and queues the orders of a raid.
 */
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"

#include <boost/format.hpp>
#include <boost/serialization/base_object.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/PartSys/ParticleSystem.h"

namespace objects {

Airplane::Airplane() : LeafBase(kCategory, kObjectFlags, kClassFlags) {}

Airplane::Airplane(const std::wstring& descName, std::int32_t id, const Transformation& transform)
    : LeafBase(descName, id, transform, kCategory, kObjectFlags, kClassFlags) {}

Airplane::~Airplane() {
    FallSmoke.reset();
}

// The cast is unchecked and relies on the desc being the AirplaneDesc that the leaf is declared
// with.
const AirplaneDesc& Airplane::GetAirplaneDesc() const {
    return static_cast<const AirplaneDesc&>(GetDesc());
}

void Airplane::FillSaveState() {
    Unit::FillSaveState();
    auto* record = dynamic_cast<AirplaneSaveState*>(GetSaveState());
    // Without a record of the airplane's own type, just the unit's part is saved.
    if (record == nullptr) return;
    const AirplaneState& next = LeafNextState();
    record->ActionState = next.ActionState;
    record->Airfield = GetHolder() ? GetHolder()->Id : 0;
    // The flight values of a parked airplane are left out here, in RestoreLinks and in the
    // record's serialize; the three tests have to agree.
    if (next.ActionState == AAS_Parked) return;
    record->DesiredDirection = next.DesiredDirection;
    record->HeightSpeed = next.HeightSpeed;
    record->MaxHeightSpeed = next.MaxHeightSpeed;
    record->SideSpeed = next.SideSpeed;
}

void Airplane::RestoreLinks() {
    if (const auto* record = dynamic_cast<const AirplaneSaveState*>(GetSaveState())) {
        AirplaneState& next = NextAirplaneState();
        next.ActionState = record->ActionState;
        // A holder already linked is kept; the saved id is looked up when there is none, and 0
        // stands for no airfield.
        if (!GetHolder() && record->Airfield != 0) {
            // The null object answers for an id nobody has: no container then.
            GameObjectPtr airfield =
                managers::ObjectManager::Instance().GetObject(record->Airfield);
            if (airfield && airfield->Id != 0) SetContainer(std::move(airfield));
        }
        // Its place in the holder's frame, in which its ticks move it on the runway: taken as
        // Activate takes it, which ran before the holder was linked.
        if (const GameObjectPtr& holder = GetHolder()) TakeRelativePlacement(*holder);
        if (record->ActionState != AAS_Parked) {
            next.DesiredDirection = record->DesiredDirection;
            next.HeightSpeed = record->HeightSpeed;
            next.MaxHeightSpeed = record->MaxHeightSpeed;
            next.SideSpeed = record->SideSpeed;
        }
    }
    Unit::RestoreLinks();
    RetakePatrolCentre();
    MarkStateChanged();
    Restored = true;
}

void Airplane::Activate() {
    Unit::Activate();
    // Must come before the engine sound is started below, which it would otherwise silence.
    StopAllSounds();
    if (const GameObjectPtr& holder = GetHolder()) {
        TakeRelativePlacement(*holder);
        SetMapVisibilityMode(kVisibilityParked);
        // An airplane put into an airfield is parked there.
        AirplaneState& next = NextAirplaneState();
        // Cruising is the default of a fresh AirplaneState, so inside a holder it is turned into
        // parked. Another state, such as taxiing, is kept.
        if (next.ActionState == AAS_Cruising) next.ActionState = AAS_Parked;
    } else {
        SetMapVisibilityMode(kVisibilityFlying);
        PlaySound(GetUnitDesc().MovingSound.Moving, 1);
    }
    // Reads the next state, so it follows the change to parked above.
    UpdateModelGroups(false);
    ApplyChanges();
}

// The airplane's world matrix times the inverse of the holder's. With neither rotated, an airplane
// at x = 110 on a holder at x = 100 gets a relative x of 10.
void Airplane::TakeRelativePlacement(const GameObject& holder) {
    RelativePlacement = NextState().Transformation.GetMatrix();
    RelativePlacement.Multiply(holder.CurrentState().Transformation.GetInverse());
}

void Airplane::ReinitializeFromDesc() {
    Unit::ReinitializeFromDesc();
    ClassFlags &= ~class_flags::kSelectable;
    const AirplaneDesc& desc = GetAirplaneDesc();
    const UnitDesc::ExhaustDescriptor& smoke = desc.FallSmokeDesc;
    // Without a locator or a system name no smoke is made, and FallSmoke keeps what it held.
    if (smoke.Locator != -1 && !smoke.ParticleSystem.empty()) {
        partsys::ParticleSystemPtr system =
            PartSysManager::Instance().CreateParticleSystem(smoke.ParticleSystem);
        // Made ahead of time and kept stopped until a fall needs it.
        system->Stop();
        FallSmoke = std::move(system);
    }
    // Comes after the smoke is made, since a fall that is resumed goes on with it.
    if (GameObjectFlags & object_flags::kDead) ResumeFalling();
    AbilityFlags &= ~ability_flags::kCanRotate;
    UpdateModelGroups(false);
}

void Airplane::UpdateMoveAbility() {
    // The unit's update runs first, because it could set the rotate bits again after they were
    // cleared.
    Unit::UpdateMoveAbility();
    AbilityFlags &= ~ability_flags::kCanRotate;
    EnabledOrders &= ~order_bits::kRotate;
}

// A wreck is handled first and ignores the flight state; otherwise the next state decides, so a
// caller has to write ActionState before calling.
void Airplane::UpdateModelGroups(bool destroyed) {
    const AirplaneDesc& desc = GetAirplaneDesc();
    ObjectModel& model = GetModel();
    if (!model.HasModel()) return;
    auto show = [&model](int group, bool visible) {
        // A group of -1 is one the desc does not name, and it is skipped.
        if (group != -1) model.SetGroupVisible(group, visible);
    };
    if (destroyed) {
        show(desc.WheelsGroup, false);
        show(desc.PropellerStartedGroup, false);
        show(desc.PropellerStoppedGroup, true);
        // The body is swapped when both groups are named; with one missing, the intact body stays
        // in view rather than leaving a gap.
        if (desc.Parts.BodyGroup != -1 && desc.Parts.BodyDestroyedGroup != -1)
            model.SwitchGroups(desc.Parts.BodyGroup, desc.Parts.BodyDestroyedGroup);
        return;
    }
    switch (LeafNextState().ActionState) {
        case AAS_Parked:
            show(desc.WheelsGroup, true);
            SetPropellerRunning(false);
            break;
        case AAS_Attack:
        case AAS_Cruising:
        case AAS_Returning:
            show(desc.WheelsGroup, false);
            SetPropellerRunning(true);
            break;
        // Taxiing, the take-off run, climbing, the approach and the landing run come here: wheels
        // out and propeller turning.
        default:
            show(desc.WheelsGroup, true);
            SetPropellerRunning(true);
            break;
    }
}

// The two groups are opposites, so one call shows one and hides the other.
void Airplane::SetPropellerRunning(bool running) {
    const AirplaneDesc& desc = GetAirplaneDesc();
    ObjectModel& model = GetModel();
    if (!model.HasModel()) return;
    if (desc.PropellerStartedGroup != -1)
        model.SetGroupVisible(desc.PropellerStartedGroup, running);
    if (desc.PropellerStoppedGroup != -1)
        model.SetGroupVisible(desc.PropellerStoppedGroup, !running);
}

// The first attack replaces the orders the airplane had, and the second is queued behind it.
// Without an airfield the queue ends there; with one, boarding comes last.
void Airplane::OrderBombingRun(const math::vec3& point, const UnitPtr& airfield) {
    constexpr std::int32_t kAttackPlaceOrderId = 16;
    constexpr std::int32_t kBoardOrderId = 21;
    constexpr float kScatter = 25.0f;
    math::RandomGenerator& random = math::GetGameRandom();
    // One draw scatters the place on all three axes.
    auto attack = [&](AddMode mode) {
        // Each attack draws its own value, so the two places differ. With s = 10, the point (100,
        // 0, 200) becomes (110, 10, 210), a shift along the diagonal.
        const float s = random.NextSignedFloat(kScatter);
        const GameObjectCommandPtr order(new AttackPlaceCommand(
            kAttackPlaceOrderId, PositionPayload{point + math::vec3(s, s, s)},
            order_types::kKindRoutine));
        order->Add(*this, mode);
    };
    attack(AddMode::Replace);
    attack(AddMode::Append);
    if (!airfield) return;
    const GameObjectCommandPtr board(
        new BoardCommand(kBoardOrderId, ObjectPayload{airfield}, order_types::kKindRoutine));
    board->Add(*this, AddMode::Append);
}

// Hides both groups, where SetPropellerRunning leaves one of them shown; the next call of that
// method brings one back.
void Airplane::HidePropellers() {
    const AirplaneDesc& desc = GetAirplaneDesc();
    ObjectModel& model = GetModel();
    if (!model.HasModel()) return;
    if (desc.PropellerStartedGroup != -1) model.SetGroupVisible(desc.PropellerStartedGroup, false);
    if (desc.PropellerStoppedGroup != -1) model.SetGroupVisible(desc.PropellerStoppedGroup, false);
}

// The value goes into the record passed in, but the model groups are read from the next state, so
// the model follows the new value when that record is the next state.
void Airplane::SetActionState(AirplaneState& state, std::int32_t value) {
    if (GameObjectFlags & object_flags::kTrace)
        debug::Log(boost::wformat(L"Airplane state %d") % value);
    state.ActionState = value;
    UpdateModelGroups(false);
}

template <class Archive>
void AirplaneState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("UnitState",
                                       boost::serialization::base_object<UnitState>(*this));
}

template <class Archive>
void AirplaneSaveState::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("UnitSave", boost::serialization::base_object<UnitSaveState>(*this));
    // Goes ahead of the flight values because loading runs this same body: the state just read
    // decides whether the values after it are present.
    ar& make_nvp("AirplaneActionState", ActionState);
    ar& make_nvp("Airfield", Airfield);
    // The airfield id is handled before this return, so a parked airplane still finds its holder
    // after loading.
    if (ActionState == AAS_Parked) return;
    ar& make_nvp("DesiredDirection", DesiredDirection);
    ar& make_nvp("HeightSpeed", HeightSpeed);
    ar& make_nvp("MaxHeightSpeed", MaxHeightSpeed);
    ar& make_nvp("SideSpeed", SideSpeed);
}

template <class Archive>
void Airplane::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

} // namespace objects

HV3_INSTANTIATE_SERIALIZE(objects::AirplaneState)
HV3_INSTANTIATE_SERIALIZE(objects::AirplaneSaveState)
HV3_INSTANTIATE_SERIALIZE(objects::Airplane::LeafBase)
HV3_INSTANTIATE_SERIALIZE(objects::Airplane)
