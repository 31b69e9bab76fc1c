// A unit's guns driven tick by tick: bursts, particles and sounds, hits and explosions, the
// flight time of a shot, ammunition, secondary fire and the stops of firing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ArmamentFixture.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "MovingWorld.h"

namespace {

using objects::Armament;
using path_testing::PwVehicle;

// The fixture stores a detonation desc under this name, but the guns do not use it by default. A
// test that wants explosions names it in its gun desc; without it a hit leaves none.
constexpr const wchar_t* kFwBlast = L"Detonations/blast.dsc";
// The data directory is joined to the path at compile time, so the macro has to be a string
// literal.
const char* const kDuelGolden = HV3_TEST_DATA_DIR "/firing/duel-200.log";

// A unit that keeps the direct hits it takes.
class FwTarget
    : public objects::GameObjectLeaf<FwTarget, objects::Unit, unit_testing::TestUnitState,
                                     unit_testing::TestUnitSave, objects::VehicleDesc, 24> {
public:
    using Leaf = objects::GameObjectLeaf<FwTarget, objects::Unit, unit_testing::TestUnitState,
                                         unit_testing::TestUnitSave, objects::VehicleDesc, 24>;
    FwTarget(const std::wstring& descName, std::int32_t id,
             const objects::Transformation& transform)
        : Leaf(descName, id, transform, 0, 0, 0) {}

    // The attacker is a plain pointer kept for comparison only. It does not keep the shooter
    // alive, so a test has to hold the shooter until it has compared.
    struct Hit {
        objects::GameObject* attacker;
        float damage;
        float caliber;
        float distance;
    };
    // Replaces the unit's own handling of a hit and does not call it: the target loses no health
    // and no parts, so it stays in place however strong the shot. The zone and the direction are
    // dropped.
    void OnDirectHit(const objects::GameObjectPtr& attacker, float damage, float caliber,
                     std::int32_t, const math::vec3&, float distance) override {
        Hits.push_back({attacker.get(), damage, caliber, distance});
    }
    std::vector<Hit> Hits;
};

using FwStand = path_testing::ProbeThing<9, 2>;
using FwHouse = path_testing::ProbeThing<8, 4>;

// The list lives as long as the program and owns what it holds, so detonations can still be
// examined after the world has let them go. The fixture empties it at both ends of a test.
std::vector<objects::GameObjectPtr>& FwDetonations() {
    static std::vector<objects::GameObjectPtr> made;
    return made;
}

// Stands in for the creator of detonations. The object comes from the real Create, so the
// behaviour is unchanged; it is only noted on the way out.
objects::GameObjectPtr FwRecordDetonation(const std::wstring& descName, std::int32_t id,
                                          const objects::Transformation& transform) {
    objects::GameObjectPtr object = objects::Detonation::Create(descName, id, transform);
    FwDetonations().push_back(object);
    return object;
}

// Fixture that sets up one predictable armament in the shared truck desc and records the
// detonations. A test adjusts Guns(), makes its tank with Tank(), starts a gun with FireAt() and
// steps the driver, reading the results from the ammunition, the gun states, the log or the
// recorded detonations.
class UnitFiring : public moving_testing::MovingWorld {
protected:
    UnitFiring() {
        FwDetonations().clear();
        managers::ObjectManager::Instance().RegisterCreator(L"Detonation", &FwRecordDetonation);
        boost::intrusive_ptr<objects::DetonationDesc> blast(new objects::DetonationDesc);
        world_.WriteDesc(kFwBlast, blast);
        // A reference to the desc that the tanks use; the assignment after it overwrites the whole
        // armament, so a test starts from the same guns whatever was there.
        objects::ArmamentDesc& armament = unit_testing::UnitWorld::TruckDesc().Armament;
        armament = armament_testing::ArmamentTestDesc();
        objects::TurretDescriptor& turret = armament.TurretDescs[0];
        turret.RotationSpeed = 1.0f;
        // Without dispersion the bursts keep their set length and the ticks can be counted. One
        // round a shot makes each drop of the ammunition by 1 mean one shot.
        for (objects::GunDescriptor& gun : armament.GunDescs) {
            gun.DefaultFireType = 0;
            gun.BurstDispersion = 0;
            gun.AmmoAmount = 1;
            gun.MinShooting = 0;
        }
        objects::GunDescriptor& main = armament.GunDescs[0];
        main.ReloadTime = 2;
        main.BurstReloadTime = 10;
        main.Damage = 40.0f;
        main.Caliber = 75.0f;
        armament.Ammo1 = armament.Ammo2 = 20;
    }
    ~UnitFiring() override {
        FwDetonations().clear();
        // Puts the regular creators back, as the object manager is shared and would otherwise go
        // on recording for later tests.
        managers::ObjectManager::Instance().RegisterCreators();
    }

    objects::ArmamentDesc& Guns() { return unit_testing::UnitWorld::TruckDesc().Armament; }

    // A truck on the test gun model with the armament of the truck desc, facing +X.
    boost::intrusive_ptr<PwVehicle> Tank(const math::vec3& point, float heading = 0.0f) {
        auto tank = Truck(point, heading);
        // The model comes before the armament, because BuildArmament looks up the bones of the
        // guns in it.
        tank->GetModel().SetModel(armament_testing::ArmamentTestModel());
        const objects::ArmamentBones bones =
            objects::BuildArmament(tank->Armament, Guns(), tank->GetModel(), tank->DescName);
        // The flags found from the bones are added to those the unit has already.
        tank->AbilityFlags |= bones.AbilityFlags;
        tank->FireFlags |= bones.FireFlags;
        // Loads the ammunition from the desc as it stands now, so changes to Guns() have to be
        // made before this method is called.
        tank->Armament.ResetWithAmmo(Guns());
        return tank;
    }
    template <class Kind>
    boost::intrusive_ptr<Kind> Target(const math::vec3& point,
                                      const std::wstring& descName = kTruck) {
        auto target = Place<Kind>(point, 0.0f, descName);
        // A box of 2 m whose one damage zone fills it.
        boost::intrusive_ptr<models::Model> model =
            desc_testing::MakeModel({L"", {}, {L"all"}, {L"zone"}});
        model->Box = math::box(math::vec3::ZERO, {1.0f, 1.0f, 1.0f});
        // The zone is as large as the model's box, so a shot that meets the box meets the zone as
        // well.
        model->DamageZones[0].Box = model->Box;
        target->GetModel().SetModel(model);
        return target;
    }
    // The main gun aimed at a place, as an attack order starts it.
    static void FireAt(objects::Unit& unit, const math::vec3& point, std::int32_t gun = 0) {
        // A failed assertion here leaves this helper only; the calling test runs on and fails at
        // its own checks.
        ASSERT_TRUE(unit.AimGun(gun, point));
        unit.CheckFireDistance(point, gun);
    }
    // Reads the state being prepared for the next tick. The duel below records the current state
    // instead.
    static std::int32_t StateOf(const objects::Unit& unit, std::int32_t gun = 0) {
        return unit.Armament.Guns[gun].Next.State;
    }
    static std::size_t CountLines(const std::vector<std::string>& lines, const std::string& text) {
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            }));
    }
    // Ticks until the unit's gun rests again (at most the limit).
    void RunUntilIdle(const objects::Unit& unit, std::int32_t limit, std::int32_t gun = 0) {
        // A gun already at rest costs no tick. Reaching the limit is not reported, so the caller
        // has to check the state afterwards.
        for (std::int32_t tick = 0; tick < limit && StateOf(unit, gun) != Armament::GS_Idle; ++tick)
            driver_.Step();
    }
};

TEST_F(UnitFiring, ABurstOfThreeFiresEveryReloadThenStartsTheBurstTimer) {
    Guns().GunDescs[0].Particles = {L"flash0.ps", L"flash1.ps", L"flash2.ps"};
    Guns().GunDescs[0].DirectOrder = true;
    testing_support::LogCapture log;
    auto tank = Tank(CellPoint(1, 1));
    tank->Callbacks |= objects::callback_kinds::kFiring;
    FireAt(*tank, CellPoint(1, 1) + math::vec3(60, 0, 0));
    std::vector<std::int32_t> shotTicks;
    std::int32_t burstTimer = -1;
    std::int32_t ammo = tank->Armament.Ammo1;
    for (std::int32_t tick = 0; tick < 20; ++tick) {
        driver_.Step();
        // A shot shows as a drop in the ammunition. The burst timer is read in the same tick,
        // before it starts to count down, so the value kept at the end is the one set with the
        // last shot.
        if (tank->Armament.Ammo1 != ammo) {
            shotTicks.push_back(tick);
            ammo = tank->Armament.Ammo1;
            burstTimer = tank->Armament.Guns[0].BurstTimer;
        }
    }
    ASSERT_EQ(shotTicks.size(), 3u);
    // With a reload time of 2 the shots come at t, t + 2 and t + 4.
    EXPECT_EQ(shotTicks[1] - shotTicks[0], 2);
    EXPECT_EQ(shotTicks[2] - shotTicks[0], 4);
    EXPECT_EQ(burstTimer, 10) << "the burst timer starts with the last shot";
    EXPECT_EQ(tank->Armament.Ammo1, 20 - 3);

    // Each shot took the next flash in turn (none of them loads here), and each hit on the
    // ground found no explosion to leave.
    const std::vector<std::string> lines = log.Lines();
    std::vector<std::string> flashes;
    for (const std::string& line : lines) {
        const auto at = line.find("): flash");
        // Skips the three characters before the name: the text "): flash0.ps" yields "flash0.ps".
        if (line.find("Incorrect partsysname(") == 0 && at != std::string::npos)
            flashes.push_back(line.substr(at + 3));
    }
    EXPECT_EQ(flashes, (std::vector<std::string>{"flash0.ps", "flash1.ps", "flash2.ps"}));
    EXPECT_EQ(CountLines(lines, "Empty ExplosionDesc for(Units/truck.dsc)"), 3u);
    EXPECT_TRUE(FwDetonations().empty());

    // The burst ends, the turret waits and turns back, the gun rests.
    RunUntilIdle(*tank, 40);
    EXPECT_EQ(StateOf(*tank), Armament::GS_Idle);
    EXPECT_NEAR(tank->Armament.Turrets[0].TurnAngle, 0.0f, 1e-5f);
}

TEST_F(UnitFiring, AParticleListInTurnWrapsToItsStart) {
    Guns().GunDescs[0].Particles = {L"a.ps", L"b.ps", L"c.ps"};
    Guns().GunDescs[0].DirectOrder = true;
    // One shot more than there are particles, so the fourth has to take the first name again.
    Guns().GunDescs[0].BurstShots = 4;
    testing_support::LogCapture log;
    auto tank = Tank(CellPoint(1, 1));
    FireAt(*tank, CellPoint(1, 1) + math::vec3(60, 0, 0));
    driver_.Run(15);
    std::string order;
    for (const std::string& line : log.Lines()) {
        // The line ends with the particle's name, so the fourth character from the end is its
        // letter: the a of "a.ps".
        if (line.rfind("Incorrect partsysname(", 0) == 0) order += line[line.size() - 4];
    }
    EXPECT_EQ(order, "abca");
}

TEST_F(UnitFiring, ShotsHitWhatLiesOnTheirWayAndExplodeByWhatTheyHit) {
    enum class Struck { Unit, House, Stand, Ground };
    struct Case {
        const char* name;
        Struck struck;
        std::int32_t kind;
    };
    // The number is the terrain type that the detonation must carry: a fixed one for each sort of
    // object, and the cell's own for the ground.
    const Case cases[] = {
        {"a unit", Struck::Unit, 10},
        {"a house", Struck::House, 11},
        {"another object", Struck::Stand, 14},
        {"the ground, terrain type 3", Struck::Ground, 3},
    };
    Guns().GunDescs[0].DetonationDesc = kFwBlast;
    Guns().GunDescs[0].BurstShots = 1;
    // Rays pass through the shooter's allies.
    const auto own = object_testing::ObjectWorld::AddPlayer(3, 1);
    const auto enemy = object_testing::ObjectWorld::AddPlayer(4, 2);
    map::Cell& cell = CellAt(3, 1);
    // Set for all the cases, so the first three also show that the object struck outranks the
    // ground it stands on.
    cell.TerrainTypeDecalCount = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the first detonation found below belongs to this shot.
        FwDetonations().clear();
        auto tank = Tank(CellPoint(1, 1));
        const math::vec3 aim = CellPoint(3, 1) + math::vec3(0, 0.5f, 0);
        objects::GameObjectPtr target;
        tank->SetPlayer(own);
        if (c.struck == Struck::Unit) target = Target<FwTarget>(CellPoint(3, 1));
        if (c.struck == Struck::House) target = Target<FwHouse>(CellPoint(3, 1), kThingDesc);
        if (c.struck == Struck::Stand) target = Target<FwStand>(CellPoint(3, 1), kThingDesc);
        if (target) target->SetPlayer(enemy);
        FireAt(*tank, aim);
        driver_.Run(8);
        ASSERT_FALSE(FwDetonations().empty());
        const auto& blast = static_cast<const objects::Detonation&>(*FwDetonations().front());
        EXPECT_EQ(blast.TerrainType, c.kind);
        // Only the unit case gets in here: the cast gives null for the house and the stand, and
        // also for the ground, where there is no target.
        if (auto* unit = dynamic_cast<FwTarget*>(target.get())) {
            ASSERT_EQ(unit->Hits.size(), 1u);
            EXPECT_EQ(unit->Hits[0].attacker, tank.get());
            EXPECT_EQ(unit->Hits[0].damage, 40.0f);
            EXPECT_EQ(unit->Hits[0].caliber, 75.0f);
        }
        if (target) Remove(target);
        Remove(tank);
    }
}

TEST_F(UnitFiring, AHitOnAUnitCostsItsHullAndHealthAndAHeavyOneKillsIt) {
    struct Case {
        const char* name;
        float power;
        float hull;
        float health;
        bool dies;
    };
    // Within 10 m a hit keeps its power; on armour up to 1 a unit takes half of it, in the hull
    // part its zone names and in its health of 80.
    const Case cases[] = {{"a light hit", 40.0f, 20.0f, 60.0f, false},
                          {"a killing hit", 400.0f, 200.0f, 0.0f, true}};
    // The box model has a single zone with index 0; naming it the front zone lets the hit be
    // assigned to the hull.
    unit_testing::UnitWorld::TruckDesc().Parts.FrontZone = 0;
    Guns().GunDescs[0].BurstShots = 1;
    const auto own = object_testing::ObjectWorld::AddPlayer(3, 1);
    const auto enemy = object_testing::ObjectWorld::AddPlayer(4, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guns().GunDescs[0].Damage = c.power;
        auto tank = Tank(CellPoint(1, 1));
        tank->SetPlayer(own);
        // At 8 m the shot is still inside the 10 m where it loses no power.
        auto target = Target<PwVehicle>(CellPoint(1, 1) + math::vec3(8, 0, 0));
        target->SetPlayer(enemy);
        target->InitDamageParts(); // its zones are those of the box model
        const auto member = unit_testing::UnitWorld::MakeSoldier();
        // Room is made before the soldier is put in, so that the crew has a seat for it.
        target->Crew.Capacity = 1;
        target->InsertCrewMember(member);
        FireAt(*tank, target->GetPosition() + math::vec3(0, 0.5f, 0));
        driver_.Run(8);
        ASSERT_LT(tank->Armament.Ammo1, 20) << "the shot was fired";
        const objects::DamagePart* hull =
            target->PartDamage.FindPart(objects::DamagePartKind::Hull);
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(target->IsDyingOrDead(), c.dies);
        // Half of 40 leaves 80 - 20 = 60. Half of 400 is more than the health, which stops at 0
        // and does not go negative.
        EXPECT_FLOAT_EQ(target->Health, c.health);
        EXPECT_EQ(member->IsDyingOrDead(), c.dies) << "the crew dies at its seat";
        if (c.dies) {
            // The death's own share of the health went to the parts on top of the hit.
            EXPECT_GT(hull->Damage, c.hull + 80.0f / 3.0f - 0.01f);
            EXPECT_LT(hull->Damage, c.hull + 80.0f);
            // The light hit came first and killed nobody, so the total over both cases is just
            // this unit and its one soldier.
            EXPECT_EQ(own->KilledStat.Total, 2) << "the unit and its crew, for the shooter's side";
        } else {
            EXPECT_FLOAT_EQ(hull->Damage, c.hull);
        }
        Remove(target);
        Remove(tank);
    }
}

TEST_F(UnitFiring, AFarHitLandsAfterItsFlightTime) {
    Guns().GunDescs[0].BurstShots = 1;
    // Raised so that the target at 210 m is within reach of the gun.
    Guns().GunDescs[0].DirectMaxRadius = 400.0f;
    auto tank = Tank(CellPoint(0, 1));
    // 210 m away: the second leg of the shot, from its raised middle, meets the target after
    // some 104 m, a flight of one tick.
    auto target = Target<FwTarget>(CellPoint(0, 1) + math::vec3(210, 0, 0));
    tank->SetPlayer(object_testing::ObjectWorld::AddPlayer(3, 1));
    target->SetPlayer(object_testing::ObjectWorld::AddPlayer(4, 2));
    FireAt(*tank, target->GetPosition() + math::vec3(0, 0.5f, 0));
    std::int32_t shotTick = -1;
    std::int32_t hitTick = -1;
    for (std::int32_t tick = 0; tick < 12 && hitTick < 0; ++tick) {
        driver_.Step();
        // Only the first drop in ammunition counts as the shot. Shot and hit are both looked for
        // after the step, so their difference is the flight time in whole ticks.
        if (shotTick < 0 && tank->Armament.Ammo1 < 20) shotTick = tick;
        if (!target->Hits.empty()) hitTick = tick;
    }
    ASSERT_GE(shotTick, 0);
    EXPECT_EQ(hitTick - shotTick, 1);
    ASSERT_EQ(target->Hits.size(), 1u);
    EXPECT_NEAR(target->Hits[0].distance, 104.0f, 2.0f);
}

TEST_F(UnitFiring, AMissEndingAboveTheGroundExplodesNowhere) {
    Guns().GunDescs[0].DetonationDesc = kFwBlast;
    Guns().GunDescs[0].BurstShots = 1;
    auto tank = Tank(CellPoint(1, 1));
    // The aim is 8 m up with nothing in the way, so the shot ends in the air. The check on the
    // ammunition tells this from a gun that never fired.
    FireAt(*tank, CellPoint(1, 1) + math::vec3(60, 8, 0));
    driver_.Run(8);
    EXPECT_LT(tank->Armament.Ammo1, 20) << "the shot was fired";
    EXPECT_TRUE(FwDetonations().empty());
}

TEST_F(UnitFiring, TwoGunsSharingTheirBurstSoundCountItOnce) {
    objects::GunDescriptor& hull = Guns().GunDescs[1];
    hull.BurstShots = 3;
    // From their first shots, the main gun is done after 2 x 2 = 4 ticks and this one after 2 x 3
    // = 6, so there is a time when only one of them keeps the sound.
    hull.ReloadTime = 3; // it ends a shot after the main gun
    hull.RightFiringSector = hull.LeftFiringSector = 1.0f;
    Guns().GunDescs[0].Sound = hull.Sound = L"mg";
    auto tank = Tank(CellPoint(1, 1));
    ASSERT_TRUE(tank->FireFlags & objects::kSharedBurstSoundFireFlag);
    const math::vec3 aim = CellPoint(1, 1) + math::vec3(60, 0, 0);
    FireAt(*tank, aim, 0);
    // Aiming the hull gun makes the whole unit turn, which would delay it. The state is therefore
    // set to done again after that gun has been aimed.
    tank->AimingWholeUnitState = objects::Unit::kAimingWholeUnitDone; // it already faces it
    FireAt(*tank, aim, 1);
    tank->AimingWholeUnitState = objects::Unit::kAimingWholeUnitDone;
    std::vector<std::int32_t> counts;
    for (std::int32_t tick = 0; tick < 12; ++tick) {
        driver_.Step();
        // Notes the count only when it changes, so the list shows the order of the steps and not
        // how long each lasted.
        if (counts.empty() || counts.back() != tank->GunEffectCount)
            counts.push_back(tank->GunEffectCount);
    }
    EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 2, 1, 0}))
        << "started by the first, kept by the second, stopped when both are done";
}

TEST_F(UnitFiring, ConsumingMoreThanIsLeftEmptiesTheCounterAndStillTeaches) {
    unit_testing::UnitWorld::TruckDesc().ExperiencePerAmmo1 = 2.0f;
    auto tank = Tank(CellPoint(1, 1));
    auto crew = unit_testing::UnitWorld::MakeSoldier();
    tank->Crew.Capacity = 1;
    tank->InsertCrewMember(crew);
    tank->Armament.Ammo1 = 3;
    // Five rounds are asked for with three left. The counter stops at 0, but the experience
    // follows the amount asked for: 5 x 2 = 10, not 3 x 2 = 6.
    tank->ConsumeAmmo1(5);
    EXPECT_EQ(tank->Armament.Ammo1, 0);
    EXPECT_FLOAT_EQ(crew->Experience, 10.0f);
    EXPECT_TRUE(tank->Armament.Guns[0].GunFlags & Armament::GunOutOfAmmo);
}

TEST_F(UnitFiring, SecondaryGunsFireOnlyAtInfantryInsideTheirSector) {
    objects::GunDescriptor& hull = Guns().GunDescs[1];
    hull.BurstShots = 2;
    hull.LeftFiringSector = hull.RightFiringSector = 0.5f;
    const auto enemy = object_testing::ObjectWorld::AddPlayer(4, 2);
    struct Case {
        const char* name;
        math::vec3 offset;
        bool infantry;
        bool fires;
    };
    // The sector is 0.5 to each side. An offset of 40 ahead and 5 aside lies at about 0.12, inside
    // it; 5 ahead and 40 aside lies at about 1.45, outside. The vehicle stands where the first
    // soldier did, so only its kind keeps the gun silent.
    const Case cases[] = {
        {"infantry ahead", {40, 0, 5}, true, true},
        {"infantry beside", {5, 0, 40}, true, false},
        {"a vehicle ahead", {40, 0, 5}, false, false},
        {"infantry beyond the range", {140, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(CellPoint(1, 1));
        tank->SetPlayer(object_testing::ObjectWorld::AddPlayer(3, 1));
        tank->GunIndex = 0;
        objects::GameObjectPtr other;
        if (c.infantry)
            other = PlaceSoldier(CellPoint(1, 1) + c.offset);
        else
            other = Truck(CellPoint(1, 1) + c.offset);
        other->SetPlayer(enemy);
        // The list of visible enemies is filled from the driver's hook during the step, so that
        // the gun finds the target there when it looks.
        driver_.SetPlayerListsHook(
            [&](std::int32_t) { tank->GetPlayer()->VisibleEnemies = {other}; });
        driver_.Step();
        EXPECT_EQ(StateOf(*tank, 1) != Armament::GS_Idle, c.fires);
        if (c.fires) {
            EXPECT_EQ(tank->Armament.Guns[1].TargetPosition, other->GetPosition());
            EXPECT_TRUE(tank->Armament.Guns[1].GunFlags & Armament::GunAutoFire);
        }
        // The hook refers to this case's tank and target by reference, so it has to go before they
        // do. Clearing the list lets go of the target too.
        driver_.SetPlayerListsHook({});
        tank->GetPlayer()->VisibleEnemies.clear();
        Remove(other);
        Remove(tank);
    }
}

TEST_F(UnitFiring, MovingOrTurningStopsTheGunsThatTurnTheWholeUnit) {
    objects::GunDescriptor& hull = Guns().GunDescs[1];
    hull.LeftFiringSector = hull.RightFiringSector = 1.0f;
    struct Case {
        const char* name;
        std::function<void(objects::Unit&)> act;
        bool stops;
    };
    const Case cases[] = {
        {"moving", [](objects::Unit& u) { u.StartMoving(CellPoint(4, 4), 0.0f, true); }, true},
        {"a group move", [](objects::Unit& u) { u.StartGroupMoving(CellPoint(4, 4), 0.0f); }, true},
        {"turning while no gun aims the unit",
         [](objects::Unit& u) {
             // The state and the firing flag are set by hand, so that the turn counts as an
             // ordinary one made while firing, not as part of an aim.
             u.AimingWholeUnitState = objects::Unit::kAimingWholeUnitNone;
             u.Armament.ArmamentFlags |= Armament::Firing;
             u.TurnTo(CellPoint(1, 4), false);
         },
         true},
        {"resetting the orders", [](objects::Unit& u) { u.ResetOrders(); }, true},
        {"the turn of its own aim", [](objects::Unit& u) { u.TurnTo(CellPoint(1, 4), true); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tank = Tank(CellPoint(1, 1));
        // The small offset to the side keeps the target off the unit's heading, so the gun has to
        // turn the whole unit. The two assertions make sure that it is doing so before the case
        // acts.
        FireAt(*tank, CellPoint(1, 1) + math::vec3(60, 0, 3), 1);
        ASSERT_EQ(tank->Armament.Guns[1].AimingMode, 0);
        ASSERT_EQ(tank->AimingWholeUnitState, objects::Unit::kAimingWholeUnitTurning);
        c.act(*tank);
        const Armament::Gun& gun = tank->Armament.Guns[1];
        // A gun counts as stopped if it is disarmed or already at rest, as the ways of stopping
        // need not end in the same state.
        EXPECT_EQ((gun.GunFlags & Armament::GunArmed) == 0 || gun.Next.State == Armament::GS_Idle,
                  c.stops);
        Remove(tank);
    }
}

TEST_F(UnitFiring, ADuelOfTwoTanksOverTwoHundredTicksMatchesTheGoldenTrace) {
    for (objects::GunDescriptor& gun : Guns().GunDescs) {
        // Unlike in the other tests, accuracy and dispersion are left to chance here, so the trace
        // also depends on the order in which random numbers are drawn.
        gun.Accuracy = 0.05f;
        gun.DetonationDesc = kFwBlast;
        gun.DelayTime = 2;
        gun.BurstDispersion = 2;
    }
    Guns().GunDescs[0].BurstShots = 2;
    Guns().GunDescs[1].BurstShots = 3;
    Guns().GunDescs[1].LeftFiringSector = Guns().GunDescs[1].RightFiringSector = 0.6f;
    Guns().Ammo1 = Guns().Ammo2 = 200;
    const auto blue = object_testing::ObjectWorld::AddPlayer(3, 1);
    const auto red = object_testing::ObjectWorld::AddPlayer(4, 2);
    std::vector<boost::intrusive_ptr<PwVehicle>> tanks = {Tank(CellPoint(1, 2)),
                                                          Tank(CellPoint(4, 2), math::PI)};
    tanks[0]->SetPlayer(blue);
    tanks[1]->SetPlayer(red);
    for (const auto& tank : tanks) {
        // Each tank gets a model of its own with a box and one damage zone, so that shots can
        // strike it. It is the same gun model as before, so the armament already built still fits.
        boost::intrusive_ptr<models::Model> model = armament_testing::ArmamentTestModel();
        model->DamageZones.resize(1);
        model->Box = model->DamageZones[0].Box = math::box(math::vec3::ZERO, {2, 1, 1.5f});
        tank->GetModel().SetModel(model);
    }
    std::ostringstream trace;
    std::vector<std::vector<std::int32_t>> states(2, std::vector<std::int32_t>(2, 0));
    std::vector<std::int32_t> ammo = {tanks[0]->Armament.Ammo1, tanks[1]->Armament.Ammo1};
    for (std::int32_t tick = 1; tick <= 200; ++tick) {
        // Each side fires its main gun again once its last burst has ended, as an attack does.
        for (std::size_t side = 0; side < 2; ++side) {
            objects::Unit& tank = *tanks[side];
            const Armament::Gun& gun = tank.Armament.Guns[0];
            // The main gun is aimed again only when it is released, its burst timer has run out
            // and it rests or is turning back. Aiming sooner would break into the burst under way.
            if ((gun.GunFlags & Armament::GunReleased) && gun.BurstTimer == 0 &&
                (gun.Next.State == Armament::GS_Idle || gun.Next.State == Armament::GS_Reverse))
                tank.AimGunAt(tanks[1 - side], {0, 0.5f, 0}, 0);
        }
        // Remembers how many detonations there were, so that only those of this tick are written
        // below.
        const std::size_t blasts = FwDetonations().size();
        driver_.Step();
        for (std::size_t side = 0; side < 2; ++side) {
            objects::Unit& tank = *tanks[side];
            for (std::int32_t gun = 0; gun < 2; ++gun) {
                const std::int32_t state = tank.Armament.Guns[gun].Current.State;
                // Only changes are written, which keeps the trace short and puts each difference
                // at the tick where it starts.
                if (state != states[side][gun]) {
                    std::string name;
                    // Narrowing character by character is enough only while the state names are
                    // plain ASCII.
                    for (const wchar_t* c = objects::Armament::GetGunStateName(state); *c; ++c)
                        name += static_cast<char>(*c);
                    trace << tick << " tank " << side + 1 << " gun " << gun << " " << name << "\n";
                }
                states[side][gun] = state;
            }
            if (tank.Armament.Ammo1 != ammo[side])
                trace << tick << " tank " << side + 1 << " shot "
                      << ammo[side] - tank.Armament.Ammo1 << "\n";
            ammo[side] = tank.Armament.Ammo1;
        }
        for (std::size_t i = blasts; i < FwDetonations().size(); ++i) {
            const auto& blast = static_cast<const objects::Detonation&>(*FwDetonations()[i]);
            const math::vec3 at = blast.GetPosition();
            // Rounded to whole units, so small differences in floating point seldom change the
            // trace.
            trace << tick << " blast " << blast.TerrainType << " at " << std::lround(at.x) << ","
                  << std::lround(at.y) << "," << std::lround(at.z) << "\n";
        }
    }
    // The state of the generator closes the trace: one random draw more or less shows here even if
    // no shot or state differs.
    trace << "Random " << math::GetGameRandom().GetState() << "\n";
    // With the variable set, the test writes the golden file from this run and then compares with
    // it, so such a run proves nothing. The temporary stream closes at the end of the statement,
    // before the file is read back.
    if (std::getenv("HV3_WRITE_GOLDEN") != nullptr) std::ofstream(kDuelGolden) << trace.str();
    std::ifstream golden(kDuelGolden);
    ASSERT_TRUE(golden) << kDuelGolden;
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(trace.str(), expected);
}

} // namespace
