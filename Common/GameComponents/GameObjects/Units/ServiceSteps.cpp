// The transfer steps of the services: one portion of fuel, ammunition or health per call,
// paced by the supplier's countdowns; the cargo a supply unit regenerates and the level of
// boxes its model shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace objects {

namespace {

using Voice = UnitDesc::AcknowledgeSound::Voice;

// Calls of HealStep from one treatment to the next, counted for the healing unit rather than per
// patient.
constexpr std::int32_t kStepsHealPause = 5;
constexpr float kStepsHealPerRate = 5.0f;
constexpr float kStepsRegenerateBelow = 0.33f;
// One level more than there are box groups, so all the boxes still show once a full load has lost
// up to a fifth.
constexpr std::int32_t kStepsCargoLevels = 5;
constexpr std::int32_t kStepsBoxGroups = 4;

// Only a supplier that is a unit names a voice; a box or a depot stays silent.
std::wstring StepsVoiceOf(const GameObject& supplier, Voice voice) {
    const Unit* unit = AsUnit(const_cast<GameObject*>(&supplier));
    return unit != nullptr ? unit->GetUnitDesc().Acknowledges.Get(voice) : std::wstring();
}

// A countdown re-armed to its pace when marked, then counted: true once it lets a transfer
// through.
bool StepsCountdownDue(std::int32_t& countdown, std::uint8_t& rearm, std::int32_t pace) {
    // With pace 3 the countdown goes 3, 2, 1, 0 and the third call passes; a pace of 0 passes at
    // once. After passing it stays at or below zero, so the caller must mark it again or the next
    // call passes too.
    if (rearm) {
        countdown = pace;
        rearm = 0;
    }
    return --countdown <= 0;
}

} // namespace

// The experience factor applies only to a supplier that is a unit and is asked of this unit;
// OnSupplyCallback runs the steps on the supplying unit in that case, so both are the same one.
float Unit::GetSupplyRate(const GameObject& supplier) const {
    const Unit* unit = AsUnit(const_cast<GameObject*>(&supplier));
    if (unit == nullptr) return supplier.GetDesc().SupplyingRate;
    return supplier.GetDesc().SupplyingRate *
           GetExperienceFactor(unit->GetUnitDesc().SupplyIncCoef);
}

// True means the service is over, and OnSupplyCallback then stops it; false asks for another call.
// The full tank is checked before the supplier's stock, so a satisfied receiver never ends on a
// low-fuel voice.
bool Unit::RefuelStep(Unit& receiver, GameObject& supplier, std::wstring& voice) {
    Unit* supplierUnit = AsUnit(&supplier);
    if (!(receiver.Fuel < receiver.GetMaxFuel())) {
        voice = StepsVoiceOf(supplier, Voice::EndSupply);
        if (supplierUnit != nullptr) supplierUnit->UpdateMoveAbility();
        return true;
    }
    const float rate = GetSupplyRate(supplier);
    // A supplier that gives nothing per step would never end the service.
    if (!(rate > 0.0f)) return true;
    if (supplierUnit != nullptr) {
        const float reserve = static_cast<float>(supplierUnit->GetUnitDesc().CriticalSupplying);
        // A unit keeps its critical reserve for itself: with rate 2 and reserve 50 it still gives
        // at 52, but stops at 51. The epsilon lets it land exactly on the reserve despite float
        // rounding.
        if (supplier.Fuel - rate + math::EPSILON < reserve) {
            voice = StepsVoiceOf(supplier, Voice::LowFuel);
            return true;
        }
    } else if (supplier.Fuel < rate) {
        // Any other supplier has no reserve and may be drained to zero, but gives no partial
        // portion.
        return true;
    }
    supplier.ConsumeFuel(rate);
    receiver.AddFuel(rate);
    return false;
}

bool Unit::ResupplyStep(Unit& receiver, GameObject& supplier, std::wstring& voice) {
    // A receiver that itself carries ammunition as goods has its cargo filled in place of its
    // first weapon's rounds; the second kind is handled alike for both.
    const bool ammoSupplier = receiver.GetDesc().SupplyType == supply_types::kAmmo;
    const std::int32_t first = ammoSupplier ? receiver.Ammo : receiver.GetAmmo1();
    const std::int32_t firstMax = ammoSupplier ? receiver.GetMaxAmmo() : receiver.GetMaxAmmo1();
    const std::int32_t secondMax = receiver.GetMaxAmmo2();
    if (first >= firstMax && receiver.GetAmmo2() >= secondMax) {
        voice = StepsVoiceOf(supplier, Voice::EndSupply);
        return true;
    }
    const float rate = GetSupplyRate(supplier);
    if (!(rate > 0.0f)) return true;
    Unit* supplierUnit = AsUnit(&supplier);
    // Both countdowns live with the supplier, where StartSupplyWith marks them for re-arming, so
    // the first portion also waits its full pace.
    ServiceBookkeeping& book = supplier.Service;
    const UnitDesc& receiverDesc = receiver.GetUnitDesc();
    // A cost per round at or above the rate gives one round per (cost / rate) ticks; a cheaper
    // round gives the whole rate each tick at a round's price each.
    const auto load = [rate](std::int32_t cost, std::int32_t& rounds, std::int32_t& price) {
        // At rate 4, a cost of 10 gives pace 2: one round for 10 on every second call. A cost of 3
        // gives pace 0: 4 rounds for 4 on each call.
        const std::int32_t pace = static_cast<std::int32_t>(static_cast<float>(cost) / rate);
        rounds = pace >= 1 ? 1 : static_cast<std::int32_t>(rate);
        price = pace >= 1 ? cost : static_cast<std::int32_t>(rate);
        return pace;
    };
    if (first < firstMax) {
        const std::int32_t cost = receiverDesc.SupplyAmmo1Cost;
        // The second kind is loaded alongside the first only if the supplier could not pay for a
        // whole first load. At cost 10 and 40 rounds that is 400: a stock of 300 opens both, 400
        // or more keeps the second waiting. The product is taken in 64 bits so that it cannot
        // overflow.
        book.AllowAmmo2 = static_cast<std::int64_t>(cost) * firstMax > supplier.Ammo;
        std::int32_t rounds = 0;
        std::int32_t price = 0;
        const std::int32_t pace = load(cost, rounds, price);
        if (StepsCountdownDue(book.Ammo1Countdown, book.RearmAmmo1, pace)) {
            if (supplier.Ammo < price) {
                supplier.ConsumeAmmo(price);
                receiver.AddAmmo1(rounds);
                voice = StepsVoiceOf(supplier, Voice::OutOfAmmo);
                return true;
            }
            supplier.ConsumeAmmo(price);
            if (supplierUnit != nullptr) supplierUnit->OnAmmoChanged();
            if (ammoSupplier)
                receiver.AddAmmo(rounds);
            else
                receiver.AddAmmo1(rounds);
            // Makes the next call reload the pace; without it each following call would transfer.
            book.RearmAmmo1 = 1;
            receiver.OnAmmoChanged();
        }
    } else {
        // With the first kind full, nothing holds the second back.
        book.AllowAmmo2 = 1;
    }
    if (receiver.GetAmmo2() < secondMax && book.AllowAmmo2) {
        std::int32_t rounds = 0;
        std::int32_t price = 0;
        const std::int32_t pace = load(receiverDesc.SupplyAmmo2Cost, rounds, price);
        if (StepsCountdownDue(book.Ammo2Countdown, book.RearmAmmo2, pace)) {
            if (supplier.Ammo < price) {
                voice = StepsVoiceOf(supplier, Voice::OutOfAmmo);
                return true;
            }
            supplier.ConsumeAmmo(price);
            if (supplierUnit != nullptr) supplierUnit->OnAmmoChanged();
            receiver.AddAmmo2(rounds);
            book.RearmAmmo2 = 1;
            receiver.OnAmmoChanged();
        }
    }
    // Also reached on calls where a countdown let nothing through: waiting is not the end of the
    // service.
    return false;
}

// Health is paid for from the supplier's ammunition, at the receiver's repair cost per step. Cost
// 20 at rate 5 restores 1 point every fourth call; cost 3 at rate 5 restores 5 points for 3 on
// each call.
bool Unit::RepairStep(Unit& receiver, GameObject& supplier, std::wstring& voice) {
    const float maxHealth = receiver.GetMaxHealth();
    if (receiver.Health + math::EPSILON >= maxHealth) return true;
    const float rate = GetSupplyRate(supplier);
    if (!(rate > 0.0f)) return true;
    const std::int32_t cost = receiver.GetUnitDesc().SupplyRepairCost;
    const std::int32_t pace = static_cast<std::int32_t>(static_cast<float>(cost) / rate);
    const float step = pace >= 1 ? 1.0f : rate;
    ServiceBookkeeping& book = supplier.Service;
    // The stock is looked at only when a step is due, so a supplier that has run short ends the
    // service after the wait, not during it.
    if (!StepsCountdownDue(book.RepairCountdown, book.RearmRepair, pace)) return false;
    if (supplier.Ammo < cost) {
        voice = StepsVoiceOf(supplier, Voice::OutOfAmmo);
        return true;
    }
    supplier.ConsumeAmmo(cost);
    receiver.Health = std::min(receiver.Health + step, maxHealth);
    receiver.GameObjectFlags |= object_flags::kValuesChanged;
    receiver.RepairParts(step);
    book.RearmRepair = 1;
    return false;
}

// This unit is the healer and pays from its own ammunition. UpdateServiceCargo calls this for each
// passenger in turn, so several wounded share the one countdown and the treatments fall among
// them.
bool Unit::HealStep(Unit& patient, std::wstring& voice) {
    const UnitDesc& desc = GetUnitDesc();
    const float maxHealth = patient.GetMaxHealth();
    if (!(patient.Health < maxHealth)) {
        voice = desc.Acknowledges.Get(Voice::EndSupply);
        return true;
    }
    if (--HealCountdown > 0) return false;
    HealCountdown = kStepsHealPause;
    const float amount = desc.SupplyingRate * GetExperienceFactor(desc.SupplyIncCoef);
    if (!(amount > 0.0f)) return true;
    // The price drops the fraction while the healing keeps it: an amount of 2.5 costs 2 rounds and
    // restores up to 12.5 health. With 2 rounds left it refuses, with 3 it heals and keeps 1.
    const std::int32_t spent = static_cast<std::int32_t>(amount);
    // The last round stays: an ambulance heals only while something remains after it.
    if (Ammo - spent <= 0) {
        voice = desc.Acknowledges.Get(Voice::OutOfAmmo);
        return true;
    }
    Ammo -= spent;
    patient.Health = std::min(patient.Health + kStepsHealPerRate * amount, maxHealth);
    patient.GameObjectFlags |= object_flags::kValuesChanged;
    return false;
}

// Returns true once the box is full or this unit can give no more. The voice is played here, not
// handed back as in the other steps.
bool Unit::FillAmmoBox(GameObject& box) {
    const UnitDesc& desc = GetUnitDesc();
    const float amount = desc.SupplyingRate * GetExperienceFactor(desc.SupplyIncCoef);
    switch (desc.SupplyType) {
        case supply_types::kFuel:
            if (!(box.Fuel < box.GetMaxFuel())) return true;
            if (!(amount > 0.0f)) return true;
            // Strictly more than the portion must be aboard, so filling boxes never empties the
            // tank.
            if (Fuel - amount <= 0.0f) {
                PlayVoice(desc.Acknowledges.Get(Voice::EndSupply));
                return true;
            }
            Fuel -= amount;
            UpdateCargoLevelVisual();
            UpdateMoveAbility();
            box.AddFuel(amount);
            return false;
        case supply_types::kAmmo: {
            if (!(box.Ammo < box.GetMaxAmmo())) return true;
            const std::int32_t rounds = static_cast<std::int32_t>(amount);
            // A rate below one round truncates to zero and would otherwise go on for ever without
            // moving anything.
            if (rounds <= 0) return true;
            if (Ammo - rounds < 1) {
                PlayVoice(desc.Acknowledges.Get(Voice::EndSupply));
                return true;
            }
            Ammo -= rounds;
            UpdateCargoLevelVisual();
            UpdateMoveAbility();
            box.AddAmmo(rounds);
            return false;
        }
        default:
            return false;
    }
}

void Unit::UpdateServiceCargo() {
    const UnitDesc& desc = GetUnitDesc();
    const bool low =
        (desc.SupplyType == supply_types::kAmmo &&
         static_cast<float>(Ammo) <= kStepsRegenerateBelow * static_cast<float>(desc.Ammo)) ||
        (desc.SupplyType == supply_types::kFuel &&
         Fuel <= kStepsRegenerateBelow * static_cast<float>(desc.Fuel));
    // The countdown runs only while the stock is at or below a third or so, and holds its value
    // above that. A carrier thus regains one unit per timeout, just enough to climb out of the low
    // range, never a full load.
    if (low && --RegenerationCountdown <= 0) {
        RegenerationCountdown = desc.RegenerateTimeOut;
        if (desc.SupplyType == supply_types::kAmmo)
            AddAmmo(1);
        else
            AddFuel(1.0f);
    }
    if (GetLeafId() != descs::kVehicleLeaf || desc.SupplyType != supply_types::kMedical) return;
    // The patients aboard heal on the way; nobody hears it.
    for (const GameObjectPtr& member : Passengers.Members) {
        std::wstring voice;
        if (Unit* patient = AsUnit(member.get())) HealStep(*patient, voice);
    }
}

void Unit::UpdateCargoLevelVisual() {
    const UnitDesc& desc = GetUnitDesc();
    // The levels are laid out for exactly four box groups; a model with another count is left as
    // it is.
    if (desc.AmmoBoxCount != kStepsBoxGroups) return;
    float share = 0.0f;
    if (desc.SupplyType == supply_types::kFuel && desc.Fuel > 0)
        share = Fuel / static_cast<float>(desc.Fuel);
    else if (desc.SupplyType == supply_types::kAmmo && desc.Ammo > 0)
        share = static_cast<float>(Ammo) / static_cast<float>(desc.Ammo);
    else
        return;
    // Truncation drops a box at each fifth: 45 of 100 gives 2.25 and so level 2, a share under 0.2
    // shows none, and a full load gives level 5.
    SetCargoLevel(static_cast<std::int32_t>(static_cast<float>(kStepsCargoLevels) * share));
}

void Unit::SetCargoLevel(std::int32_t level) {
    if (level == CargoLevel) return;
    const UnitDesc& desc = GetUnitDesc();
    const std::int32_t shown = std::min(level, kStepsBoxGroups);
    for (std::int32_t group = 1; group <= kStepsBoxGroups; ++group) {
        const int index = desc.AmmoBoxGroups[group - 1];
        // A negative index marks a group the model lacks. Groups up to the shown number are turned
        // on and the rest off, so the same loop serves filling and emptying.
        if (index >= 0) GetModel().SetGroupVisible(index, group <= shown);
    }
    // The level is kept unclamped: storing the 4 shown for a level of 5 would defeat the early
    // return and set the model again on each call at full load.
    CargoLevel = level;
}

} // namespace objects
