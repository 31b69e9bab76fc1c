// A mission saved while its soldiers are in the middle of what they do: one crawling, one badly
// wounded, one watching through binoculars, one who walked into a house of his
// side, one storming an enemy house, and one who manned an abandoned tank and took it. The
// built tool loads and saves it keeping every byte; loaded again here, each soldier is where
// he was.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::Soldier;

constexpr const wchar_t* kRifleman = L"Units/rifleman.dsc";
constexpr const wchar_t* kPanzer = L"Units/panzer.dsc";
constexpr const wchar_t* kHut = L"Houses/hut.dsc";

// The objects in the order they are made: their ids.
enum SoldiersObject : std::int32_t {
    // Ids run from 1 in this order, so the enemy hut is 2, the own hut 9 and the tank 10.
    // WriteSoldiersMission has to return its objects in the same order, or the lookups and holder
    // checks below would reach the wrong object.
    kDefender = 1,
    kEnemyHut,
    kCrawler,
    kWounded,
    kWatcher,
    kGarrison,
    kStormer,
    kCrewman,
    kOwnHut,
    kTank
};
// The soldiers alone, without the huts and the tank. The first test also relies on this order to
// pair each record taken before the save with the one taken after loading.
constexpr std::int32_t kSoldiers[] = {kDefender, kCrawler, kWounded, kWatcher,
                                      kGarrison, kStormer, kCrewman};

// Builds the descriptions, models and starting mission that the tests share. Each test writes the
// mission, loads it, gives orders and drives some ticks, then resaves it with the tool and loads
// it again. Soldiers are looked up by id every time, because the place that holds a man changes
// once he enters a house or a tank.
class MissionSoldiersToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        boost::intrusive_ptr<objects::SoldierDesc> rifleman(new objects::SoldierDesc);
        rifleman->Name = L"Rifleman";
        // Full health is 100, so the 75 points of damage in the first test leave 25.
        rifleman->Health = 100.0f;
        rifleman->ModelFile = L"rifleman.xmdl";
        rifleman->CanBeCrew = true;
        rifleman->BoundingRadius = 1.0f;
        rifleman->DistanceToDestination = 1.0f;
        // No posture decisions while the mission is driven.
        rifleman->MicroAIMinTimeout = 1000;
        // Every terrain gets the same speed, so the ground under a soldier does not change how far
        // he walks in the driven ticks.
        for (auto& terrain : rifleman->TerrainDescriptors)
            terrain.MaxSpeed = 0.3f;
        WriteDesc(kRifleman, rifleman);

        boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
        tank->Name = L"Panzer";
        tank->Health = 120.0f;
        tank->BoundingRadius = 3.0f;
        // One seat and one descriptor for it: the single crewman sent to the tank fills it, and
        // SoldierById looks for him in seat 0.
        tank->Crew = 1;
        tank->CrewDescriptors.resize(1);
        WriteDesc(kPanzer, tank);

        boost::intrusive_ptr<objects::HouseDesc> hut(new objects::HouseDesc);
        hut->Name = L"Hut";
        hut->Health = 500.0f;
        hut->Garrison = 2;
        hut->BoundingRadius = 4.0f;
        hut->ModelFile = L"hut.xmdl";
        WriteDesc(kHut, hut);

        // The tool loads the models from the data tree too.
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        desc_testing::ModelShape soldier;
        soldier.damageZones = {L"damagezone_stand", L"damagezone_crouch", L"damagezone_prone"};
        // Four postures times five kinds give 20 tracks, from move_walking to binocular_crawling.
        // The posture is made a wstring first because two plain character pointers cannot be
        // added.
        for (const wchar_t* posture : {L"walking", L"running", L"sitting", L"crawling"})
            for (const wchar_t* kind : {L"move_", L"aim_", L"fire_", L"death_", L"binocular_"})
                soldier.tracks.push_back(kind + std::wstring(posture));
        soldier.tracks.push_back(L"cargo_sitting_01");
        boost::intrusive_ptr<models::Model> soldierModel = desc_testing::MakeFramedModel(soldier);
        // Two seconds for every track: the death runs 20 ticks.
        for (models::AnimationTrack& track : soldierModel->Animation.Tracks)
            track.TrackTime = 2.0f;
        // Saved under the name the rifleman description gives in ModelFile; the two must stay
        // equal. The same holds for the hut below.
        models::SaveModelFile(soldierModel, L"rifleman.xmdl");
        desc_testing::ModelShape house;
        house.name = L"hut.xmdl";
        boost::intrusive_ptr<models::Model> houseModel = desc_testing::MakeModel(house);
        houseModel->Box = math::box({0.0f, 2.0f, 0.0f}, {3.0f, 2.0f, 3.0f});
        models::SaveModelFile(houseModel, L"hut.xmdl");
    }

    // Soldiers on the map are found by the object manager; one in a garrison, inside his house
    // off the map, in its garrison; a stormer is found in the assault on the enemy house, a
    // crewman in the tank.
    static boost::intrusive_ptr<Soldier> SoldierById(std::int32_t id) {
        // The cast gives null for an id that is missing or is not a soldier, and the search then
        // goes on through the places that can hold him. The first hit wins, so the later steps run
        // only while nothing is found.
        auto found =
            boost::dynamic_pointer_cast<Soldier>(managers::ObjectManager::Instance().GetObject(id));
        // Both huts must be on the map by now, since their garrisons are read without a check for
        // null.
        for (const std::int32_t house : {kEnemyHut, kOwnHut}) {
            if (!found)
                found =
                    boost::dynamic_pointer_cast<Soldier>(HouseById(house)->Garrison.FindById(id));
        }
        const auto hut = HouseById(kEnemyHut);
        // Only one soldier is ever ordered to storm, so the front of the assault group is taken to
        // be him without comparing ids.
        if (!found && id == kStormer && !hut->AssaultGroup.empty())
            found = boost::dynamic_pointer_cast<Soldier>(hut->AssaultGroup.front());
        const auto tank = UnitById(kTank);
        if (!found && id == kCrewman && tank->Crew.GetCount() > 0)
            found = boost::dynamic_pointer_cast<Soldier>(tank->Crew.GetMember(0));
        return found;
    }
    // Goes through the map rather than a stored pointer, so it finds the house of the world loaded
    // at the moment, also after Reload. The result is null when AsHouse gives null.
    static boost::intrusive_ptr<objects::House> HouseById(std::int32_t id) {
        return boost::intrusive_ptr<objects::House>(
            objects::AsHouse(objects::AsGameObject(map::GameMap::Instance().GetObject(id)).get()));
    }
    static void Order(Soldier& soldier, objects::GameObjectCommand* order) {
        // The new order gets an owner before it is added, so its reference count is held during
        // the call and the caller has nothing to delete.
        const objects::GameObjectCommandPtr held(order);
        held->Add(soldier, objects::AddMode::Append);
    }

    // The red defender in his house, six blue riflemen, a blue hut and an abandoned tank, made
    // in the order of their ids.
    void WriteSoldiersMission() {
        WriteMission([](const PlayerPtr& blue) {
            boost::intrusive_ptr<objects::Player> red(new objects::Player(L"Red"));
            // The second player is numbered by hand, so the manager's PlayerIds is set to the same
            // 2 below. His own alliance sets him apart from blue.
            red->Id = 2;
            red->AllianceId = 2;
            managers::ObjectManager& manager = managers::ObjectManager::Instance();
            manager.AddPlayer(red);
            manager.PlayerIds = 2;
            // The defender and his hut are made ahead of the list because AddToGarrison needs
            // both. They still come first, which gives them ids 1 and 2.
            const objects::GameObjectPtr defender = MakeObject(kRifleman, {0, 0, 28}, red);
            const objects::GameObjectPtr enemyHut = MakeObject(kHut, {10, 0, 20}, red);
            objects::AsHouse(enemyHut.get())->AddToGarrison(defender);
            // A braced list is evaluated from left to right, so the remaining objects are made in
            // the order of the enum. The men who go inside start close to their goals: the
            // garrison soldier 3.5 from the centre of his hut, the stormer 5 from the enemy one
            // and the crewman 2 from the tank. That is near enough to get in within 15 ticks.
            return std::vector<objects::GameObjectPtr>{
                defender,
                enemyHut,
                MakeObject(kRifleman, {-20, 0, -20}, blue),
                MakeObject(kRifleman, {-20, 0, 0}, blue),
                MakeObject(kRifleman, {-20, 0, 20}, blue),
                MakeObject(kRifleman, {6.5f, 0, -20}, blue),
                MakeObject(kRifleman, {5, 0, 20}, blue),
                MakeObject(kRifleman, {20, 0, -6}, blue),
                MakeObject(kHut, {10, 0, -20}, blue),
                MakeObject(kPanzer, {22, 0, -6}, objects::GetNullPlayer())};
        });
    }

    // What the test reads of each soldier.
    struct SoldierRecord {
        // Posture, action and holder are -1 for a soldier who was not found; a holder of 0 means
        // he was found but nothing holds him.
        std::int32_t posture;
        std::int32_t action;
        std::int32_t holder;
        float health;

        // Health is compared exactly, without a tolerance, because a saved and loaded value has to
        // come back as the same float.
        bool operator==(const SoldierRecord& other) const {
            return posture == other.posture && action == other.action && holder == other.holder &&
                   health == other.health;
        }
    };
    static SoldierRecord RecordOf(std::int32_t id) {
        const auto soldier = SoldierById(id);
        if (!soldier) return {-1, -1, -1, 0.0f};
        const objects::GameObjectPtr holder = soldier->GetHolder();
        return {soldier->MovementPosture, soldier->ActionState, holder ? holder->Id : 0,
                soldier->Health};
    }
};

TEST_F(MissionSoldiersToolResave, SoldiersSavedMidActionKeepTheirStatesThroughTheTool) {
    WriteSoldiersMission();
    Load();
    OpenGround();
    // A fixed random state makes the driven ticks run the same way each time.
    testing_support::TickDriver::SetRandomState(1);
    const auto enemyHut = HouseById(kEnemyHut);
    ASSERT_TRUE(enemyHut);
    ASSERT_EQ(enemyHut->GetPlayer()->Id, 2);
    ASSERT_TRUE(enemyHut->Garrison.Contains(SoldierById(kDefender).get()));
    const auto tank = UnitById(kTank);
    ASSERT_TRUE(tank);
    // The tank starts with nobody's alliance, so finding it with player 1 later shows that the
    // crewman took it.
    ASSERT_EQ(tank->GetPlayer()->AllianceId, 0);

    SoldierById(kCrawler)->SetMovementPosture(Soldier::MP_Crawling);
    const auto wounded = SoldierById(kWounded);
    // 100 less 75 leaves 25. There is no attacker, so the reaction is called separately with the
    // soldier's own position; his crawling is checked after the ticks.
    wounded->TakeDamage(nullptr, 75.0f);
    wounded->ReactToAttack(nullptr, wounded->GetPosition());
    SoldierById(kWatcher)->SetActionState(Soldier::SAS_Binocular);
    Order(*SoldierById(kGarrison),
          new objects::BoardCommand(21, {HouseById(kOwnHut)}, objects::order_types::kScript));
    Order(*SoldierById(kStormer),
          new objects::StormHouseCommand(22, {enemyHut}, objects::order_types::kScript));
    Order(*SoldierById(kCrewman),
          new objects::BoardCommand(21, {tank}, objects::order_types::kScript));
    testing_support::TickDriver driver;
    // The orders given above are carried out here; until these ticks run, nobody is inside yet.
    driver.Run(15);

    // These checks come before the save to make sure each soldier really is in the middle of his
    // action. Otherwise the comparison after loading could pass on soldiers who merely stand
    // about.
    EXPECT_EQ(RecordOf(kCrawler).posture, Soldier::MP_Crawling);
    EXPECT_EQ(RecordOf(kWounded).posture, Soldier::MP_Crawling) << "a quarter of his health left";
    EXPECT_EQ(RecordOf(kWatcher).action, Soldier::SAS_Binocular);
    EXPECT_EQ(RecordOf(kGarrison).holder, kOwnHut);
    EXPECT_EQ(RecordOf(kStormer).holder, kEnemyHut) << "in the assault";
    ASSERT_EQ(enemyHut->AssaultGroup.size(), 1u);
    EXPECT_EQ(RecordOf(kCrewman).holder, kTank);
    EXPECT_EQ(RecordOf(kCrewman).action, Soldier::SAS_Crew);
    EXPECT_EQ(tank->GetPlayer()->Id, 1) << "captured";
    // The records are plain values, so they can still be compared once Reload has brought in new
    // objects.
    std::vector<SoldierRecord> driven;
    for (const std::int32_t id : kSoldiers)
        driven.push_back(RecordOf(id));

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    for (std::size_t i = 0; i < driven.size(); ++i) {
        SCOPED_TRACE(kSoldiers[i]);
        const SoldierRecord restored = RecordOf(kSoldiers[i]);
        // The fields are printed by hand, restored ones before the slash and driven ones after it,
        // since a failed EXPECT_TRUE would show only false.
        EXPECT_TRUE(restored == driven[i])
            << restored.posture << " " << restored.action << " " << restored.holder << " "
            << restored.health << " / " << driven[i].posture << " " << driven[i].action << " "
            << driven[i].holder << " " << driven[i].health;
    }
    // The owner of the tank is not part of any soldier's record, so it is checked apart, on the
    // tank looked up anew.
    EXPECT_EQ(UnitById(kTank)->GetPlayer()->Id, 1);
}

// The link has to survive although the followed man is no longer on the map himself but held by a
// hut or a tank.
TEST_F(MissionSoldiersToolResave, FollowersOfSoldiersWhoWentInsideFollowThemThroughTheTool) {
    WriteSoldiersMission();
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    Order(*SoldierById(kGarrison),
          new objects::BoardCommand(21, {HouseById(kOwnHut)}, objects::order_types::kScript));
    Order(*SoldierById(kCrewman),
          new objects::BoardCommand(21, {UnitById(kTank)}, objects::order_types::kScript));
    // Two followers, each of a soldier who goes inside: one into the hut, one into the tank.
    const struct {
        std::int32_t follower;
        std::int32_t followed;
    } links[] = {{kCrawler, kGarrison}, {kWatcher, kCrewman}};
    // The follow orders are given before the first tick, while both followed soldiers are still
    // outside.
    for (const auto& link : links)
        Order(*SoldierById(link.follower),
              new objects::FollowCommand(41, {SoldierById(link.followed), 3.0f},
                                         objects::order_types::kInterface));
    testing_support::TickDriver driver;
    driver.Run(15);
    // Without both men inside, the test would only cover ordinary following, so it stops here if
    // either is still out.
    ASSERT_EQ(RecordOf(kGarrison).holder, kOwnHut);
    ASSERT_EQ(RecordOf(kCrewman).holder, kTank);
    // Finds the follower afresh on each call and returns an id, not a pointer, so the same check
    // serves before and after Reload; 0 means he follows nobody.
    auto followedOf = [](std::int32_t follower) {
        const objects::UnitPtr followed = SoldierById(follower)->FollowUnit;
        return followed ? followed->Id : 0;
    };
    for (const auto& link : links)
        ASSERT_EQ(followedOf(link.follower), link.followed) << "followed in play";

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    for (const auto& link : links)
        EXPECT_EQ(followedOf(link.follower), link.followed) << link.follower;
}

// Here the followed soldier leaves the world altogether, so the link is saved while it still
// points at someone who is gone.
TEST_F(MissionSoldiersToolResave, AFollowerOfASoldierWhoDisappearedKeepsEveryByteThroughTheTool) {
    WriteSoldiersMission();
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);
    const auto follower = SoldierById(kCrawler);
    Order(*follower, new objects::FollowCommand(41, {SoldierById(kWatcher), 3.0f},
                                                objects::order_types::kInterface));
    testing_support::TickDriver driver;
    // Gives the follow order time to take hold, which the check on FollowUnit below confirms.
    driver.Run(20);
    // This pointer keeps the soldier's object alive after he disappears, so the later comparison
    // still has something to compare with.
    const auto gone = SoldierById(kWatcher);
    ASSERT_EQ(follower->FollowUnit, gone);
    gone->Disappear();
    driver.Run(1);
    // Saved before the next follow check lets him go.
    ASSERT_EQ(follower->FollowUnit, gone);

    EXPECT_EQ(ResaveWithTool(), "");

    Reload();
    // In play the follower still held the vanished soldier; loaded again, he follows nobody.
    EXPECT_EQ(SoldierById(kCrawler)->FollowUnit, nullptr);
}

} // namespace
