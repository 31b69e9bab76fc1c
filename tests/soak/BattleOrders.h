#pragma once
// The orders a battle gives. A script's go through the mission's Lua state, as a mission script
// gives them: one row per function of the script API that queues an order, each with the
// arguments a script passes (now and then ones the API refuses). The player's go through the
// command descriptors a unit offers: its order panel's buttons, or a click on a target or on
// the ground; of what the unit offers, the order kind given least so far is chosen.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BattleRandom.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "WorldView.h"

namespace battle_soak {

// What an order is made for: the unit, the world to pick targets in, the battle's generator.
struct OrderContext {
    objects::Unit& actor;
    const WorldView& view;
    BattleRandom& random;
    // When set, every target asked for: two units ordered at one target.
    objects::GameObjectPtr forced = nullptr;

    // A point of the map: near the actor, near a target, or anywhere (at times off the land).
    math::vec3 Point() const;
    // An object on the map that passes the test; any such object now and then, or when none
    // passes; null when the map holds nothing else. The forced target when there is one.
    objects::GameObjectPtr
    Target(const std::function<bool(const objects::GameObject&)>& test) const;
};

struct ScriptOrderRow {
    const char* function;
    // The script's line, "GetObject(<actor>):<function>(...)"; empty when the row has nothing
    // to give the actor.
    std::string (*line)(const OrderContext& context);
};
const std::vector<ScriptOrderRow>& ScriptOrderRows();

// How many orders of the class were given so far: the player's choice prefers the fewest.
using GivenCount = std::function<std::int32_t(const char* orderClass)>;
// A player's order the actor offers, made for a target or point; null when it offers none.
objects::GameObjectCommandPtr MakePlayerOrder(const OrderContext& context, const GivenCount& given);
// The player's click with the actor on the target; null when the actor offers nothing there.
objects::GameObjectCommandPtr
MakeClickOrder(objects::Unit& actor, const objects::GameObjectPtr& target, const math::vec3& point);

} // namespace battle_soak
