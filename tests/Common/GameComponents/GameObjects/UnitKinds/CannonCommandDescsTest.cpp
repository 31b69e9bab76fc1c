/*
 * Checks which order descriptor a gun gives for a point under the cursor and for a click on an
 * object or the ground. The fixture sets the fire ranges, and each case makes a new gun at one
 * fixed point, so a case's distance is its range from the gun. The answer is flattened to a string
 * and compared with an expected constant. Gun and target are removed before the next case, which
 * reuses the same spot.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CannonWorld.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"

#include <gtest/gtest.h>

// What a cannon offers: under the cursor and on a click, as order id / view code / descriptor
// kind, for the place or object pointed at.
namespace {

using cannon_testing::Cannon;
using objects::GameObjectCommandDescPtr;
using objects::GameObjectPtr;
using path_testing::PwVehicle;

std::string CnDescribe(const GameObjectCommandDescPtr& desc) {
    // A null descriptor becomes "none", which stays distinct from kCnNothing, a real descriptor
    // with its own id and view code.
    if (!desc) return "none";
    return std::to_string(desc->CommandId) + "/" + std::to_string(desc->CursorId) + "/" +
           std::to_string(desc->Kind);
}

// Move offered on a drag, attack place at a place the first gun reaches, the cursors of too
// near and too far, attack object, supply from, nothing to order.
constexpr const char* kCnDrag = "11/22/4";
constexpr const char* kCnAttackPlace = "16/21/3";
// This one, kCnTooFar and kCnNothing share kind 0, so only the order id and view code tell them
// apart.
constexpr const char* kCnTooNear = "49/12/0";
constexpr const char* kCnTooFar = "50/11/0";
constexpr const char* kCnAttackObject = "15/37/5";
constexpr const char* kCnSupplyFrom = "34/27/2";
constexpr const char* kCnNothing = "48/13/0";

class CannonCommandDescs : public cannon_testing::CannonWorld {
protected:
    CannonCommandDescs() {
        map_.GetVisibilityMap().Resize();
        // Direct fire spans 5 to 60 and ballistic fire reaches 150, so the cases at 3 and 180 fall
        // outside at either end.
        for (objects::GunDescriptor& gun : Guns().GunDescs) {
            gun.CanFireDirect = true;
            gun.DirectDeadZone = 5.0f;
            gun.DirectMaxRadius = 60.0f;
            gun.BallisticMaxRadius = 150.0f;
        }
    }
    boost::intrusive_ptr<Cannon> Clicker() {
        // Cleared before the gun is made, so that its guns are built again instead of being those
        // of the previous case.
        GunDesc().Armament.GunDescs.clear();
        auto gun = ArmedGun(kHere);
        gun->EnabledOrders |= 0x2u | objects::order_bits::kFire;
        return gun;
    }
    const math::vec3 kHere = CellPoint(2, 2);
    static math::vec3 Ahead(float distance) { return {distance, 0.0f, 0.0f}; }
};

// The drag wins over fire: at 20 a crew of two still drags, at 40 the full crew gets the attack,
// and at 40 without the fire order nothing is offered.
TEST_F(CannonCommandDescs, TheCursorOffersADragWithinReachElseFireByTheFirstGun) {
    struct Case {
        const char* what;
        float distance;
        bool mayDrag;
        std::int32_t crew;
        bool mayFire;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a drag within reach", 20.0f, true, 3, true, kCnDrag},
        {"a drag with two of three", 20.0f, true, 2, true, kCnDrag},
        {"one of three cannot drag: fire", 20.0f, true, 1, true, kCnAttackPlace},
        {"beyond DraggingRange: fire", 40.0f, true, 3, true, kCnAttackPlace},
        {"no drag offered: fire", 20.0f, false, 3, true, kCnAttackPlace},
        {"inside the dead zone", 3.0f, false, 3, true, kCnTooNear},
        {"beyond the ballistic range", 180.0f, true, 3, true, kCnTooFar},
        {"neither", 40.0f, true, 3, false, "none"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto gun = Clicker();
        if (!test.mayDrag) gun->EnabledOrders &= ~0x2u;
        if (!test.mayFire) gun->EnabledOrders &= ~objects::order_bits::kFire;
        // The gun starts with three men, so a case with a crew of 1 removes two.
        gun->Crew.RemoveLast(3 - test.crew);
        EXPECT_EQ(CnDescribe(gun->GetCursorCommandDesc(kHere + Ahead(test.distance))),
                  test.expected);
        Remove(gun);
    }
}

// An enemy settles the answer before any drag is considered: at 4 it gives too near, while bare
// ground at 3 gives a drag. A box matters only if the gun lacks what it holds; otherwise the click
// counts as one on the ground.
TEST_F(CannonCommandDescs, AClickDecidesByTheTargetThenAsTheCursorDoes) {
    struct Case {
        const char* what;
        // The target made for the case (null: the ground), and the point clicked.
        std::function<GameObjectPtr()> target;
        float distance;
        std::int32_t ammo1;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"an own unit", [this] { return Target<PwVehicle>(kHere + Ahead(20.0f), false); }, 20.0f, 0,
         kCnNothing},
        {"an enemy in direct range", [this] { return GameObjectPtr(Enemy(kHere + Ahead(40.0f))); },
         40.0f, 20, kCnAttackObject},
        {"an enemy inside the dead zone",
         [this] { return GameObjectPtr(Enemy(kHere + Ahead(4.0f))); }, 4.0f, 20, kCnTooNear},
        {"an enemy beyond every range",
         [this] { return GameObjectPtr(Enemy(kHere + Ahead(180.0f))); }, 180.0f, 20, kCnTooFar},
        {"a neutral ammunition box beside, short of rounds",
         [this] {
             return GameObjectPtr(Place<objects::Supply>(kHere + Ahead(4.0f), 0.0f, kAmmoBox));
         },
         4.0f, 10, kCnSupplyFrom},
        {"the same box, the gun full: a drag there",
         [this] {
             return GameObjectPtr(Place<objects::Supply>(kHere + Ahead(4.0f), 0.0f, kAmmoBox));
         },
         4.0f, 20, kCnDrag},
        {"a fuel box beside: a drag there",
         [this] {
             return GameObjectPtr(Place<objects::Supply>(kHere + Ahead(4.0f), 0.0f, kFuelBox));
         },
         4.0f, 10, kCnDrag},
        {"the ground within reach", [] { return GameObjectPtr(); }, 20.0f, 20, kCnDrag},
        {"the ground beyond reach", [] { return GameObjectPtr(); }, 40.0f, 20, kCnAttackPlace},
        {"the ground in the dead zone", [] { return GameObjectPtr(); }, 3.0f, 20, kCnDrag},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const auto gun = Clicker();
        gun->Armament.Ammo1 = test.ammo1;
        // Made here and not with the table, so that no other case's target stands in the world.
        const GameObjectPtr target = test.target();
        const math::vec3 point = kHere + Ahead(test.distance);
        // Only the first point is raised by 50, and that height must not count towards the range:
        // ground at 20 would otherwise measure about 54, out of reach of a drag.
        EXPECT_EQ(
            CnDescribe(gun->GetContextCommandDesc(target, point + math::vec3(0, 50, 0), point)),
            test.expected);
        EXPECT_EQ(CnDescribe(gun->GetContextCommandDesc(gun, point, point)), kCnNothing)
            << "the gun itself";
        if (target) Remove(target);
        Remove(gun);
    }
}

} // namespace
