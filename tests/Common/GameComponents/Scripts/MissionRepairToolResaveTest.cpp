// A mission saved while soldiers repair: a sapper mending a collapsed bridge, another on his
// way to one, an engineer mending a tractor. The built tool keeps it byte for byte; loaded again
// here, each repair goes on and ends, the bridges standing rebuilt and the tractor whole.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using State = objects::GameObjectCommand::State;

constexpr const wchar_t* kMrSapper = L"Units/sapper.dsc";
constexpr const wchar_t* kMrEngineer = L"Units/engineer.dsc";
constexpr const wchar_t* kMrTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMrBridge = L"Bridges/span.dsc";
constexpr float kMrFixedHealth = 40.0f;

class MissionRepairToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        // The model of the soldiers, then their own descs over the one it came with.
        WriteCrewSoldier(kMrSapper, L"Sapper", L"serviceman.xmdl");
        WriteDesc(kMrSapper, Serviceman(L"Sapper", 0));
        WriteDesc(kMrEngineer, Serviceman(L"Engineer", 2));

        boost::intrusive_ptr<objects::BridgeDesc> bridge(new objects::BridgeDesc);
        bridge->Name = L"Span";
        bridge->ModelFile = L"span.xmdl";
        bridge->Health = 100.0f;
        bridge->FixedHealth = kMrFixedHealth;
        bridge->SupplyRepairCost = 4;  // a point every other tick at rate 2
        bridge->BoundingRadius = 3.0f; // mended from 3.6 away
        WriteDesc(kMrBridge, bridge);
        desc_testing::ModelShape span;
        span.name = L"span.xmdl";
        span.groups = {L"all", L"body", L"body_destroyed", L"body_fixed"};
        SaveGroupedModel(span);

        boost::intrusive_ptr<objects::VehicleDesc> tractor = TractorDesc();
        tractor->BoundingRadius = 2.0f; // mended from 3 away
        tractor->SupplyRepairCost = 4;
        WriteDesc(kMrTractor, tractor);
    }

    // A soldier who walks and mends: a sapper (he searches for mines) of supply type 0, or an
    // engineer of type 2; each serves at rate 2.
    static boost::intrusive_ptr<objects::SoldierDesc> Serviceman(const wchar_t* name,
                                                                 std::int32_t supplyType) {
        boost::intrusive_ptr<objects::SoldierDesc> soldier =
            WalkingSoldierDesc(name, L"serviceman.xmdl");
        soldier->BoundingRadius = 0.5f;
        soldier->DistanceToDestination = 1.0f;
        soldier->SupplyType = supplyType;
        soldier->SupplyingRate = 2.0f;
        if (supplyType == 0) soldier->SapperDesc.MineScanTime = 20;
        return soldier;
    }
    static boost::intrusive_ptr<objects::Bridge> BridgeById(std::int32_t id) {
        return boost::dynamic_pointer_cast<objects::Bridge>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(id)));
    }
    static void Repair(objects::Unit& soldier, const objects::GameObjectPtr& target) {
        const objects::GameObjectCommandPtr order(new objects::RepairCommand(
            33, objects::ObjectPayload{target}, objects::order_types::kScript));
        order->Add(soldier, objects::AddMode::Replace);
    }
    // The unit's repair order in front of its queue; null when there is none.
    static objects::GameObjectCommandPtr FrontRepair(const objects::Unit& unit) {
        if (OrderAt<objects::RepairCommand>(unit, 0) == nullptr) return nullptr;
        return unit.MicroAICommands.front();
    }
};

TEST_F(MissionRepairToolResave, RepairsSavedUnderWayAreKeptByteForByteAndEndOnceLoaded) {
    // Ids: 1 sapper, 2 bridge beside him, 3 sapper afar, 4 bridge he walks to, 5 engineer,
    // 6 tractor.
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMrSapper, {-20, 0, -10}, player),
                                                   MakeObject(kMrBridge, {-17.5f, 0, -10}, player),
                                                   MakeObject(kMrSapper, {-20, 0, 10}, player),
                                                   MakeObject(kMrBridge, {-4, 0, 10}, player),
                                                   MakeObject(kMrEngineer, {10, 0, -10}, player),
                                                   MakeObject(kMrTractor, {12.5f, 0, -10}, player)};
    });
    Load();
    OpenGround();
    const auto sapper = UnitById(1);
    const auto walker = UnitById(3);
    const auto engineer = UnitById(5);
    const auto tractor = UnitById(6);
    const auto near = BridgeById(2);
    const auto far = BridgeById(4);
    ASSERT_TRUE(sapper && walker && engineer && tractor && near && far);
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    near->TakeDamage(nullptr, 100.0f);
    far->TakeDamage(nullptr, 100.0f);
    ASSERT_EQ(near->BridgeDamageState, objects::Bridge::Collapsed);
    tractor->Health = 30.0f;
    Repair(*sapper, near);
    Repair(*walker, far);
    Repair(*engineer, tractor);
    driver.Run(8);
    // Mending: the near bridge and the tractor have gained; the walker is on his way.
    ASSERT_GT(near->Health, 0.0f);
    ASSERT_LT(near->Health, kMrFixedHealth);
    ASSERT_GT(tractor->Health, 30.0f);
    ASSERT_LT(tractor->Health, tractor->GetMaxHealth());
    ASSERT_EQ(far->Health, 0.0f);
    ASSERT_TRUE(walker->MovingFlags & objects::moving_flags::kMoving);
    for (const auto& soldier : {sapper, walker, engineer}) {
        const objects::GameObjectCommandPtr order = FrontRepair(*soldier);
        ASSERT_TRUE(order);
        ASSERT_EQ(order->GetState(), State::Running);
    }

    EXPECT_EQ(ResaveWithTool(), "");

    const float nearHealth = near->Health;
    const float tractorHealth = tractor->Health;
    Reload();
    const auto loadedNear = BridgeById(2);
    const auto loadedFar = BridgeById(4);
    const auto loadedTractor = UnitById(6);
    ASSERT_TRUE(loadedNear && loadedFar && loadedTractor);
    EXPECT_EQ(loadedNear->Health, nearHealth);
    EXPECT_EQ(loadedTractor->Health, tractorHealth);
    std::vector<objects::UnitPtr> soldiers;
    std::vector<objects::GameObjectCommandPtr> orders;
    for (const std::int32_t id : {1, 3, 5}) {
        soldiers.push_back(UnitById(id));
        ASSERT_TRUE(soldiers.back());
        orders.push_back(FrontRepair(*soldiers.back()));
        ASSERT_TRUE(orders.back());
    }
    const auto running = [&orders] {
        for (const objects::GameObjectCommandPtr& order : orders)
            if (order->GetState() == State::New || order->GetState() == State::Running) return true;
        return false;
    };
    testing_support::TickDriver again;
    for (int tick = 0; tick < 300 && running(); ++tick)
        again.Step();
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(soldiers[i]->Id);
        EXPECT_EQ(orders[i]->GetState(), State::Done);
        EXPECT_EQ(soldiers[i]->MicroAIState, objects::Unit::MAS_Free);
    }
    for (const auto& bridge : {loadedNear, loadedFar}) {
        EXPECT_EQ(bridge->Health, kMrFixedHealth);
        EXPECT_EQ(bridge->BridgeDamageState, objects::Bridge::Repaired);
    }
    EXPECT_TRUE(loadedTractor->HasFullHealth());
}

} // namespace
