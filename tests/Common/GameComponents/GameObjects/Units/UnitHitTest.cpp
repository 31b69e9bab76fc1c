// Hits on units: the parts they reach, what passes inside and to the hull, the health, ashes,
// voices and experience they cost, the alarm and the crater of a blast, the fire, the tracks and
// their healing, and repair.
#include <algorithm>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "DamageWorld.h"

namespace {

using damage_testing::DamagePart;
using damage_testing::DamagePartKind;
using objects::GameObjectPtr;
namespace rf = damage_testing::rf;

// How often the log names the voice or sound.
int HtOccurrences(const std::string& text, const std::string& name) {
    int count = 0;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        ++count;
    return count;
}

class UnitHit : public damage_testing::DamageWorld {
protected:
    // A detonation of the radius started on the terrain type at the point, gone off at once.
    static void Blast(const math::vec3& at, float radius, std::int32_t terrain) {
        static_cast<objects::DetonationDesc&>(object_testing::ObjectWorld::Desc(kDetonation))
            .Radius = radius;
        objects::Transformation place;
        place.SetPosition(at);
        auto blast = boost::static_pointer_cast<objects::Detonation>(
            objects::CreateGameObject(kDetonation, place));
        blast->Start(nullptr, terrain, -1.0f);
        blast->Activate();
        blast->SetTimeToDamage(1);
        blast->Live(1);
    }
    // A soldier's health after taking a random share of the scale as its carrier's crew.
    static float HtMemberAfter(math::RandomGenerator& draws, float health, float scale) {
        const float share = draws.NextFloat(scale);
        return share < 1.0f ? health : health - share;
    }
};

TEST_F(UnitHit, AnEngineOnFireBurnsTheHealthUntilItsTimeIsUpOrItIsRepaired) {
    struct Case {
        const char* name;
        int repairAt; // tick of a repair of 150 (25 off each of the six parts); -1 none
        int burntOutAt;
        float healthAfter;
    };
    // The hit costs 30; the fire then 1 every 10 ticks, from the tick of the hit on. The
    // repair fills the health up and the engine burns once more before it is out.
    const Case cases[] = {{"burns out", -1, 600, 1000.0f - 30.0f - 60.0f},
                          {"repaired", 100, 101, 1000.0f - 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tank = Tank();
        tank->OnDirectHit(nullptr, 60.0f, 0.0f, ZoneBack, {}, 5.0f);
        DamagePart& engine = PartOf(*tank, DamagePartKind::Engine);
        EXPECT_EQ(engine.Limit, 20.0f);
        EXPECT_EQ(engine.Damage, 30.0f);
        // Half of the hit goes on to the hull.
        EXPECT_EQ(PartOf(*tank, DamagePartKind::Hull).Damage, 15.0f);
        ASSERT_TRUE(tank->RuntimeFlags & rf::kEngineOnFire);
        int tick = 0;
        while (tank->RuntimeFlags & rf::kEngineOnFire && tick < 700) {
            if (tick == c.repairAt) tank->Repair(150.0f);
            driver_.Step();
            ++tick;
        }
        EXPECT_EQ(tick, c.burntOutAt);
        EXPECT_FLOAT_EQ(tank->Health, c.healthAfter);
        EXPECT_EQ(engine.Damage, 0.0f);
        EXPECT_FALSE(engine.Destroyed);
        Remove(tank);
    }
}

TEST_F(UnitHit, ABlastHitsTheZonesItReachesByTheirClosenessOrElseTheWholeUnit) {
    struct Case {
        const char* name;
        std::vector<models::Model::DamageZoneHit> zones;
        float hull;
        float engine;
    };
    // A blast of 100 whose centre lies 2 off the zones' points in a radius of 4: closeness
    // 0.5, on armour 1 a fifth of that power, 10, for each zone it reaches.
    const Case cases[] = {{"front and back", {{ZoneFront, {}}, {ZoneBack, {}}}, 10.0f, 1.0f},
                          {"no zones listed", {}, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tank = Tank();
        tank->OnSplashHit(nullptr, 100.0f, 0.0f, c.zones, tank->GetPosition() + math::vec3(2, 0, 0),
                          4.0f);
        EXPECT_FLOAT_EQ(PartOf(*tank, DamagePartKind::Hull).Damage, c.hull);
        EXPECT_FLOAT_EQ(PartOf(*tank, DamagePartKind::Engine).Damage, c.engine);
        const float taken = c.zones.empty() ? 10.0f : 10.0f * c.zones.size();
        EXPECT_FLOAT_EQ(tank->Health, kHealth - taken);
        Remove(tank);
    }
    // A detonation's blast comes the same way.
    const auto tank = Tank();
    objects::Transformation place;
    place.SetPosition(tank->GetPosition() + math::vec3(1, 0, 0));
    auto blast = boost::static_pointer_cast<objects::Detonation>(
        objects::CreateGameObject(kDetonation, place));
    static_cast<objects::DetonationDesc&>(object_testing::ObjectWorld::Desc(kDetonation)).Damage =
        200.0f;
    blast->Activate();
    blast->SetTimeToDamage(1);
    blast->Live(1);
    EXPECT_LT(tank->Health, kHealth);
    EXPECT_GT(PartOf(*tank, DamagePartKind::Hull).Damage, 0.0f);
}

// The units whose spheres meet a sphere of the larger of the radius plus 12 and twice the
// radius hear of the blast.
TEST_F(UnitHit, ABlastAlarmsTheUnitsTwelveBeyondItsRadiusOrTwiceItsRadiusAway) {
    struct Case {
        float radius;
        float beyond; // from the unit's sphere to the alarm's edge
        bool alarmed;
    };
    const Case cases[] = {
        {4.0f, -0.5f, true}, {4.0f, 0.5f, false}, {20.0f, -0.5f, true}, {20.0f, 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.beyond);
        const auto tank = Tank();
        math::vec3 centre;
        float reach = 0.0f;
        ASSERT_TRUE(tank->GetBoundingSphere(centre, reach));
        tank->LastAttackedTick = -1;
        const float alarm = std::max(c.radius + 12.0f, 2.0f * c.radius);
        Blast(centre + math::vec3(alarm + reach + c.beyond, 0, 0), c.radius, 14);
        EXPECT_EQ(tank->LastAttackedTick != -1, c.alarmed);
        Remove(tank);
    }
}

// On terrain types up to 9 a blast leaves a crater of its terrain's decals (here one that does
// not load, which is logged); on the others none.
TEST_F(UnitHit, ABlastLeavesACraterOnlyOnTheTerrainTypesUpToNine) {
    auto& detonation =
        static_cast<objects::DetonationDesc&>(object_testing::ObjectWorld::Desc(kDetonation));
    for (const std::int32_t terrain : {9, 10}) {
        SCOPED_TRACE(terrain);
        detonation.Terrains[static_cast<std::size_t>(terrain)].DecalDescs = {L"none.dcd"};
        testing_support::LogCapture log;
        Blast(CellPoint(2, 2), 0.0f, terrain);
        EXPECT_EQ(
            HtOccurrences(log.Text(), "Incorrect DecalDesc(none.dcd) in Detonations/blast.dsc!"),
            terrain <= 9 ? 1 : 0);
    }
}

TEST_F(UnitHit, ATrackHitPassesAShareToTheCrewAndHalfToTheHullAsASplash) {
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    desc.DamageToInside = 10.0f;
    const auto tank = Tank();
    const std::vector<GameObjectPtr> crew = tank->Crew.Members;
    ASSERT_EQ(crew.size(), 2u);
    // The crew takes DamageToInside × 40 × 0.1 = 40 from the track, then DamageToInside ×
    // 20 × 0.1 from the hull: shares of amount / 1000 × 166, drawn from the last member to
    // the first.
    math::RandomGenerator draws = math::GetGameRandom();
    float last = HtMemberAfter(draws, 100.0f, 40.0f / kHealth * 166.0f);
    float first = HtMemberAfter(draws, 100.0f, 40.0f / kHealth * 166.0f);
    last = HtMemberAfter(draws, last, 20.0f / kHealth * 166.0f);
    first = HtMemberAfter(draws, first, 20.0f / kHealth * 166.0f);
    tank->OnDirectHit(nullptr, 80.0f, 0.0f, ZoneLeft, {}, 5.0f);
    EXPECT_EQ(PartOf(*tank, DamagePartKind::LeftTrack).Damage, 40.0f);
    EXPECT_EQ(PartOf(*tank, DamagePartKind::Hull).Damage, 20.0f);
    EXPECT_FLOAT_EQ(crew[1]->Health, last);
    EXPECT_FLOAT_EQ(crew[0]->Health, first);
    EXPECT_FALSE(tank->RuntimeFlags & rf::kLeftTrackDestroyed) << "40 is below the limit of 100";
    EXPECT_EQ(tank->Health, kHealth - 40.0f);
}

TEST_F(UnitHit, FifteenIsTheHitThatBurnsAndSpeaks) {
    for (const float amount : {14.0f, 15.0f}) {
        SCOPED_TRACE(amount);
        const auto tank = Tank();
        testing_support::LogCapture log;
        tank->TakeDamage(nullptr, amount);
        const bool burns = amount >= 15.0f;
        EXPECT_EQ(tank->Health, kHealth - amount);
        EXPECT_FLOAT_EQ(tank->PartDamage.AshesValue, burns ? 0.04f : 0.0f);
        EXPECT_FLOAT_EQ(Ashes(*tank), burns ? 0.04f : 0.0f);
        EXPECT_EQ(HtOccurrences(log.Text(), ".damage\""), burns ? 1 : 0);
        Remove(tank);
    }
}

TEST_F(UnitHit, HitsBurnAUnitUpTo0_6AndItsDeathAtLeast0_7) {
    const auto tank = Tank();
    for (int i = 0; i < 20; ++i)
        tank->TakeDamage(nullptr, 20.0f);
    EXPECT_FLOAT_EQ(tank->PartDamage.AshesValue, 0.6f);
    EXPECT_FLOAT_EQ(Ashes(*tank), 0.6f);
    tank->TakeDamage(nullptr, kHealth);
    EXPECT_TRUE(tank->IsDyingOrDead());
    EXPECT_GE(Ashes(*tank), 0.7f);
    EXPECT_LE(Ashes(*tank), 1.0f);
}

TEST_F(UnitHit, AGunsCrewSharesAHitByHeads) {
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    desc.Crew = 4;
    desc.CrewDescriptors.resize(4);
    const auto gun = Place<path_testing::PwCannon>(CellPoint(2, 2));
    ASSERT_EQ(gun->Crew.GetCount(), 4);
    DamagePart* part = gun->PartDamage.GetPartAt(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->FirstInside, objects::DamageHandler::DamageCrewShare);
    math::RandomGenerator draws = math::GetGameRandom();
    std::vector<float> expected(4);
    for (int member = 3; member >= 0; --member)
        expected[member] = HtMemberAfter(draws, 100.0f, 50.0f);
    gun->DamageCrewShare(nullptr, 2.0f);
    for (int member = 0; member < 4; ++member) {
        SCOPED_TRACE(member);
        const float health = gun->Crew.Members[member]->Health;
        EXPECT_FLOAT_EQ(health, expected[member]);
        EXPECT_GE(health, 50.0f);
    }
}

TEST_F(UnitHit, DeadMembersArePutOutAndAGunWithoutItsCrewIsDropped) {
    const auto tractor = Tank();
    const auto gun = Place<path_testing::PwCannon>(CellPoint(2, 2) + math::vec3(6, 0, 0));
    Board(*tractor, 2);
    tractor->CannonCrew = tractor->Passengers.Members;
    tractor->SetChild(gun);
    gun->SetParent(tractor);
    tractor->EnabledOrders |= objects::order_bits::kUnload;
    const std::vector<GameObjectPtr> passengers = tractor->Passengers.Members;
    // Shares of up to 100000 / 1000 × 166: both riflemen of health 100 die of them.
    EXPECT_EQ(PartOf(*tractor, DamagePartKind::Cargo).SecondInside,
              objects::DamageHandler::DamagePassengers);
    tractor->DamagePassengers(nullptr, 100000.0f);
    EXPECT_EQ(tractor->Passengers.GetCount(), 0);
    for (const GameObjectPtr& passenger : passengers) {
        EXPECT_TRUE(passenger->IsDyingOrDead());
        EXPECT_FALSE(passenger->GameObjectFlags & objects::object_flags::kPassenger);
        EXPECT_FALSE(passenger->GetHolder());
    }
    EXPECT_TRUE(tractor->CannonCrew.empty());
    EXPECT_FALSE(tractor->Child);
    EXPECT_FALSE(gun->Parent);
    EXPECT_FALSE(tractor->EnabledOrders & objects::order_bits::kUnload);
}

TEST_F(UnitHit, TracksHealWithTimeOnlyWhileTheUnitIsManned) {
    for (const bool manned : {true, false}) {
        SCOPED_TRACE(manned ? "manned" : "crew gone");
        const auto tank = Tank();
        tank->OnDirectHit(nullptr, 220.0f, 0.0f, ZoneLeft, {}, 5.0f);
        ASSERT_TRUE(tank->RuntimeFlags & rf::kLeftTrackDestroyed);
        EXPECT_FALSE(Shown(*tank, GroupLeftTrack));
        EXPECT_TRUE(Shown(*tank, GroupLeftTrackDestroyed));
        EXPECT_FALSE(tank->CanMove());
        if (!manned) tank->ClearCrew();
        driver_.Run(299);
        EXPECT_TRUE(tank->RuntimeFlags & rf::kLeftTrackDestroyed);
        driver_.Step();
        EXPECT_EQ((tank->RuntimeFlags & rf::kLeftTrackDestroyed) == 0, manned);
        EXPECT_EQ(Shown(*tank, GroupLeftTrack), manned);
        EXPECT_EQ(Shown(*tank, GroupLeftTrackDestroyed), !manned);
        EXPECT_EQ(tank->CanMove(), manned);
        Remove(tank);
    }
}

TEST_F(UnitHit, OnlyTheFirstLossOfMobilityStopsTheUnitAndSaysSo) {
    const auto tank = Tank();
    testing_support::LogCapture log;
    struct Step {
        const char* name;
        Zone zone;
        int voices;
    };
    // Each hit of 110 breaks its track (limit 100).
    const Step steps[] = {{"left track lost", ZoneLeft, 1},
                          {"right track lost while the left is down", ZoneRight, 1},
                          {"left track hit again", ZoneLeft, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tank->OnDirectHit(nullptr, 220.0f, 0.0f, step.zone, {}, 5.0f);
        EXPECT_EQ(HtOccurrences(log.Text(), ".immobilized\""), step.voices);
    }
    driver_.Run(300);
    ASSERT_FALSE(tank->RuntimeFlags & (rf::kLeftTrackDestroyed | rf::kRightTrackDestroyed));
    EXPECT_TRUE(tank->CanMove());
    tank->OnDirectHit(nullptr, 220.0f, 0.0f, ZoneRight, {}, 5.0f);
    EXPECT_EQ(HtOccurrences(log.Text(), ".immobilized\""), 2) << "healed, then lost anew";
    EXPECT_FALSE(tank->CanMove());
}

TEST_F(UnitHit, ARestoredUnitAppliesItsDestroyedPartsAgain) {
    const auto tank = Tank();
    PartOf(*tank, DamagePartKind::LeftTrack).Damage = 150.0f;
    PartOf(*tank, DamagePartKind::Engine).Damage = 30.0f;
    PartOf(*tank, DamagePartKind::Hull).Damage = 1200.0f;
    tank->PartDamage.Timers[objects::UnitDamageParts::EngineFireTimer] = 250;
    tank->PartDamage.Timers[objects::UnitDamageParts::LeftTrackTimer] = 40;
    tank->UpdateDamageParts();
    EXPECT_TRUE(tank->RuntimeFlags & rf::kLeftTrackDestroyed);
    EXPECT_TRUE(tank->RuntimeFlags & rf::kEngineOnFire);
    EXPECT_FALSE(Shown(*tank, GroupLeftTrack));
    EXPECT_TRUE(Shown(*tank, GroupLeftTrackDestroyed));
    EXPECT_FALSE(Shown(*tank, GroupBody));
    EXPECT_TRUE(Shown(*tank, GroupBodyDestroyed));
    EXPECT_FALSE(tank->CanMove());
    // The timers go on where they were: the fire too.
    EXPECT_EQ(tank->PartDamage.Timers[objects::UnitDamageParts::EngineFireTimer], 250);
    EXPECT_EQ(tank->PartDamage.Timers[objects::UnitDamageParts::LeftTrackTimer], 40);
    EXPECT_EQ(PartOf(*tank, DamagePartKind::Hull).Damage, 1200.0f);
}

TEST_F(UnitHit, RepairBringsTheHullAndTurretBack) {
    const auto tank = Tank();
    tank->DamageParts(2000.0f);
    EXPECT_TRUE(Shown(*tank, GroupBodyDestroyed));
    EXPECT_TRUE(Shown(*tank, GroupTurretDestroyed));
    EXPECT_FALSE(Shown(*tank, GroupTurret));
    tank->TakeDamage(nullptr, 500.0f);
    driver_.Step();
    EXPECT_TRUE(Shown(*tank, GroupBodyDestroyed)) << "no healing by time";
    // Six parts: each loses a sixth; the turret took 3000.
    EXPECT_FALSE(tank->Repair(100.0f));
    EXPECT_TRUE(tank->Repair(15000.0f));
    EXPECT_EQ(tank->Health, kHealth);
    driver_.Step();
    EXPECT_TRUE(Shown(*tank, GroupBody));
    EXPECT_FALSE(Shown(*tank, GroupBodyDestroyed));
    EXPECT_TRUE(Shown(*tank, GroupTurret));
    EXPECT_FALSE(Shown(*tank, GroupTurretDestroyed));
    EXPECT_EQ(PartOf(*tank, DamagePartKind::Turret).Damage, 0.0f);
}

TEST_F(UnitHit, TheAttackersCrewLearnsFromTheHealthItTookAndMoreFromAKill) {
    objects::VehicleDesc& desc = unit_testing::UnitWorld::TruckDesc();
    desc.Score = 50;
    desc.ExperiencePerWound = 0.0f;
    const auto attacker = Tank(CellPoint(1, 1));
    const auto enemy = object_testing::ObjectWorld::AddPlayer(2, 2);
    attacker->SetPlayer(enemy);
    const auto target = Tank();
    // The two members share what the crew gains.
    target->TakeDamage(attacker, 100.0f);
    EXPECT_FLOAT_EQ(attacker->GetCrewExperience(), 100.0f / 2.0f);
    // Equal scores: the kill is worth 1000 more.
    target->TakeDamage(attacker, 2000.0f);
    EXPECT_TRUE(target->IsDyingOrDead());
    EXPECT_FLOAT_EQ(attacker->GetCrewExperience(), (100.0f + 900.0f + 1000.0f) / 2.0f);
    // The tank and its crew, killed at their seats, count as the attacker's side's kills.
    EXPECT_EQ(enemy->KilledStat.Total, 3);
}

} // namespace
