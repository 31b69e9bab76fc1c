// A mission whose script boards soldiers into a trench and a vehicle, tries objects that take no
// soldiers and a trench without room, and reads and writes the soldier's own properties, run by
// the built tool: every logged line is compared; loaded here again, the soldiers hold the orders
// the script queued, the tool keeps them byte for byte, and a soldier driven here onto its way
// into the trench is kept too, as is one saved while his move track plays.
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
        boost::intrusive_ptr<objects::SoldierDesc> soldier(new objects::SoldierDesc);
        soldier->Name = L"Grenadier";
        soldier->Health = 10.0f;
        soldier->CanBeCrew = true;
        soldier->ModelFile = L"soldier.xmdl";
        soldier->BoundingRadius = 1.0f;
        // A person turns as fast as he walks: he walks at full speed while turning, so a
        // slow turn would circle a place nearer than its turning radius.
        soldier->MaxTurnSpeed = 0.5f;
        soldier->TurnAcceleration = 0.5f;
        for (auto& terrain : soldier->TerrainDescriptors) {
            terrain.MaxSpeed = 0.5f;
            terrain.MaxAcceleration = 0.1f;
        }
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

} // namespace
