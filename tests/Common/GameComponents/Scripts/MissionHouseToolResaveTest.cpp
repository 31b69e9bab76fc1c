// A mission saved while a garrisoned house is half broken and stormed: the built tool loads
// and saves it keeping every byte, the zones' health included; loaded again here, the house
// knows which zones are gone, the stormers go on fighting, and the next wall collapses it
// without a second ruin decal. A storm saved before its first fight, and again a tick after the
// load, goes on with each stormer in the assault group once until the house is theirs, whether
// they broke in by a door in the middle of the house or in its wall. A storm whose garrison a
// shelling killed is kept as it is just after the shelling and a tick on, when the stormers hold
// the house. A soldier who boarded a house of his side is kept inside, off the map, and one an
// older save left on the map as a member goes inside with the house's first tick. A member of
// a group inside a house stays a passenger, not crew, once loaded, so the group counts him alike.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/HouseWorld.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectSet.h"
#include "Common/GameComponents/Models/Bone.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "MissionScriptEval.h"
#include "ToolResaveWorld.h"

#include <gtest/gtest.h>

namespace {

constexpr const wchar_t* kMhRifle = L"Units/rifle.dsc";
constexpr const wchar_t* kMhBarn = L"Houses/barn.dsc";
// The barn with its door in the east wall, 22 m from its middle.
constexpr const wchar_t* kMhFarmhouse = L"Houses/farmhouse.dsc";
const math::vec3 kMhFarmhouseDoor{22, 0, 0};
// Barn zones: 0 wall_1, 1 wall_2, 2 corner_1a, 3 roof, 4 basement.
constexpr std::int32_t kMhWall1 = 0;
constexpr std::int32_t kMhWall2 = 1;
constexpr std::int32_t kMhRoof = 3;
const math::vec3 kMhBarnPlace{32, 0, 32};
// Within the barn's box (20 m to its walls): a soldier there has come to it.
const math::vec3 kMhInsideTheWall{19, 0, 0};

class MissionHouseToolResave : public mission_testing::ToolResaveWorld {
protected:
    void SetUp() override {
        std::filesystem::create_directories(world_.Root() / "Media/Models");
        // The ruin's decal, which the map keeps among its decals.
        std::filesystem::create_directories(world_.Root() / "Media/Decals");
        std::filesystem::copy_file(HV3_TEST_DATA_DIR "/map/decals/crater.dcd",
                                   world_.Root() / "Media/Decals/crater.dcd");
        boost::intrusive_ptr<objects::SoldierDesc> rifle(new objects::SoldierDesc);
        rifle->Name = L"Rifle";
        rifle->Health = 100.0f;
        rifle->ModelFile = L"rifle.xmdl";
        WriteDesc(kMhRifle, rifle);
        desc_testing::ModelShape soldier = object_testing::LandUnitWorld::SoldierModelShape();
        soldier.name = rifle->ModelFile;
        boost::intrusive_ptr<models::Model> soldierModel = desc_testing::MakeModel(soldier);
        soldierModel->Box = math::box(math::vec3::ZERO, {0.5f, 1.0f, 0.5f});
        models::SaveModelFile(soldierModel, soldier.name);

        for (const wchar_t* name : {kMhBarn, kMhFarmhouse}) {
            const bool farmhouse = name == kMhFarmhouse;
            boost::intrusive_ptr<objects::HouseDesc> barn(new objects::HouseDesc);
            barn->Name = farmhouse ? L"Farmhouse" : L"Barn";
            barn->Health = 1000.0f;
            barn->Garrison = 2;
            barn->ModelFile = farmhouse ? L"farmhouse.xmdl" : L"barn.xmdl";
            barn->DeadDecal = L"crater.dcd";
            WriteDesc(name, barn);
            // Its frames hang on one root bone, as a file's must.
            boost::intrusive_ptr<models::Model> model = house_testing::HouseWorld::MakeHouseModel(
                barn->ModelFile, house_testing::HouseWorld::BarnShape());
            model->RootBone = std::make_unique<models::Bone>();
            model->BoneCount = 1;
            if (farmhouse) {
                const int door = model->FindLocatorIndex(L"locator_entrance");
                model->Locators[static_cast<std::size_t>(door)].Transform.SetTranslation(
                    kMhFarmhouseDoor);
            }
            models::SaveModelFile(model, barn->ModelFile);
        }
    }

    // The mission: the barn (or another house of the desc whose door is at that point of it) of
    // Red (id 2) manned by two riflemen, and two riflemen of Blue at its door.
    void WriteBarnMission(const std::wstring& house = kMhBarn, const math::vec3& door = {}) {
        const PlayerPtr blue = StartMission();
        const PlayerPtr red(new objects::Player(L"Red"));
        red->Id = 2;
        red->AllianceId = 2;
        managers::ObjectManager::Instance().AddPlayer(red);
        managers::ObjectManager::Instance().PlayerIds = 2;
        const objects::GameObjectPtr barn = MakeObject(house, kMhBarnPlace, red);
        barn->AssignCrew({kMhRifle, kMhRifle}, red);
        const math::vec3 entrance = kMhBarnPlace + door;
        WriteMissionWith({barn, MakeObject(kMhRifle, entrance + math::vec3(1, 0, 0), blue),
                          MakeObject(kMhRifle, entrance + math::vec3(0, 0, 1), blue)});
    }
    // The barn of nobody and a rifleman of Blue inside its wall (id 2); with `boarded` the
    // barn is Blue's and holds him in its garrison while he stands there, on the map, as a
    // mission saved after a boarding of a friendly house once kept him.
    void WriteOwnBarnMission(bool boarded) {
        const PlayerPtr blue = StartMission();
        const objects::GameObjectPtr barn =
            MakeObject(kMhBarn, kMhBarnPlace, boarded ? blue : objects::GetNullPlayer());
        const objects::GameObjectPtr rifleman =
            MakeObject(kMhRifle, kMhBarnPlace + kMhInsideTheWall, blue);
        if (boarded) objects::AsHouse(barn.get())->AddToGarrison(rifleman);
        WriteMissionWith({barn, rifleman});
    }
    // What the test reads of a soldier and the house he is in.
    struct MhPlacement {
        bool inGarrison;
        bool held;
        bool onMap;
        bool drawn;
        float fromMiddle;
        std::int32_t action;
    };
    static MhPlacement PlacementOf(const objects::House& barn, const objects::Soldier& soldier) {
        return {barn.Garrison.Contains(&soldier),
                soldier.GetHolder().get() == &barn,
                map::GameMap::Instance().GetAllObjects().Contains(soldier),
                soldier.IsDrawable(),
                (soldier.GetPosition() - barn.GetPosition()).Length(),
                soldier.ActionState};
    }
    // The member placed as a garrison's are: inside, off the map (so not drawn by it), at the
    // barn's middle.
    static void ExpectInside(const objects::House& barn, const objects::Soldier& soldier) {
        const MhPlacement placed = PlacementOf(barn, soldier);
        EXPECT_TRUE(placed.inGarrison);
        EXPECT_TRUE(placed.held);
        EXPECT_FALSE(placed.onMap);
        EXPECT_LT(placed.fromMiddle, 1.0e-3f);
        EXPECT_EQ(placed.action, objects::Soldier::SAS_Crew);
    }
    static boost::intrusive_ptr<objects::Soldier> Member(const objects::House& barn) {
        return barn.Garrison.GetCount() == 0
                   ? nullptr
                   : boost::dynamic_pointer_cast<objects::Soldier>(barn.Garrison.GetMember(0));
    }
    static boost::intrusive_ptr<objects::House> Barn() {
        return boost::dynamic_pointer_cast<objects::House>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(1)));
    }
    // The ids of the units in the list, in its order.
    template <class List>
    static std::vector<std::int32_t> IdsOf(const List& members) {
        std::vector<std::int32_t> ids;
        for (const auto& member : members)
            ids.push_back(member->GetId());
        return ids;
    }
    // The barn of the mission loaded again from what was saved last.
    boost::intrusive_ptr<objects::House> ReloadedBarn() {
        Reload();
        return Barn();
    }
    // A tick, the barn keeping to itself.
    static void StepKeepingToItself(objects::House& barn) {
        testing_support::TickDriver driver;
        barn.DecisionCountdown = barn.OccupationCountdown = 1000;
        driver.Step();
    }
    // The mission written last loaded on open ground, the game generator at state 1: its barn.
    boost::intrusive_ptr<objects::House> LoadBarnOnGround() {
        Load();
        OpenGround();
        testing_support::TickDriver::SetRandomState(1);
        return Barn();
    }
    // The two riflemen of Blue ordered by a script to storm the barn, which keeps to itself: its
    // countdowns lie beyond the test.
    static void OrderStorm(const boost::intrusive_ptr<objects::House>& barn) {
        barn->DecisionCountdown = barn->OccupationCountdown = 1000;
        for (const std::int32_t id : {4, 5}) {
            const auto stormer = UnitById(id);
            ASSERT_TRUE(stormer);
            const objects::GameObjectCommandPtr storm(
                new objects::StormHouseCommand(22, {barn}, objects::order_types::kScript));
            storm->Add(*stormer, objects::AddMode::Replace);
        }
    }
    static std::size_t Decals() {
        const map::DecalContainer& decals = map::GameMap::Instance().GetDecals();
        return decals.GetLoaded().size() + decals.GetAdded().size();
    }
};

TEST_F(MissionHouseToolResave, AHalfBrokenStormedHouseIsKeptByTheToolAndBreaksOnOnTime) {
    WriteBarnMission();
    auto barn = LoadBarnOnGround();
    ASSERT_TRUE(barn);
    ASSERT_EQ(barn->Garrison.GetCount(), 2);
    testing_support::TickDriver driver;
    ASSERT_NO_FATAL_FAILURE(OrderStorm(barn));
    driver.Run(5);
    ASSERT_EQ(barn->AssaultGroup.size(), 2u) << "both stormers fight inside";
    // The first wall breaks and brings the roof down.
    ASSERT_FALSE(barn->DamageZone(kMhWall1, 400.0f));
    ASSERT_TRUE(barn->Zones[kMhWall1].Broken);
    ASSERT_TRUE(barn->Zones[kMhRoof].Broken);
    ASSERT_EQ(Decals(), 1u);
    driver.Step();
    std::vector<float> healths;
    for (const objects::House::ZoneState& zone : barn->Zones)
        healths.push_back(zone.Health);

    EXPECT_EQ(ResaveWithTool(), "");

    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    std::vector<float> restored;
    std::vector<bool> broken;
    for (const objects::House::ZoneState& zone : barn->Zones) {
        restored.push_back(zone.Health);
        broken.push_back(zone.Broken);
    }
    EXPECT_EQ(restored, healths);
    EXPECT_EQ(broken, (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(barn->IntactZones, 3);
    EXPECT_EQ(barn->AssaultGroup.size(), 2u);
    // Decals placed while the mission ran are not kept in "decals.dat": the ruin decal is gone.
    EXPECT_EQ(Decals(), 0u);
    // Driven on: the stormers fight on, the second wall brings the barn down, no new decal.
    testing_support::TickDriver again;
    barn->DecisionCountdown = barn->OccupationCountdown = 1000;
    again.Run(3);
    EXPECT_FALSE(barn->IsDyingOrDead());
    EXPECT_FALSE(barn->Zones[kMhWall2].Broken);
    EXPECT_TRUE(barn->DamageZone(kMhWall2, 400.0f)) << "too few zones stand: it collapses";
    // Only the first zone to break places the ruin decal: the house makes none now.
    EXPECT_EQ(Decals(), 0u);
}

TEST_F(MissionHouseToolResave, AStormSavedBeforeItsFightsGoesOnOnceLoadedUntilTheHouseIsTaken) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "the door in a wall" : "the door in the middle");
        // Each house in a mission of its own.
        mission_.Reset();
        ClearWorld();
        WriteBarnMission(wall ? kMhFarmhouse : kMhBarn, wall ? kMhFarmhouseDoor : math::vec3::ZERO);
        auto barn = LoadBarnOnGround();
        ASSERT_TRUE(barn);
        {
            testing_support::TickDriver driver;
            // Its defenders die at the first blow.
            for (const objects::GameObjectPtr& defender : barn->Garrison.Members)
                defender->Health = 1.0f;
            ASSERT_NO_FATAL_FAILURE(OrderStorm(barn));
            driver.Run(5);
        }
        ASSERT_EQ(IdsOf(barn->AssaultGroup), (std::vector<std::int32_t>{4, 5})) << "broken in";

        EXPECT_EQ(ResaveWithTool(), "");
        barn = ReloadedBarn();
        ASSERT_TRUE(barn);
        EXPECT_EQ(IdsOf(barn->AssaultGroup), (std::vector<std::int32_t>{4, 5}));
        // A tick on, the stormers count as broken in: nobody joins twice. Saved then, and loaded.
        StepKeepingToItself(*barn);
        EXPECT_EQ(IdsOf(barn->AssaultGroup), (std::vector<std::int32_t>{4, 5}));
        EXPECT_EQ(ResaveWithTool(), "");
        barn = ReloadedBarn();
        ASSERT_TRUE(barn);
        ASSERT_EQ(IdsOf(barn->AssaultGroup), (std::vector<std::int32_t>{4, 5}));
        const std::vector<objects::GameObjectPtr> defenders = barn->Garrison.Members;

        // Driven on: each fight kills a defender; once they are gone the stormers take the barn.
        testing_support::TickDriver driver;
        barn->DecisionCountdown = barn->OccupationCountdown = 1000;
        std::size_t most = 0;
        for (int tick = 0; tick < 200 && barn->PlayerId != 1; ++tick) {
            driver.Step();
            most = std::max(most, barn->AssaultGroup.size());
            for (const auto& stormer : barn->AssaultGroup)
                ASSERT_FALSE(barn->Garrison.Contains(stormer.get())) << "in one list at a time";
        }
        // A storm still running when the house was taken ends in the garrison, and leaves the queue
        // the tick after.
        driver.Run(2);
        EXPECT_EQ(most, 2u);
        EXPECT_EQ(barn->PlayerId, 1) << "taken by Blue";
        EXPECT_TRUE(barn->AssaultGroup.empty());
        EXPECT_EQ(IdsOf(barn->Garrison.Members), (std::vector<std::int32_t>{4, 5}));
        for (const objects::GameObjectPtr& member : barn->Garrison.Members) {
            EXPECT_FLOAT_EQ(member->Health, 50.0f) << "half their health";
            EXPECT_TRUE(member->MicroAICommands.empty()) << "their storms are over";
        }
        for (const objects::GameObjectPtr& defender : defenders)
            EXPECT_TRUE(defender->IsDyingOrDead());
    }
}

TEST_F(MissionHouseToolResave, AStormWonByAShellingIsKeptByteForByteBeforeAndAfterTheCapture) {
    WriteBarnMission();
    auto barn = LoadBarnOnGround();
    ASSERT_TRUE(barn);
    {
        testing_support::TickDriver driver;
        ASSERT_NO_FATAL_FAILURE(OrderStorm(barn));
        driver.Run(5);
    }
    ASSERT_EQ(IdsOf(barn->AssaultGroup), (std::vector<std::int32_t>{4, 5})) << "broken in";
    // The shell kills the garrison before the first fight: the house is nobody's for the moment.
    barn->HitGarrison(nullptr, 1.0e6f);
    ASSERT_EQ(barn->Garrison.GetCount(), 0);
    ASSERT_EQ(barn->PlayerId, 0);
    // A load starts the mission, which counts the losses afresh: the saves hold none either.
    managers::ObjectManager::Instance().ResetLostCounters();

    EXPECT_EQ(ResaveWithTool(), "");
    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    EXPECT_EQ(IdsOf(barn->AssaultGroup), (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(barn->Garrison.GetCount(), 0);
    // A tick on, the stormers hold the house, which offers their unload as any garrison's.
    StepKeepingToItself(*barn);
    EXPECT_EQ(barn->PlayerId, 1) << "taken by Blue";
    EXPECT_TRUE(barn->AssaultGroup.empty());
    EXPECT_EQ(IdsOf(barn->Garrison.Members), (std::vector<std::int32_t>{4, 5}));
    EXPECT_TRUE(barn->EnabledOrders & objects::order_bits::kUnload);

    EXPECT_EQ(ResaveWithTool(), "");
    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    EXPECT_EQ(barn->PlayerId, 1);
    EXPECT_TRUE(barn->AssaultGroup.empty());
    EXPECT_EQ(IdsOf(barn->Garrison.Members), (std::vector<std::int32_t>{4, 5}));
}

// A rifleman a script boards into a barn of nobody goes inside as its garrison's members are
// placed; saved a tick after, the tool keeps the mission byte for byte, and loaded again he is
// still inside, off the map, until the barn puts him out once.
TEST_F(MissionHouseToolResave, ASoldierWhoBoardedAFriendlyHouseIsSavedInsideAndPutOutOnce) {
    WriteOwnBarnMission(false);
    auto barn = LoadBarnOnGround();
    ASSERT_TRUE(barn);
    const auto rifleman = boost::dynamic_pointer_cast<objects::Soldier>(UnitById(2));
    ASSERT_TRUE(rifleman);
    {
        testing_support::TickDriver driver;
        barn->DecisionCountdown = barn->OccupationCountdown = 1000;
        const objects::GameObjectCommandPtr board(
            new objects::BoardCommand(21, {barn}, objects::order_types::kScript));
        board->Add(*rifleman, objects::AddMode::Replace);
        for (int tick = 0; tick < 10 && !barn->Garrison.Contains(rifleman.get()); ++tick)
            driver.Step();
        ASSERT_TRUE(barn->Garrison.Contains(rifleman.get()));
        driver.Step();
        EXPECT_EQ(board->GetState(), objects::GameObjectCommand::State::Done);
    }
    EXPECT_EQ(barn->PlayerId, 1) << "taken by Blue";
    ExpectInside(*barn, *rifleman);

    EXPECT_EQ(ResaveWithTool(), "");
    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    auto member = Member(*barn);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->Id, 2);
    ExpectInside(*barn, *member);
    StepKeepingToItself(*barn);
    ExpectInside(*barn, *member);

    // Put out by the door in the barn's middle: on the map once, on his feet.
    testing_support::TickDriver driver;
    const objects::GameObjectCommandPtr unload(
        new objects::UnloadCommand(-1, {member}, objects::order_types::kScript));
    unload->Add(*barn, objects::AddMode::Replace);
    for (int tick = 0; tick < 10 && barn->Garrison.Contains(member.get()); ++tick)
        driver.Step();
    driver.Step();
    const MhPlacement out = PlacementOf(*barn, *member);
    EXPECT_FALSE(out.inGarrison);
    EXPECT_FALSE(out.held);
    EXPECT_TRUE(out.onMap);
    EXPECT_TRUE(out.drawn);
    EXPECT_EQ(out.action, objects::Soldier::SAS_Idle);
    const objects::MapObjectList& all = map::GameMap::Instance().GetAllObjects().GetObjects();
    EXPECT_EQ(std::count(all.begin(), all.end(), map::MapObjectPtr(member)), 1);
}

// A mission saved while a soldier who had boarded a friendly house stood on the map where he
// came to it is kept by the tool as it is; loaded, the house's first tick places him inside as
// its members are, and a save then keeps him there.
TEST_F(MissionHouseToolResave, AMemberSavedOnTheMapGoesInsideWithTheHousesFirstTick) {
    WriteOwnBarnMission(true);
    auto barn = LoadBarnOnGround();
    ASSERT_TRUE(barn);
    auto member = Member(*barn);
    ASSERT_TRUE(member);
    const MhPlacement loaded = PlacementOf(*barn, *member);
    EXPECT_TRUE(loaded.onMap) << "as saved";
    EXPECT_NEAR(loaded.fromMiddle, kMhInsideTheWall.Length(), 1.0e-3f);

    EXPECT_EQ(ResaveWithTool(), "");
    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    member = Member(*barn);
    ASSERT_TRUE(member);
    StepKeepingToItself(*barn);
    ExpectInside(*barn, *member);

    EXPECT_EQ(ResaveWithTool(), "");
    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    member = Member(*barn);
    ASSERT_TRUE(member);
    ExpectInside(*barn, *member);
}

// A rifleman of a group who boarded a house is one of its passengers, and his group counts him
// so; loaded, he is a passenger still, and the counts the load takes afresh keep the tool's save
// byte for byte.
TEST_F(MissionHouseToolResave, AGroupMemberInsideAHouseIsLoadedAsAPassengerNotAsCrew) {
    namespace of = objects::object_flags;
    WriteOwnBarnMission(false);
    auto barn = LoadBarnOnGround();
    ASSERT_TRUE(barn);
    const auto rifleman = boost::dynamic_pointer_cast<objects::Soldier>(UnitById(2));
    ASSERT_TRUE(rifleman);
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = L"Riflemen";
    managers::GroupManager::Instance().Add(group);
    rifleman->JoinGroup(group);
    {
        testing_support::TickDriver driver;
        barn->DecisionCountdown = barn->OccupationCountdown = 1000;
        const objects::GameObjectCommandPtr board(
            new objects::BoardCommand(21, {barn}, objects::order_types::kScript));
        board->Add(*rifleman, objects::AddMode::Replace);
        for (int tick = 0; tick < 10 && !barn->Garrison.Contains(rifleman.get()); ++tick)
            driver.Step();
        ASSERT_TRUE(barn->Garrison.Contains(rifleman.get()));
        driver.Step();
    }
    EXPECT_EQ(rifleman->GameObjectFlags & (of::kCrew | of::kPassenger), of::kPassenger);
    group->Refresh();
    EXPECT_EQ(group->CrewCounter, 0);
    EXPECT_EQ(group->CargoCounter, 1);

    EXPECT_EQ(ResaveWithTool(), "");
    barn = ReloadedBarn();
    ASSERT_TRUE(barn);
    const auto member = Member(*barn);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->GameObjectFlags & (of::kCrew | of::kPassenger | of::kInContainer),
              of::kPassenger | of::kInContainer);
    const auto loaded = managers::GroupManager::Instance().Find(L"Riflemen");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->CrewCounter, 0);
    EXPECT_EQ(loaded->CargoCounter, 1);
}

// Houses a side holds or was given, and houses their last member left in play: saved as the
// changes happen and a tick later, the tool keeps the mission byte for byte, and loaded again
// every house has the owner play gave it, which it keeps on the first tick. Play changes an
// empty house's owner only as someone gets in or out, so a house given to a side empty stays
// that side's.
TEST_F(MissionHouseToolResave, EveryHouseIsLoadedWithTheOwnerPlayLeftIt) {
    using HouseChange = std::function<void(objects::House & house, objects::GameObject * member)>;
    // A script of the mission, with the house and its member (nil for none) as globals.
    const auto script = [this](const char* text) -> HouseChange {
        return [this, text](objects::House& house, objects::GameObject* member) {
            Lua& lua = mission_.GetLua();
            house.PushToLua(lua);
            lua.SetGlobal("house");
            if (member == nullptr) {
                lua.PushNil();
            } else {
                member->PushToLua(lua);
            }
            lua.SetGlobal("member");
            EXPECT_EQ(mission_testing::EvalInMission(mission_, std::string("(function() ") + text +
                                                                   " return true end)()"),
                      "true")
                << text;
        };
    };
    struct MhOwnedHouse {
        const char* what;
        const char* owner;  // at the start: "Blue", "Red" or "" for nobody
        bool manned;        // a rifleman of that side inside
        HouseChange change; // once the mission runs; none for no change
        // The owner just after the change and a tick later, in play and once loaded.
        std::int32_t now;
        std::int32_t later;
    };
    const MhOwnedHouse houses[] = {
        {"given to Blue empty by a script", "", false, script("house.Player = GetPlayer(1)"), 1, 1},
        {"given to Red empty by the editor", "Red", false, nullptr, 2, 2},
        {"held by Red", "Red", true, nullptr, 2, 2},
        {"held by Red, given to Blue by a script", "Red", true,
         script("house.Player = GetPlayer(1)"), 1, 1},
        // His death plays out inside: the house lets go of him, and is nobody's, at its tick.
        {"its last member killed", "Red", true,
         [](objects::House&, objects::GameObject* member) {
             member->Die(objects::GameObject::Remains::With);
         },
         2, 0},
        {"its last member taken out of the game", "Red", true,
         [](objects::House&, objects::GameObject* member) { member->Disappear(); }, 0, 0},
        {"its last member removed by a script", "Red", true, script("RemoveObject(member)"), 0, 0},
        {"emptied by its unload order", "Red", true, nullptr, 0, 0},
    };
    const std::size_t emptiedByUnload = std::size(houses) - 1;
    const math::vec3 places[] = {{16, 0, 16}, {48, 0, 16}, {16, 0, 48}, {48, 0, 48},
                                 {32, 0, 32}, {24, 0, 40}, {40, 0, 24}, {32, 0, 16}};
    static_assert(std::size(places) == std::size(houses));

    std::vector<std::int32_t> houseIds;
    {
        const PlayerPtr blue = StartMission();
        const PlayerPtr red(new objects::Player(L"Red"));
        red->Id = 2;
        red->AllianceId = 2;
        managers::ObjectManager::Instance().AddPlayer(red);
        managers::ObjectManager::Instance().PlayerIds = 2;
        mission_.SetScriptText(L"-- the script's functions only\n");
        std::vector<objects::GameObjectPtr> placed;
        for (std::size_t i = 0; i < std::size(houses); ++i) {
            const std::string owner = houses[i].owner;
            const PlayerPtr side = owner == "Blue"  ? blue
                                   : owner == "Red" ? red
                                                    : PlayerPtr(objects::GetNullPlayer());
            const objects::GameObjectPtr house = MakeObject(kMhBarn, places[i], side);
            if (houses[i].manned) objects::AsHouse(house.get())->AssignCrew({kMhRifle}, side);
            houseIds.push_back(house->Id);
            placed.push_back(house);
        }
        WriteMissionWith(placed);
    }
    Load();
    OpenGround();
    testing_support::TickDriver::SetRandomState(1);

    auto houseAt = [&houseIds](std::size_t i) {
        return boost::dynamic_pointer_cast<objects::House>(
            objects::AsGameObject(map::GameMap::Instance().GetObject(houseIds[i])));
    };
    // The houses keep to themselves: their countdowns lie beyond the test.
    auto keepToThemselves = [&] {
        for (std::size_t i = 0; i < std::size(houses); ++i) {
            const auto house = houseAt(i);
            ASSERT_TRUE(house) << houses[i].what;
            house->DecisionCountdown = house->OccupationCountdown = 1000;
        }
    };
    auto owners = [&] {
        std::vector<std::int32_t> ids;
        for (std::size_t i = 0; i < std::size(houses); ++i) {
            const auto house = houseAt(i);
            ids.push_back(house ? house->GetPlayer()->Id : -1);
            // The stored field says the same.
            if (house) { EXPECT_EQ(house->PlayerId, house->GetPlayer()->Id) << houses[i].what; }
        }
        return ids;
    };
    std::vector<std::int32_t> now;
    std::vector<std::int32_t> later;
    for (const MhOwnedHouse& house : houses) {
        now.push_back(house.now);
        later.push_back(house.later);
    }
    // Saved here and loaded and saved by the tool keeping every byte, then loaded again here:
    // the owners are as they were.
    auto resave = [&] {
        const std::vector<std::int32_t> played = owners();
        // A load starts the mission, which counts the losses afresh.
        managers::ObjectManager::Instance().ResetLostCounters();
        EXPECT_EQ(ResaveWithTool(), "");
        Reload();
        OpenGround();
        EXPECT_EQ(owners(), played) << "as loaded";
        ASSERT_NO_FATAL_FAILURE(keepToThemselves());
    };

    ASSERT_NO_FATAL_FAILURE(keepToThemselves());
    testing_support::TickDriver driver;
    {
        // The last house's rifleman goes out by its door.
        const auto house = houseAt(emptiedByUnload);
        const objects::GameObjectCommandPtr unload(
            new objects::UnloadAllCommand(25, {}, objects::order_types::kScript));
        unload->Add(*house, objects::AddMode::Replace);
        for (int tick = 0; tick < 20 && house->Garrison.GetCount() > 0; ++tick)
            driver.Step();
        ASSERT_EQ(house->Garrison.GetCount(), 0);
    }
    for (std::size_t i = 0; i < std::size(houses); ++i) {
        if (!houses[i].change) continue;
        SCOPED_TRACE(houses[i].what);
        const auto house = houseAt(i);
        const objects::GameObjectPtr member =
            house->Garrison.GetCount() > 0 ? house->Garrison.GetMember(0) : nullptr;
        houses[i].change(*house, member.get());
    }
    EXPECT_EQ(owners(), now) << "as they happened";
    ASSERT_NO_FATAL_FAILURE(resave());
    // A tick on from the mission loaded, play goes on as it would have: the house whose last
    // member fell or left is nobody's, an empty house given to a side is still that side's.
    driver.Step();
    EXPECT_EQ(owners(), later) << "a tick later";
    ASSERT_NO_FATAL_FAILURE(resave());
    driver.Step();
    EXPECT_EQ(owners(), later) << "on the loaded mission's first tick";
}

} // namespace
