// The service orders: a supply unit refuels, resupplies, repairs or heals a unit; a unit
// refills its fuel or ammunition at a supplier. Each order drives the two together, sends the
// crew member with the goods out once, then moves one portion a tick until the step ends it.
#include <cmath>
#include <string>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace objects {

namespace {

using Voice = UnitDesc::AcknowledgeSound::Voice;
using State = GameObjectCommand::State;

constexpr std::int32_t kServeCallbackEnded = 5;

bool ServeFullAmmo(const Unit& unit) {
    return unit.Ammo == unit.GetMaxAmmo() && unit.GetAmmo1() == unit.GetMaxAmmo1() &&
           unit.GetAmmo2() == unit.GetMaxAmmo2();
}

bool ServeCrewLost(const Unit& unit) {
    return unit.GetUnloadedCrewRef() && unit.GetUnloadedCrewRef()->IsDyingOrDead();
}

} // namespace

// What tells the four serving orders apart.
struct Unit::ServeOrder {
    std::int32_t SupplyType;
    Voice NoStock;
    // Whether U is full, by the first tick's test or the later ticks'.
    bool (*IsFull)(const Unit& unit, bool later);
    // The transfer step the supplier runs on U.
    bool (*Step)(Unit& supplier, Unit& receiver, std::wstring& voice);
};

void Unit::PlayStepVoice(const std::wstring& voice) {
    if ((RuntimeFlags & runtime_flags::kPlayerOrder) && !voice.empty()) PlayVoice(voice);
}

void Unit::ExecuteServe(GameObjectCommand& command, const GameObjectPtr& target,
                        const ServeOrder& order) {
    const UnitDesc& desc = GetUnitDesc();
    const UnitPtr unit = AsUnitPtr(target);
    const bool ambulance = order.SupplyType == supply_types::kMedical;
    if (command.GetState() == State::New) {
        command.SetState(State::Running);
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        if (command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kPlayerOrder;
        const bool wrongTarget =
            !unit ||
            (order.SupplyType == supply_types::kRepair ? unit->IsInfantry() : unit.get() == this) ||
            (ambulance && !unit->IsInfantry());
        if (wrongTarget || desc.SupplyType != order.SupplyType) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        const bool noStock = order.SupplyType == supply_types::kFuel   ? desc.Fuel <= 0
                             : order.SupplyType == supply_types::kAmmo ? desc.Ammo <= 0
                                                                       : desc.Armament.Ammo2 <= 0;
        if (noStock) {
            FailCommand(command, order.NoStock);
            return;
        }
        if (order.IsFull(*unit, false)) {
            PlayOrderVoice(Voice::EndSupply);
            FinishCommandOk(command);
            return;
        }
        if (IsGivenOrder(command)) Dislocation = unit->GetPosition();
        NotifySupplyCallback(kServeCallbackEnded);
        const float distance = GetSupplyDistance(*unit);
        if (order.SupplyType == supply_types::kAmmo) {
            Service.RearmAmmo1 = Service.RearmAmmo2 = 1;
            Service.AllowAmmo2 = 0;
            SetFollowUnit(unit, distance);
        } else {
            if (order.SupplyType == supply_types::kRepair) Service.RearmRepair = 1;
            if (ambulance) CarriesSuppliedObject = 0;
            const std::int32_t ability = CheckOrderMoveAbility(command);
            if (ability == kMoveAbilityNoFuel) return;
            if (ability == kMoveAbilityFree) {
                StartMoving(unit->GetPosition(), distance, false);
                Dislocation = unit->GetPosition();
                // Only the fuel truck keeps after a moving customer.
                if (order.SupplyType == supply_types::kFuel) SetFollowUnit(unit, distance);
            }
        }
        SuppliedObject = unit;
        SuppliedObjectPosition = unit->GetPosition();
        ForgetHemmedInWait();
        RuntimeFlags &= ~runtime_flags::kSupplyBegun;
        MicroAIState = MAS_Service;
        if (!ambulance) unit->RuntimeFlags |= runtime_flags::kSupplying;
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    // The patient an ambulance carries is its passenger on purpose.
    const bool carried =
        ambulance && CarriesSuppliedObject && unit && Passengers.Contains(unit.get());
    const bool ended =
        command.GetState() == State::Interrupted || !unit || unit->IsDyingOrDead() ||
        unit->IsEnemyOf(*this) || order.IsFull(*unit, true) || (!carried && !unit->IsOutside()) ||
        (unit->MovingFlags & moving_flags::kEngineOn) ||
        (ambulance ? (unit->GetPosition() - Dislocation).Length() > desc.AlarmRange + math::EPSILON
                   : ServeCrewLost(*this));
    if (ended) {
        // Stopping puts the patient carried out.
        StopSupplying();
        MicroAIState = GetRestingMicroAIState();
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        command.SetState(State::Done);
        return;
    }
    if ((unit->GetPosition() - GetPosition()).Length() > GetSupplyDistance(*unit) + math::EPSILON) {
        // The fuel and ammunition trucks follow their customer, the others approach again;
        // each gives up where it gets no nearer.
        if (!(RuntimeFlags & runtime_flags::kSupplyBegun) &&
            !ApproachPartnerAgain(*unit, GetSupplyDistance(*unit))) {
            StopSupplying();
            MicroAIState = GetRestingMicroAIState();
            FailCommand(command, Voice::CommandFailed);
        }
        return;
    }
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun)) {
        RuntimeFlags |= runtime_flags::kSupplyBegun;
        StopMovingAndNotify();
        ClearFollowUnit();
        PlayOrderVoice(Voice::BeginSupply);
        if (!ambulance) {
            if (!UnloadedCrew && !CheckUnloadSupplyCrew(unit->GetPosition())) {
                StopSupplying();
                FailCommand(command, Voice::CommandFailed);
                return;
            }
        } else if (!CarriesSuppliedObject) {
            TakePatientAboard(unit);
        }
    }
    std::wstring voice;
    if (!order.Step(*this, *unit, voice)) return;
    if (ambulance) {
        RuntimeFlags &= ~runtime_flags::kSupplyBegun;
        ReleaseCarriedPatient();
    } else {
        StopSupplying();
    }
    MicroAIState = MAS_Free;
    PlayStepVoice(voice);
    FinishCommandOk(command);
}

bool Unit::ApproachPartnerAgain(const GameObject& partner, float distance) {
    const ApproachStep step = ApproachAgain(partner, distance);
    if (step == ApproachStep::SetsOut && SuppliedObject.get() == &partner)
        SuppliedObjectPosition = partner.GetPosition();
    return step != ApproachStep::GivesUp;
}

Unit::ApproachStep Unit::ApproachAgain(const GameObject& partner, float distance) {
    // Run dry on its way: it gets no nearer, whatever it waits for.
    const std::int32_t ability = GetMoveAbility();
    if (ability == kMoveAbilityNoFuel) return ApproachStep::GivesUp;
    // Held where it cannot move now (taken in, waiting for crew).
    if (IsTakenIn() || ability != kMoveAbilityFree) return ApproachStep::Waits;
    // No nearer to the partner for the bound, on its way or not, held in one place or moved
    // about: a movement or a follow that sets out again and again (units held the way, or a way
    // the search finds ends short of the partner, whose own standing closes the cells round it,
    // and leads elsewhere as the units round it come and go) gets it no nearer. The wait begins
    // afresh only where the unit stands nearer than where it began by its obstacle radius.
    const math::vec3 point = partner.GetPosition();
    const std::int32_t tick = NextState().Epoch;
    const math::vec3 here = NextState().Transformation.GetPosition();
    if (hemmedIn_.Since < 0 ||
        math::Distance(here, point) < math::Distance(hemmedIn_.Place, point) - ObstacleRadius)
        hemmedIn_ = {tick, here};
    if (tick - hemmedIn_.Since >= kHemmedInBound) {
        hemmedIn_ = {};
        return ApproachStep::GivesUp;
    }
    if (MovingFlags & moving_flags::kMoving) return ApproachStep::Waits;
    // Walled in for good.
    if (CanNeverMove() || CanNeverReach(point) ||
        (FindsNoWayOn(point) && !FindsWayOnOnceUnitsDriveOff(point)))
        return ApproachStep::GivesUp;
    // A follow sets out again by itself.
    if (FollowUnit.get() == &partner) return ApproachStep::Waits;
    StartMoving(point, distance, false);
    return ApproachStep::SetsOut;
}

void Unit::ExecuteRefuel(GameObjectCommand& command, const GameObjectPtr& unit) {
    static const ServeOrder order{
        supply_types::kFuel, Voice::OutOfFuel,
        [](const Unit& u, bool) { return u.Fuel == u.GetMaxFuel(); },
        [](Unit& s, Unit& u, std::wstring& voice) { return s.RefuelStep(u, s, voice); }};
    ExecuteServe(command, unit, order);
}

void Unit::ExecuteSupply(GameObjectCommand& command, const GameObjectPtr& unit) {
    static const ServeOrder order{
        supply_types::kAmmo, Voice::OutOfAmmo,
        [](const Unit& u, bool later) { return later ? u.HasFullAmmo() : ServeFullAmmo(u); },
        [](Unit& s, Unit& u, std::wstring& voice) { return s.ResupplyStep(u, s, voice); }};
    ExecuteServe(command, unit, order);
}

void Unit::ExecuteRepair(GameObjectCommand& command, const GameObjectPtr& unit) {
    static const ServeOrder order{
        supply_types::kRepair, Voice::OutOfAmmo,
        [](const Unit& u, bool) { return u.HasFullHealth(); },
        [](Unit& s, Unit& u, std::wstring& voice) { return s.RepairStep(u, s, voice); }};
    ExecuteServe(command, unit, order);
}

void Unit::ExecuteHeal(GameObjectCommand& command, const GameObjectPtr& unit) {
    static const ServeOrder order{
        supply_types::kMedical, Voice::OutOfAmmo,
        [](const Unit& u, bool) { return u.HasFullHealth(); },
        [](Unit& s, Unit& u, std::wstring& voice) { return s.HealStep(u, voice); }};
    ExecuteServe(command, unit, order);
}

void Unit::ExecuteRefuelFrom(GameObjectCommand& command, const GameObjectPtr& supplier) {
    ExecuteRefill(command, supplier, supply_types::kFuel);
}

void Unit::ExecuteSupplyFrom(GameObjectCommand& command, const GameObjectPtr& supplier) {
    ExecuteRefill(command, supplier, supply_types::kAmmo);
}

void Unit::ExecuteRefill(GameObjectCommand& command, const GameObjectPtr& supplier,
                         std::int32_t type) {
    const bool fuel = type == supply_types::kFuel;
    if (command.GetState() == State::New) {
        command.SetState(State::Running);
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        // Refuelling always speaks; refilling ammunition on the player's order only.
        if (fuel || command.GetOrderType() == order_types::kInterface)
            RuntimeFlags |= runtime_flags::kPlayerOrder;
        if (!supplier || supplier->GetDesc().SupplyType != type) {
            FailCommand(command, Voice::CommandFailed);
            return;
        }
        const bool full =
            fuel ? std::fabs(Fuel - GetMaxFuel()) <= math::EPSILON : ServeFullAmmo(*this);
        if (full) {
            PlayOrderVoice(Voice::EndSupply);
            FinishCommandOk(command);
            return;
        }
        if (IsGivenOrder(command)) Dislocation = supplier->GetPosition();
        NotifySupplyCallback(kServeCallbackEnded);
        if (!fuel) {
            supplier->Service.RearmAmmo1 = supplier->Service.RearmAmmo2 = 1;
            supplier->Service.AllowAmmo2 = 0;
        }
        if (CheckOrderMoveAbility(command) != kMoveAbilityFree) return;
        StartMoving(supplier->GetPosition(), GetSupplyDistance(*supplier), false);
        SuppliedObject = supplier;
        SuppliedObjectPosition = supplier->GetPosition();
        Dislocation = supplier->GetPosition();
        ForgetHemmedInWait();
        RuntimeFlags &= ~runtime_flags::kSupplyBegun;
        MicroAIState = MAS_Service;
        return;
    }
    if (command.GetState() != State::Running && command.GetState() != State::Interrupted) return;
    if (command.GetState() == State::Interrupted || !supplier || supplier->IsDyingOrDead() ||
        ServeCrewLost(*this)) {
        // Fuel or rounds alike: the crew member out with the goods comes back aboard, or he
        // would stand out there, crew-marked, for good.
        StopSupplying();
        MicroAIState = GetRestingMicroAIState();
        RuntimeFlags &= ~runtime_flags::kPlayerOrder;
        command.SetState(State::Done);
        return;
    }
    if ((supplier->GetPosition() - GetPosition()).Length() >
        GetSupplyDistance(*supplier) + math::EPSILON) {
        if (!(RuntimeFlags & runtime_flags::kSupplyBegun) &&
            !ApproachPartnerAgain(*supplier, GetSupplyDistance(*supplier))) {
            StopSupplying();
            MicroAIState = GetRestingMicroAIState();
            FailCommand(command, Voice::CommandFailed);
        }
        return;
    }
    if (!(RuntimeFlags & runtime_flags::kSupplyBegun)) {
        RuntimeFlags |= runtime_flags::kSupplyBegun;
        StopMovingAndNotify();
        PlayOrderVoice(Voice::BeginSupply);
        if (!UnloadedCrew && (fuel || !IsInfantry()) &&
            !CheckUnloadSupplyCrew(supplier->GetPosition())) {
            StopSupplying();
            FailCommand(command, Voice::CommandFailed);
            return;
        }
    }
    std::wstring voice;
    const bool over =
        fuel ? RefuelStep(*this, *supplier, voice) : ResupplyStep(*this, *supplier, voice);
    if (!over) return;
    StopSupplying();
    PlayStepVoice(voice);
    if (!fuel) MicroAIState = MAS_Free;
    FinishCommandOk(command);
}

} // namespace objects
