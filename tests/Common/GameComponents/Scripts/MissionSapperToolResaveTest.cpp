// A mission saved while its sappers are in the middle of their mine work: one on his way to lay
// a mine, one kneeling over the mine he sets, one on his way to a point where a mine already
// lies, and one scanning the ground. The built tool loads and saves it keeping every byte;
// loaded again here, and once more a tick later, each order goes on to its end: the mines are
// laid where they belong and the scanned mine becomes known. Saved with sappers kneeling over
// mines they clear as well, the clearings go on or fail once loaded, and only the cells under
// mines stay marked. Saved with sappers fetched by tractors off their knees, their work is over
// and its cell free.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::Soldier;
using State = GameObjectCommand::State;

constexpr const wchar_t* kMsrSapper = L"Units/pioneer.dsc";
constexpr const wchar_t* kMsrMine = L"Mines/teller.dsc";
constexpr const wchar_t* kMsrBlast = L"Detonations/blast.dsc";
constexpr const wchar_t* kMsrTractor = L"Units/tractor.dsc";
constexpr std::int32_t kMsrSetTicks = 40;  // 4 s
constexpr std::int32_t kMsrScanTicks = 40; // 4 s
constexpr int kMsrTickLimit = 200;

// The objects in the order they are made: their ids.
enum MsrObject : std::int32_t { kWalker = 1, kKneeler, kBesideMine, kSearcher, kOldMine, kFarMine };

// Where the sappers lay their mines; an ownerless mine lies at the third point already.
const math::vec3 kMsrWalkerPoint(-20.0f, 0.0f, -6.0f);
const math::vec3 kMsrKneelerPoint(20.5f, 0.0f, -20.0f);
const math::vec3 kMsrMinedPoint(-20.0f, 0.0f, 6.0f);

class MissionSapperToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::SoldierDesc> sapper(new objects::SoldierDesc);
        sapper->Name = L"Pioneer";
        sapper->Health = 10.0f;
        sapper->ModelFile = L"pioneer.xmdl";
        sapper->BoundingRadius = 1.0f;
        sapper->DistanceToDestination = 1.0f;
        sapper->MaxTurnSpeed = 0.5f;
        sapper->TurnAcceleration = 0.5f;
        // No posture decisions while the mission is driven.
        sapper->MicroAIMinTimeout = 1000;
        for (auto& terrain : sapper->TerrainDescriptors)
            terrain.MaxSpeed = 0.5f;
        sapper->SapperDesc.SetMineTime = kMsrSetTicks;
        sapper->SapperDesc.MineScanTime = kMsrScanTicks;
        sapper->SapperDesc.MineScanRadius = 10.0f;
        // A mine costs nothing: the stock of a soldier without guns is not saved.
        sapper->SapperDesc.MineAmmoAmount = 0;
        sapper->SapperDesc.MineDescName = kMsrMine;
        WriteDesc(kMsrSapper, sapper);
        boost::intrusive_ptr<objects::MineDesc> mine(new objects::MineDesc);
        mine->Name = L"Teller";
        mine->DetonationDescName = kMsrBlast;
        WriteDesc(kMsrMine, mine);
        WriteDesc(kMsrBlast, new objects::DetonationDesc);
        boost::intrusive_ptr<objects::VehicleDesc> tractor = TractorDesc();
        tractor->Passengers = 2;
        tractor->PassengersDescriptors.resize(2);
        WriteDesc(kMsrTractor, tractor);

        std::filesystem::create_directories(world_.Root() / "Media/Models");
        desc_testing::ModelShape shape = object_testing::LandUnitWorld::SoldierModelShape();
        shape.name = L"pioneer.xmdl";
        shape.tracks.push_back(L"mine_sitting");
        shape.tracks.push_back(L"mine_crawling");
        const boost::intrusive_ptr<models::Model> model = desc_testing::MakeModel(shape);
        model->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
        for (models::AnimationTrack& track : model->Animation.Tracks)
            track.TrackTime = 2.0f;
        models::SaveModelFile(model, shape.name);
    }

    static boost::intrusive_ptr<Soldier> SapperById(std::int32_t id) {
        return boost::dynamic_pointer_cast<Soldier>(UnitById(id));
    }
    static void Order(Soldier& sapper, GameObjectCommand* order) {
        const objects::GameObjectCommandPtr held(order);
        held->Add(sapper, objects::AddMode::Append);
    }
    // The front orders of the sappers, to be watched to their ends.
    static std::vector<objects::GameObjectCommandPtr> Orders() {
        std::vector<objects::GameObjectCommandPtr> orders;
        for (const std::int32_t id : {kWalker, kKneeler, kBesideMine, kSearcher}) {
            const auto sapper = SapperById(id);
            EXPECT_TRUE(sapper && sapper->MicroAICommands.size() == 1u) << id;
            if (sapper && !sapper->MicroAICommands.empty())
                orders.push_back(sapper->MicroAICommands.front());
        }
        return orders;
    }
    static bool Ended(const std::vector<objects::GameObjectCommandPtr>& orders) {
        for (const objects::GameObjectCommandPtr& order : orders) {
            if (order->GetState() == State::New || order->GetState() == State::Running)
                return false;
        }
        return true;
    }
    // The mines on the map but those that lay there from the start.
    static std::vector<objects::GameObjectPtr> LaidMines() {
        map::GameMap::ObjectList found;
        map::GameMap::Instance().FindObjects(math::vec3::ZERO, 64.0f, found,
                                             objects::Mine::kCategory, objects::Mine::kCategory);
        std::vector<objects::GameObjectPtr> laid;
        for (const map::MapObjectPtr& object : found) {
            const objects::GameObjectPtr mine = objects::AsGameObject(object);
            if (dynamic_cast<objects::Mine*>(mine.get()) && mine->Id != kOldMine &&
                mine->Id != kFarMine)
                laid.push_back(mine);
        }
        return laid;
    }
    static std::int32_t CellKey(const math::vec3& point) {
        const map::GridMap& grid = map::GameMap::Instance().GetGridMap();
        return grid.CellIndex(point.x) * 1000 + grid.CellIndex(point.z);
    }
};

TEST_F(MissionSapperToolResave, MineWorkSavedMidwayGoesOnToItsEndAfterALoad) {
    WriteMission([](const PlayerPtr& blue) {
        const PlayerPtr nobody = objects::GetNullPlayer();
        return std::vector<objects::GameObjectPtr>{MakeObject(kMsrSapper, {-20, 0, -20}, blue),
                                                   MakeObject(kMsrSapper, {20, 0, -20}, blue),
                                                   MakeObject(kMsrSapper, {-20, 0, 26}, blue),
                                                   MakeObject(kMsrSapper, {20, 0, 20}, blue),
                                                   MakeObject(kMsrMine, kMsrMinedPoint, nobody),
                                                   MakeObject(kMsrMine, {24, 0, 20}, nobody)};
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    std::unique_ptr<testing_support::TickDriver> driver(new testing_support::TickDriver);
    // The mines lying there mark their cells on the new ground.
    driver->Step();
    // A stock for the laying orders to be taken; a soldier without guns keeps none in a save,
    // so it is gone once they run (their mines cost nothing).
    auto giveStock = [](std::int32_t stock) {
        for (const std::int32_t id : {kWalker, kKneeler, kBesideMine}) {
            SapperById(id)->Armament.Ammo2 = stock;
            SapperById(id)->UpdateFireAbility();
        }
    };
    giveStock(1);
    Order(*SapperById(kWalker),
          new objects::MineCommand(26, {kMsrWalkerPoint}, objects::order_types::kScript));
    Order(*SapperById(kKneeler),
          new objects::MineCommand(26, {kMsrKneelerPoint}, objects::order_types::kInterface));
    Order(*SapperById(kBesideMine),
          new objects::MineCommand(26, {kMsrMinedPoint}, objects::order_types::kScript));
    Order(*SapperById(kSearcher),
          new objects::MineSearchCommand(27, {}, objects::order_types::kScript));
    driver->Step();
    giveStock(0);
    driver->Run(9);
    driver.reset();
    for (const objects::GameObjectCommandPtr& order : Orders())
        ASSERT_EQ(order->GetState(), State::Running);
    ASSERT_TRUE(SapperById(kWalker)->MovingFlags & objects::moving_flags::kMoving) << "on his way";
    ASSERT_TRUE(SapperById(kBesideMine)->MovingFlags & objects::moving_flags::kMoving);
    ASSERT_NE(CellKey(SapperById(kBesideMine)->MinePoint), CellKey(kMsrMinedPoint))
        << "moved off the mine";
    ASSERT_EQ(SapperById(kKneeler)->ActionState, Soldier::SAS_Mine) << "kneeling";
    ASSERT_TRUE(SapperById(kKneeler)->MineLayingStarted);
    ASSERT_FALSE(SapperById(kSearcher)->MineSearchDone) << "mid-scan";

    EXPECT_EQ(ResaveWithTool(), "");

    // Loaded again, and saved and loaded once more a tick later.
    Reload();
    driver.reset(new testing_support::TickDriver);
    driver->Step();
    driver.reset();
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    const std::vector<objects::GameObjectCommandPtr> orders = Orders();
    ASSERT_EQ(orders.size(), 4u);
    driver.reset(new testing_support::TickDriver);
    int ticks = 0;
    for (; ticks < kMsrTickLimit && !Ended(orders); ++ticks)
        driver->Step();
    EXPECT_LT(ticks, kMsrTickLimit);
    EXPECT_GE(ticks, kMsrSetTicks) << "the layings counted down afresh after the load";
    for (const objects::GameObjectCommandPtr& order : orders)
        EXPECT_EQ(order->GetState(), State::Done);

    // Three mines laid: two at the points their orders were given, the third off the cell of
    // the mine that lay at its point.
    const std::vector<objects::GameObjectPtr> laid = LaidMines();
    ASSERT_EQ(laid.size(), 3u);
    int atTheirPoints = 0;
    for (const objects::GameObjectPtr& mine : laid) {
        const math::vec3 at = mine->GetPosition();
        EXPECT_EQ(mine->GetPlayer()->Id, 1);
        EXPECT_NE(CellKey(at), CellKey(kMsrMinedPoint)) << "not onto the mine that lay there";
        for (const math::vec3& point : {kMsrWalkerPoint, kMsrKneelerPoint})
            atTheirPoints += at.x == point.x && at.z == point.z;
    }
    EXPECT_EQ(atTheirPoints, 2);
    EXPECT_EQ(SapperById(kKneeler)->ActionState, Soldier::SAS_Idle) << "up from his knees";
    bool known = false;
    for (const objects::GameObjectPtr& mine : SapperById(kSearcher)->GetPlayer()->GetKnownMines())
        known = known || mine->Id == kFarMine;
    EXPECT_TRUE(known) << "the scan found it";
}

// A mission saved while one sapper walks to lay a mine off the cell of a mine that lies at his
// order's point, and two kneel over mines they clear. The tool keeps it byte for byte, and so
// it does a tick after the load. Loaded again, with the mine of one clearing gone meanwhile: the
// laying chooses its cell afresh and lets go of the one it had taken, so that in the end only
// the cells under mines are marked; the clearing whose mine lies there clears it afresh, the
// other fails; nobody is left on his knees.
TEST_F(MissionSapperToolResave, MarksAndClearingsSavedMidwayEndAsTheyShouldAfterALoad) {
    enum : std::int32_t { kLayer = 1, kClearer, kLoser, kLyingMine, kClearedMine, kLostMine };
    const math::vec3 clearerAt(20.0f, 0.0f, 20.0f);
    const math::vec3 loserAt(20.0f, 0.0f, -20.0f);
    const math::vec3 besideHim(0.5f, 0.0f, 0.0f);
    WriteMission([&](const PlayerPtr& blue) {
        const PlayerPtr nobody = objects::GetNullPlayer();
        return std::vector<objects::GameObjectPtr>{
            MakeObject(kMsrSapper, {-20, 0, 26}, blue),
            MakeObject(kMsrSapper, clearerAt, blue),
            MakeObject(kMsrSapper, loserAt, blue),
            MakeObject(kMsrMine, kMsrMinedPoint, nobody),
            MakeObject(kMsrMine, clearerAt + besideHim, nobody),
            MakeObject(kMsrMine, loserAt + besideHim, nobody)};
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    std::vector<objects::GameObjectCommandPtr> orders;
    {
        testing_support::TickDriver driver;
        // The mines lying there mark their cells on the new ground.
        driver.Step();
        const auto layer = SapperById(kLayer);
        layer->Armament.Ammo2 = 1;
        layer->UpdateFireAbility();
        orders.push_back(
            new objects::MineCommand(26, {kMsrMinedPoint}, objects::order_types::kScript));
        Order(*layer, orders.back().get());
        for (const std::int32_t id : {kClearer, kLoser}) {
            const auto sapper = SapperById(id);
            for (const std::int32_t mine : {kClearedMine, kLostMine})
                sapper->GetPlayer()->AddKnownMine(
                    managers::ObjectManager::Instance().GetObject(mine).get());
            orders.push_back(new objects::DemineCommand(28, {}, objects::order_types::kScript));
            Order(*sapper, orders.back().get());
        }
        driver.Step();
        // A soldier without guns keeps no stock in a save: the mine costs nothing.
        layer->Armament.Ammo2 = 0;
        layer->UpdateFireAbility();
        driver.Run(5);
    }
    for (const objects::GameObjectCommandPtr& order : orders)
        ASSERT_EQ(order->GetState(), State::Running);
    ASSERT_TRUE(SapperById(kLayer)->MovingFlags & objects::moving_flags::kMoving) << "on his way";
    ASSERT_NE(CellKey(SapperById(kLayer)->MinePoint), CellKey(kMsrMinedPoint));
    for (const std::int32_t id : {kClearer, kLoser}) {
        ASSERT_EQ(SapperById(id)->ActionState, Soldier::SAS_Mine) << id << " kneeling";
        ASSERT_TRUE(SapperById(id)->DisarmingStarted);
    }
    const std::int32_t firstCell = CellKey(SapperById(kLayer)->MinePoint);

    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    {
        testing_support::TickDriver driver;
        driver.Step();
    }
    EXPECT_EQ(ResaveWithTool(), "");
    Reload();
    managers::ObjectManager::Instance().GetObject(kLostMine)->Disappear();
    orders.clear();
    for (const std::int32_t id : {kLayer, kClearer, kLoser}) {
        const auto sapper = SapperById(id);
        ASSERT_TRUE(sapper && sapper->MicroAICommands.size() == 1u) << id;
        orders.push_back(sapper->MicroAICommands.front());
    }
    testing_support::TickDriver driver;
    int ticks = 0;
    for (; ticks < kMsrTickLimit && !Ended(orders); ++ticks)
        driver.Step();
    EXPECT_LT(ticks, kMsrTickLimit);
    EXPECT_EQ(orders[0]->GetState(), State::Done) << "laid";
    EXPECT_EQ(orders[1]->GetState(), State::Done) << "cleared";
    EXPECT_EQ(orders[2]->GetState(), State::Failed) << "its mine gone";
    EXPECT_TRUE(managers::ObjectManager::Instance().GetObject(kClearedMine)->Id == 0 ||
                managers::ObjectManager::Instance().GetObject(kClearedMine)->IsDyingOrDead());
    driver.Run(3);
    for (const std::int32_t id : {kLayer, kClearer, kLoser})
        EXPECT_NE(SapperById(id)->ActionState, Soldier::SAS_Mine) << id << " on his feet";

    // The cells marked are those under the mines: the one that lay there and the one laid.
    std::set<std::int32_t> underMines;
    map::GameMap::ObjectList found;
    map::GameMap::Instance().FindObjects(math::vec3::ZERO, 64.0f, found, objects::Mine::kCategory,
                                         objects::Mine::kCategory);
    for (const map::MapObjectPtr& object : found) {
        const objects::GameObjectPtr mine = objects::AsGameObject(object);
        if (dynamic_cast<objects::Mine*>(mine.get()) && !mine->IsDyingOrDead())
            underMines.insert(CellKey(mine->GetPosition()));
    }
    EXPECT_EQ(underMines.size(), 2u);
    std::set<std::int32_t> marked;
    const map::GridMap& grid = map::GameMap::Instance().GetGridMap();
    for (float x = -28.0f; x < 32.0f; x += 8.0f) {
        for (float z = -28.0f; z < 32.0f; z += 8.0f) {
            const map::Cell* cell = grid.PeekCellAtPoint({x, 0.0f, z});
            if (cell && (cell->Flags & objects::Mine::kCellMark)) marked.insert(CellKey({x, 0, z}));
        }
    }
    EXPECT_EQ(marked, underMines);
    if (underMines.count(firstCell) == 0) {
        EXPECT_EQ(marked.count(firstCell), 0u) << "the cell taken before the save let go";
    }
}

// Two sappers on their knees, one laying a mine and one clearing a mine, whom tractors fetch:
// their work ends as they get in. Saved a tick later, the tool keeps every byte; loaded again,
// the cell of the laying is not marked, nobody lays or clears a mine from aboard, and another
// sapper lays his mine at that very point.
TEST_F(MissionSapperToolResave, SappersFetchedOnTheirKneesAreSavedWithTheirWorkGivenUp) {
    enum : std::int32_t { kLayer = 1, kClearer, kLayerTractor, kClearerTractor, kNext, kClaimed };
    const math::vec3 point(-20.0f, 0.0f, -20.0f);
    const math::vec3 clearerAt(20.0f, 0.0f, 20.0f);
    WriteMission([&](const PlayerPtr& blue) {
        const PlayerPtr nobody = objects::GetNullPlayer();
        return std::vector<objects::GameObjectPtr>{
            MakeObject(kMsrSapper, point + math::vec3(0.0f, 0.0f, 0.5f), blue),
            MakeObject(kMsrSapper, clearerAt, blue),
            MakeObject(kMsrTractor, point + math::vec3(2.0f, 0.0f, 0.5f), blue),
            MakeObject(kMsrTractor, clearerAt + math::vec3(-2.0f, 0.0f, 0.0f), blue),
            MakeObject(kMsrSapper, point + math::vec3(0.0f, 0.0f, 12.0f), blue),
            MakeObject(kMsrMine, clearerAt + math::vec3(0.5f, 0.0f, 0.0f), nobody)};
    });
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const auto claimed = managers::ObjectManager::Instance().GetObject(kClaimed);
    const auto markedAt = [](const math::vec3& at) {
        const map::Cell* cell = map::GameMap::Instance().GetGridMap().PeekCellAtPoint(at);
        return cell != nullptr && (cell->Flags & objects::Mine::kCellMark) != 0;
    };
    {
        testing_support::TickDriver driver;
        // The mine lying there marks its cell on the new ground.
        driver.Step();
        const auto layer = SapperById(kLayer);
        const auto clearer = SapperById(kClearer);
        layer->Armament.Ammo2 = 1;
        layer->UpdateFireAbility();
        const objects::GameObjectCommandPtr laying(
            new objects::MineCommand(26, {point}, objects::order_types::kScript));
        Order(*layer, laying.get());
        clearer->GetPlayer()->AddKnownMine(claimed.get());
        const objects::GameObjectCommandPtr clearing(
            new objects::DemineCommand(28, {}, objects::order_types::kScript));
        Order(*clearer, clearing.get());
        driver.Step();
        // A soldier without guns keeps no stock in a save: the mine costs nothing.
        layer->Armament.Ammo2 = 0;
        layer->UpdateFireAbility();
        for (int tick = 0; tick < 10 && !clearer->DisarmingStarted; ++tick)
            driver.Step();
        ASSERT_EQ(layer->ActionState, Soldier::SAS_Mine) << "kneeling";
        ASSERT_TRUE(clearer->DisarmingStarted) << "kneeling";
        ASSERT_TRUE(markedAt(point));
        ASSERT_TRUE(dynamic_cast<objects::Mine&>(*claimed).Claimed);

        std::vector<objects::GameObjectCommandPtr> loads;
        for (const auto& [tractor, sapper] :
             {std::pair{kLayerTractor, layer}, std::pair{kClearerTractor, clearer}}) {
            loads.push_back(new objects::LoadCommand(23, {sapper}, objects::order_types::kScript));
            loads.back()->Add(*UnitById(tractor), objects::AddMode::Append);
        }
        for (int tick = 0; tick < 30 && !Ended(loads); ++tick)
            driver.Step();
        for (const objects::GameObjectCommandPtr& load : loads)
            ASSERT_EQ(load->GetState(), State::Done);
        driver.Step();
        EXPECT_EQ(layer->GetHolder(), objects::GameObjectPtr(UnitById(kLayerTractor)));
        EXPECT_EQ(clearer->GetHolder(), objects::GameObjectPtr(UnitById(kClearerTractor)));
        EXPECT_EQ(laying->GetState(), State::Done);
        EXPECT_EQ(clearing->GetState(), State::Done);
        EXPECT_FALSE(markedAt(point)) << "no mine comes there";
        EXPECT_FALSE(dynamic_cast<objects::Mine&>(*claimed).Claimed);
    }

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    EXPECT_FALSE(markedAt(point));
    for (const auto& [tractor, id] :
         {std::pair{kLayerTractor, kLayer}, std::pair{kClearerTractor, kClearer}}) {
        const auto holder = UnitById(tractor);
        ASSERT_TRUE(holder);
        const objects::GameObjectPtr sapper = holder->Passengers.FindById(id);
        ASSERT_TRUE(sapper) << id << " rides on";
        for (const objects::GameObjectCommandPtr& order : sapper->MicroAICommands)
            EXPECT_EQ(order->GetState(), State::Done) << id;
    }
    testing_support::TickDriver driver;
    driver.Run(60);
    EXPECT_TRUE(LaidMines().empty()) << "nothing laid from aboard";
    EXPECT_FALSE(managers::ObjectManager::Instance().GetObject(kClaimed)->IsDyingOrDead());
    const auto next = SapperById(kNext);
    next->Armament.Ammo2 = 1;
    next->UpdateFireAbility();
    Order(*next, new objects::MineCommand(26, {point}, objects::order_types::kScript));
    driver.Step();
    EXPECT_EQ(next->MinePoint, point) << "the point is free for him";
}

} // namespace
