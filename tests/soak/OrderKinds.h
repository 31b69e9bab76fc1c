#pragma once
// Every order class, one row each: which units take it and what it is given with, as the
// player's interface or a script would give it to them. The driver gives each with either
// origin, the player's or a script's: the orders the tool's interface and script API do not
// make themselves (mines, loading, services from a supplier, binoculars...) are reached here.
#include <vector>

#include "BattleOrders.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"

namespace battle_soak {

struct OrderKindRow {
    const char* order;
    // The units that take the order.
    bool (*takes)(const objects::Unit& actor);
    // The order with that origin; null when there is nothing to give it with.
    objects::GameObjectCommandPtr (*make)(const OrderContext& context, std::int32_t origin);
};
const std::vector<OrderKindRow>& OrderKindRows();

} // namespace battle_soak
