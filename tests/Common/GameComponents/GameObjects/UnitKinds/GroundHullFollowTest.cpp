/*
 * Checks when a right-hand offer to follow replaces the order that a tank or vehicle would give by
 * itself. The first test calls OfferFollow directly with a target and a ready-made offer and goes
 * through the combinations. The second asks a tank for its context order, so that the rule is
 * reached through the unit. Results are compared as short texts made of command, cursor and kind.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/UnitKinds/GroundHull.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/MicroAIWorld.h"

#include <gtest/gtest.h>

// The context order of tanks and vehicles: "Follow" toward an allied unit that is not a gun,
// where the unit's own rule offers nothing or only a cursor; otherwise the unit's rule.
namespace {

using objects::GameObjectCommandDescPtr;
using objects::GameObjectPtr;
using path_testing::PwCannon;
using path_testing::PwVehicle;

// Turns an offer into "command/cursor/kind", such as "41/23/2" for following, or "none" for a null
// offer, so that a failed check shows all three numbers.
std::string GhDescribe(const GameObjectCommandDescPtr& desc) {
    if (!desc) return "none";
    return std::to_string(desc->CommandId) + "/" + std::to_string(desc->CursorId) + "/" +
           std::to_string(desc->Kind);
}

class GroundHullFollow : public microai_testing::MicroAIWorld {
protected:
    GroundHullFollow() {
        map_.GetVisibilityMap().Resize();
        ally_ = object_testing::ObjectWorld::AddPlayer(6, 1);
        // Clicker makes units from these two descs. The crew number and the list of crew members
        // are cleared together so that they agree.
        for (const wchar_t* name : {kTruck, kThingDesc}) {
            auto& desc = static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(name));
            desc.Crew = 0;
            desc.CrewDescriptors.clear();
        }
    }

    objects::UnitPtr Clicker(bool tank) {
        objects::UnitPtr unit;
        if (tank) {
            unit = Place<objects::Tank>(CellPoint(1, 1), 0.0f, kThingDesc);
        } else {
            unit = Place<objects::Vehicle>(CellPoint(1, 1), 0.0f, kTruck);
        }
        unit->SetPlayer(own_);
        unit->EnabledOrders |= 0x2;
        unit->Fuel = 100.0f;
        return unit;
    }

    boost::intrusive_ptr<objects::Player> ally_;
};

TEST_F(GroundHullFollow, OnlyAnAlliedUnitThatIsNoGunIsFollowedAndOnlyWhereNothingIsOffered) {
    // The targets share one point 20 away from the unit, so only their kind and their player can
    // make the results differ.
    const math::vec3 open = CellPoint(1, 1) + math::vec3(20, 0, 0);
    const objects::UnitPtr unit = Clicker(true);
    auto allied = Target<PwVehicle>(open, false);
    allied->SetPlayer(ally_);
    auto gun = Target<PwCannon>(open, false);
    gun->SetPlayer(ally_);
    auto enemy = Target<PwVehicle>(open, true);
    auto thing = PlaceThing<path_testing::PwBridge>(open);
    thing->SetPlayer(ally_);
    // The number passed to each offer comes back as the middle part of its description: 22 in
    // "11/22/4", 13 in "48/13/0" and 11 in "50/11/0".
    const GameObjectCommandDescPtr move(new objects::MoveContextDesc(22, open));
    const GameObjectCommandDescPtr cursor(new objects::NoOrderCursorDesc(13));
    const GameObjectCommandDescPtr tooFar(new objects::TooFarCursorDesc(11));
    struct Case {
        const char* what;
        GameObjectPtr target;
        GameObjectCommandDescPtr offered;
        const char* expected;
    };
    // Only a null offer or the nothing-to-order cursor gives way to following. The too-far cursor
    // and a real move are kept even for an allied unit.
    const std::vector<Case> cases = {
        {"an allied unit, nothing offered", allied, nullptr, "41/23/2"},
        {"an allied unit, the nothing-to-order cursor", allied, cursor, "41/23/2"},
        {"an allied unit, another cursor", allied, tooFar, "50/11/0"},
        {"an allied unit, a move", allied, move, "11/22/4"},
        {"the unit itself", unit, cursor, "48/13/0"},
        {"an allied gun", gun, cursor, "48/13/0"},
        {"an enemy unit", enemy, nullptr, "none"},
        {"an allied thing that is no unit", thing, cursor, "48/13/0"},
        {"no object", nullptr, nullptr, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameObjectCommandDescPtr desc = objects::OfferFollow(*unit, c.target, c.offered);
        EXPECT_EQ(GhDescribe(desc), c.expected);
        // Command 41 marks a FollowContextDesc, which makes the cast valid. Otherwise the same
        // pointer must come back, null included, and not an equal copy.
        if (desc && desc->CommandId == 41)
            EXPECT_EQ(static_cast<objects::FollowContextDesc&>(*desc).Target, c.target);
        else
            EXPECT_EQ(desc, c.offered) << "the offer itself";
    }
}

// Being held does not take the follow order away, and a unit of the own side counts as a target
// just as an ally's does.
TEST_F(GroundHullFollow, AHeldTankFollowsAnOwnUnit) {
    const objects::UnitPtr unit = Clicker(true);
    unit->MovingFlags |= objects::moving_flags::kHeld;
    const GameObjectPtr target = Target<PwVehicle>(CellPoint(1, 1) + math::vec3(20, 0, 0), false);
    const math::vec3 at = target->GetPosition();
    EXPECT_EQ(GhDescribe(unit->GetContextCommandDesc(target, at + math::vec3(0, 50, 0), at)),
              "41/23/2");
}

} // namespace
