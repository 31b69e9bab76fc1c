// A mission of rail cars saved while a locomotive pulls a wagon coupled to it along the map's
// rails is loaded and saved by the built tool as it was saved here, and loaded again here with
// the chain linked as it was; activated, the cars find their rails again.
#include <filesystem>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kMtEngine = L"Units/engine.dsc";
constexpr const wchar_t* kMtWagon = L"Units/wagon.dsc";
constexpr const wchar_t* kMtModel = L"railcar.xmdl";
// The rails: the map's spline of this id, along x at z = 20, a point every 2 from x = 2.
constexpr long long kMtRailsId = 7;
constexpr int kMtRailPoints = 31;

class MissionTrainToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        // A car 4 long with its coupling points at both ends.
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        desc_testing::ModelShape shape;
        shape.name = kMtModel;
        shape.locators = {{L"connector_front"}, {L"connector_back"}};
        boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
        model->Locators[0].Transform.SetTranslation({2.0f, 0.0f, 0.0f});
        model->Locators[1].Transform.SetTranslation({-2.0f, 0.0f, 0.0f});
        model->Box = math::box(math::vec3::ZERO, {2.0f, 1.0f, 1.0f});
        models::SaveModelFile(model, kMtModel);
        WriteDesc(kMtEngine, CarDesc(L"Engine", 0.5f));
        WriteDesc(kMtWagon, CarDesc(L"Wagon", 0.0f));
    }

    static boost::intrusive_ptr<objects::TrainDesc> CarDesc(const wchar_t* name, float speed) {
        boost::intrusive_ptr<objects::TrainDesc> desc(new objects::TrainDesc);
        desc->Name = name;
        desc->Health = 100.0f;
        desc->TerrainDescriptors[0].MaxSpeed = speed;
        desc->TerrainDescriptors[0].MaxAcceleration = 0.1f;
        desc->BoundingRadius = 2.5f;
        desc->ModelFile = kMtModel;
        desc->ConnectorFront = 0;
        desc->ConnectorBack = 1;
        return desc;
    }
    static void LayRails() {
        map::GameSpline rails;
        rails.Id = kMtRailsId;
        for (int i = 0; i < kMtRailPoints; ++i)
            rails.Points.push_back({2.0f + 2.0f * float(i), 0.0f, 20.0f});
        map::GameMap::Instance().GetSplines().Insert(rails);
    }
    static boost::intrusive_ptr<objects::Train> CarById(std::int32_t id) {
        return boost::intrusive_ptr<objects::Train>(
            dynamic_cast<objects::Train*>(UnitById(id).get()));
    }
    static math::vec3 PositionOf(const objects::Unit& unit) {
        return unit.NextState().Transformation.GetPosition();
    }
};

TEST_F(MissionTrainToolResave, AChainCoupledHereAndRunningIsKeptByteForByte) {
    WriteMission([](const PlayerPtr& player) {
        LayRails();
        return std::vector<objects::GameObjectPtr>{MakeObject(kMtEngine, {30, 0, 20}, player),
                                                   MakeObject(kMtWagon, {12, 0, 20}, player)};
    });
    Load();
    const auto engine = CarById(1);
    const auto wagon = CarById(2);
    ASSERT_TRUE(engine && wagon);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    engine->Activate();
    wagon->Activate();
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

} // namespace
