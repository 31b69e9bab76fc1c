// Deaths that play out, through the built tool: a tractor shot as it hitches a gun counts its
// cargo down, an airplane shot down in flight falls with its pilot aboard. A mission saved once
// both deaths are over is loaded and saved by the tool byte for byte; loaded again here, the gun
// the tractor let go of is ready to fire and the airplane's wreck lies on the ground. A mission
// saved while such a death, or a soldier's, is under way is kept byte for byte too; loaded
// again, the unit is still dead, takes no order, and its death plays out as it would have.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/AirplaneFighter.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

namespace of = objects::object_flags;

constexpr const wchar_t* kMdTractor = L"Units/tractor.dsc";
constexpr const wchar_t* kMdGun = L"Units/pak.dsc";
constexpr const wchar_t* kMdGunner = L"Units/gunner.dsc";
constexpr const wchar_t* kMdPlane = L"Units/stuka.dsc";
constexpr const wchar_t* kMdBlast = L"Detonations/blast.dsc";
constexpr const wchar_t* kMdWreck = L"Ruins/wreck.dsc";
// The pilot's seat stands this high over the airplane.
constexpr float kMdSeatHeight = 1.0f;
// An airplane this low over a tractor runs into it.
constexpr float kMdCollisionHeight = 1.0f;
using objects::microai_flags::kNotReadyToFire;

class MissionDeathsToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        WriteCrewSoldier(kMdGunner, L"Gunner", L"gunner.xmdl");
        SaveConnectorModel(L"tractor.xmdl", {-3.0f, 0.0f, 0.0f});
        SaveConnectorModel(L"pak.xmdl", {-2.0f, 0.0f, 0.0f},
                           {L"march_to_battle", L"battle_to_march"});
        WriteDesc(kMdBlast, new objects::DetonationDesc);
        WriteDesc(kMdWreck, new objects::RuinDesc);

        // A cargo of shells that blows up when the tractor dies.
        boost::intrusive_ptr<objects::VehicleDesc> tractor = TowingTractorDesc();
        tractor->Ammo = 20;
        tractor->CargoExplosionDesc = kMdBlast;
        WriteDesc(kMdTractor, tractor);
        WriteDesc(kMdGun, TowedGunDesc(kMdGunner, 2));

        boost::intrusive_ptr<objects::AirplaneDesc> plane(new objects::AirplaneDesc);
        plane->Name = L"Stuka";
        plane->Health = 40.0f;
        plane->Fuel = 100;
        plane->ModelFile = L"stuka.xmdl";
        airplane_testing::GiveFlight(*plane, 2.0f);
        plane->Crew = 1;
        plane->CrewDescName = kMdGunner;
        plane->CrewDescriptors.resize(1);
        plane->CrewDescriptors[0].Locator = 0;
        plane->RuinDescs = {kMdWreck};
        WriteDesc(kMdPlane, plane);
        desc_testing::ModelShape stuka;
        stuka.name = L"stuka.xmdl";
        stuka.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        stuka.locators = {{L"locator_pilot", -1, {0, kMdSeatHeight, 0}}};
        SaveGroupedModel(stuka);
    }

    // The ruins on the map of the loaded mission.
    static std::vector<objects::GameObjectPtr> Ruins() {
        std::vector<objects::GameObjectPtr> ruins;
        for (const map::MapObjectPtr& object :
             map::GameMap::Instance().GetAllObjects().GetObjectsById())
            if (dynamic_cast<const objects::Ruin*>(object.get()))
                ruins.push_back(objects::AsGameObject(object));
        return ruins;
    }
};

TEST_F(MissionDeathsToolResave, AfterDeathsThatPlayedOutTheToolKeepsEveryByte) {
    WriteMission([](const PlayerPtr& player) {
        return std::vector<objects::GameObjectPtr>{MakeObject(kMdTractor, {20, 0, 20}, player),
                                                   MakeObject(kMdGun, {10, 0, 20}, player),
                                                   MakeObject(kMdPlane, {-20, 30, -20}, player)};
    });
    Load();
    const auto tractor = UnitById(1);
    const auto gun = UnitById(2);
    const auto plane = UnitById(5);
    ASSERT_TRUE(tractor && gun && plane);
    ASSERT_EQ(plane->Crew.GetCount(), 1);
    const objects::GameObjectPtr pilot = plane->Crew.GetMember(0);
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr hitch(new objects::ConnectCommand(
        18, objects::ObjectPayload{gun}, objects::order_types::kScript));
    hitch->Add(*tractor, objects::AddMode::Replace);
    for (int tick = 0; tick < 200 && !(gun->MicroAIFlags & kNotReadyToFire); ++tick)
        driver.Step();
    ASSERT_TRUE(gun->MicroAIFlags & kNotReadyToFire) << "at the gun";

    tractor->TakeDamage(nullptr, 1000.0f);
    plane->TakeDamage(nullptr, 1000.0f);
    ASSERT_EQ(plane->Crew.GetCount(), 1) << "the pilot falls with the airplane";
    for (int tick = 0; tick < 600 && !(pilot->GameObjectFlags & of::kDying); ++tick)
        driver.Step();
    ASSERT_TRUE(pilot->GameObjectFlags & of::kDying);
    ASSERT_TRUE(tractor->GameObjectFlags & of::kDying);
    EXPECT_NEAR(pilot->GetPosition().y, kMdSeatHeight, 1e-3f) << "on his seat on the ground";
    EXPECT_FALSE(gun->MicroAIFlags & kNotReadyToFire);
    driver.Run(5);
    // A load starts the mission, which counts the losses afresh: the tool's save holds none of
    // these deaths', and neither does this one.
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    const auto loadedGun = UnitById(2);
    ASSERT_TRUE(loadedGun);
    EXPECT_FALSE(loadedGun->MicroAIFlags & kNotReadyToFire) << "ready to fire";
    EXPECT_FALSE(loadedGun->Parent);
    EXPECT_EQ(loadedGun->Crew.GetCount(), 2);
    EXPECT_FALSE(UnitById(1)) << "the tractor is gone";
    const std::vector<objects::GameObjectPtr> ruins = Ruins();
    ASSERT_EQ(ruins.size(), 1u) << "the airplane's";
    EXPECT_EQ(ruins[0]->GetPosition().y, 0.0f) << "on the ground";
}

// Saved while the death is under way: the airplane falling with its pilot, shot down or killed
// by running into a tractor, the tractor's shells gone up with two gunners still aboard, a
// gunner fallen before his death is played. A loss and die event that came before the save
// do not come again: once loaded, only what dies now counts (the pilot at the wreck, and the
// airplane that ran into something, whose death waited for the ground).
TEST_F(MissionDeathsToolResave, ADeathUnderWayIsKeptByteForByteAndPlaysOutOnceLoaded) {
    enum class Dying { Airplane, Collided, Tractor, Soldier };
    struct Case {
        const char* what;
        Dying kind;
        bool savedATickLater; // saved again, straight, a tick after the load
        bool sea;             // the airplane falls into the sea, 5 m deep, rather than on land
        std::int32_t lostOnceLoaded;
    };
    const Case cases[] = {
        {"an airplane falling with its pilot", Dying::Airplane, false, false, 1},
        {"an airplane falling, saved again a tick after the load", Dying::Airplane, true, false, 1},
        {"an airplane falling into the sea", Dying::Airplane, false, true, 1},
        {"an airplane falling after it ran into a tractor", Dying::Collided, false, false, 2},
        {"an airplane that ran into a tractor, saved again a tick after the load", Dying::Collided,
         true, false, 2},
        {"an airplane that ran into a tractor falling into the sea", Dying::Collided, false, true,
         2},
        {"a tractor whose shells went up, two gunners aboard", Dying::Tractor, false, false, 0},
        {"a gunner fallen", Dying::Soldier, false, false, 0},
    };
    constexpr float kSeaBottom = -5.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t id = 0;
        std::vector<std::int32_t> aboard;
        WriteMission([&](const PlayerPtr& player) {
            objects::GameObjectPtr unit;
            std::vector<objects::GameObjectPtr> made;
            if (c.kind == Dying::Airplane) {
                unit = MakeObject(kMdPlane, {-20, 30, -20}, player);
            } else if (c.kind == Dying::Collided) {
                unit = MakeObject(kMdPlane, {20, kMdCollisionHeight, 20}, player);
                made.push_back(MakeObject(kMdTractor, {20, 0, 20}, player));
            } else if (c.kind == Dying::Soldier) {
                unit = MakeObject(kMdGunner, {0, 0, 0}, player);
            } else {
                unit = MakeObject(kMdTractor, {20, 0, 20}, player);
                for (int seat = 0; seat < 2; ++seat) {
                    const objects::GameObjectPtr gunner =
                        MakeObject(kMdGunner, {20, 0, 20}, player);
                    objects::AsUnitPtr(unit)->AddPassenger(gunner, -1);
                    aboard.push_back(gunner->Id);
                }
            }
            id = unit->Id;
            unit->DieEventName = L"down";
            made.insert(made.begin(), unit);
            return made;
        });
        Load();
        OpenGround();
        const auto unit = UnitById(id);
        ASSERT_TRUE(unit);
        const bool airplane = c.kind == Dying::Airplane || c.kind == Dying::Collided;
        if (airplane) aboard.push_back(unit->Crew.GetMember(0)->Id);
        testing_support::TickDriver::SetRandomState(1);
        {
            testing_support::TickDriver driver;
            if (c.kind == Dying::Collided) {
                driver.Step();
                dynamic_cast<objects::Airplane&>(*unit).CheckCollisions();
                ASSERT_TRUE(unit->GameObjectFlags & of::kDead) << "it ran into the tractor";
            } else {
                unit->TakeDamage(nullptr, 1000.0f);
            }
            driver.Step();
            ASSERT_TRUE(unit->GameObjectFlags & of::kDead) << "its death under way";
            ASSERT_EQ(UnitById(id), unit) << "still on the map";
        }
        managers::ObjectManager::Instance().ResetLostCounters();
        ScriptEventStore::Instance().Clear();
        EXPECT_EQ(ResaveWithTool(), "");
        Reload();
        if (c.savedATickLater) {
            testing_support::TickDriver tick;
            tick.Step();
            mission_.Save(Mission::RewriteAllPatches);
            Reload();
        }
        const auto dying = UnitById(id);
        ASSERT_TRUE(dying);
        EXPECT_TRUE(dying->GameObjectFlags & of::kDead);
        EXPECT_EQ(dying->AvailableOrders, 0u);
        EXPECT_EQ(dying->EnabledOrders, 0u);
        objects::GameObjectCommandPtr(
            new objects::ChangeDislocationCommand(objects::script_order_ids::kMove,
                                                  {{0, 0, 0}, 0.0f}, objects::order_types::kScript))
            ->Add(*dying, objects::AddMode::Replace);
        EXPECT_TRUE(dying->MicroAICommands.empty()) << "no order taken";
        // Blue: the dead unit itself is owned by nobody now, but for the airplane that ran into
        // something, whose death is not complete before the ground.
        objects::Player& owner = *managers::ObjectManager::Instance().GetPlayer(1);
        owner.LostStat = {};
        ScriptEventStore::Instance().Clear();
        if (c.sea) {
            for (std::int32_t column = 0; column < 8; ++column) {
                for (std::int32_t row = 0; row < 8; ++row) {
                    map::Cell& cell =
                        map_test::GridCell(map::GameMap::Instance().GetGridMap(), column, row);
                    cell.MinHeight = cell.MaxHeight = static_cast<std::int16_t>(kSeaBottom * 100);
                }
            }
        }

        testing_support::TickDriver more;
        for (int tick = 0; tick < 600 && UnitById(id); ++tick)
            more.Step();
        EXPECT_FALSE(UnitById(id)) << "its death over";
        EXPECT_EQ(owner.LostStat.Total, c.lostOnceLoaded);
        EXPECT_EQ(ScriptEventStore::Instance().IsEventPresent(L"down"), c.kind == Dying::Collided);
        if (airplane) {
            const std::vector<objects::GameObjectPtr> ruins = Ruins();
            ASSERT_EQ(ruins.size(), 1u);
            EXPECT_EQ(ruins[0]->GetPosition().y, c.sea ? kSeaBottom : 0.0f) << "on the ground";
        }
        if (c.kind == Dying::Tractor) {
            for (const std::int32_t gunner : aboard) {
                const auto out = UnitById(gunner);
                ASSERT_TRUE(out) << "out on the map";
                EXPECT_FALSE(out->IsDyingOrDead());
            }
        }
        mission_.Reset();
        ClearWorld();
    }
}

} // namespace
