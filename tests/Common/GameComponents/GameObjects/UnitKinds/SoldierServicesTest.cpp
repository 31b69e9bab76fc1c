// Serving soldiers: the pace of a service step by cost, rate and experience (and a rate of 0),
// a bridge's price named by its own desc, the heal and repair orders that end at once or run
// until the target is whole or leaves, the supply callback's repair count, and what a soldier
// offers the interface under the cursor and on a click.
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using soldier_testing::Soldier;
using State = GameObjectCommand::State;
using SvBridge = path_testing::ProbeThing<3, 3>;
using SvBuilding = path_testing::ProbeThing<8, 4>;
using SvCannon = path_testing::PwCannon;

// Shared ground for the tests below. The base supplies the world, the driver that steps it and the
// friendly player; this class adds three kinds of servicemen, each under its own desc name, and an
// enemy player. A service takes its rate from the desc of the one who serves and its cost from the
// desc of the one served, so a test sets the pace by writing to both before it counts ticks.
class SoldierServices : public soldier_testing::SoldierWorld {
protected:
    // The names are both the keys of the descs and the marks by which a test tells its soldiers
    // apart. One test compares these pointers themselves and not the text, so a case must use the
    // constant and not an equal literal of its own.
    static constexpr const wchar_t* kMedic = L"Units/medic.dsc";
    static constexpr const wchar_t* kEngineer = L"Units/engineer.dsc";
    static constexpr const wchar_t* kSapper = L"Units/sapper.dsc";

    // Writes the descs before any soldier can be placed from them. The supply type and the mine
    // scan time are what set the three apart: the medic and the engineer have a supply type and a
    // scan time of -1, the sapper has supply type 0 and a scan time of 20. The rate of 2 is the
    // base of the tick counts in the tests.
    SoldierServices() {
        const struct {
            const wchar_t* name;
            std::int32_t supplyType;
            std::int32_t scanTime;
        } servicemen[] = {{kMedic, 4, -1}, {kEngineer, 2, -1}, {kSapper, 0, 20}};
        for (const auto& man : servicemen) {
            const boost::intrusive_ptr<objects::SoldierDesc> desc = MakeTrooperDesc();
            desc->SupplyType = man.supplyType;
            desc->SupplyingRate = 2.0f;
            desc->AlarmRange = 100.0f;
            desc->SapperDesc.MineScanTime = man.scanTime;
            world_.WriteDesc(man.name, desc);
            object_testing::LandUnitWorld::GiveLuModel(man.name, TrooperShape());
        }
        // The enemy stands beside the owner_ of the base class. Without a second player no test
        // could tell an enemy's tank, bridge or house from a friendly one.
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
    }

    // Hands out the registered desc itself, so a write to it changes the values for the soldiers
    // placed under that name. The cast is unchecked: the name must belong to a unit's desc, so
    // kSpan, which names a bridge's, must not be passed.
    static objects::UnitDesc& DescOf(const wchar_t* name) {
        return static_cast<objects::UnitDesc&>(object_testing::ObjectWorld::Desc(name));
    }
    // Placed facing 0 and put under owner_, so whatever else belongs to owner_ is friendly to him
    // and whatever is given to enemy_ is not.
    boost::intrusive_ptr<Soldier> Serviceman(const wchar_t* desc, const math::vec3& point) {
        auto soldier = Place<Soldier>(point, 0.0f, desc);
        soldier->SetPlayer(owner_);
        return soldier;
    }
    // The bridge desc "Bridges/span.dsc" of health 100 (40 once rebuilt) and radius 4 at the
    // repair cost, its model with the four looks.
    void WriteSpan(std::int32_t repairCost) {
        boost::intrusive_ptr<objects::BridgeDesc> desc(new objects::BridgeDesc);
        desc->ModelFile = L"span.xmdl";
        // The two healths give a repair two different ends. An intact bridge is whole at 100, one
        // that has collapsed and been rebuilt is whole at 40 already.
        desc->Health = 100.0f;
        desc->FixedHealth = 40.0f;
        desc->SupplyRepairCost = repairCost;
        desc->BoundingRadius = 4.0f;
        world_.WriteDesc(kSpan, desc);
        // The group names must stay as they are spelled here: the bridge test finds body_fixed and
        // body_destroyed by name to see which look is shown.
        object_testing::WorldKinds::GiveModel(
            kSpan, {L"", {}, {L"all", L"body", L"body_destroyed", L"body_fixed"}});
    }

    static constexpr const wchar_t* kSpan = L"Bridges/span.dsc";

    boost::intrusive_ptr<objects::Player> enemy_;
};

// Calls the service step directly, with no order and no ticking world, so each call counts as
// exactly one tick. The health gained then depends only on the cost, the rate and the bonus for
// experience.
TEST_F(SoldierServices, TheStepGivesAPointPerCostOverRateTicksOrTheAmountEachTick) {
    struct Case {
        const char* name;
        // The cost is written to the patient's desc, while the rate and the coefficient go to the
        // medic's.
        std::int32_t cost;
        float rate;
        float coefficient;
        float experience;
        int calls;
        // Points gained on top of the starting 50, after all the calls of the case.
        float healed;
    };
    // At cost 10 and rate 2 a point takes 10 / 2 = 5 ticks, so 10 calls give 2 points and 4 calls
    // give none. At cost 1 the same rate gives 2 / 1 = 2 points a tick, so 3 calls give 6. The
    // veteran's bonus turns the 2 of a single call into 4.
    const Case cases[] = {
        {"cost 10, rate 2: a point per 5 ticks", 10, 2.0f, 0.0f, 0.0f, 10, 2.0f},
        {"cost 10, rate 2: not yet after 4", 10, 2.0f, 0.0f, 0.0f, 4, 0.0f},
        {"cost 1, rate 2: 2 a tick", 1, 2.0f, 0.0f, 0.0f, 3, 6.0f},
        {"a veteran with coefficient 1 doubles it", 1, 2.0f, 1.0f, 10000.0f, 1, 4.0f},
        {"rate 0 ends without a change", 1, 0.0f, 0.0f, 0.0f, 1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The descs outlive a case, so each pass writes the rate, the coefficient and the cost
        // again. A value left out here would carry over from the case before.
        DescOf(kMedic).SupplyingRate = c.rate;
        DescOf(kMedic).SupplyIncCoef = c.coefficient;
        TrooperDesc().SupplyRepairCost = c.cost;
        // A new medic and a new patient for each case: steps that have not yet made up a whole
        // point must not count towards the next case.
        const auto medic = Serviceman(kMedic, CellPoint(2, 2));
        medic->Experience = c.experience;
        const auto patient = Trooper(CellPoint(2, 3));
        // Half health leaves room for the largest gain, 6 points, so the cap at full health cannot
        // hide a wrong pace.
        patient->Health = 50.0f;
        bool done = false;
        for (int call = 0; call < c.calls; ++call)
            done = medic->ServiceStep(*patient);
        EXPECT_FLOAT_EQ(patient->Health, 50.0f + c.healed);
        // The flag holds the answer of the last call. A step that gives no point yet, as after 4
        // of 5 ticks, still answers false; true is kept for a rate of 0, which could never give
        // one and would otherwise hold the medic for good.
        EXPECT_EQ(done, c.rate == 0.0f) << "done only when it can give nothing";
        Remove(medic);
        Remove(patient);
    }
}

TEST_F(SoldierServices, ABridgesOwnDescNamesThePriceOfItsRepair) {
    // The price is written to the bridge's desc alone; neither the trooper's nor the truck's desc
    // is touched in this test.
    WriteSpan(10);
    const auto engineer = Serviceman(kEngineer, CellPoint(2, 2));
    const auto bridge = Place<objects::Bridge>(CellPoint(2, 3), 0.0f, kSpan);
    bridge->Health = 10.0f;
    // Cost 10 at rate 2: a point every fifth step.
    for (int call = 0; call < 4; ++call)
        EXPECT_FALSE(engineer->ServiceStep(*bridge));
    // Four steps must leave the health exactly as it was, with no fraction of a point added. The
    // fifth completes 10 / 2 = 5 and gives the whole point at once.
    EXPECT_FLOAT_EQ(bridge->Health, 10.0f);
    engineer->ServiceStep(*bridge);
    EXPECT_FLOAT_EQ(bridge->Health, 11.0f);
}

// A collapsed bridge comes back only to its FixedHealth, a rebuilt one hit again too: the
// sapper's order ends there, by a script's order and by the player's, and the order queued
// behind it starts. An intact bridge is mended up to its desc's health.
TEST_F(SoldierServices, ASappersBridgeRepairEndsWhenTheBridgeIsWholeForItsState) {
    WriteSpan(1); // two points a tick at rate 2
    // Looks the group up by name in the bridge's current model and asks whether it is drawn, so
    // the test sees the look change along with the state.
    const auto shown = [](const objects::Bridge& bridge, const wchar_t* group) {
        const objects::ObjectModel& model = bridge.GetModel();
        return model.IsGroupVisible(model.FindGroupIndex(group));
    };
    // How the bridge is prepared before the order. The state left by that decides which of the two
    // healths ends the repair.
    enum class Before { Collapsed, RebuiltAndHit, IntactAndHit };
    struct Case {
        const char* name;
        Before before;
        std::int32_t origin;
        float health;
        std::int32_t state;
    };
    // The first two cases differ only in the origin of the order, since a script's order and a
    // player's must end alike. At 2 points a tick the intact bridge needs 30 / 2 = 15 ticks of
    // service, and a collapsed one at health 0 needs 40 / 2 = 20.
    const Case cases[] = {{"collapsed, by a script", Before::Collapsed,
                           objects::order_types::kScript, 40.0f, objects::Bridge::Repaired},
                          {"collapsed, by the player", Before::Collapsed,
                           objects::order_types::kInterface, 40.0f, objects::Bridge::Repaired},
                          {"rebuilt and hit again", Before::RebuiltAndHit,
                           objects::order_types::kScript, 40.0f, objects::Bridge::Repaired},
                          {"intact and hit", Before::IntactAndHit, objects::order_types::kScript,
                           100.0f, objects::Bridge::Intact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 2);
        const auto sapper = Serviceman(kSapper, here);
        const auto bridge =
            Place<objects::Bridge>(here + math::vec3(3.0f, 0.0f, 0.0f), 0.0f, kSpan);
        if (c.before == Before::IntactAndHit) {
            // A hit of 30 leaves 70 of 100, which damages the bridge without bringing it down, so
            // its full 100 remains the goal.
            bridge->TakeDamage(nullptr, 30.0f);
        } else {
            // Damage equal to the whole health brings the bridge down. The asserts here and below
            // guard the setup: from a wrong starting state the end of the repair would prove
            // nothing.
            bridge->TakeDamage(nullptr, 100.0f);
            ASSERT_EQ(bridge->BridgeDamageState, objects::Bridge::Collapsed);
            if (c.before == Before::RebuiltAndHit) {
                ASSERT_TRUE(bridge->Repair(40.0f));
                // The hit after the rebuilding must be small enough to leave the bridge Repaired.
                // It then has to be mended to 40 again and not to 100.
                bridge->TakeDamage(nullptr, 15.0f);
                ASSERT_EQ(bridge->BridgeDamageState, objects::Bridge::Repaired);
            }
        }
        // Takes the bare pointer into a counted one before adding it to the queue. The returned
        // pointer keeps the order alive after the sapper is done with it, so its state can still
        // be read.
        const auto queue = [&](objects::GameObjectCommand* order) {
            const GameObjectCommandPtr queued(order);
            queued->Add(*sapper, objects::AddMode::Append);
            return queued;
        };
        const GameObjectCommandPtr repair =
            queue(new objects::RepairCommand(33, {objects::GameObjectPtr(bridge)}, c.origin));
        // The second order leads 6 units along -z while the bridge lies along +x, so reaching this
        // point shows that the sapper really left the bridge.
        const math::vec3 away = here + math::vec3(0.0f, 0.0f, -6.0f);
        const GameObjectCommandPtr move =
            queue(new objects::ChangeDislocationCommand(11, {away, 0.0f}, c.origin));
        // The limit covers the short walk as well as the service. A repair that waited for 100 on
        // a rebuilt bridge would never end, and the move behind it would never start.
        RunUntilEnded(*repair, 100);
        EXPECT_EQ(repair->GetState(), State::Done);
        EXPECT_FLOAT_EQ(bridge->Health, c.health);
        EXPECT_EQ(bridge->BridgeDamageState, c.state);
        // The look must follow the state: the rebuilt model is shown and the wreck is hidden. The
        // intact case skips this, as its bridge never collapsed.
        if (c.state == objects::Bridge::Repaired) {
            EXPECT_TRUE(shown(*bridge, L"body_fixed"));
            EXPECT_FALSE(shown(*bridge, L"body_destroyed"));
        }
        EXPECT_EQ(sapper->MicroAIState, objects::Unit::MAS_Free);
        // The next order takes the sapper away from his work.
        RunUntilEnded(*move, 60);
        EXPECT_EQ(move->GetState(), State::Done);
        EXPECT_LT((sapper->GetPosition() - away).Length(), 1.5f);
        // The next case builds at the same spot, so both must be gone before it starts.
        Remove(sapper);
        Remove(bridge);
    }
}

// Each order is executed once by hand and not through the driver, so the state read afterwards is
// the result of that single call. A target that cannot be healed at all fails the order; one that
// needs no healing simply ends it.
TEST_F(SoldierServices, HealOrdersThatEndAtOnce) {
    const auto medic = Serviceman(kMedic, CellPoint(2, 2));
    const auto healthy = Trooper(CellPoint(2, 3));
    const auto tank = Tank(CellPoint(3, 3));
    tank->Health = 10.0f;
    struct Case {
        const char* name;
        objects::GameObjectPtr target;
        State state;
    };
    // Only the tank gives Failed. The medic himself and the healthy soldier give Done, though no
    // health changes hands.
    const Case cases[] = {{"itself", medic, State::Done},
                          {"a tank", tank, State::Failed},
                          {"a healthy soldier", healthy, State::Done}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameObjectCommandPtr heal = Give<objects::HealCommand>(*medic, 31, c.target);
        heal->Execute(*medic);
        EXPECT_EQ(heal->GetState(), c.state);
        EXPECT_EQ(medic->MicroAIState, objects::Unit::MAS_Free);
        // Nothing here ticks the queue, so it is emptied by hand. An order left from one case
        // would otherwise stand in the way of the next.
        medic->MicroAICommands.clear();
    }
    // An ordinary trooper without the medic's desc. His patient is truly wounded, so the order
    // ends because of who was ordered and not because there is nothing to heal.
    const auto rifleman = Trooper(CellPoint(3, 2));
    const auto wounded = Trooper(CellPoint(2, 4));
    wounded->Health = 10.0f;
    const GameObjectCommandPtr unable = Give<objects::HealCommand>(*rifleman, 31, wounded);
    unable->Execute(*rifleman);
    EXPECT_EQ(unable->GetState(), State::Done) << "no medic: it only ends";
}

// Both cases start alike at 90 of 100 health and differ only in whether the patient starts to
// move. At cost 1 and rate 2 the missing 10 points take 5 ticks of service.
TEST_F(SoldierServices, AHealRunsUntilThePatientIsWholeOrLeaves) {
    TrooperDesc().SupplyRepairCost = 1;
    struct Case {
        const char* name;
        bool drivesAway;
        float health;
    };
    const Case cases[] = {{"whole", false, 100.0f}, {"walking away", true, 90.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 2);
        const auto medic = Serviceman(kMedic, here);
        const auto patient = Trooper(here + math::vec3(2.0f, 0.0f, 0.0f));
        patient->Health = 90.0f;
        const GameObjectCommandPtr heal = Give<objects::HealCommand>(*medic, 31, patient);
        // A single step starts the order without finishing it. It must not give any health yet,
        // because the case of the patient who leaves expects exactly 90 at the end.
        driver_.Step();
        ASSERT_EQ(heal->GetState(), State::Running);
        EXPECT_EQ(medic->MicroAIState, objects::Unit::MAS_Service);
        // Under way as each tick begins, before the medic looks.
        if (c.drivesAway)
            driver_.SetPlayerListsHook([patient](std::int32_t) {
                patient->MovingFlags |= objects::moving_flags::kTracks;
            });
        RunUntilEnded(*heal, 40);
        // The hook holds a counted pointer to this patient. Clearing it before he is removed lets
        // him go and keeps the hook out of the next case.
        driver_.SetPlayerListsHook(nullptr);
        EXPECT_EQ(heal->GetState(), State::Done);
        EXPECT_FLOAT_EQ(patient->Health, c.health);
        EXPECT_EQ(medic->MicroAIState, objects::Unit::MAS_Free);
        // Supplying stopped: the medic stands idle again.
        EXPECT_EQ(medic->ActionState, Soldier::SAS_Idle);
        Remove(medic);
        Remove(patient);
    }
}

// Runs the order by hand, one call for the start and one for the tick after it. That splits the
// refusals: a soldier who lacks the ability is turned away on the first call, while an enemy tank
// gets past it and ends the order only on the second.
TEST_F(SoldierServices, RepairOrdersOnBridgesAndTanks) {
    const math::vec3 here = CellPoint(2, 2);
    struct Case {
        const char* name;
        const wchar_t* soldier;
        bool bridge;
        bool enemy;
        State state; // after the first call
    };
    // Bridges need the sapper and tanks the engineer, and a mismatch ends as Done and not as
    // Failed. The owner makes no difference to a bridge: the repair of an enemy's goes on.
    const Case cases[] = {
        {"a bridge without the sapper ability", kEngineer, true, false, State::Done},
        {"an enemy bridge by a sapper", kSapper, true, true, State::Running},
        {"a tank by a sapper", kSapper, false, false, State::Done},
        {"a damaged tank by an engineer", kEngineer, false, false, State::Running},
        {"an enemy tank by an engineer", kEngineer, false, true, State::Running}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto soldier = Serviceman(c.soldier, here);
        objects::GameObjectPtr target;
        if (c.bridge) {
            target = PlaceThing<SvBridge>(here + math::vec3(4.0f, 0.0f, 0.0f));
            target->Health = 10.0f;
        } else {
            const auto tank = Tank(here + math::vec3(4.0f, 0.0f, 0.0f));
            tank->Health = 10.0f;
            target = tank;
        }
        // The owner is set before the order is given, as the repair looks at whose the target is
        // while it runs.
        target->SetPlayer(c.enemy ? enemy_ : owner_);
        const GameObjectCommandPtr repair = Give<objects::RepairCommand>(*soldier, 33, target);
        repair->Execute(*soldier);
        EXPECT_EQ(repair->GetState(), c.state);
        if (c.state == State::Running) {
            // The second call stands for the next tick. Only the enemy tank changes its state
            // here; both bridge and friendly tank are still damaged and stay in repair.
            repair->Execute(*soldier);
            // An enemy that is no bridge ends the repair on its next tick.
            EXPECT_EQ(repair->GetState(), c.enemy && !c.bridge ? State::Done : State::Running);
        }
        soldier->MicroAICommands.clear();
        Remove(soldier);
        Remove(target);
    }
}

// Drives the service through the callback that the running game would raise, after setting by hand
// what an order would have prepared. The repair count falls once for a finished repair, not once a
// tick, and a heal leaves it alone.
TEST_F(SoldierServices, AServiceThroughTheCallbackLowersTheRepairCountOfARepairerOnly) {
    const math::vec3 here = CellPoint(2, 2);
    unit_testing::UnitWorld::TruckDesc().SupplyRepairCost = 1;
    TrooperDesc().SupplyRepairCost = 1;
    struct Case {
        const char* name;
        const wchar_t* soldier;
        bool tank;
        std::int32_t repairCount;
    };
    const Case cases[] = {{"an engineer on a tank", kEngineer, true, 2},
                          {"a medic on a soldier", kMedic, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto soldier = Serviceman(c.soldier, here);
        objects::UnitPtr served;
        if (c.tank)
            served = Tank(here + math::vec3(3.0f, 0.0f, 0.0f));
        else
            served = Trooper(here + math::vec3(3.0f, 0.0f, 0.0f));
        // Four points are missing and a tick gives 2 / 1 = 2, so the second call completes the
        // service.
        served->Health = served->GetMaxHealth() - 4.0f;
        served->RepairCount = 3;
        soldier->SetDislocation(here);
        // The target, the callback's bit and the service state belong together: the callback works
        // on SuppliedObject, and all of it must be in place before the first call.
        soldier->SuppliedObject = served;
        soldier->Callbacks |= objects::callback_kinds::kSupply;
        soldier->MicroAIState = objects::Unit::MAS_Service;
        int calls = 0;
        // The service clears SuppliedObject when it ends, and that stops the loop. The limit of 10
        // keeps a service that never ends from hanging the test.
        while (soldier->SuppliedObject && calls < 10) {
            soldier->OnCallback(objects::callback_kinds::kSupply, 2, 0);
            ++calls;
        }
        EXPECT_EQ(calls, 2) << "2 points a tick";
        EXPECT_TRUE(served->HasFullHealth());
        // The engineer needed two calls, yet the count goes from 3 to 2 and not to 1.
        EXPECT_EQ(served->RepairCount, c.repairCount);
        EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
        Remove(soldier);
        Remove(served);
    }
    // A served unit under way ends the service at once.
    const auto soldier = Serviceman(kEngineer, here);
    const auto tank = Tank(here + math::vec3(3.0f, 0.0f, 0.0f));
    tank->Health = 10.0f;
    soldier->SetDislocation(here);
    soldier->SuppliedObject = tank;
    // The flag is set before the first callback, so not even one point may be given: the target is
    // dropped and the health stays at 10.
    tank->MovingFlags |= objects::moving_flags::kTracks;
    soldier->OnCallback(objects::callback_kinds::kSupply, 2, 0);
    EXPECT_FALSE(soldier->SuppliedObject);
    EXPECT_FLOAT_EQ(tank->Health, 10.0f);
}

// At cost 10 and rate 2 a point needs 5 steps. Two steps are made before the order and three after
// it, so the point appears only if the order keeps the count it finds: 2 + 3 = 5 for the heal, but
// just 3 for the repair, which starts from zero.
TEST_F(SoldierServices, AHealCountsOnWhereTheLastServiceStoppedARepairCountsAfresh) {
    TrooperDesc().SupplyRepairCost = 10;
    unit_testing::UnitWorld::TruckDesc().SupplyRepairCost = 10;
    struct Case {
        const char* name;
        const wchar_t* soldier;
        bool heal;
        float healed; // after two steps, the new order and three more steps
    };
    const Case cases[] = {{"a heal", kMedic, true, 1.0f}, {"a repair", kEngineer, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const math::vec3 here = CellPoint(2, 2);
        const auto soldier = Serviceman(c.soldier, here);
        objects::UnitPtr target;
        if (c.heal)
            target = Trooper(here + math::vec3(2.0f, 0.0f, 0.0f));
        else
            target = Tank(here + math::vec3(2.0f, 0.0f, 0.0f));
        target->Health = 50.0f;
        // These two steps run without any order and give no health. They only leave a part of a
        // point behind for the order to keep or to drop.
        soldier->ServiceStep(*target);
        soldier->ServiceStep(*target);
        const GameObjectCommandPtr order =
            c.heal ? Give<objects::HealCommand>(*soldier, 31, objects::GameObjectPtr(target))
                   : Give<objects::RepairCommand>(*soldier, 33, objects::GameObjectPtr(target));
        // Starting the order is the moment at which the kept count is decided. The assert makes
        // sure that it really started and did not end at once.
        order->Execute(*soldier);
        ASSERT_EQ(order->GetState(), State::Running);
        for (int step = 0; step < 3; ++step)
            soldier->ServiceStep(*target);
        EXPECT_FLOAT_EQ(target->Health, 50.0f + c.healed);
        soldier->MicroAICommands.clear();
        Remove(soldier);
        Remove(target);
    }
}

// A medic on his heal order, or an engineer on his repair order, whom a holder takes in before
// he has begun or while he serves: a truck fetches him onto a seat where he lives and his orders
// run, or a house takes him into its garrison. The order ends as he is taken in; he walks and
// follows no more and serves nobody from inside, and put out again he does not walk on to the
// one he served.
TEST_F(SoldierServices, AServicemanTakenInEndsHisServiceOrder) {
    // The two ways of being taken in reach the soldier by different code: the truck runs a load
    // order, while the house is filled by direct calls.
    enum class Into { LivingSeat, Garrison };
    struct Case {
        const char* name;
        const wchar_t* soldier;
        // At 15 units he is still walking when he is taken in, at 2 he is already serving. The
        // bound of 5 further down separates the two.
        float away; // from his target
        Into into;
    };
    const Case cases[] = {
        {"a medic on his way, fetched", kMedic, 15.0f, Into::LivingSeat},
        {"a medic healing beside his patient, fetched", kMedic, 2.0f, Into::LivingSeat},
        {"a medic on his way, taken into a garrison", kMedic, 15.0f, Into::Garrison},
        {"an engineer on his way to a tank, fetched", kEngineer, 15.0f, Into::LivingSeat},
    };
    constexpr const wchar_t* kHut = L"Houses/hut.dsc";
    boost::intrusive_ptr<objects::HouseDesc> hut(new objects::HouseDesc);
    hut->Health = 500.0f;
    hut->Garrison = 2;
    world_.WriteDesc(kHut, hut);
    // A point of health for each point of service, a point a tick.
    TrooperDesc().SupplyRepairCost = 2;
    unit_testing::UnitWorld::TruckDesc().SupplyRepairCost = 2;
    unit_testing::UnitWorld::TruckDesc().PassengersDescriptors[0].Locator = 0;
    int column = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a column of its own, from 1 to 4, with the target further along z.
        const math::vec3 here = CellPoint(++column, 1);
        const auto soldier = Serviceman(c.soldier, here);
        const math::vec3 there = here + math::vec3(0.0f, 0.0f, c.away);
        // Compares pointers, not text. It holds because the table stores kMedic itself.
        const bool medic = c.soldier == kMedic;
        objects::GameObjectPtr target;
        if (medic) {
            target = Trooper(there);
            target->Health = 10.0f;
        } else {
            const auto tank = Tank(there);
            tank->Health = 10.0f;
            tank->CheckMicroAITimeout = 1000;
            target = tank;
        }
        const GameObjectCommandPtr service =
            medic ? Give<objects::HealCommand>(*soldier, 31, target)
                  : Give<objects::RepairCommand>(*soldier, 33, target);
        // Three ticks let the near medic begin his service while the far ones are still on their
        // way. The asserts check both, since being taken in must end the order in either phase.
        driver_.Run(3);
        ASSERT_EQ(service->GetState(), State::Running);
        const bool serving = c.away < 5.0f;
        ASSERT_EQ((soldier->RuntimeFlags & objects::runtime_flags::kSupplyBegun) != 0, serving);

        const math::vec3 at = soldier->GetPosition();
        objects::GameObjectPtr holder;
        if (c.into == Into::Garrison) {
            const auto house =
                Place<objects::House>(at + math::vec3(-6.0f, 0.0f, 0.0f), 0.0f, kHut);
            house->SetPlayer(owner_);
            // He joins the garrison list first and then enters the container at the house's own
            // place. The test makes both calls itself, as no order does it here.
            house->AddToGarrison(soldier);
            soldier->EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
            holder = house;
        } else {
            // The truck stands 2 units from where he is now, not from where he began, so the load
            // needs little driving and ends within its 30 ticks.
            const auto truck = Tank(at + math::vec3(-2.0f, 0.0f, 0.0f));
            const GameObjectCommandPtr load(new objects::LoadCommand(
                23, {objects::GameObjectPtr(soldier)}, objects::order_types::kScript));
            load->Add(*truck, objects::AddMode::Append);
            RunUntilEnded(*load, 30);
            ASSERT_EQ(load->GetState(), State::Done);
            holder = truck;
        }
        ASSERT_EQ(soldier->GetHolder(), holder);
        // Checked before any further tick: the order, the walk, the following and the begun supply
        // must be over by the time he is inside, not some ticks later.
        EXPECT_EQ(service->GetState(), State::Done) << "the order ends as he is taken in";
        EXPECT_FALSE(soldier->MovingFlags & objects::moving_flags::kMoving);
        EXPECT_FALSE(soldier->GetFollowUnitRef());
        EXPECT_FALSE(soldier->RuntimeFlags & objects::runtime_flags::kSupplyBegun);

        // Taken only now, because a medic beside his patient may already have given some points.
        // At a point a tick, a service going on from inside would show clearly within the 40
        // ticks.
        const float health = target->Health;
        driver_.Run(40);
        EXPECT_EQ(soldier->GetHolder(), holder) << "he rides on";
        EXPECT_EQ(target->Health, health) << "nobody served from inside";

        const GameObjectCommandPtr unload(
            new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
        // The unload order goes to the holder, so the same code empties the truck and the house.
        unload->Add(*holder, objects::AddMode::Append);
        RunUntilEnded(*unload, 20);
        ASSERT_EQ(unload->GetState(), State::Done);
        ASSERT_FALSE(soldier->GetHolder());
        driver_.Run(60);
        // The medic who was already serving stood 2 units from his patient and may well be put out
        // that close, so the distance says nothing about him. For him the unchanged health is the
        // proof.
        if (!serving) {
            EXPECT_GT((soldier->GetPosition() - there).Length(), 5.0f) << "not on to his target";
        }
        EXPECT_EQ(target->Health, health);
        for (const objects::GameObjectPtr& object :
             std::vector<objects::GameObjectPtr>{soldier, target, holder})
            Remove(object);
    }
}

// Steps a service from inside a building without any order. With 3 points missing and 2 given a
// tick, the first call gives 2 and the second only the last one, up to full health.
TEST_F(SoldierServices, AGarrisonedEngineerServesWithoutMoving) {
    unit_testing::UnitWorld::TruckDesc().SupplyRepairCost = 1;
    const math::vec3 here = CellPoint(2, 2);
    const auto engineer = Serviceman(kEngineer, here);
    engineer->SetContainer(PlaceThing<SvBuilding>(here));
    const auto tank = Tank(here + math::vec3(6.0f, 0.0f, 0.0f));
    tank->Health = tank->GetMaxHealth() - 3.0f;
    // Set by hand, as no order marked the tank as being served. The end of the service has to
    // clear it again.
    tank->RuntimeFlags |= objects::runtime_flags::kSupplying;
    engineer->SuppliedObject = tank;
    int calls = 0;
    while (engineer->SuppliedObject && calls < 10) {
        // Here the service runs from the soldier's own command processing and not from the
        // callback.
        engineer->ProcessCommands();
        ++calls;
    }
    EXPECT_EQ(calls, 2) << "2 points a tick";
    EXPECT_TRUE(tank->HasFullHealth());
    EXPECT_FALSE(tank->RuntimeFlags & objects::runtime_flags::kSupplying);
    // The tank is 6 units away and he still must not take a step towards it: the position is
    // compared exactly.
    EXPECT_EQ(engineer->GetPosition(), here);
    engineer->SetContainer(nullptr);
}

// Asks for the offer on each kind of target and checks three things together: the command's id,
// the cursor and the order it creates. The same target can give different offers, depending on
// which soldier is asked.
TEST_F(SoldierServices, WhatASoldierOffersUnderTheCursorAndOnAClick) {
    const math::vec3 here = CellPoint(2, 2);
    // A point far outside the map, where the soldier can neither walk nor be offered anything but
    // the bare cursor.
    const math::vec3 offMap(1000.0f, 0.0f, 1000.0f);
    const auto engineer = Serviceman(kEngineer, here);
    const auto medic = Serviceman(kMedic, here + math::vec3(0.0f, 0.0f, 2.0f));
    const auto sapper = Serviceman(kSapper, here + math::vec3(0.0f, 0.0f, 4.0f));
    const auto enemyHouse = PlaceThing<SvBuilding>(CellPoint(3, 2));
    enemyHouse->SetPlayer(enemy_);
    const auto enemyTank = Tank(CellPoint(3, 3));
    enemyTank->SetPlayer(enemy_);
    // The creator and the desc must both be registered before the trench is placed, because
    // placing needs them to build it.
    managers::ObjectManager::Instance().RegisterCreator(L"Trench", &objects::Trench::Create);
    world_.WriteDesc(L"Trenches/line.dsc", new objects::TrenchDesc);
    const auto trench = Place<objects::Trench>(CellPoint(1, 2), 0.0f, L"Trenches/line.dsc");
    const auto bridge = PlaceThing<SvBridge>(CellPoint(1, 3));
    // One point below full is enough to count as damaged, so the offer depends on whether it is
    // whole and not on how badly it is hit.
    bridge->Health = bridge->GetMaxHealth() - 1.0f;
    const auto damagedTank = Tank(CellPoint(2, 3));
    damagedTank->Health = 10.0f;
    // Boarding would otherwise come before the repair in the offer for a friendly tank.
    damagedTank->ClassFlags &= ~objects::class_flags::kSelectable; // no boarding it
    const auto cannon = Place<SvCannon>(CellPoint(2, 1));
    cannon->SetPlayer(owner_);
    cannon->ClassFlags &= ~objects::class_flags::kSelectable;
    const auto wounded = Trooper(CellPoint(1, 1));
    wounded->Health = 50.0f;
    const auto healthy = Trooper(CellPoint(3, 1));
    const objects::GameObjectPtr none = objects::GetNullGameObject();

    struct Case {
        const char* name;
        // A plain pointer without a count. The soldiers are held by the variables above, which
        // outlive the table.
        Soldier* soldier;
        objects::GameObjectPtr target;
        math::vec3 point;
        std::int32_t commandId;
        std::int32_t cursor;
        // The order it creates; null for a cursor only.
        bool (*creates)(const GameObjectCommand* order);
    };
    // The pairs to compare are the damaged bridge, which the sapper may repair and the engineer
    // only walks to, and the wounded soldier, whom the medic heals and the engineer follows. Both
    // repairs create a RepairCommand, but under different ids: 33 for the bridge and 32 for the
    // tank.
    const Case cases[] = {
        {"itself", engineer.get(), engineer, here, 48, 13, nullptr},
        {"the ground", engineer.get(), none, here, 11, 22,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::ChangeDislocationCommand*>(o) != nullptr;
         }},
        {"an enemy building", engineer.get(), enemyHouse, here, 22, 36,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::StormHouseCommand*>(o) != nullptr;
         }},
        {"an enemy tank out of a line of fire", engineer.get(), enemyTank, offMap, 48, 13, nullptr},
        {"a trench", engineer.get(), trench, here, 21, 29,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::BoardCommand*>(o) != nullptr;
         }},
        {"a damaged bridge, by a sapper", sapper.get(), bridge, here, 33, 34,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::RepairCommand*>(o) != nullptr;
         }},
        {"a damaged bridge, by an engineer", engineer.get(), bridge, here, 11, 22,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::ChangeDislocationCommand*>(o) != nullptr;
         }},
        {"a damaged allied tank it cannot board", engineer.get(), damagedTank, here, 32, 33,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::RepairCommand*>(o) != nullptr;
         }},
        {"an allied cannon", engineer.get(), cannon, here, 11, 22,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::ChangeDislocationCommand*>(o) != nullptr;
         }},
        {"a wounded soldier, by a medic", medic.get(), wounded, here, 31, 32,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::HealCommand*>(o) != nullptr;
         }},
        {"a wounded soldier, by an engineer", engineer.get(), wounded, here, 41, 23,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::FollowCommand*>(o) != nullptr;
         }},
        {"a healthy soldier", medic.get(), healthy, here, 41, 23,
         [](const GameObjectCommand* o) {
             return dynamic_cast<const objects::FollowCommand*>(o) != nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two points form a line straight down, from 50 above the spot to the spot itself.
        const objects::GameObjectCommandDescPtr offered =
            c.soldier->GetContextCommandDesc(c.target, c.point + math::vec3(0, 50, 0), c.point);
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->CommandId, c.commandId);
        EXPECT_EQ(offered->CursorId, c.cursor);
        // The offer comes back as its base type, and only the context kind can create an order.
        // The assert stops the test before a null pointer is used.
        auto* context = dynamic_cast<objects::GameObjectContextCommandDesc*>(offered.get());
        ASSERT_NE(context, nullptr);
        // An offer with a cursor only must refuse to create an order by throwing; handing back an
        // empty one would not pass.
        if (c.creates == nullptr) {
            EXPECT_EQ(offered->Kind, objects::kCommandDescCursor);
            EXPECT_THROW(context->CreateCommand(), common::exception);
            continue;
        }
        const GameObjectCommandPtr order = context->CreateCommand();
        EXPECT_TRUE(c.creates(order.get()));
        // The order has to carry the id that was offered and count as the player's, since it comes
        // from a click and not from a script.
        EXPECT_EQ(order->GetCmdId(), c.commandId);
        EXPECT_EQ(order->GetOrderType(), objects::order_types::kInterface);
    }

    // Under the cursor: where it can walk, or nothing.
    EXPECT_EQ(engineer->GetCursorCommandDesc(here)->CommandId, 11);
    EXPECT_EQ(engineer->GetCursorCommandDesc(offMap)->CommandId, 48);
    // The storm's record: the id, the value, the target, the flag's byte, then zeros.
    const objects::StormHouseContextDesc storm(36, enemyHouse);
    // The value 7 and the flag 0x5A differ from each other and from zero, so a swapped or dropped
    // field shows in the checks below. The position must stay zero, as a storm is aimed at its
    // target and not at a point.
    const objects::CommandData data = storm.MakeCommandData(7, 0x5A);
    EXPECT_EQ(data.CommandId, 22);
    EXPECT_EQ(data.Value, 7);
    EXPECT_EQ(data.TargetId, enemyHouse->Id);
    EXPECT_EQ(data.Flag, 0x5Au);
    EXPECT_EQ(data.Position, math::vec3::ZERO);
    // A follow of the null object is refused.
    objects::FollowContextDesc follow(23, none);
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too. If nothing
    // is thrown, ADD_FAILURE makes the test fail.
    try {
        follow.CreateCommand();
        ADD_FAILURE() << "no order expected";
    } catch (const common::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Follow: incorrect target"), std::string::npos)
            << e.what();
    }
}

// A serviceman on his way to his work gets an order put in front of his service (a demining,
// a short move): his walk stops for it. Once it is over the service goes on from where it stood,
// as the queue promises an order put behind another: he walks on to the bridge, the patient or
// the tank and serves there, instead of standing where the other order left him for good.
TEST_F(SoldierServices, AServiceWalkCutShortByAnOrderPutInFrontGoesOnAfterIt) {
    // The same cost of 1 for the bridge, the soldier and the tank gives 2 points a tick in each
    // case, so the long part of each run is the walk.
    WriteSpan(1);
    TrooperDesc().SupplyRepairCost = 1;
    unit_testing::UnitWorld::TruckDesc().SupplyRepairCost = 1;
    enum class Target { Bridge, Patient, Tank };
    const struct {
        const char* name;
        const wchar_t* soldier;
        Target target;
    } cases[] = {{"a sapper to a bridge", kSapper, Target::Bridge},
                 {"a medic to a patient", kMedic, Target::Patient},
                 {"an engineer to a tank (followed)", kEngineer, Target::Tank}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DescOf(c.soldier).DistanceToDestination = 1.0f;
        const math::vec3 here = CellPoint(2, 2);
        const auto soldier = Serviceman(c.soldier, here);
        // Far enough that he is still walking after six ticks, which the assert on his moving flag
        // confirms. If he had arrived, the order put in front would cut no walk short.
        const math::vec3 there = here + math::vec3(16.0f, 0.0f, 0.0f);
        objects::GameObjectPtr target;
        GameObjectCommandPtr service;
        if (c.target == Target::Bridge) {
            const auto bridge = Place<objects::Bridge>(there, 0.0f, kSpan);
            // The hit leaves 70 of 100 and the bridge standing, so 30 / 2 = 15 ticks of service
            // are left once he arrives.
            bridge->TakeDamage(nullptr, 30.0f);
            target = bridge;
            service = Give<objects::RepairCommand>(*soldier, 33, target);
        } else if (c.target == Target::Patient) {
            target = Trooper(there);
            target->Health = 50.0f;
            service = Give<objects::HealCommand>(*soldier, 31, target);
        } else {
            const auto tank = Tank(there);
            tank->SetPlayer(owner_);
            tank->Health = 10.0f;
            target = tank;
            service = Give<objects::RepairCommand>(*soldier, 33, target);
        }
        for (int tick = 0; tick < 6; ++tick)
            driver_.Step();
        ASSERT_EQ(service->GetState(), State::Running);
        ASSERT_TRUE(soldier->MovingFlags & objects::moving_flags::kMoving);
        // Measured from where he is in the middle of his walk and sideways to it, so the step
        // takes him off his line without bringing him nearer to the target.
        const math::vec3 aside = soldier->GetPosition() + math::vec3(0.0f, 0.0f, 3.0f);
        const GameObjectCommandPtr step(new objects::ChangeDislocationCommand(
            11, {aside, 0.0f}, objects::order_types::kScript));
        // PushFront puts the step ahead of the service that is already running. The service stays
        // in the queue behind it and is not given again.
        step->Add(*soldier, objects::AddMode::PushFront);
        RunUntilEnded(*step, 200);
        ASSERT_EQ(step->GetState(), State::Done);
        // The step is over, but the service must be neither ended nor failed by the wait. The same
        // order object then has to take up the walk again.
        ASSERT_EQ(service->GetState(), State::Running) << "it waited behind the step";
        RunUntilEnded(*service, 600);
        EXPECT_EQ(service->GetState(), State::Done);
        // A bridge may count as whole below its desc's health, so it has a check of its own. The
        // cast runs only when the case's target is a bridge, since the comparison before it is
        // false for the others.
        EXPECT_TRUE(target->HasFullHealth() || (c.target == Target::Bridge &&
                                                static_cast<objects::Bridge&>(*target).IsWhole()));
        EXPECT_EQ(soldier->MicroAIState, objects::Unit::MAS_Free);
        Remove(soldier);
        Remove(target);
    }
}

} // namespace
