// The house under fire: zones breaking and bringing the roofs down, the one decal, the collapse,
// the garrison's share of each hit, the garrison leaving a ruin, death, and a reloaded house
// that remembers which zones are gone; on a map with leaves and an object index, a blast
// driven tick by tick that leaves the remains once, and a decal desc that cannot be read.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/UnitTypes.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "HouseWorld.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseCleanup;
using house_testing::HouseWorld;
using objects::House;
using objects::Soldier;

// Barn zones: 0 wall_1, 1 wall_2, 2 corner_1a, 3 roof, 4 basement.
constexpr std::size_t kHdWall1 = 0;
// The numbers follow the order of House::Zones. DamageZone takes them as they are, and the broken
// and health lists of the cases are written in the same order.
constexpr std::size_t kHdWall2 = 1;
constexpr std::size_t kHdRoof = 3;
constexpr std::size_t kHdBasement = 4;
// A block of eight walls and no roof.
constexpr const wchar_t* kHdBlock = L"Houses/block.dsc";

// Houses without a running map behind them. A test calls the house's damage methods directly and
// then reads three places: the zones of the house, the decal count of the grid cell it stands in,
// and the map's queue of added objects, where break effects turn up.
class HouseDamage : public ::testing::Test {
protected:
    // Declared before cleanup_, so it is destroyed after it: the houses are cleaned up while the
    // world with their descs still exists.
    HouseWorld world_;
    HouseCleanup cleanup_;

    HouseDamage() {
        // A flat grid of 16 x 16 cells of 8 m around the origin, so that decals are counted in
        // their cells; the houses stand in cell (10, 10).
        map_test::BuildGrid(map::GameMap::Instance().GetGridMap(), 16, 8);
        // The descs are shared, so this must come before a house breaks. With an effect named for
        // both walls and roofs, each zone that breaks leaves one object in the queue that
        // Effects() counts.
        objects::HouseDesc& barn = HouseWorld::HouseDescOf(HouseWorld::kBarn);
        barn.WallBreakEffect = barn.RoofBreakEffect = barn.SmokeHouseEffect = HouseWorld::kTrigger;
    }

    // The house is handed to cleanup_ at once, so it is cleaned up even if the test stops at an
    // ASSERT. With 8 cells on each side of the origin, 20 / 8 = 2.5 puts it in cell 8 + 2 = 10 on
    // both axes.
    boost::intrusive_ptr<House> Make(const std::wstring& name) {
        const auto house = HouseWorld::MakeHouse(name, {20.0f, 0.0f, 20.0f});
        cleanup_.objects.push_back(house);
        return house;
    }
    // Gives back the last member of the garrison with his health set. The garrison must not be
    // empty, as the index would be -1 turned into a huge unsigned number, and the cast to Soldier
    // is not checked.
    boost::intrusive_ptr<Soldier> Member(const boost::intrusive_ptr<House>& house, float health) {
        const auto soldier = boost::static_pointer_cast<Soldier>(
            house->Garrison.GetMember(static_cast<std::size_t>(house->Garrison.GetCount() - 1)));
        soldier->Health = health;
        return soldier;
    }
    // The decal count sits above the low four bits of the field, so the shift drops those: 0x10
    // reads as one decal, whatever the low bits hold.
    static int Decals() {
        return map_test::GridCell(map::GameMap::Instance().GetGridMap(), 10, 10)
                   .TerrainTypeDecalCount >>
               4;
    }
    // Counts what waits in the queue, not what the map already holds. A test that wants an
    // absolute number applies the queues first; the others compare with a count taken before the
    // hit.
    static std::size_t Effects() { return map::GameMap::Instance().GetAddedObjects().size(); }
    static std::vector<bool> Broken(const House& house) {
        std::vector<bool> broken;
        for (const House::ZoneState& zone : house.Zones)
            broken.push_back(zone.Broken);
        return broken;
    }
};

// Runs each list of hits on a fresh barn and compares the whole state afterwards. The barn still
// stands with 3 of its 5 zones, as after one wall and the roof, and collapses when the second wall
// leaves 2. The collapse then breaks the corner too, and only the basement stays counted.
TEST_F(HouseDamage, ZonesBreakBringTheRoofsDownAndCollapseTheHouse) {
    struct Hit {
        std::size_t zone;
        float amount;
    };
    // collapsed is what the last hit of the list returned; broken and healths have one entry for
    // each zone; decals and effects count what the whole list of hits left behind.
    struct Case {
        const char* name;
        std::vector<Hit> hits;
        bool collapsed;
        std::vector<bool> broken;
        std::int32_t intact;
        std::vector<float> healths;
        int decals;
        std::size_t effects;
    };
    // A zone may break with a little health left: 10 - 9.5 = 0.5 breaks and is set to 0, while 10
    // - 8.5 = 1.5 stands. Zones that fall because of others keep their health, like the corner
    // with 300. Effects go by broken zones, four in the collapse, but there is one decal at most.
    const Case cases[] = {
        {"health 10 hit by 9.5 breaks",
         {{kHdRoof, 9.5f}},
         false,
         {false, false, false, true, false},
         4,
         {350.0f, 350.0f, 300.0f, 0.0f, 1000.0f},
         1,
         1},
        {"health 10 hit by 8.5 stands",
         {{kHdRoof, 8.5f}},
         false,
         {false, false, false, false, false},
         5,
         {350.0f, 350.0f, 300.0f, 1.5f, 1000.0f},
         0,
         0},
        // The roof comes down with its health.
        {"a wall brings the roof down",
         {{kHdWall1, 400.0f}},
         false,
         {true, false, false, true, false},
         3,
         {0.0f, 350.0f, 300.0f, 10.0f, 1000.0f},
         1,
         2},
        {"the second wall collapses the barn, one decal",
         {{kHdWall1, 400.0f}, {kHdWall2, 400.0f}},
         true,
         {true, true, true, true, false},
         1,
         {0.0f, 0.0f, 300.0f, 10.0f, 1000.0f},
         1,
         4},
        {"the basement never breaks but brings the roof down",
         {{kHdBasement, 2000.0f}, {kHdBasement, 2000.0f}},
         false,
         {false, false, false, true, false},
         4,
         {350.0f, 350.0f, 300.0f, 10.0f, 0.0f},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the queue of what the case before left in it, so that the count starts afresh.
        map::GameMap::Instance().ApplyObjectQueues();
        // The barns of all the cases stand in the same cell, and its count would otherwise carry
        // over from one case to the next.
        map_test::GridCell(map::GameMap::Instance().GetGridMap(), 10, 10).TerrainTypeDecalCount = 0;
        // Taken before the barn is made, so the difference below would also show an object queued
        // by the making of the house itself.
        const std::size_t before = Effects();
        const auto barn = Make(HouseWorld::kBarn);
        bool collapsed = false;
        // Each hit overwrites the result, so an earlier hit that wrongly reported a collapse would
        // show only in the zones and counts checked below.
        for (const Hit& hit : c.hits)
            collapsed = barn->DamageZone(hit.zone, hit.amount);
        EXPECT_EQ(collapsed, c.collapsed);
        EXPECT_EQ(Broken(*barn), c.broken);
        EXPECT_EQ(barn->IntactZones, c.intact);
        std::vector<float> healths;
        for (const House::ZoneState& zone : barn->Zones)
            healths.push_back(zone.Health);
        // The floats are compared exactly. That works because the healths and the 8.5 and 9.5 of
        // the hits have exact binary values, so 10 - 8.5 is 1.5 to the last bit; an amount such as
        // 0.1 would need a tolerance.
        EXPECT_EQ(healths, c.healths);
        EXPECT_EQ(Decals(), c.decals);
        EXPECT_EQ(Effects() - before, c.effects);
        // The window of the first wall goes with it.
        EXPECT_EQ(barn->FiringPositions.empty(), c.broken[kHdWall1]);
        // A broken zone must also vanish from the model: the frame group of each zone is visible
        // just as long as the zone is whole.
        for (std::size_t i = 0; i < c.broken.size(); ++i) {
            const House::ZoneState& zone = barn->Zones[i];
            EXPECT_EQ(barn->GetModel().IsGroupVisible(zone.FrameGroup), !c.broken[i]) << i;
        }
    }
}

// A hit of 10 takes exactly the health of the roof, and no other zone falls with it, so a single
// effect is queued.
TEST_F(HouseDamage, TheBreakEffectStandsAtTheZoneCentre) {
    const auto barn = Make(HouseWorld::kBarn);
    map::GameMap::Instance().ApplyObjectQueues();
    barn->DamageZone(kHdRoof, 10.0f);
    // Must stop the test when it fails, since back() on an empty queue is undefined.
    ASSERT_EQ(Effects(), 1u);
    const objects::GameObjectPtr effect =
        objects::AsGameObject(map::GameMap::Instance().GetAddedObjects().back());
    EXPECT_EQ(effect->GetDescFileName(), HouseWorld::kTrigger);
    EXPECT_EQ(effect->GetPosition(), barn->Zones[kHdRoof].Centre);
}

// With 4 of 8 zones left the house stands, and with 3 it falls. The fifth hit then takes the
// remaining three along, so the intact count goes from 4 straight to 0.
TEST_F(HouseDamage, EightZonesWithoutRoofCollapseAtTheFifthBreak) {
    boost::intrusive_ptr<objects::HouseDesc> block(new objects::HouseDesc);
    block->Name = L"Block";
    block->Health = 800.0f;
    block->ModelFile = L"block.xmdl";
    block->WallBreakEffect = HouseWorld::kTrigger;
    world_.WriteDesc(kHdBlock, block);
    house_testing::HouseModelShape shape;
    shape.box = math::box({0.0f, 5.0f, 0.0f}, {20.0f, 5.0f, 20.0f});
    // Zone and group names are numbered from 1 and paired by their place in the two lists. The
    // groups are all walls, so no roof comes down early and upsets the count.
    for (int i = 1; i <= 8; ++i) {
        shape.zones.push_back(L"damagezone_" + std::to_wstring(i));
        shape.groups.push_back(L"wall_" + std::to_wstring(i));
    }
    HouseWorld::GiveHouseModel(kHdBlock, shape);
    const auto house = Make(kHdBlock);
    ASSERT_EQ(house->Zones.size(), 8u);
    // The amount is far above the 800 health of the whole house, so each hit breaks its zone.
    // After zone i, 7 - i are left: 7 after the first and 4 after the fourth.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(house->DamageZone(i, 10000.0f)) << i;
        EXPECT_EQ(house->IntactZones, static_cast<std::int32_t>(7 - i));
    }
    EXPECT_TRUE(house->DamageZone(4, 10000.0f));
    EXPECT_EQ(house->IntactZones, 0);
    EXPECT_EQ(Broken(*house), std::vector<bool>(8, true));
}

// The damage dealt is a third of the one given: 297 becomes 99, which leaves house and wall alone,
// and 450 becomes 150, which takes the house from 1000 to 850 and the wall from 350 to 200. The
// owner is alarmed only when the house itself is hurt.
TEST_F(HouseDamage, DirectHitsReachTheGarrisonAndOnlyHardOnesTheWalls) {
    struct Case {
        const char* name;
        float damage; // at distance 0 a third of it is dealt
        std::int32_t zone;
        float houseHealth;
        float wallHealth;
        bool alarm;
    };
    const Case cases[] = {
        {"99 reaches only the garrison", 297.0f, 0, 1000.0f, 350.0f, false},
        {"150 on the first wall", 450.0f, 0, 850.0f, 200.0f, true},
        // A hit that names no zone of the house still hurts the house and its garrison.
        {"150 without a zone", 450.0f, -1, 850.0f, 350.0f, true},
        {"150 past the zones", 450.0f, 9, 850.0f, 350.0f, true},
    };
    const auto side = HouseWorld::AddPlayer(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto barn = Make(HouseWorld::kBarn);
        barn->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
        ASSERT_EQ(barn->Garrison.GetCount(), 2);
        // Both start from 100, the number the bounds below are measured from.
        for (const auto& member : barn->Garrison.Members)
            member->Health = 100.0f;
        // All cases share one player, and the flag raised by one of them would pass for an alarm
        // in the next.
        side->Flags &= ~objects::player_flags::kEventPending;
        const math::vec3 point(21.0f, 2.0f, 23.0f);
        barn->OnDirectHit(nullptr, c.damage, 1.0f, c.zone, point, 0.0f);
        EXPECT_FLOAT_EQ(barn->Health, c.houseHealth);
        EXPECT_FLOAT_EQ(barn->Zones[0].Health, c.wallHealth);
        EXPECT_EQ((side->Flags & objects::player_flags::kEventPending) != 0, c.alarm);
        // The part of the dealt damage that reaches the inside. Each of the two men must lose
        // something, but less than half of it; there is no exact figure to test, as the next test
        // shows that the losses differ from man to man.
        const float share =
            c.damage / 3.0f * HouseWorld::HouseDescOf(HouseWorld::kBarn).DamageToInside;
        for (const auto& member : barn->Garrison.Members) {
            EXPECT_LT(member->Health, 100.0f);
            EXPECT_GT(member->Health, 100.0f - share / 2.0f);
        }
    }
}

// Hits the garrison without going through the house. An even split of 100 would cost each man 50;
// each loses less, and not the same amount, though both have the same health and experience.
TEST_F(HouseDamage, TheGarrisonSharesAHitAndItsDeadArePutOut) {
    const auto side = HouseWorld::AddPlayer(1, 1);
    const auto barn = Make(HouseWorld::kBarn);
    barn->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
    const auto first = boost::static_pointer_cast<Soldier>(barn->Garrison.GetMember(0));
    const auto second = Member(barn, 100.0f);
    first->Health = 100.0f;
    // Without experience a soldier loses all of what hits him.
    first->Experience = second->Experience = 0.0f;
    barn->HitGarrison(nullptr, 100.0f);
    for (const auto& member : {first, second}) {
        EXPECT_LT(member->Health, 100.0f);
        EXPECT_GT(member->Health, 50.0f);
    }
    EXPECT_NE(first->Health, second->Health);

    second->Health = 1.0f;
    // Large enough to kill both men. The dead leave the garrison list, but first and second still
    // hold them, so their state can be read afterwards.
    barn->HitGarrison(nullptr, 100000.0f);
    EXPECT_EQ(barn->Garrison.GetCount(), 0);
    for (const auto& member : {first, second})
        EXPECT_TRUE(member->IsDyingOrDead());
    // The last one out leaves the house to nobody.
    EXPECT_EQ(barn->GetPlayer()->Id, 0);
}

// The limit belongs to the leaving side: 1000 - 890 = 110 keeps everybody in, while 1000 - 900 =
// 100, exactly a tenth, sends them out. The second soldier is aggressive in all cases, so one man
// stays when only the first is normal.
TEST_F(HouseDamage, AtATenthOfItsHealthTheGarrisonLeavesButItsAggressiveSoldiers) {
    struct Case {
        const char* name;
        float damage;
        std::int32_t firstBehaviour;
        std::int32_t supplyType;
        std::int32_t staying;
    };
    const Case cases[] = {
        {"above a tenth nobody leaves", 890.0f, objects::UnitTypes::MAIB_Normal, 0, 2},
        {"the normal one leaves", 900.0f, objects::UnitTypes::MAIB_Normal, 0, 1},
        {"aggressive ones stay", 900.0f, objects::UnitTypes::MAIB_Agressive, 0, 2},
        {"repairers leave whatever they are", 900.0f, objects::UnitTypes::MAIB_Agressive, 2, 0},
    };
    const auto side = HouseWorld::AddPlayer(1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The supply type is in the desc both men share, so the value 2 turns the whole crew into
        // repairers. It is set anew for each case, before the crew is made.
        HouseWorld::Desc(HouseWorld::kRifleman).SupplyType = c.supplyType;
        const auto barn = Make(HouseWorld::kBarn);
        barn->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, side);
        const auto first = boost::static_pointer_cast<Soldier>(barn->Garrison.GetMember(0));
        const auto second = Member(barn, 10.0f);
        first->MicroAIBehaviour = c.firstBehaviour;
        second->MicroAIBehaviour = objects::UnitTypes::MAIB_Agressive;
        barn->TakeDamage(nullptr, c.damage);
        EXPECT_FALSE(barn->IsDyingOrDead());
        EXPECT_EQ(barn->Garrison.GetCount(), c.staying);
        EXPECT_EQ(barn->GetPlayer()->Id, c.staying > 0 ? 1 : 0);
    }
    // Takes the last case's value out of the shared desc again.
    HouseWorld::Desc(HouseWorld::kRifleman).SupplyType = 0;
}

// Unlike soldiers killed by a hit on the garrison, those who die with their house stay in its
// list, so the count is still 2 while both are dying or dead.
TEST_F(HouseDamage, TheHouseDiesWithItsGarrisonInItsLists) {
    const auto defenders = HouseWorld::AddPlayer(1, 1);
    const auto attackers = HouseWorld::AddPlayer(2, 2);
    const auto barn = Make(HouseWorld::kBarn);
    barn->AssignCrew({HouseWorld::kRifleman, HouseWorld::kRifleman}, defenders);
    const auto gunner = HouseWorld::MakeSoldier();
    // The kills are counted for the player of the one who did the damage, so the gunner needs a
    // side of his own.
    gunner->SetPlayer(attackers);
    cleanup_.objects.push_back(gunner);
    barn->TakeDamage(gunner, 5000.0f);
    EXPECT_TRUE(barn->IsDyingOrDead());
    // The killer is credited with both soldiers when they die.
    EXPECT_EQ(attackers->KilledStat.Soldiers, 2);
    ASSERT_EQ(barn->Garrison.GetCount(), 2);
    for (const auto& member : barn->Garrison.Members)
        EXPECT_TRUE(member->IsDyingOrDead());
    // Nothing more happens to a dead house.
    barn->OnDirectHit(gunner, 5000.0f, 1.0f, 0, {}, 0.0f);
    // Still the full 350: damage to the house as a whole did not touch the zones, and the direct
    // hit on zone 0 came after its death.
    EXPECT_EQ(barn->Zones[0].Health, 350.0f);
}

// Broken zones are worked out from two sources: a wall with saved health 0, and a roof whose group
// is hidden although it has 10 left. That makes 5 - 2 = 3 intact zones, and none of the effects or
// decals of the first time is made again.
TEST_F(HouseDamage, AReloadedHouseKnowsItsBrokenZonesAndBreaksNothingTwice) {
    const auto barn = Make(HouseWorld::kBarn);
    // Empties the queue, so that the Effects() check below counts only what the restoring adds.
    map::GameMap::Instance().ApplyObjectQueues();
    auto record = std::make_unique<objects::HouseSaveState>();
    // Marks the record as carrying zone damages; the list below has one health for each zone, in
    // zone order.
    record->HouseFlags = objects::HouseSaveState::kDamages;
    record->Damages = {0.0f, 350.0f, 300.0f, 10.0f, 0.0f};
    // The model's looks travel in the object's own record: the roof that came down with the
    // wall is hidden though it kept its health.
    barn->GetModel().SetGroupVisible(barn->Zones[kHdRoof].FrameGroup, false);
    // The house takes the record over, and the local pointer is null from here on.
    barn->SetSaveState(std::move(record));
    barn->RestoreFromSaveState();
    // The basement at 0 never breaks, so it stays counted.
    EXPECT_EQ(Broken(*barn), (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(barn->IntactZones, 3);
    EXPECT_TRUE(barn->FiringPositions.empty());
    EXPECT_EQ(Effects(), 0u);
    EXPECT_EQ(Decals(), 0);
    // The next wall to go collapses the house on time, with no second decal.
    EXPECT_TRUE(barn->DamageZone(kHdWall2, 400.0f));
    EXPECT_EQ(Decals(), 0);
}

// 3000 deals 1000, more than the 350 of the wall, so the wall breaks and the roof follows. Only
// the wall's effect is missing; the roof has the one set by the fixture, which is why a single
// line is logged.
TEST_F(HouseDamage, ABrokenEffectDescIsLoggedAndTheZoneBreaksAllTheSame) {
    HouseWorld::HouseDescOf(HouseWorld::kBarn).WallBreakEffect = L"Effects/missing.dsc";
    const auto barn = Make(HouseWorld::kBarn);
    // Started after the house is made, so that only lines written during the hit are compared.
    testing_support::LogCapture log;
    barn->OnDirectHit(nullptr, 3000.0f, 1.0f, static_cast<std::int32_t>(kHdWall1), {}, 0.0f);
    EXPECT_TRUE(barn->Zones[kHdWall1].Broken);
    EXPECT_TRUE(barn->Zones[kHdRoof].Broken);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "Incorrect EffectDesc(Effects/missing.dsc) in Houses/barn.dsc!"});
}

// A mill: the barn's model and health, and remains of every kind (its own ruin decal aside).
constexpr const wchar_t* kHdMill = L"Houses/mill.dsc";
constexpr const wchar_t* kHdDust = L"Effects/dust.dsc";
constexpr const wchar_t* kHdMillRuin = L"Ruins/mill.dsc";
constexpr const wchar_t* kHdBlast = L"Detonations/blast.dsc";
// The one decal desc the map can read.
constexpr const wchar_t* kHdCrater = L"crater.dcd";

// The houses on a map of 128 m with its leaves, where decals are made and counted, and its
// object index, in the grid of the fixture above.
class HouseOnMap : public ::testing::Test {
protected:
    HouseOnMap() {
        // Relies on the map size and patch size that parameters_ has already put in place: members
        // are initialised before this body runs.
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), 16, 8);
        std::filesystem::create_directories(world_.Root() / "Media/Decals");
        // The directory must exist first. The copy throws if the file is already there, so each
        // test needs a fresh root.
        std::filesystem::copy_file(HV3_TEST_DATA_DIR "/map/decals/crater.dcd",
                                   world_.Root() / "Media/Decals/crater.dcd");
        objects::HouseDesc& barn = HouseWorld::HouseDescOf(HouseWorld::kBarn);
        barn.WallBreakEffect = barn.RoofBreakEffect = barn.SmokeHouseEffect = HouseWorld::kTrigger;

        boost::intrusive_ptr<objects::HouseDesc> mill(new objects::HouseDesc);
        mill->Name = L"Mill";
        mill->Health = 1000.0f;
        mill->ModelFile = L"mill.xmdl";
        // Without a dead decal of its own, the one decal counted after the blast can only come
        // from DecalDescs.
        mill->DeadDecal.clear();
        mill->WallBreakEffect = mill->RoofBreakEffect = mill->SmokeHouseEffect =
            HouseWorld::kTrigger;
        mill->EffectDescs = {kHdDust};
        mill->DecalDescs = {kHdCrater};
        mill->RuinDescs = {kHdMillRuin};
        // Its remains are read with it.
        world_.WriteDesc(kHdDust, new objects::EffectDesc);
        world_.WriteDesc(kHdMillRuin, new objects::RuinDesc);
        world_.WriteDesc(kHdMill, mill);
        HouseWorld::GiveHouseModel(kHdMill, HouseWorld::BarnShape());
        boost::intrusive_ptr<objects::DetonationDesc> blast(new objects::DetonationDesc);
        // A thousand times the mill's health, so whatever share of it arrives, the house is meant
        // to die of this one blast.
        blast->Damage = 1.0e6f;
        blast->Radius = 12.0f;
        world_.WriteDesc(kHdBlast, blast);
    }

    // Static because it is called while the fixture is still being built. The 128 m match the grid
    // of 16 cells of 8 m.
    static map::MapInfoData Parameters() {
        map::MapInfoData data;
        data.MapSize = 128.0f;
        data.PatchSize = 32.0f;
        return data;
    }
    // A house of the desc on the map at (20, 0, 20), in cell (10, 10).
    boost::intrusive_ptr<House> Place(const std::wstring& name) {
        const auto house = HouseWorld::MakeHouse(name, kHdAt);
        map_.RegisterObject(house);
        house->Activate();
        cleanup_.objects.push_back(house);
        return house;
    }
    int CellDecals() {
        return map_test::GridCell(map_.GetGridMap(), 10, 10).TerrainTypeDecalCount >> 4;
    }
    // The objects of the kind the map holds around the house.
    template <class Kind>
    std::size_t OnMap() {
        // Looks 30 m around the house in all categories and counts by dynamic_cast, so objects of
        // classes derived from Kind count as well.
        objects::MapObjectList found;
        map_.FindObjects(kHdAt, 30.0f, found, map::GameMap::kAllCategories,
                         map::GameMap::kAllCategories);
        return static_cast<std::size_t>(
            std::count_if(found.begin(), found.end(), [](const map::MapObjectPtr& object) {
                return dynamic_cast<const Kind*>(object.get()) != nullptr;
            }));
    }

    static inline const math::vec3 kHdAt{20.0f, 0.0f, 20.0f};
    // The order of these members matters: the parameters are set first and given back last, after
    // the cleanup and the world are gone.
    map_test::ScopedMapParameters parameters_{Parameters()};
    HouseWorld world_;
    HouseCleanup cleanup_;
    map::GameMap& map_ = map::GameMap::Instance();
};

// The blast goes off where the mill stands and is run for four ticks. One effect, one ruin and one
// decal afterwards, matching the one entry in each list of the desc, show that later ticks do not
// repeat the remains.
TEST_F(HouseOnMap, ABlastThatBringsTheHouseDownLeavesItsRemainsOnce) {
    // Set before the driver is made, so that each run draws the same random numbers.
    testing_support::TickDriver::SetRandomState(1);
    testing_support::TickDriver driver;
    const auto mill = Place(kHdMill);
    objects::Transformation place;
    place.SetPosition(kHdAt);
    const auto blast =
        boost::static_pointer_cast<objects::Detonation>(objects::CreateGameObject(kHdBlast, place));
    blast->Start(nullptr, -1, -1.0f);
    blast->Activate();
    map_.RegisterObject(blast);
    cleanup_.objects.push_back(blast);
    driver.Run(4);

    ASSERT_TRUE(mill->IsDyingOrDead());
    // The map no longer finds the house by its id; the test's own pointer keeps it alive, so the
    // id can still be read.
    EXPECT_EQ(map_.GetObject(mill->Id), objects::GetNullGameObject());
    EXPECT_EQ(OnMap<objects::Effect>(), 1u);
    EXPECT_EQ(OnMap<objects::Ruin>(), 1u);
    EXPECT_EQ(map_.GetDecals().GetAdded().size(), 1u);
    EXPECT_EQ(CellDecals(), 1);
}

// Lets the same three hits fall on a barn with a readable and with an unreadable dead decal. Only
// the number of decals made and the log may differ, and the failure is logged once, not again at
// each later hit.
TEST_F(HouseOnMap, ADeadDecalThatCannotBeMadeIsLoggedOnceAndTheZonesBreakAllTheSame) {
    struct Case {
        const char* name;
        const wchar_t* decal;
        std::size_t placed;
        std::vector<std::string> log;
    };
    // Either way the cell counts the decal: the map counts it before it makes it.
    const Case cases[] = {
        {"a decal desc the map reads", kHdCrater, 1, {}},
        {"one it cannot read",
         L"missing.dcd",
         0,
         {"Incorrect DecalDesc(missing.dcd) in Houses/barn.dsc!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the cell's count and the list of decals outlive a case, so both are reset before
        // the next barn is placed.
        map_test::GridCell(map_.GetGridMap(), 10, 10).TerrainTypeDecalCount = 0;
        map_.GetDecals().Clear();
        HouseWorld::HouseDescOf(HouseWorld::kBarn).DeadDecal = c.decal;
        const auto barn = Place(HouseWorld::kBarn);
        testing_support::LogCapture log;
        // Each hit on a broken wall, and the next wall, leave it at that.
        for (const std::size_t zone : {kHdWall1, kHdWall1, kHdWall2}) {
            // Declared outside the macro, because the result of the call is checked after it. Only
            // the hit on the second wall may report a collapse; the repeated one on the first wall
            // changes nothing.
            bool collapsed = false;
            EXPECT_NO_THROW(collapsed = barn->DamageZone(zone, 400.0f));
            EXPECT_EQ(collapsed, zone == kHdWall2);
        }
        EXPECT_TRUE(barn->Zones[kHdWall1].Broken);
        EXPECT_TRUE(barn->Zones[kHdWall2].Broken);
        EXPECT_EQ(CellDecals(), 1);
        EXPECT_EQ(map_.GetDecals().GetAdded().size(), c.placed);
        EXPECT_EQ(log.Lines(), c.log);
        // The next case puts its barn on the same spot, so this one has to leave the map first.
        map_.UnregisterObject(*barn);
    }
}

} // namespace
