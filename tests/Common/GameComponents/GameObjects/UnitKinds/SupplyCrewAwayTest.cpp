// The crew member out with the goods when his carrier leaves play, on the tick driver (game
// generator at state 1): an ammunition truck or a gun destroyed, or made to disappear by a script,
// lets him go as a free soldier, who takes the player's orders and a trench place; a box gone
// from under the gun's fetch sends him back to his seat.
#include <cstdint>

#include "CannonWorld.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"

#include <gtest/gtest.h>

namespace {

using cannon_testing::Cannon;
using State = objects::GameObjectCommand::State;
namespace of = objects::object_flags;

class SupplyCrewAway : public cannon_testing::CannonWorld {
protected:
    static constexpr const wchar_t* kLine = L"Trenches/line.dsc";

    SupplyCrewAway() {
        // The truck's crew member is a soldier of the land units, who walks and fights.
        SupplierOf(kAmmoTruck).CrewDescName = kCrewman;
        boost::intrusive_ptr<objects::TrenchDesc> line(new objects::TrenchDesc);
        line->BoundingRadius = 3.0f;
        world_.WriteDesc(kLine, line);
    }

    // The carrier with its crew member sent out: an ammunition truck serving a tank short of
    // rounds, or a gun fetching rounds from a box beside it; the tank or the box is the partner.
    objects::UnitPtr CarrierWithCrewAway(bool gun, const math::vec3& here,
                                         objects::GameObjectPtr& partner) {
        objects::UnitPtr carrier;
        objects::GameObjectCommandPtr order;
        if (gun) {
            carrier = Gun(here);
            carrier->Armament.Ammo1 = 0;
            const auto box =
                Place<objects::Supply>(here + math::vec3(4.0f, 0.0f, 0.0f), 0.0f, kAmmoBox);
            box->Ammo = 100;
            partner = box;
            order = new objects::SupplyFromCommand(34, objects::ObjectPayload{box},
                                                   objects::order_types::kScript);
        } else {
            carrier = Supplier(kAmmoTruck, here);
            const auto tank = Customer(here + math::vec3(8.0f, 0.0f, 0.0f));
            tank->Armament.Ammo1 = 0;
            partner = tank;
            order = new objects::SupplyCommand(30, objects::ObjectPayload{tank},
                                               objects::order_types::kScript);
        }
        order->Add(*carrier, objects::AddMode::Replace);
        for (int tick = 0; tick < 10 && !carrier->GetUnloadedCrewRef(); ++tick)
            driver_.Step();

        return carrier;
    }
    // Gives the soldier the player's order; ticks until it has ended, at most the limit.
    objects::GameObjectCommandPtr RunPlayerOrder(objects::Unit& soldier,
                                                 objects::GameObjectCommand* order, int limit) {
        const objects::GameObjectCommandPtr given(order);
        given->Add(soldier, objects::AddMode::Replace);
        for (int tick = 0; tick < limit &&
                           (given->GetState() == State::New || given->GetState() == State::Running);
             ++tick)
            driver_.Step();
        return given;
    }
};

TEST_F(SupplyCrewAway, ACarrierLeavingPlayLetsItsCrewMemberAwayGoAsAFreeSoldier) {
    struct Case {
        const char* name;
        bool gun;
        bool disappears;
    };
    const Case cases[] = {{"an ammunition truck destroyed", false, false},
                          {"an ammunition truck made to disappear", false, true},
                          {"a gun destroyed", true, false},
                          {"a gun made to disappear", true, true}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 1 + row++);
        objects::GameObjectPtr partner;
        const objects::UnitPtr carrier = CarrierWithCrewAway(c.gun, here, partner);
        const objects::UnitPtr crewman = carrier->GetUnloadedCrewRef();
        ASSERT_TRUE(crewman);
        ASSERT_TRUE(crewman->GameObjectFlags & of::kCrew);
        ASSERT_FALSE(crewman->GameObjectFlags & of::kSelectable);
        ASSERT_EQ(crewman->MicroAIState, objects::Unit::MAS_Crew);
        if (c.disappears)
            carrier->Disappear();
        else
            carrier->Die(objects::GameObject::Remains::With);
        EXPECT_FALSE(carrier->GetUnloadedCrewRef());
        // A while on, through the resets of his micro-AI: still his own man.
        driver_.Run(30);
        EXPECT_FALSE(crewman->IsDyingOrDead());
        EXPECT_FALSE(crewman->GameObjectFlags & of::kCrew);
        EXPECT_TRUE(crewman->GameObjectFlags & of::kSelectable);
        EXPECT_EQ(crewman->MicroAIState, objects::Unit::MAS_Free);
        EXPECT_FALSE(crewman->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        auto* soldier = dynamic_cast<objects::Soldier*>(crewman.get());
        ASSERT_NE(soldier, nullptr);
        EXPECT_NE(soldier->ActionState, objects::Soldier::SAS_Supply) << "he carries nothing";

        // He walks where the player sends him, and takes a place in a trench.
        const math::vec3 goal = here + math::vec3(0.0f, 0.0f, 12.0f);
        const auto walk = RunPlayerOrder(*soldier,
                                         new objects::ChangeDislocationCommand(
                                             11, {goal, 0.0f}, objects::order_types::kInterface),
                                         120);
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_LT((soldier->GetPosition() - goal).Length(), 1.5f);
        EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
        const auto trench =
            Place<objects::Trench>(goal + math::vec3(6.0f, 0.0f, 0.0f), 0.0f, kLine);
        trench->SetPlayer(own_);
        objects::TrenchPosition place;
        place.Position = goal + math::vec3(4.0f, 0.0f, 0.0f);
        trench->Positions.push_back(place);
        const auto board = RunPlayerOrder(
            *soldier,
            new objects::BoardToTrenchCommand(36, {objects::GameObjectPtr(trench), 0},
                                              objects::order_types::kInterface),
            120);
        EXPECT_EQ(board->GetState(), State::Done);
        EXPECT_TRUE(soldier->IsInTrench());
    }
}

// The gun still in play calls its crew member back to his seat when the box he went to is
// gone, by a script's Disappear or destroyed.
TEST_F(SupplyCrewAway, AGunWhoseBoxIsGoneCallsItsCrewMemberBack) {
    for (const bool disappears : {true, false}) {
        SCOPED_TRACE(disappears ? "the box disappears" : "the box is destroyed");
        const math::vec3 here = CellPoint(2, disappears ? 1 : 2);
        objects::GameObjectPtr box;
        const objects::UnitPtr gun = CarrierWithCrewAway(true, here, box);
        const objects::UnitPtr crewman = gun->GetUnloadedCrewRef();
        ASSERT_TRUE(crewman);
        if (disappears)
            box->Disappear();
        else
            box->Die(objects::GameObject::Remains::Without);
        driver_.Run(3);
        EXPECT_FALSE(gun->GetUnloadedCrewRef());
        EXPECT_TRUE(gun->Crew.Contains(crewman.get()));
        EXPECT_TRUE(crewman->GameObjectFlags & of::kCrew);
        EXPECT_FALSE(crewman->MicroAIFlags & objects::microai_flags::kUnloadingBoxes);
        EXPECT_EQ(gun->Crew.GetCount(), 3);
    }
}

} // namespace
