// A mission whose script boards soldiers into a trench and a vehicle, tries objects that take no
// soldiers and a trench without room, and reads and writes the soldier's own properties, run by
// the built tool: every logged line is compared; loaded here again, the soldiers hold the orders
// the script queued, the tool keeps them byte for byte, and a soldier driven here onto its way
// into the trench is kept too, as is one saved while his move track plays and one saved in the
// action an order he took aboard a tractor left him in.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "MissionScriptEval.h"
#include "Platform/Win32/CRand.h"
#include "Support/FolderFiles.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using State = GameObjectCommand::State;

constexpr const wchar_t* kMstSoldier = L"Units/grenadier.dsc";
constexpr const wchar_t* kMstTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMstTrench = L"Trenches/line.dsc";
constexpr const wchar_t* kMstMark = L"Triggers/mark.dsc";

const char* const kMstScript = R"(
local function say(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
  _ALERT(table.concat(parts, ' '))
end
local function fails(f) local ok, e = pcall(f) return ok and 'ok' or e end
local function count(...) return select('#', ...) end

say('trench', digger:Board(line))
say('vehicle', rider:Board(tractor, true))
say(fails(function() rider:Board(mark) end))
say(fails(function() digger.Board(tractor, line) end))
say('full', count(rider:Board(full, true)))
say('reads', digger.CanBeCrew, digger.IsInTrench, digger.IsCrew, digger.Health)
say(fails(function() digger.CanBeCrew = false end))
say(fails(function() digger.IsInTrench = true end))
say(fails(function() digger.IsCrew = true end))
)";

const std::vector<std::string> kMstLines = {
    "trench true",
    "vehicle true",
    "[string \"Mission\"]:12: Incorrect argument",
    "[string \"Mission\"]:13: incorrect object",
    "full 0",
    "reads true false false 10",
    "[string \"Mission\"]:16: write protected value(CanBeCrew)",
    "[string \"Mission\"]:17: write protected value(IsInTrench)",
    "[string \"Mission\"]:18: write protected value(IsCrew)",
};

struct MstIds {
    std::int32_t digger, rider, tractor, line, full, mark;
};

class MissionSoldierToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::SoldierDesc> soldier =
            WalkingSoldierDesc(L"Grenadier", L"soldier.xmdl");
        soldier->CanBeCrew = true;
        soldier->BoundingRadius = 1.0f;
        WriteDesc(kMstSoldier, soldier);
        boost::intrusive_ptr<objects::VehicleDesc> tractor = TractorDesc();
        tractor->Passengers = 2;
        tractor->PassengersDescriptors.resize(2);
        WriteDesc(kMstTractor, tractor);
        boost::intrusive_ptr<objects::TrenchDesc> trench(new objects::TrenchDesc);
        trench->BoundingRadius = 2.0f;
        WriteDesc(kMstTrench, trench);
        WriteDesc(kMstMark, new objects::TriggerDesc);
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        // Idle, seat and move tracks, of no length: one ends as soon as the game plays it on,
        // so a walk saved while its track runs shows whether a load keeps the track.
        const boost::intrusive_ptr<models::Model> model =
            desc_testing::MakeModel(object_testing::LandUnitWorld::SoldierModelShape());
        model->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
        models::SaveModelFile(model, L"soldier.xmdl");
    }

    // A trench of places at the points (world).
    static objects::GameObjectPtr MstTrench(const math::vec3& at,
                                            const std::vector<math::vec3>& places,
                                            const PlayerPtr& player) {
        const objects::GameObjectPtr object = MakeObject(kMstTrench, at, player);
        auto& trench = dynamic_cast<objects::Trench&>(*object);
        trench.Depth = 1.5f;
        for (const math::vec3& point : places) {
            objects::TrenchPosition place;
            place.Position = point;
            trench.Positions.push_back(place);
        }
        return object;
    }

    void WriteMstMission(bool withScript) {
        WriteMission([this](const PlayerPtr& player) {
            std::vector<objects::GameObjectPtr> placed;
            auto keep = [&](const objects::GameObjectPtr& object) {
                placed.push_back(object);
                return object->Id;
            };
            ids_.digger = keep(MakeObject(kMstSoldier, {0, 0, 5}, player));
            ids_.rider = keep(MakeObject(kMstSoldier, {4, 0, 5}, player));
            ids_.tractor = keep(MakeObject(kMstTractor, {12, 0, 12}, player));
            ids_.line = keep(MstTrench({0, 0, 20}, {{-2, 0, 20}, {2, 0, 20}}, player));
            ids_.full = keep(MstTrench({20, 0, -20}, {}, player));
            ids_.mark = keep(MakeObject(kMstMark, {5, 0, 0}, player));
            return placed;
        });
        if (!withScript) return;
        const std::string names =
            (boost::format("local digger, rider, tractor, line, full, mark = GetObject(%d), "
                           "GetObject(%d), GetObject(%d), GetObject(%d), GetObject(%d), "
                           "GetObject(%d)") %
             ids_.digger % ids_.rider % ids_.tractor % ids_.line % ids_.full % ids_.mark)
                .str();
        testing_support::WriteFileBytes(Folder() / "script.lua", names + kMstScript);
    }

    MstIds ids_{};
};

TEST_F(MissionSoldierToolResave, TheScriptsBoardingAndPropertiesAreKeptByteForByte) {
    WriteMstMission(true);
    const ToolRun run =
        RunTool(world_.Root(), "console.LoadMission(1, 'm')\nconsole.SaveMission()\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run), kMstLines);
    const std::string objectsXml = FileBytes("edit/objects.xml");
    EXPECT_NE(objectsXml.find("BoardToTrenchCommand"), std::string::npos);

    // Loaded here without its script: the orders the tool saved.
    std::filesystem::remove(Folder() / "script.lua");
    Reload();
    const auto digger = UnitById(ids_.digger);
    ASSERT_TRUE(digger);
    ASSERT_EQ(digger->MicroAICommands.size(), 1u);
    const auto* toTrench = OrderAt<objects::BoardToTrenchCommand>(*digger, 0);
    ASSERT_NE(toTrench, nullptr);
    ASSERT_TRUE(toTrench->Trench);
    EXPECT_EQ(toTrench->Trench->Id, ids_.line);
    EXPECT_EQ(toTrench->Position, 0) << "the free place nearest to the soldier";
    EXPECT_EQ(toTrench->GetCmdId(), 36);
    EXPECT_EQ(toTrench->GetOrderType(), objects::order_types::kScript);

    const auto rider = UnitById(ids_.rider);
    ASSERT_TRUE(rider);
    ASSERT_EQ(rider->MicroAICommands.size(), 1u) << "the full trench queued nothing";
    const auto* board = OrderAt<objects::BoardCommand>(*rider, 0);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->Object->Id, ids_.tractor);
    EXPECT_EQ(board->GetCmdId(), 21);

    EXPECT_EQ(ResaveWithTool(), "");
}

TEST_F(MissionSoldierToolResave, ASoldierOnItsWayIntoATrenchIsKeptByteForByteAndArrives) {
    WriteMstMission(false);
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const auto digger = UnitById(ids_.digger);
    ASSERT_TRUE(digger);
    const objects::GameObjectPtr line =
        objects::AsGameObject(map::GameMap::Instance().GetObject(ids_.line));
    objects::GameObjectCommandPtr walk(
        new objects::BoardToTrenchCommand(36, {line, 1}, objects::order_types::kScript));
    walk->Add(*digger, objects::AddMode::Replace);
    driver.Run(4);
    ASSERT_EQ(walk->GetState(), State::Running) << "on its way";
    EXPECT_EQ(digger->MicroAIState, 10);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loaded = UnitById(ids_.digger);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->MicroAICommands.size(), 1u);
    testing_support::TickDriver again;
    for (int tick = 0; tick < 200 && !loaded->IsInTrench(); ++tick)
        again.Step();
    EXPECT_TRUE(loaded->IsInTrench()) << "it goes on into its place";
}

// Two tractors sent for one soldier in the same tick, a tractor fetching a soldier from his
// place in a trench, and a soldier walking to a trench a script removes: saved a tick later,
// each soldier is held once and the trench keeps no place for the one fetched. The tool keeps
// every byte; loaded again here, the trench takes the next soldier, and the rider put out is
// held by nobody.
TEST_F(MissionSoldierToolResave, SoldiersFetchedOrLeftByAGoneTrenchAreSavedHeldOnce) {
    struct {
        std::int32_t first, second, rider, digger, fetcher, line, walker, gone;
    } ids{};
    WriteMission([&ids](const PlayerPtr& player) {
        std::vector<objects::GameObjectPtr> placed;
        auto keep = [&placed](const objects::GameObjectPtr& object) {
            placed.push_back(object);
            return object->Id;
        };
        // Both tractors stand within reach of the rider; the first, living first, takes him.
        ids.first = keep(MakeObject(kMstTractor, {4, 0, 6.5f}, player));
        ids.second = keep(MakeObject(kMstTractor, {4, 0, 3.5f}, player));
        ids.rider = keep(MakeObject(kMstSoldier, {4, 0, 5}, player));
        // The digger sits in the line's place, the fetcher beside it.
        const objects::GameObjectPtr digger = MakeObject(kMstSoldier, {-2, -1.5f, 20}, player);
        ids.digger = keep(digger);
        ids.fetcher = keep(MakeObject(kMstTractor, {-1, 0, 20}, player));
        const objects::GameObjectPtr line = MstTrench({0, 0, 20}, {{-2, 0, 20}}, player);
        dynamic_cast<objects::Trench&>(*line).Positions[0].ObjectId = digger->Id;
        ids.line = keep(line);
        ids.walker = keep(MakeObject(kMstSoldier, {20, 0, 0}, player));
        ids.gone = keep(MstTrench({20, 0, 20}, {{20, 0, 14}}, player));
        return placed;
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const auto first = UnitById(ids.first);
    const auto second = UnitById(ids.second);
    const auto fetcher = UnitById(ids.fetcher);
    const auto rider = UnitById(ids.rider);
    const auto digger = UnitById(ids.digger);
    const auto walker = UnitById(ids.walker);
    const auto trenchOf = [](std::int32_t id) {
        return boost::intrusive_ptr<objects::Trench>(dynamic_cast<objects::Trench*>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(id)).get()));
    };
    const auto line = trenchOf(ids.line);
    const auto gone = trenchOf(ids.gone);
    ASSERT_TRUE(first && second && fetcher && rider && digger && walker && line && gone);
    ASSERT_TRUE(digger->IsInTrench());
    const auto give = [](objects::Unit& unit, objects::GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(unit, objects::AddMode::Append);
        return held;
    };
    constexpr std::int32_t kScript = objects::order_types::kScript;
    give(*first, new objects::LoadCommand(23, {rider}, kScript));
    const auto late = give(*second, new objects::LoadCommand(23, {rider}, kScript));
    give(*fetcher, new objects::LoadCommand(23, {digger}, kScript));
    const auto walk = give(*walker, new objects::BoardToTrenchCommand(36, {gone, 0}, kScript));
    driver.Run(4);
    EXPECT_EQ(rider->GetHolder(), objects::GameObjectPtr(first));
    EXPECT_EQ(late->GetState(), State::Done);
    EXPECT_EQ(digger->GetHolder(), objects::GameObjectPtr(fetcher));
    EXPECT_EQ(line->Positions[0].ObjectId, 0) << "his place is given up";
    ASSERT_EQ(walk->GetState(), State::Running);
    gone->Disappear();
    driver.Step();
    EXPECT_EQ(walk->GetState(), State::Done);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedFirst = UnitById(ids.first);
    const auto loadedSecond = UnitById(ids.second);
    const auto loadedFetcher = UnitById(ids.fetcher);
    const auto loadedWalker = UnitById(ids.walker);
    const auto loadedLine = trenchOf(ids.line);
    ASSERT_TRUE(loadedFirst && loadedSecond && loadedFetcher && loadedWalker && loadedLine);
    EXPECT_FALSE(trenchOf(ids.gone));
    const objects::GameObjectPtr loadedRider = loadedFirst->Passengers.FindById(ids.rider);
    ASSERT_TRUE(loadedRider);
    EXPECT_EQ(loadedRider->GetHolder(), objects::GameObjectPtr(loadedFirst));
    EXPECT_EQ(loadedSecond->Passengers.GetCount(), 0);
    const objects::GameObjectPtr loadedDigger = loadedFetcher->Passengers.FindById(ids.digger);
    ASSERT_TRUE(loadedDigger);
    EXPECT_EQ(loadedDigger->GetHolder(), objects::GameObjectPtr(loadedFetcher));
    EXPECT_EQ(loadedLine->Positions[0].ObjectId, 0);
    // His walk was saved ended, to leave the queue at the next tick.
    for (const objects::GameObjectCommandPtr& order : loadedWalker->MicroAICommands)
        EXPECT_EQ(order->GetState(), State::Done);
    EXPECT_FALSE(loadedWalker->GetHolder());

    // On: the walker takes the free place, and the rider put out is nobody's.
    testing_support::TickDriver again;
    give(*loadedWalker, new objects::BoardToTrenchCommand(36, {loadedLine, 0}, kScript));
    const auto unload = give(*loadedFirst, new objects::UnloadAllCommand(25, {}, kScript));
    for (int tick = 0; tick < 200 && !loadedWalker->IsInTrench(); ++tick)
        again.Step();
    EXPECT_TRUE(loadedWalker->IsInTrench());
    EXPECT_EQ(unload->GetState(), State::Done);
    EXPECT_FALSE(loadedRider->GetHolder());
    EXPECT_FALSE(loadedRider->GameObjectFlags & objects::object_flags::kPassenger);
    EXPECT_EQ(loadedSecond->Passengers.GetCount(), 0);
}

// A soldier sitting in his place when a script removes the trench with RemoveObject stands on
// the ground where he was, held by nobody: saved a tick later, the tool keeps every byte, and
// loaded again he stands there still, out of any trench, and walks off at ground level.
TEST_F(MissionSoldierToolResave, ASoldierLeftByARemovedTrenchIsSavedStandingOnTheGround) {
    std::int32_t diggerId = 0;
    std::int32_t lineId = 0;
    WriteMission([&diggerId, &lineId](const PlayerPtr& player) {
        const objects::GameObjectPtr digger = MakeObject(kMstSoldier, {-2, -1.5f, 20}, player);
        const objects::GameObjectPtr line = MstTrench({0, 0, 20}, {{-2, 0, 20}}, player);
        dynamic_cast<objects::Trench&>(*line).Positions[0].ObjectId = digger->Id;
        diggerId = digger->Id;
        lineId = line->Id;
        return std::vector<objects::GameObjectPtr>{digger, line};
    });
    testing_support::WriteFileBytes(Folder() / "script.lua", "-- the script's functions only\n");
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const auto digger = UnitById(diggerId);
    ASSERT_TRUE(digger);
    ASSERT_TRUE(digger->IsInTrench());
    {
        testing_support::TickDriver driver;
        driver.Step();
        EXPECT_EQ(mission_testing::EvalInMission(mission_, "RemoveObject(GetObject(" +
                                                               std::to_string(lineId) + "))"),
                  "nil");
        EXPECT_FALSE(digger->GetHolder());
        EXPECT_NEAR(digger->NextState().Transformation.GetPosition().y, 0.0f, 0.05f);
        driver.Step();
    }

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    EXPECT_FALSE(dynamic_cast<objects::Trench*>(map::GameMap::Instance().GetObject(lineId).get()));
    const auto loaded = UnitById(diggerId);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->GetHolder());
    EXPECT_FALSE(loaded->IsInTrench());
    const math::vec3 at = loaded->NextState().Transformation.GetPosition();
    EXPECT_NEAR(at.y, 0.0f, 0.05f);
    EXPECT_NEAR(at.x, -2.0f, 0.01f);
    testing_support::TickDriver again;
    loaded->StartMoving({-2, 0, 10}, 1.0f, false);
    again.Run(30);
    EXPECT_NEAR(loaded->NextState().Transformation.GetPosition().y, 0.0f, 0.05f);
    EXPECT_LT(loaded->NextState().Transformation.GetPosition().z, 20.0f) << "he walks off";
}

// A soldier whose queued follow order names a tractor a script then removes with RemoveObject:
// saved so, the tractor is written only through the order, as no longer in the mission. It
// loads as what it was, out of play (dying, off the map) with its desc, where it used to come
// back without one and bring the game down when an order read it. Once his walk ends the
// soldier finds nothing to follow: the order fails.
TEST_F(MissionSoldierToolResave, AFollowOrderForAUnitTakenOutOfTheGameFailsOnceLoaded) {
    std::int32_t riderId = 0;
    std::int32_t tractorId = 0;
    WriteMission([&riderId, &tractorId](const PlayerPtr& player) {
        const objects::GameObjectPtr rider = MakeObject(kMstSoldier, {0, 0, 5}, player);
        const objects::GameObjectPtr tractor = MakeObject(kMstTractor, {12, 0, 12}, player);
        riderId = rider->Id;
        tractorId = tractor->Id;
        return std::vector<objects::GameObjectPtr>{rider, tractor};
    });
    testing_support::WriteFileBytes(Folder() / "script.lua", "-- the script's functions only\n");
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const auto rider = UnitById(riderId);
    ASSERT_TRUE(rider);
    const objects::GameObjectPtr tractor = UnitById(tractorId);
    ASSERT_TRUE(tractor);
    // A distance of 0 takes the one kept from both units' sizes, read from their descs.
    objects::GameObjectCommandPtr(
        new objects::ChangeDislocationCommand(1, objects::MovePayload{{0, 0, 9}, 0.0f}, 0))
        ->Add(*rider, objects::AddMode::Replace);
    objects::GameObjectCommandPtr(
        new objects::FollowCommand(41, objects::FollowPayload{tractor, 0.0f}, 0))
        ->Add(*rider, objects::AddMode::Append);
    {
        testing_support::TickDriver driver;
        driver.Step();
        EXPECT_EQ(mission_testing::EvalInMission(mission_, "RemoveObject(GetObject(" +
                                                               std::to_string(tractorId) + "))"),
                  "nil");
        driver.Step();
    }

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loaded = UnitById(riderId);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->MicroAICommands.size(), 2u);
    const objects::GameObjectCommandPtr follow = loaded->MicroAICommands.back();
    const auto* order = dynamic_cast<const objects::FollowCommand*>(follow.get());
    ASSERT_TRUE(order);
    ASSERT_TRUE(order->Object);
    EXPECT_TRUE(order->Object->IsLeftOutOfMission());
    EXPECT_TRUE(order->Object->IsDyingOrDead());
    EXPECT_TRUE(order->Object->GameObjectFlags & objects::object_flags::kRemoved);
    EXPECT_TRUE(order->Object->GetDescPtr());
    EXPECT_FALSE(loaded->IsLeftOutOfMission());
    testing_support::TickDriver again;
    again.Run(100);
    EXPECT_EQ(follow->GetState(), objects::GameObjectCommand::State::Failed);
    EXPECT_FALSE(loaded->GetFollowUnitRef());
}

// A soldier on his way into a trench whom a tractor fetches ends his walk and frees his place,
// in play or once a mission saved on his way is loaded: saved after it, the tool keeps every
// byte, the loaded trench keeps no place for him, he rides on, and another soldier takes it.
TEST_F(MissionSoldierToolResave, ASoldierFetchedOnHisWayIntoATrenchFreesHisPlaceForGood) {
    constexpr std::int32_t kScript = objects::order_types::kScript;
    const auto give = [](objects::Unit& unit, objects::GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(unit, objects::AddMode::Append);
        return held;
    };
    const auto trenchOf = [](std::int32_t id) {
        return boost::intrusive_ptr<objects::Trench>(dynamic_cast<objects::Trench*>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(id)).get()));
    };
    for (const bool savedOnTheWay : {false, true}) {
        SCOPED_TRACE(savedOnTheWay ? "saved on his way, fetched once loaded"
                                   : "fetched, then saved");
        struct {
            std::int32_t tractor, walker, next, line;
        } ids{};
        WriteMission([&ids](const PlayerPtr& player) {
            std::vector<objects::GameObjectPtr> placed;
            auto keep = [&placed](const objects::GameObjectPtr& object) {
                placed.push_back(object);
                return object->Id;
            };
            ids.tractor = keep(MakeObject(kMstTractor, {4, 0, 3.5f}, player));
            ids.walker = keep(MakeObject(kMstSoldier, {4, 0, 5}, player));
            ids.next = keep(MakeObject(kMstSoldier, {-10, 0, 30}, player));
            ids.line = keep(MstTrench({0, 0, 40}, {{-2, 0, 40}}, player));
            return placed;
        });
        Load();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        {
            testing_support::TickDriver driver;
            const auto walker = UnitById(ids.walker);
            const auto line = trenchOf(ids.line);
            ASSERT_TRUE(walker && line);
            const auto walk =
                give(*walker, new objects::BoardToTrenchCommand(36, {line, 0}, kScript));
            driver.Run(3);
            ASSERT_EQ(walk->GetState(), State::Running) << "on his way";
            ASSERT_EQ(line->Positions[0].ObjectId, -ids.walker);
        }
        if (savedOnTheWay) {
            EXPECT_EQ(ResaveWithTool(), "");
            Reload();
        }
        {
            testing_support::TickDriver driver;
            const auto tractor = UnitById(ids.tractor);
            const auto walker = UnitById(ids.walker);
            const auto line = trenchOf(ids.line);
            ASSERT_TRUE(tractor && walker && line);
            ASSERT_FALSE(walker->MicroAICommands.empty());
            const objects::GameObjectCommandPtr walk = walker->MicroAICommands.front();
            const auto load = give(*tractor, new objects::LoadCommand(23, {walker}, kScript));
            for (int tick = 0;
                 tick < 30 && load->GetState() != State::Done && load->GetState() != State::Failed;
                 ++tick)
                driver.Step();
            ASSERT_EQ(load->GetState(), State::Done);
            ASSERT_EQ(walker->GetHolder(), objects::GameObjectPtr(tractor));
            EXPECT_EQ(walk->GetState(), State::Done) << "the walk ends as he is fetched";
            EXPECT_EQ(line->Positions[0].ObjectId, 0) << "his place is free";
        }

        EXPECT_EQ(ResaveWithTool(), "");

        Reload();
        const auto tractor = UnitById(ids.tractor);
        const auto next = UnitById(ids.next);
        const auto line = trenchOf(ids.line);
        ASSERT_TRUE(tractor && next && line);
        const objects::GameObjectPtr walker = tractor->Passengers.FindById(ids.walker);
        ASSERT_TRUE(walker);
        EXPECT_EQ(line->Positions[0].ObjectId, 0);
        for (const objects::GameObjectCommandPtr& order : walker->MicroAICommands)
            EXPECT_EQ(order->GetState(), State::Done);
        testing_support::TickDriver again;
        const auto walk = give(*next, new objects::BoardToTrenchCommand(36, {line, 0}, kScript));
        for (int tick = 0; tick < 300 && !next->IsInTrench(); ++tick)
            again.Step();
        EXPECT_EQ(walk->GetState(), State::Done);
        EXPECT_TRUE(next->IsInTrench()) << "the next soldier takes the place";
        EXPECT_EQ(walker->GetHolder(), objects::GameObjectPtr(tractor)) << "he rides on";
        mission_.Reset();
        ClearWorld();
    }
}

TEST_F(MissionSoldierToolResave, ASoldierSavedWhileHisMoveTrackPlaysKeepsItThroughTheTool) {
    WriteMstMission(false);
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    // The walk's track starts a little early, by a draw of the runtime library's generator.
    platform::crt_srand(1);
    testing_support::TickDriver driver;
    const auto walker = boost::dynamic_pointer_cast<objects::Soldier>(UnitById(ids_.rider));
    ASSERT_TRUE(walker);
    walker->StartMoving({4, 0, 25}, 0.0f, false);
    driver.Run(3);
    const std::int32_t moveTrack = walker->GetSoldierDesc().MoveTracks[walker->MovementPosture];
    ASSERT_GE(moveTrack, 0);
    ASSERT_EQ(walker->GetModel().GetAnimationTrack(), moveTrack) << "saved mid-track";
    const float start = walker->GetModel().GetAnimationStart();

    EXPECT_EQ(ResaveWithTool(), "");

    // Loaded again here, the track plays on from the start it was saved with.
    Reload();
    const auto loaded = boost::dynamic_pointer_cast<objects::Soldier>(UnitById(ids_.rider));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetModel().GetAnimationTrack(), moveTrack);
    EXPECT_EQ(loaded->GetModel().GetAnimationStart(), start);
}

TEST_F(MissionSoldierToolResave, ASoldierAboardWhoTookAnOrderThereKeepsHisActionThroughTheTool) {
    // A seat on a locator of the model: the tractor makes its passenger live, and he takes
    // orders there.
    boost::intrusive_ptr<objects::VehicleDesc> carrier = TowingTractorDesc();
    carrier->PassengersDescriptors[0].Locator = 0;
    WriteDesc(L"Units/carrier.dsc", carrier);
    SaveConnectorModel(L"tractor.xmdl", {0.0f, 0.5f, -1.0f});
    WriteMission([this](const PlayerPtr& player) {
        const objects::GameObjectPtr rider = MakeObject(kMstSoldier, {4, 0, 5}, player);
        const objects::GameObjectPtr tractor =
            MakeObject(L"Units/carrier.dsc", {12, 0, 12}, player);
        ids_.rider = rider->Id;
        ids_.tractor = tractor->Id;
        return std::vector<objects::GameObjectPtr>{rider, tractor};
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    platform::crt_srand(1);
    testing_support::TickDriver driver;
    const auto rider = boost::dynamic_pointer_cast<objects::Soldier>(UnitById(ids_.rider));
    const auto tractor = UnitById(ids_.tractor);
    ASSERT_TRUE(rider && tractor);
    auto board = [&] {
        const objects::GameObjectCommandPtr order(new objects::BoardCommand(
            21, objects::ObjectPayload{tractor}, objects::order_types::kScript));
        order->Add(*rider, objects::AddMode::Append);
    };
    board();
    for (int tick = 0; tick < 200 && !tractor->Passengers.Contains(rider.get()); ++tick)
        driver.Run(1);
    ASSERT_TRUE(tractor->Passengers.Contains(rider.get()));
    ASSERT_EQ(rider->ActionState, objects::Soldier::SAS_Crew);
    // Any order he takes aboard ends the service he is not in, and with it his seat's state.
    board();
    driver.Run(2);
    ASSERT_TRUE(tractor->Passengers.Contains(rider.get()));
    ASSERT_NE(rider->ActionState, objects::Soldier::SAS_Crew) << "saved out of his seat's state";
    const std::int32_t action = rider->ActionState;

    EXPECT_EQ(ResaveWithTool(), "");

    // Loaded again here, he sits in the action he was saved in.
    Reload();
    const auto loadedTractor = UnitById(ids_.tractor);
    ASSERT_TRUE(loadedTractor);
    const auto loaded = boost::dynamic_pointer_cast<objects::Soldier>(
        loadedTractor->Passengers.FindById(ids_.rider));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ActionState, action);
}

} // namespace
