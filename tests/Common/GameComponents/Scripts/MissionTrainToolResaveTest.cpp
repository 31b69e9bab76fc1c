// Missions of rail cars saved while a locomotive pulls a wagon coupled to it along the map's
// rails, or right after it coupled one, are loaded and saved by the built tool as they were
// saved here, and loaded again here with the chain linked as it was; activated, the cars find
// their rails again; one saved halted for its rails waits on. A chain a script makes disappear
// goes whole; a car it removes goes alone.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/UnitKinds/TrainCars.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "MissionScriptEval.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kMtEngine = L"Units/engine.dsc";
constexpr const wchar_t* kMtWagon = L"Units/wagon.dsc";
constexpr const wchar_t* kMtTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMtModel = L"railcar.xmdl";
// The rails: the map's spline of this id, along x at z = 20, a point every 2 from x = 2.
constexpr long long kMtRailsId = 7;
constexpr int kMtRailPoints = 31;

// Rails along x at z = 20: so many points a step apart from x = from.
struct MtRails {
    float from;
    float step;
    int count;
};
constexpr MtRails kMtDenseRails{2.0f, 2.0f, kMtRailPoints};

class MissionTrainToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        models::SaveModelFile(train_testing::CarModel(kMtModel), kMtModel);
        WriteDesc(kMtEngine, train_testing::CarDesc(L"Engine", 0.5f, kMtModel));
        WriteDesc(kMtWagon, train_testing::CarDesc(L"Wagon", 0.0f, kMtModel));
    }

    static void LayRails(const MtRails& laid) {
        map::GameSpline rails;
        rails.Id = kMtRailsId;
        for (int i = 0; i < laid.count; ++i)
            rails.Points.push_back({laid.from + laid.step * float(i), 0.0f, 20.0f});
        map::GameMap::Instance().GetSplines().Insert(rails);
    }
    static boost::intrusive_ptr<objects::Train> CarById(std::int32_t id) {
        return boost::intrusive_ptr<objects::Train>(
            dynamic_cast<objects::Train*>(UnitById(id).get()));
    }
    static math::vec3 PositionOf(const objects::Unit& unit) {
        return unit.NextState().Transformation.GetPosition();
    }
    static bool ClosesUp(const objects::Train& car) {
        return (car.MovingFlags & objects::moving_flags::kSwitching) != 0;
    }

    // A car of the desc at that x on the rails.
    struct Placed {
        const wchar_t* desc;
        float x;
    };
    // A mission of the cars on the rails, made in that order (their ids from 1 on), loaded
    // here on open ground, the game generator at state 1: the cars found, in that order. The
    // car made first lives first in each tick.
    std::vector<boost::intrusive_ptr<objects::Train>>
    LoadRailMission(const std::vector<Placed>& placed, const MtRails& rails = kMtDenseRails) {
        WriteMission([&](const PlayerPtr& player) {
            LayRails(rails);
            std::vector<objects::GameObjectPtr> made;
            for (const Placed& car : placed)
                made.push_back(MakeObject(car.desc, {car.x, 0, 20}, player));
            return made;
        });
        Load();
        std::vector<boost::intrusive_ptr<objects::Train>> cars;
        for (std::size_t i = 0; i < placed.size(); ++i)
            cars.push_back(CarById(static_cast<std::int32_t>(i) + 1));
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        return cars;
    }
    struct Cars {
        boost::intrusive_ptr<objects::Train> engine;
        boost::intrusive_ptr<objects::Train> wagon;
    };
    // A mission of an engine and a wagon at those x on the rails (LoadRailMission), activated.
    Cars LoadCars(float engineX, float wagonX, bool wagonFirst) {
        const Placed engine{kMtEngine, engineX};
        const Placed wagon{kMtWagon, wagonX};
        const auto made = LoadRailMission(wagonFirst ? std::vector<Placed>{wagon, engine}
                                                     : std::vector<Placed>{engine, wagon});
        const Cars cars = wagonFirst ? Cars{made[1], made[0]} : Cars{made[0], made[1]};
        if (cars.engine && cars.wagon) {
            cars.engine->Activate();
            cars.wagon->Activate();
        }
        return cars;
    }
    // Rail points 30 apart, the engine and the string it drives up to on one segment: the
    // engine saved on its way to the string's near end is kept byte for byte by the tool and,
    // activated once loaded, plans its approach toward the wagon again and couples it.
    struct Approach {
        MtRails rails;
        float engineX, wagonX, beyondX;
        std::int32_t segment;   // the cars stand on
        std::int32_t direction; // of the approach: 0 up the rails
        std::int32_t target;    // the rail point it plans for
    };
    void ExpectSavedApproachCouplesOnceLoaded(const Approach& row) {
        const auto cars = LoadRailMission(
            {{kMtEngine, row.engineX}, {kMtWagon, row.wagonX}, {kMtWagon, row.beyondX}}, row.rails);
        const auto engine = cars[0];
        const auto wagon = cars[1];
        const auto beyond = cars[2];
        ASSERT_TRUE(engine && wagon && beyond);
        for (const auto& car : {engine, wagon, beyond})
            car->Activate();
        for (const auto& car : {engine, wagon, beyond})
            ASSERT_EQ(car->LeafNextState().RailSegment, row.segment);
        wagon->SetChild(beyond);
        beyond->SetParent(wagon);
        const objects::GameObjectCommandPtr connect(new objects::ConnectCommand(
            19, objects::ObjectPayload{wagon}, objects::order_types::kScript));
        connect->Add(*engine, objects::AddMode::Replace);
        testing_support::TickDriver driver;
        driver.Run(12);
        ASSERT_EQ(connect->GetState(), objects::GameObjectCommand::State::Running);
        ASSERT_EQ(engine->NextUnitState().MovingState, objects::UMS_Moving);
        ASSERT_GT(std::fabs(PositionOf(*engine).x - row.engineX), 1.0f);
        ASSERT_GT(std::fabs(PositionOf(*engine).x - row.wagonX), 6.0f);

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto loadedEngine = CarById(1);
        const auto loadedWagon = CarById(2);
        const auto loadedBeyond = CarById(3);
        ASSERT_TRUE(loadedEngine && loadedWagon && loadedBeyond);
        const auto* order = OrderAt<objects::ConnectCommand>(*loadedEngine, 0);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
        EXPECT_EQ(loadedEngine->GetFollowUnitRef(), loadedWagon);
        for (const auto& car : {loadedEngine, loadedWagon, loadedBeyond})
            car->Activate();
        // Planned again as an approach: toward the wagon, on the engine's own segment too.
        EXPECT_EQ(loadedEngine->LeafNextState().RailDirection, row.direction);
        EXPECT_EQ(loadedEngine->LeafNextState().TargetRailPoint, row.target);
        testing_support::TickDriver resumed;
        for (int tick = 0;
             tick < 400 && order->GetState() == objects::GameObjectCommand::State::Running; ++tick)
            resumed.Step();
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done);
        // The string is linked the chain's way round: ahead of the engine up the rails, behind
        // it down them.
        const bool ahead = row.direction == 0;
        EXPECT_EQ(ahead ? loadedEngine->Parent : loadedEngine->Child, loadedWagon);
        EXPECT_EQ(ahead ? loadedWagon->Parent : loadedWagon->Child, loadedBeyond);
        for (const auto& car : {loadedWagon, loadedBeyond}) {
            EXPECT_EQ(car->GetEngine(), loadedEngine.get());
            EXPECT_FALSE(car->IsDyingOrDead());
        }
        resumed.Step();
        EXPECT_FALSE(ClosesUp(*loadedWagon));
        EXPECT_NEAR(std::fabs(PositionOf(*loadedWagon).x - PositionOf(*loadedEngine).x), 4.0f,
                    1e-3f);
    }
};

TEST_F(MissionTrainToolResave, AChainCoupledHereAndRunningIsKeptByteForByte) {
    const auto [engine, wagon] = LoadCars(30, 12, false);
    ASSERT_TRUE(engine && wagon);
    testing_support::TickDriver driver;
    ASSERT_EQ(engine->RailPointCount, kMtRailPoints);
    wagon->CoupleTo(*engine);
    engine->StartMoving({56, 0, 20}, 0.0f, false);
    driver.Run(30);
    ASSERT_EQ(engine->NextUnitState().MovingState, objects::UMS_Moving);
    ASSERT_GT(engine->NextUnitState().CurrentSpeed, 0.0f);
    const math::vec3 enginePlace = PositionOf(*engine);
    const math::vec3 wagonPlace = PositionOf(*wagon);
    ASSERT_GT(enginePlace.x, 31.0f);
    ASSERT_NEAR(enginePlace.x - wagonPlace.x, 4.0f, 1e-3f);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedEngine = CarById(1);
    const auto loadedWagon = CarById(2);
    ASSERT_TRUE(loadedEngine && loadedWagon);
    EXPECT_EQ(loadedWagon->Parent, loadedEngine);
    EXPECT_EQ(loadedEngine->Child, loadedWagon);
    EXPECT_EQ(PositionOf(*loadedEngine), enginePlace);
    EXPECT_EQ(PositionOf(*loadedWagon), wagonPlace);
    EXPECT_EQ(loadedEngine->NextUnitState().MovingState, objects::UMS_Moving);
    // The rail fields are not stored: the cars find their rails when they are activated.
    EXPECT_EQ(loadedEngine->Rails, nullptr);
    for (const auto& car : {loadedEngine, loadedWagon}) {
        car->Activate();
        EXPECT_EQ(car->RailPointCount, kMtRailPoints);
        EXPECT_EQ(car->RailKey.First, kMtRailsId);
        EXPECT_EQ(car->RailKey.Second, 0);
    }
    EXPECT_EQ(loadedEngine->LeafNextState().RailSegment, engine->LeafNextState().RailSegment);
    EXPECT_EQ(loadedEngine->LeafNextState().TargetRailPoint, 27);
    EXPECT_EQ(loadedWagon->GetEngine(), loadedEngine.get());
}

TEST_F(MissionTrainToolResave, AWagonSavedBeforeItClosedUpToItsEngineIsFreeOnceLoaded) {
    // Made first, the wagon closes up to the engine only in the tick after the coupling.
    const auto [engine, wagon] = LoadCars(12, 40, true);
    ASSERT_TRUE(engine && wagon);
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr connect(new objects::ConnectCommand(
        19, objects::ObjectPayload{wagon}, objects::order_types::kScript));
    connect->Add(*engine, objects::AddMode::Replace);
    for (int tick = 0; tick < 400 && !ClosesUp(*wagon); ++tick)
        driver.Step();
    ASSERT_TRUE(ClosesUp(*wagon));
    ASSERT_EQ(wagon->CouplingPartner, engine);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedWagon = CarById(1);
    const auto loadedEngine = CarById(2);
    ASSERT_TRUE(loadedEngine && loadedWagon);
    // The file keeps the wagon's moving flags, not the partner it was closing up to.
    EXPECT_TRUE(ClosesUp(*loadedWagon));
    EXPECT_EQ(loadedWagon->CouplingPartner, nullptr);
    EXPECT_EQ(loadedWagon->GetEngine(), loadedEngine.get());
    for (const auto& car : {loadedEngine, loadedWagon})
        car->Activate();
    testing_support::TickDriver resumed;
    resumed.Step();
    EXPECT_FALSE(ClosesUp(*loadedWagon));
    const objects::GameObjectCommandPtr unload(
        new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
    unload->Add(*loadedWagon, objects::AddMode::Replace);
    for (int tick = 0; tick < 100 && unload->GetState() == objects::GameObjectCommand::State::New;
         ++tick)
        resumed.Step();
    EXPECT_EQ(unload->GetState(), objects::GameObjectCommand::State::Done);
    EXPECT_EQ(loadedWagon->GetEngine(), loadedEngine.get());
}

TEST_F(MissionTrainToolResave, AnEngineSavedOnItsWayToAStringCouplesItsNearEndOnceLoaded) {
    // The engine drives up to the near end of a string of two; the string's other wagon stands
    // on the rails just beyond it.
    const auto cars = LoadRailMission({{kMtEngine, 12}, {kMtWagon, 40}, {kMtWagon, 44}});
    const auto engine = cars[0];
    const auto wagon = cars[1];
    const auto beyond = cars[2];
    ASSERT_TRUE(engine && wagon && beyond);
    for (const auto& car : {engine, wagon, beyond})
        car->Activate();
    wagon->SetChild(beyond);
    beyond->SetParent(wagon);
    const objects::GameObjectCommandPtr connect(new objects::ConnectCommand(
        19, objects::ObjectPayload{wagon}, objects::order_types::kScript));
    connect->Add(*engine, objects::AddMode::Replace);
    testing_support::TickDriver driver;
    driver.Run(20);
    ASSERT_EQ(connect->GetState(), objects::GameObjectCommand::State::Running);
    ASSERT_EQ(engine->NextUnitState().MovingState, objects::UMS_Moving);
    ASSERT_LT(PositionOf(*engine).x, 30.0f);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedEngine = CarById(1);
    const auto loadedWagon = CarById(2);
    const auto loadedBeyond = CarById(3);
    ASSERT_TRUE(loadedEngine && loadedWagon && loadedBeyond);
    const auto* order = OrderAt<objects::ConnectCommand>(*loadedEngine, 0);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
    EXPECT_EQ(loadedEngine->GetFollowUnitRef(), loadedWagon);
    EXPECT_EQ(loadedWagon->Child, loadedBeyond);
    for (const auto& car : {loadedEngine, loadedWagon, loadedBeyond})
        car->Activate();
    // On again: the engine couples the string's near end over the wagon beyond it.
    testing_support::TickDriver resumed;
    for (int tick = 0;
         tick < 400 && order->GetState() == objects::GameObjectCommand::State::Running; ++tick)
        resumed.Step();
    EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done);
    // Ahead of the engine, the string is linked the chain's way round.
    EXPECT_EQ(loadedEngine->Parent, loadedWagon);
    EXPECT_EQ(loadedWagon->Parent, loadedBeyond);
    for (const auto& car : {loadedWagon, loadedBeyond}) {
        EXPECT_EQ(car->GetEngine(), loadedEngine.get());
        EXPECT_FALSE(car->IsDyingOrDead());
    }
    EXPECT_NEAR(PositionOf(*loadedWagon).x - PositionOf(*loadedEngine).x, 4.0f, 1e-3f);
}

// A chain a script takes out of the game without remains by the Disappear order of one of its
// cars goes whole: every car of it disappears, none is left on the rails and nothing is lost. A
// mission saved a tick later holds none of them, and the tool keeps it byte for byte.
TEST_F(MissionTrainToolResave, AChainAScriptMakesDisappearGoesWhole) {
    namespace of = objects::object_flags;
    struct Case {
        const char* what;
        bool engine; // the car taken, else the wagon
    };
    const Case cases[] = {
        {"the engine made to disappear", true},
        {"the wagon made to disappear", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mission_.SetScriptText(L"-- the script's functions only\n");
        const auto [engine, wagon] = LoadCars(30, 12, false);
        ASSERT_TRUE(engine && wagon);
        testing_support::TickDriver driver;
        wagon->CoupleTo(*engine);
        driver.Run(2);
        ASSERT_EQ(wagon->GetEngine(), engine.get());
        objects::Player& owner = *engine->GetPlayer();
        owner.LostStat = {};

        const auto& taken = c.engine ? engine : wagon;
        objects::GameObjectCommandPtr(new objects::DisappearCommand(objects::script_order_ids::kDie,
                                                                    {},
                                                                    objects::order_types::kScript))
            ->Add(*taken, objects::AddMode::Replace);
        driver.Step();
        for (const auto& car : {engine, wagon}) {
            EXPECT_TRUE(car->GameObjectFlags & of::kRemoved) << car->Id;
            EXPECT_TRUE(car->HasDisappeared()) << car->Id;
            EXPECT_FALSE(car->Parent || car->Child) << car->Id;
        }
        EXPECT_EQ(owner.LostStat, objects::Player::PlayerStat{}) << "nothing lost";
        driver.Step();

        EXPECT_EQ(ResaveWithTool(), "");
        Reload();
        EXPECT_FALSE(CarById(1));
        EXPECT_FALSE(CarById(2));
        mission_.Reset();
        ClearWorld();
    }
}

// A car a script removes with RemoveObject from a chain under way goes alone, without remains
// and uncounted as a loss, and the chain lets it go as at its death: the car behind it stops
// where it is, the cars on either side are unlinked from it, the rest of the chain keeps its
// links and its group counts one member less, in its members and in its counters. Ten ticks on, the
// cars left stand and run as they do after the car's death. A mission saved a tick after the
// removal or the death is kept byte for byte by the tool and loads with the chain as it was left.
TEST_F(MissionTrainToolResave, ACarAScriptRemovesGoesAloneAndItsChainLetsItGoAsAtItsDeath) {
    namespace of = objects::object_flags;
    struct Left {
        math::vec3 place;
        float speed;
    };
    const char* const names[] = {"the engine", "the middle wagon", "the tail wagon"};
    for (const std::size_t taken : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        std::vector<Left> afterDeath;
        for (const bool removed : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << names[taken] << (removed ? " removed" : " killed") << " under way");
            mission_.SetScriptText(L"-- the script's functions only\n");
            const auto cars = LoadRailMission({{kMtEngine, 30}, {kMtWagon, 26}, {kMtWagon, 22}});
            for (const auto& car : cars)
                ASSERT_TRUE(car);
            for (const auto& car : cars)
                car->Activate();
            cars[1]->CoupleTo(*cars[0]);
            cars[2]->CoupleTo(*cars[1]);
            boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
            group->Name = L"Train";
            managers::GroupManager::Instance().Add(group);
            for (const auto& car : cars)
                car->JoinGroup(group);
            // The counters as the mission's start takes them.
            group->Refresh();
            const auto counted = [&group] {
                std::int32_t all = 0;
                for (std::int32_t type = 0; type < group->UnitCountersNum; ++type)
                    all += group->UnitCounters[type];
                return all;
            };
            ASSERT_EQ(counted(), 3);
            objects::GameObjectCommandPtr(
                new objects::ChangeDislocationCommand(11, {{56, 0, 20}, 0.0f},
                                                      objects::order_types::kScript))
                ->Add(*cars[0], objects::AddMode::Replace);
            testing_support::TickDriver driver;
            driver.Run(20);
            ASSERT_EQ(cars[0]->NextUnitState().MovingState, objects::UMS_Moving);
            ASSERT_GT(cars[0]->NextUnitState().CurrentSpeed, 0.0f);
            ASSERT_EQ(mission_testing::EvalInMission(mission_, "GetGroup('Train'):GetCount()"),
                      "3");
            objects::Player& owner = *cars[0]->GetPlayer();
            owner.LostStat = {};

            const auto& car = cars[taken];
            if (removed) {
                EXPECT_EQ(mission_testing::EvalInMission(
                              mission_, "RemoveObject(GetObject(" + std::to_string(car->Id) + "))"),
                          "nil");
            } else {
                car->Die(objects::GameObject::Remains::With);
            }
            EXPECT_TRUE(car->GameObjectFlags & of::kRemoved);
            EXPECT_EQ(car->HasDisappeared(), removed);
            EXPECT_FALSE(car->Parent || car->Child);
            for (std::size_t i = 0; i < cars.size(); ++i) {
                if (i == taken) continue;
                EXPECT_FALSE(cars[i]->IsDyingOrDead()) << i;
                EXPECT_FALSE(cars[i]->GameObjectFlags & of::kRemoved) << i;
            }
            if (taken > 0) { EXPECT_EQ(cars[taken - 1]->Child, nullptr); }
            if (taken < 2) {
                EXPECT_EQ(cars[taken + 1]->Parent, nullptr);
                EXPECT_FLOAT_EQ(cars[taken + 1]->NextUnitState().CurrentSpeed, 0.0f)
                    << "the car behind stops";
            }
            if (taken == 0) { EXPECT_EQ(cars[2]->Parent, cars[1]); }
            if (taken == 2) { EXPECT_EQ(cars[1]->Parent, cars[0]); }
            EXPECT_EQ(mission_testing::EvalInMission(mission_, "GetGroup('Train'):GetCount()"),
                      "2");
            // Counted again by the script, as the tool's load counts them.
            EXPECT_EQ(
                mission_testing::EvalInMission(mission_, "GetGroup('Train'):UpdateUnitCounters()"),
                "true");
            EXPECT_EQ(counted(), 2);
            if (removed) { EXPECT_EQ(owner.LostStat, objects::Player::PlayerStat{}); }

            driver.Step();
            // A load starts the mission, which counts the losses afresh: the tool's save holds
            // none of the death's, nor does this.
            managers::ObjectManager::Instance().ResetLostCounters();
            EXPECT_EQ(ResaveWithTool(), "");
            driver.Run(10);
            std::vector<Left> left;
            for (std::size_t i = 0; i < cars.size(); ++i) {
                if (i != taken)
                    left.push_back({PositionOf(*cars[i]), cars[i]->NextUnitState().CurrentSpeed});
            }
            if (!removed) afterDeath = left;
            for (std::size_t i = 0; removed && i < left.size(); ++i) {
                EXPECT_EQ(left[i].place, afterDeath[i].place) << i;
                EXPECT_FLOAT_EQ(left[i].speed, afterDeath[i].speed) << i;
            }

            Reload();
            const std::int32_t takenId = static_cast<std::int32_t>(taken) + 1;
            EXPECT_FALSE(CarById(takenId));
            const auto loaded = managers::GroupManager::Instance().Find(L"Train");
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->GetUnits().size(), 2u);
            const auto first = CarById(1);
            const auto second = CarById(2);
            const auto third = CarById(3);
            switch (taken) {
                case 0:
                    ASSERT_TRUE(second && third);
                    EXPECT_EQ(third->Parent, second);
                    EXPECT_EQ(second->Parent, nullptr);
                    break;
                case 1:
                    ASSERT_TRUE(first && third);
                    EXPECT_EQ(first->Child, nullptr);
                    EXPECT_EQ(third->Parent, nullptr);
                    break;
                default:
                    ASSERT_TRUE(first && second);
                    EXPECT_EQ(second->Parent, first);
                    EXPECT_EQ(second->Child, nullptr);
                    break;
            }
            mission_.Reset();
            ClearWorld();
        }
    }
}

// An engine halted for a tractor standing on its rails waits for it to drive off, saved or not:
// the wait is not stored, and an engine loaded while it waits waits afresh. Once the tractor
// drives off, the engine runs on to where it was going and its order ends done there.
TEST_F(MissionTrainToolResave, AnEngineSavedWhileItWaitsForItsRailsToClearWaitsOnOnceLoaded) {
    WriteDesc(kMtTractor, TractorDesc());
    constexpr std::int32_t kTractorId = 2;
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved waiting, through the tool" : "never saved");
        const auto cars = LoadRailMission({{kMtEngine, 12}, {kMtTractor, 46}});
        auto engine = cars[0];
        ASSERT_TRUE(engine && UnitById(kTractorId));
        engine->Activate();
        objects::GameObjectCommandPtr(new objects::ChangeDislocationCommand(
                                          11, {{56, 0, 20}, 0.0f}, objects::order_types::kScript))
            ->Add(*engine, objects::AddMode::Replace);
        auto driver = std::make_unique<testing_support::TickDriver>();
        for (int tick = 0;
             tick < 200 && engine->NextUnitState().MovingState != objects::UMS_PathBlocked; ++tick)
            driver->Step();
        ASSERT_EQ(engine->NextUnitState().MovingState, objects::UMS_PathBlocked);
        driver->Run(100);
        ASSERT_EQ(engine->NextUnitState().MovingState, objects::UMS_PathBlocked);
        const float halted = PositionOf(*engine).x;
        if (saved) {
            EXPECT_EQ(ResaveWithTool(), "");
            Reload();
            engine = CarById(1);
            ASSERT_TRUE(engine);
            engine->Activate();
            driver = std::make_unique<testing_support::TickDriver>();
        }
        ASSERT_NE(OrderAt<objects::ChangeDislocationCommand>(*engine, 0), nullptr);
        // Held here: an order that ends leaves the queue.
        const objects::GameObjectCommandPtr order = engine->MicroAICommands.front();
        driver->Run(50);
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Running);
        EXPECT_EQ(engine->NextUnitState().MovingState, objects::UMS_PathBlocked);
        EXPECT_EQ(PositionOf(*engine).x, halted);

        const auto tractor = UnitById(kTractorId);
        ASSERT_TRUE(tractor);
        for (objects::GameObjectState* state :
             {&tractor->CurrentStateRef(), &tractor->NextStateRef()})
            state->Transformation.MoveTo({46, 0, 60});
        for (int tick = 0;
             tick < 400 && order->GetState() == objects::GameObjectCommand::State::Running; ++tick)
            driver->Step();
        EXPECT_EQ(order->GetState(), objects::GameObjectCommand::State::Done);
        EXPECT_GT(PositionOf(*engine).x, 50.0f);
        mission_.Reset();
        ClearWorld();
    }
}

// A wagon its engine leaves, killed pulling it or in the tick it coupled it (before the wagon
// closed up), or letting it go by a coupling order without target: saved a tick later, the
// mission is kept byte for byte by the tool, and loaded again the wagon stands free where it
// was, closing up to nobody. Let go, it drives no more than a loaded wagon does and never turns
// on the spot, so that its orders read the same in play and once loaded.
TEST_F(MissionTrainToolResave, AWagonItsEngineLeftATickBeforeTheSaveIsKeptByteForByte) {
    namespace af = objects::ability_flags;
    enum class Left { KilledPulling, KilledCoupling, LetGo };
    struct Case {
        const char* what;
        Left left;
    };
    const Case cases[] = {
        {"the engine killed pulling it", Left::KilledPulling},
        {"the engine killed as it coupled it", Left::KilledCoupling},
        {"let go by its engine's order", Left::LetGo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made first, the wagon closes up to the engine only in the tick after the coupling.
        const auto [engine, wagon] = LoadCars(30, 12, true);
        ASSERT_TRUE(engine && wagon);
        const std::uint32_t loadedAbilities = wagon->AbilityFlags;
        ASSERT_EQ(loadedAbilities & (af::kCanMove | af::kCanRotate), 0u);
        const std::uint32_t loadedOrders = wagon->EnabledOrders;
        testing_support::TickDriver driver;
        if (c.left == Left::KilledCoupling) {
            const objects::GameObjectCommandPtr connect(new objects::ConnectCommand(
                19, objects::ObjectPayload{wagon}, objects::order_types::kScript));
            connect->Add(*engine, objects::AddMode::Replace);
            for (int tick = 0; tick < 400 && !ClosesUp(*wagon); ++tick)
                driver.Step();
            ASSERT_TRUE(ClosesUp(*wagon));
            ASSERT_EQ(wagon->CouplingPartner, engine);
        } else {
            wagon->CoupleTo(*engine);
            engine->StartMoving({56, 0, 20}, 0.0f, false);
            driver.Run(30);
            ASSERT_GT(engine->NextUnitState().CurrentSpeed, 0.0f);
        }
        ASSERT_EQ(wagon->GetEngine(), engine.get());
        if (c.left == Left::LetGo) {
            objects::GameObjectCommandPtr(
                new objects::ConnectCommand(19, objects::ObjectPayload{nullptr},
                                            objects::order_types::kScript))
                ->Add(*engine, objects::AddMode::Replace);
        } else {
            engine->TakeDamage(nullptr, 1000.0f);
        }
        driver.Step();
        ASSERT_EQ(wagon->GetEngine(), nullptr);
        EXPECT_FALSE(ClosesUp(*wagon));
        EXPECT_EQ(wagon->CouplingPartner, nullptr);
        EXPECT_EQ(wagon->AbilityFlags, loadedAbilities);
        const math::vec3 wagonPlace = PositionOf(*wagon);
        EXPECT_EQ(wagon->EnabledOrders, loadedOrders) << "its orders follow what it can do";
        // A load starts the mission, which counts the losses afresh: the tool's save holds none
        // of the engine's, nor does this.
        managers::ObjectManager::Instance().ResetLostCounters();

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto loadedWagon = CarById(1);
        ASSERT_TRUE(loadedWagon);
        EXPECT_FALSE(loadedWagon->Parent || loadedWagon->Child);
        EXPECT_FALSE(ClosesUp(*loadedWagon));
        EXPECT_EQ(loadedWagon->CouplingPartner, nullptr);
        EXPECT_EQ(loadedWagon->AbilityFlags, loadedAbilities);
        loadedWagon->Activate();
        if (const auto loadedEngine = CarById(2)) loadedEngine->Activate();
        testing_support::TickDriver resumed;
        resumed.Run(20);
        EXPECT_EQ(loadedWagon->GetEngine(), nullptr);
        EXPECT_FALSE(ClosesUp(*loadedWagon));
        EXPECT_EQ(loadedWagon->CouplingPartner, nullptr);
        EXPECT_FALSE(loadedWagon->IsDyingOrDead());
        EXPECT_EQ(PositionOf(*loadedWagon), wagonPlace);
        mission_.Reset();
        ClearWorld();
    }
}

// Points at x -28, 2, 32, 62 and 92: the cars stand on the segment from 32 to 62.
constexpr MtRails kMtSparseRails{-28.0f, 30.0f, 5};

TEST_F(MissionTrainToolResave, AnEngineSavedOnItsWayUpToAStringOnItsOwnSegmentCouplesItOnceLoaded) {
    ExpectSavedApproachCouplesOnceLoaded({kMtSparseRails, 34.0f, 50.0f, 54.0f, 2, 0, 3});
}

TEST_F(MissionTrainToolResave,
       AnEngineSavedOnItsWayDownToAStringOnItsOwnSegmentCouplesItOnceLoaded) {
    ExpectSavedApproachCouplesOnceLoaded({kMtSparseRails, 58.0f, 42.0f, 38.0f, 2, 1, 1});
}

// Points at x 2, 32 and 62: the cars stand on the rails' first segment, the string below the
// engine, toward rail point 0.
TEST_F(MissionTrainToolResave,
       AnEngineSavedOnItsWayDownToAStringOnTheRailsFirstSegmentCouplesItOnceLoaded) {
    ExpectSavedApproachCouplesOnceLoaded({{2.0f, 30.0f, 3}, 28.0f, 14.0f, 10.0f, 0, 1, 0});
}

} // namespace
