// The unit's reactions to its fuel and ammunition counters: supply orders follow the
// reserves, and running dry stops the unit once.
#include <algorithm>

#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace objects {

namespace {

constexpr int kSuppliesFuelSupplier = 1;
// What a unit that ran dry can no longer be ordered to do: move, turn and the services.
constexpr std::uint32_t kSuppliesDryOrders = order_bits::kMove | order_bits::kRotate |
                                             order_bits::kRefuel | order_bits::kResupply |
                                             order_bits::kHeal | order_bits::kRepair;

} // namespace

bool Unit::ConsumeFuel(float amount) {
    // The base class takes the fuel first, so the tests below see the reduced amount.
    const bool left = GameObject::ConsumeFuel(amount);
    if (GetDesc().SupplyType == kSuppliesFuelSupplier) {
        // Both limits are strict: with a reserve of 50, unloading is still allowed at 50 and is
        // withdrawn at 49.
        if (Fuel < FuelReserve) EnabledOrders &= ~order_bits::kUnload;
        if (Fuel < GetDesc().SupplyingRate) EnabledOrders &= ~order_bits::kRefuel;
    }
    // The flag lets this block run once, however many more times an empty unit is asked to
    // consume; nothing here clears it again.
    if (!left && !(FireFlags & fire_flags::kOutOfFuelHandled)) {
        FireFlags |= fire_flags::kOutOfFuelHandled;
        StopMoving();
        AbilityFlags &= ~(ability_flags::kCanMove | ability_flags::kCanRotate);
        EnabledOrders &= ~kSuppliesDryOrders;
        // Passengers are put out only if the unit is itself outside and disabled, and its
        // behaviour is not aggressive.
        if (IsOutside() && IsDisabled() && Passengers.GetCount() > 0 &&
            MicroAIBehaviour != MAIB_Agressive)
            UnloadAllPassengers();
    }
    UpdateCargoLevelVisual();
    return left;
}

void Unit::AddFuel(float amount) {
    GameObject::AddFuel(amount);
    UpdateCargoLevelVisual();
    UpdateMoveAbility();
}

void Unit::ConsumeAmmo(std::int32_t count) {
    GameObject::ConsumeAmmo(count);
    if ((EnabledOrders & order_bits::kUnload) && Ammo < AmmoReserve)
        EnabledOrders &= ~order_bits::kUnload;
    UpdateCargoLevelVisual();
    UpdateMoveAbility();
}

void Unit::AddAmmo(std::int32_t count) {
    GameObject::AddAmmo(count);
    // With a reserve of 20, unloading is withdrawn at 19 and returns at 21; at exactly 20 it stays
    // as it was. The mask with AvailableOrders keeps a unit that never had the order from gaining
    // it.
    if (!(EnabledOrders & order_bits::kUnload) && Ammo > AmmoReserve)
        EnabledOrders |= AvailableOrders & order_bits::kUnload;
    UpdateCargoLevelVisual();
    UpdateMoveAbility();
}

void Unit::AddAmmo1(std::int32_t count) {
    // Rounds above the maximum are dropped: 8 plus 5 with room for 10 gives 10. Only the upper end
    // is limited.
    Armament.Ammo1 = std::min(Armament.Ammo1 + count, GetMaxAmmo1());
    OnAmmoChanged();
}

void Unit::AddAmmo2(std::int32_t count) {
    Armament.Ammo2 = std::min(Armament.Ammo2 + count, GetMaxAmmo2());
    OnAmmoChanged();
    UpdateMoveAbility();
}

} // namespace objects
