/*
 * Builds a unit's damage parts from a hand-made tank desc and a model of which only the damage
 * zones are filled, then checks the result field by field. Initialize reads the desc, the model,
 * the object flags and the leaf id; it fills Parts in table order, Table and Zones with the links
 * between them, and the cached part indexes. Queries and save records work on what was built, so
 * tests change the desc before Build() and the damage after it. Building again replaces the parts.
 */
#include <string>
#include <vector>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/Units/UnitDamageParts.h"

#include <gtest/gtest.h>

// A unit's damage parts built from its desc on its model, the queries on them and their save
// records.
namespace {

using objects::DamageHandler;
using objects::DamagePart;
using objects::DamagePartKind;
using objects::UnitDamageParts;

// Damage zones of the model, in model order.
enum DamagePartsTestZone {
    // The values are indexes into the model's DamageZones and the built Zones, so their order is
    // part of the data. They run from 0 to 8, which is why a test unit has 9 zones unless told
    // otherwise.
    ZoneFront,
    ZoneBack,
    ZoneLeft,
    ZoneRight,
    ZoneTurret,
    ZoneChassis,
    ZoneCrew,
    ZoneCargo,
    ZoneEngine
};

boost::intrusive_ptr<models::Model> DamagePartsTestModel(int zoneCount) {
    boost::intrusive_ptr<models::Model> model(new models::Model(L"tank.xmdl"));
    model->DamageZones.resize(static_cast<std::size_t>(zoneCount));
    return model;
}

// A tank desc of health 1000 bound to every zone: body groups 0/1, turret 2/3, the left track
// 4/5, the right track 6 broken in two pieces 7 and 8, gun 9/10.
boost::intrusive_ptr<objects::TankDesc> DamagePartsTestDesc() {
    boost::intrusive_ptr<objects::TankDesc> desc(new objects::TankDesc);
    desc->Health = 1000.0f;
    // Five different values, so that a zone's armour in the result shows which entry was picked
    // for it.
    desc->Armour = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    objects::UnitDesc::DamageParts& parts = desc->Parts;
    parts.FrontZone = ZoneFront;
    parts.BackZone = ZoneBack;
    parts.LeftZone = ZoneLeft;
    parts.RightZone = ZoneRight;
    parts.TurretZone = ZoneTurret;
    parts.ChassisZone = ZoneChassis;
    parts.CrewZone = ZoneCrew;
    parts.CargoZone = ZoneCargo;
    parts.EngineZone = ZoneEngine;
    parts.BodyGroup = 0;
    parts.BodyDestroyedGroup = 1;
    parts.TurretGroup = 2;
    parts.TurretDestroyedGroup = 3;
    parts.LeftTrackGroup = 4;
    parts.LeftTrackDestroyedGroup = 5;
    parts.RightTrackGroup = 6;
    parts.RightTrackDestroyedGroup = 7;
    parts.RightTrackSecondDestroyedGroup = 8;
    parts.GunGroup = 9;
    parts.GunDestroyedGroup = 10;
    return desc;
}

// Keeps desc, model and damage together for one unit. The constructor only sets the model; a test
// can edit desc first and then call Build(), and may call it again with other flags.
struct DamagePartsTestUnit {
    explicit DamagePartsTestUnit(int zoneCount = 9) {
        model.SetModel(DamagePartsTestModel(zoneCount));
    }
    // The leaf id selects the set of parts: the same desc and model give eight parts as a tank,
    // two as a cannon and none as an airfield.
    void Build(std::uint32_t objectFlags = 0, int leafId = descs::kTankLeaf) {
        damage.Initialize(*desc, model, objectFlags, leafId);
    }

    boost::intrusive_ptr<objects::TankDesc> desc = DamagePartsTestDesc();
    objects::ObjectModel model;
    UnitDamageParts damage;
};

// A part as the table of kinds builds it.
struct ExpectedPart {
    DamagePartKind kind;
    int zone;
    float armour;
    float limit;
    float crew, passenger, forward, splash, general;
    int intact, destroyed;
    DamageHandler onDestroyed, firstInside, secondInside, forwardHandler;
};

// Compares a freshly built set with the expected parts, position by position, and follows the link
// back from each part's zone. An ASSERT here leaves only this helper; the calling test goes on.
void ExpectDamageParts(const UnitDamageParts& damage, const std::vector<ExpectedPart>& expected) {
    ASSERT_EQ(damage.Parts.size(), expected.size());
    ASSERT_EQ(damage.GetDamagePartCount(), static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "part " << i);
        const ExpectedPart& e = expected[i];
        const DamagePart& part = damage.Parts[i];
        EXPECT_EQ(damage.Table[i], static_cast<std::int32_t>(i));
        EXPECT_EQ(part.Kind, e.kind);
        EXPECT_EQ(part.Damage, 0.0f);
        EXPECT_FLOAT_EQ(part.Limit, e.limit);
        EXPECT_EQ(part.CrewFactor, e.crew);
        EXPECT_EQ(part.PassengerFactor, e.passenger);
        EXPECT_EQ(part.ForwardFactor, e.forward);
        EXPECT_EQ(part.SplashFactor, e.splash);
        EXPECT_EQ(part.GeneralFactor, e.general);
        EXPECT_EQ(part.IntactGroup, e.intact);
        EXPECT_EQ(part.ShownGroup, e.intact);
        EXPECT_EQ(part.DestroyedGroup, e.destroyed);
        EXPECT_EQ(part.OnDestroyed, e.onDestroyed);
        EXPECT_EQ(part.FirstInside, e.firstInside);
        EXPECT_EQ(part.SecondInside, e.secondInside);
        EXPECT_EQ(part.Forward, e.forwardHandler);
        EXPECT_FALSE(part.Destroyed);
        ASSERT_LT(static_cast<std::size_t>(e.zone), damage.Zones.size());
        EXPECT_EQ(damage.Zones[static_cast<std::size_t>(e.zone)].Part,
                  static_cast<std::int32_t>(i));
        EXPECT_EQ(damage.Zones[static_cast<std::size_t>(e.zone)].Armour, e.armour);
    }
    // Table has a fixed number of slots, kMaxParts; those past the last part must read -1.
    for (std::size_t i = expected.size(); i < UnitDamageParts::kMaxParts; ++i)
        EXPECT_EQ(damage.Table[i], -1);
}

TEST(UnitDamageParts, ATankGetsEveryPartInTheTablesOrder) {
    using H = DamageHandler;
    using K = DamagePartKind;
    DamagePartsTestUnit unit;
    // Stale values planted before the build, so that the zeros checked at the end prove that
    // Initialize resets them.
    unit.damage.AshesValue = 0.5f;
    unit.damage.Timers = {1, 2, 3, 4};
    unit.Build();
    // Armour: Default 1, Front 2, Back 3, Side 4, Turret 5.
    ExpectDamageParts(unit.damage,
                      {
                          {K::Hull, ZoneFront, 2.0f, 1000.0f, 0.1f, 0, 0, 1.0f, 1.0f, 0, 1,
                           H::SwitchPartAnimation, H::DamageCrew, H::None, H::None},
                          {K::Engine, ZoneBack, 3.0f, 20.0f, 0, 0, 0.5f, 0.1f, 1.0f, -1, -1,
                           H::OnEngineFire, H::None, H::None, H::ForwardHitToHull},
                          {K::LeftTrack, ZoneLeft, 4.0f, 100.0f, 0.1f, 0, 0.5f, 0.1f, 0.0f, 4, 5,
                           H::OnLeftTrackDestroyed, H::DamageCrew, H::None, H::ForwardHitToHull},
                          {K::RightTrack, ZoneRight, 4.0f, 100.0f, 0.1f, 0, 0.5f, 0.1f, 0.0f, 6, 7,
                           H::OnRightTrackDestroyed, H::DamageCrew, H::None, H::ForwardHitToHull},
                          {K::Turret, ZoneTurret, 5.0f, 1000.0f, 0.2f, 0, 0.5f, 0.5f, 1.5f, 2, 3,
                           H::SwitchPartAnimation, H::DamageCrew, H::None, H::ForwardHitToHull},
                          {K::Chassis, ZoneChassis, 1.0f, 100.0f, 0.1f, 0, 0, 1.0f, 1.0f, -1, -1,
                           H::OnImmobilized, H::DamageCrew, H::None, H::None},
                          {K::CrewCompartment, ZoneCrew, 1.0f, 1000.0f, 2.0f, 0, 0, 1.0f, 1.0f, 0,
                           1, H::SwitchPartAnimation, H::DamageCrew, H::None, H::None},
                          {K::Cargo, ZoneCargo, 1.0f, 0.0f, 0, 2.0f, 0, 1.0f, 1.0f, -1, -1, H::None,
                           H::None, H::DamagePassengers, H::None},
                      });
    // The engine came from the back zone: the engine zone keeps the default armour.
    EXPECT_EQ(unit.damage.Zones[ZoneEngine].Part, -1);
    EXPECT_EQ(unit.damage.Zones[ZoneEngine].Armour, 1.0f);
    EXPECT_EQ(unit.damage.Zones[ZoneEngine].Zone, static_cast<std::int32_t>(ZoneEngine));
    // The cached indexes are positions in Parts, here left track 2, right track 3, engine 1 and
    // chassis 5. They shift if a part is added ahead of them.
    EXPECT_EQ(unit.damage.LeftTrackPart, 2);
    EXPECT_EQ(unit.damage.RightTrackPart, 3);
    EXPECT_EQ(unit.damage.EnginePart, 1);
    EXPECT_EQ(unit.damage.ChassisPart, 5);
    EXPECT_EQ(unit.damage.AshesValue, 0.0f);
    EXPECT_EQ(unit.damage.Timers, (std::array<std::int32_t, 4>{0, 0, 0, 0}));

    // Binding again rebuilds rather than adds.
    unit.Build();
    EXPECT_EQ(unit.damage.Parts.size(), 8u);
    // One more zone than parts, since the back zone feeds the engine and the engine zone stays
    // without a part.
    EXPECT_EQ(unit.damage.Zones.size(), 9u);
}

TEST(UnitDamageParts, PartsFollowTheZonesAndGroupsTheModelHas) {
    using H = DamageHandler;
    using K = DamagePartKind;
    DamagePartsTestUnit unit;
    objects::UnitDesc::DamageParts& parts = unit.desc->Parts;
    parts.BackZone = -1;                // the engine zone then feeds the engine
    parts.LeftTrackDestroyedGroup = -1; // a track without a destroyed look is no part
    parts.RightTrackGroup = -1;         // nor one without its group
    parts.TurretZone = parts.ChassisZone = parts.CrewZone = parts.CargoZone = -1;
    unit.Build();
    // The engine now has armour 1, the default, where the back zone gave it 3: the armour follows
    // the zone, not the part.
    ExpectDamageParts(unit.damage,
                      {
                          {K::Hull, ZoneFront, 2.0f, 1000.0f, 0.1f, 0, 0, 1.0f, 1.0f, 0, 1,
                           H::SwitchPartAnimation, H::DamageCrew, H::None, H::None},
                          {K::Engine, ZoneEngine, 1.0f, 20.0f, 0, 0, 0.5f, 0.1f, 1.0f, -1, -1,
                           H::OnEngineFire, H::None, H::None, H::ForwardHitToHull},
                      });
    EXPECT_EQ(unit.damage.LeftTrackPart, -1);
    EXPECT_EQ(unit.damage.RightTrackPart, -1);
    EXPECT_EQ(unit.damage.ChassisPart, -1);
    EXPECT_EQ(unit.damage.EnginePart, 1);

    // A zone the model does not have makes no part.
    DamagePartsTestUnit small(2);
    // Only zones 0 and 1 exist, front and back. They feed the hull and the engine; the desc's
    // other indexes, 2 to 8, lie outside the model and are passed over.
    small.Build();
    EXPECT_EQ(small.damage.GetDamagePartCount(), 2); // hull and engine
    EXPECT_EQ(small.damage.Zones.size(), 2u);
}

TEST(UnitDamageParts, ACannonGetsAGunAndACrewPart) {
    using H = DamageHandler;
    using K = DamagePartKind;
    DamagePartsTestUnit unit;
    unit.Build(0, descs::kCannonLeaf);
    // The front zone yields a turret with the gun groups 9 and 10 in place of a hull. Both zones
    // carry the front armour 2, although the back zone had 3 on the tank.
    ExpectDamageParts(unit.damage,
                      {
                          {K::Turret, ZoneFront, 2.0f, 1000.0f, 0.1f, 0, 0, 1.0f, 1.0f, 9, 10,
                           H::SwitchPartAnimation, H::DamageCrewShare, H::None, H::None},
                          {K::CrewCompartment, ZoneBack, 2.0f, 0.0f, 0.5f, 0, 0, 1.0f, 1.0f, -1, -1,
                           H::None, H::DamageCrewShare, H::None, H::None},
                      });
}

TEST(UnitDamageParts, AirfieldsInfantryAndHealthlessObjectsGetNoParts) {
    using K = DamagePartKind;
    DamagePartsTestUnit airfield;
    airfield.damage.Timers = {1, 1, 1, 1};
    airfield.Build(0, descs::kAirfieldLeaf);
    EXPECT_EQ(airfield.damage.GetDamagePartCount(), 0);
    EXPECT_TRUE(airfield.damage.Parts.empty());
    EXPECT_EQ(airfield.damage.Zones.size(), 9u); // the zones still get their armour
    // Default armour, although the tank's front zone has 2: the value for the front is not applied
    // here.
    EXPECT_EQ(airfield.damage.Zones[ZoneFront].Armour, 1.0f);
    EXPECT_EQ(airfield.damage.Timers[0], 0);

    for (const std::uint32_t flags :
         {objects::object_flags::kSoldier, objects::object_flags::kNoHealth}) {
        SCOPED_TRACE(flags);
        DamagePartsTestUnit unit;
        // The first build leaves parts, table entries and zones behind, so the empty results below
        // show that the second one clears them.
        unit.Build(); // built once, then the flag appears
        unit.damage.AshesValue = 0.25f;
        unit.damage.Timers = {5, 5, 5, 5};
        unit.Build(flags);
        EXPECT_EQ(unit.damage.GetDamagePartCount(), 0);
        EXPECT_EQ(unit.damage.Table[0], -1);
        EXPECT_TRUE(unit.damage.Parts.empty());
        EXPECT_TRUE(unit.damage.Zones.empty());
        // They stop before the timers and the ashes.
        EXPECT_EQ(unit.damage.AshesValue, 0.25f);
        EXPECT_EQ(unit.damage.Timers[2], 5);
        float ratio = 1.0f;
        EXPECT_EQ(unit.damage.GetDamagePart(0, ratio), K::None);
        EXPECT_EQ(ratio, 0.0f);
    }
}

TEST(UnitDamageParts, GetDamagePartGivesTheKindAndTheShareOfTheLimit) {
    using K = DamagePartKind;
    DamagePartsTestUnit unit;
    unit.Build();
    // 5 of 20 gives the 0.25 expected below.
    unit.damage.Parts[1].Damage = 5.0f; // engine, limit 20
    // The cargo's limit is 0, so there is nothing to divide by; its ratio is 0 despite the damage
    // of 9.
    unit.damage.Parts[7].Damage = 9.0f; // cargo never breaks
    struct Case {
        std::int32_t index;
        DamagePartKind kind;
        float ratio;
    };
    for (const Case& c :
         {Case{1, K::Engine, 0.25f}, Case{0, K::Hull, 0.0f}, Case{7, K::Cargo, 0.0f},
          Case{8, K::None, 0.0f}, Case{-1, K::None, 0.0f}, Case{16, K::None, 0.0f}}) {
        SCOPED_TRACE(c.index);
        // A start value that no case expects, so a call that leaves the ratio unwritten is
        // noticed, also for indexes out of range: 8 is the first one past the eight parts.
        float ratio = -1.0f;
        EXPECT_EQ(unit.damage.GetDamagePart(c.index, ratio), c.kind);
        EXPECT_EQ(ratio, c.ratio);
    }
    EXPECT_EQ(unit.damage.GetPartAt(8), nullptr);
    EXPECT_EQ(unit.damage.GetPartAt(2)->Kind, K::LeftTrack);
    // The pointer leads into Parts itself, so it must not be kept across another Build().
    EXPECT_EQ(unit.damage.FindPart(K::Chassis), &unit.damage.Parts[5]);
}

TEST(UnitDamageParts, SaveRecordsCarryTheDamagedPartsAndTheirTimers) {
    using K = DamagePartKind;
    DamagePartsTestUnit unit;
    unit.Build();
    unit.damage.Parts[0].Damage = 40.0f;  // hull: no timer of its own
    unit.damage.Parts[2].Damage = 120.0f; // left track
    unit.damage.Parts[5].Damage = 1e-6f;  // chassis: within epsilon of 0, not saved
    unit.damage.Timers[UnitDamageParts::LeftTrackTimer] = 250;
    // This timer is not saved, because its part, the chassis, is left out for want of damage.
    unit.damage.Timers[UnitDamageParts::ImmobilizedTimer] = 80;
    const auto saved = unit.damage.FillSaveStates();
    ASSERT_EQ(saved.size(), 2u);
    // The ids in a record belong to the kind, not to the position: the hull at position 0 is saved
    // as 1 and the left track at position 2 as 4. A record can therefore be matched on a unit
    // whose parts sit elsewhere.
    EXPECT_EQ(saved[0].DamagePartId, 1);
    EXPECT_EQ(saved[0].Damage, 40.0f);
    EXPECT_EQ(saved[0].Timeout, 0);
    EXPECT_EQ(saved[1].DamagePartId, 4);
    EXPECT_EQ(saved[1].Damage, 120.0f);
    EXPECT_EQ(saved[1].Timeout, 250);

    // Restored onto a unit whose model has no tracks: the track's record is skipped, a
    // timeout of 0 leaves the timer, an unknown kind changes nothing.
    DamagePartsTestUnit restored;
    restored.desc->Parts.LeftTrackGroup = -1;
    restored.Build();
    restored.damage.Timers[UnitDamageParts::EngineFireTimer] = 33;
    auto records = saved;
    records.push_back({2, 7.0f, 0});
    records.push_back({42, 1.0f, 9});
    restored.damage.RestoreSaveStates(records);
    EXPECT_EQ(restored.damage.FindPart(K::Hull)->Damage, 40.0f);
    EXPECT_EQ(restored.damage.FindPart(K::LeftTrack), nullptr);
    // The record's 250 is dropped with the record: without the part, its timer is not set either.
    EXPECT_EQ(restored.damage.Timers[UnitDamageParts::LeftTrackTimer], 0);
    EXPECT_EQ(restored.damage.FindPart(K::Engine)->Damage, 7.0f);
    EXPECT_EQ(restored.damage.Timers[UnitDamageParts::EngineFireTimer], 33);
    // Hull 40 and engine 7 are the two; the skipped records left nothing to be saved.
    EXPECT_EQ(restored.damage.FillSaveStates().size(), 2u);
}

} // namespace
