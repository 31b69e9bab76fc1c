// Deaths of units: what becomes of passengers and crew, the cargo and death explosions, a gun
// being hitched, bad explosion descs, and a floating unit sinking to the bottom.
#include <algorithm>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "DamageWorld.h"

namespace {

using damage_testing::DamagePartKind;
using damage_testing::DamageWorldMade;
using objects::GameObject;
using objects::GameObjectPtr;
using Remains = objects::GameObject::Remains;
namespace rf = damage_testing::rf;

// Fixture for the deaths. The script event store is a singleton that outlives each test, so it is
// emptied before and after, and an event left by one test cannot satisfy another. The tests edit
// the desc first and place the unit afterwards, so that the unit is made with the values under
// test.
class UnitDeath : public damage_testing::DamageWorld {
protected:
    UnitDeath() { ScriptEventStore::Instance().Clear(); }
    ~UnitDeath() override { ScriptEventStore::Instance().Clear(); }

    // Hands out the truck desc itself by reference, not a copy: what a test writes here is seen by
    // the tanks it places.
    static objects::VehicleDesc& TankDesc() { return unit_testing::UnitWorld::TruckDesc(); }
};

TEST_F(UnitDeath, AFloatingCarrierOrADeckKillsItsPassengersAtTheirSeatsOthersLetThemOut) {
    // The first seat has a locator: its passenger gets out there before it dies, and leaves
    // its remains; one dying on a seat without a locator leaves none.
    TankDesc().PassengersDescriptors[0].Locator = 2;
    // With a ruin desc, each soldier that leaves remains makes one Ruin, so the ruins can be
    // counted below to tell who left remains.
    unit_testing::UnitWorld::RiflemanDesc().RuinDescs = {kRuin};
    enum class Carrier { Vehicle, Ship, Deck };
    struct Case {
        const char* name;
        Carrier carrier;
        bool killed;
    };
    const Case cases[] = {{"vehicle", Carrier::Vehicle, false},
                          {"ship", Carrier::Ship, true},
                          {"airfield deck", Carrier::Deck, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.carrier == Carrier::Deck) {
            // The deck is an ordinary tank whose model has the three airfield locators. This case
            // has to stay last, because the loop never gives the former model back and a later
            // vehicle case would be a deck too.
            desc_testing::ModelShape shape = desc_testing::TankShape();
            for (const wchar_t* name :
                 {L"locator_airfield_spawn", L"locator_airfield_start", L"locator_airfield_end"})
                shape.locators.push_back({name});
            object_testing::WorldKinds::GiveModel(kTruck, shape);
        }
        objects::UnitPtr carrier;
        if (c.carrier == Carrier::Ship) {
            carrier = Place<path_testing::PwShip>(CellPoint(2, 2));
        } else {
            carrier = Tank();
        }
        Board(*carrier, 2);
        // Copies of the lists, since the death empties the carrier's own. They also keep hold of
        // the members for the checks that follow.
        const std::vector<GameObjectPtr> passengers = carrier->Passengers.Members;
        const std::vector<GameObjectPtr> crew = carrier->Crew.Members;
        const std::size_t ruins = MadeOf<objects::Ruin>();
        carrier->Die(Remains::Without);
        // The carrier dies without remains, so only soldiers add ruins. The two crew members leave
        // one each; a killed passenger adds a third only from the seat with the locator, giving 3,
        // while passengers let out alive add none, giving 2.
        EXPECT_EQ(MadeOf<objects::Ruin>() - ruins, c.killed ? 3u : 2u) << "the crew's and one";
        EXPECT_TRUE(carrier->IsDyingOrDead());
        EXPECT_EQ(carrier->Passengers.GetCount(), 0);
        for (const GameObjectPtr& passenger : passengers)
            EXPECT_EQ(passenger->IsDyingOrDead(), c.killed);
        const std::uint32_t inside = objects::object_flags::kPassenger;
        // The first passenger is outside in each case, either let out or put at its locator before
        // dying. The second still carries the flag if it was killed, because it had no place to
        // get out.
        EXPECT_FALSE(passengers[0]->GameObjectFlags & inside);
        EXPECT_EQ((passengers[1]->GameObjectFlags & inside) != 0, c.killed)
            << "died inside, on a seat without a locator";
        // The crew always dies where it sits.
        for (const GameObjectPtr& member : crew)
            EXPECT_TRUE(member->IsDyingOrDead());
        Remove(carrier);
    }
}

// A vehicle driven into water too deep for it is abandoned there, and those aboard drown with
// it: none is left alive and owned, marked inside a unit that no longer lists it.
TEST_F(UnitDeath, ThoseAboardAVehicleInWaterTooDeepForItDrown) {
    CellAt(2, 2).WaterDepth = 300; // 3 units: deeper than 0.5 + 1
    const auto tank = Tank();
    Board(*tank, 2);
    // Crew and passengers are gathered before the step, as both lists are empty after it.
    std::vector<GameObjectPtr> aboard = tank->Crew.Members;
    aboard.insert(aboard.end(), tank->Passengers.Members.begin(), tank->Passengers.Members.end());
    ASSERT_EQ(aboard.size(), 4u);
    // Owned by a player, each of them can be counted as that player's loss and looked for in its
    // list of objects.
    for (const GameObjectPtr& member : aboard)
        member->SetPlayer(owner_);
    const std::int32_t soldiersLost = owner_->LostStat.Soldiers;

    driver_.Step();
    // The vehicle itself survives: it only passes to the null player, while those who were aboard
    // die.
    EXPECT_FALSE(tank->IsDyingOrDead());
    EXPECT_EQ(tank->GetCrewCount(), 0);
    EXPECT_EQ(tank->Passengers.GetCount(), 0);
    EXPECT_EQ(tank->GetPlayer(), managers::ObjectManager::Instance().GetNullPlayer())
        << "abandoned";
    const std::vector<GameObjectPtr>& owned = owner_->GetObjects();
    for (const GameObjectPtr& member : aboard) {
        SCOPED_TRACE(member->Id);
        EXPECT_TRUE(member->IsDyingOrDead());
        EXPECT_EQ(std::count(owned.begin(), owned.end(), member), 0);
    }
    // Two crew members and two passengers, each counted once.
    EXPECT_EQ(owner_->LostStat.Soldiers - soldiersLost, 4);

    // Left in the water with nobody aboard, it drowns nobody twice.
    driver_.Run(3);
    EXPECT_EQ(owner_->LostStat.Soldiers - soldiersLost, 4);
    Remove(tank);
}

TEST_F(UnitDeath, TheCargoExplodesOnlyWithStockLeft) {
    TankDesc().CargoExplosionDesc = kDetonation;
    TankDesc().Fuel = 50;
    struct Case {
        const char* name;
        float fuel;
        std::int32_t ammo;
        bool explodes;
    };
    // The limit lies at a tenth of the desc's fuel: of 50, exactly 5.0 is still too little and 5.5
    // is enough. A single round of ammunition does it without any fuel.
    const Case cases[] = {{"a tenth of the fuel", 5.0f, 0, false},
                          {"more fuel", 5.5f, 0, true},
                          {"ammunition", 0.0f, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tank = Tank();
        tank->SetFuel(c.fuel);
        tank->SetAmmo(c.ammo);
        // Detonations of earlier cases stay in the count, so each case compares with the number
        // before its own death.
        const std::size_t before = MadeOf<objects::Detonation>();
        tank->Die(Remains::Without);
        ASSERT_EQ(MadeOf<objects::Detonation>(), before + (c.explodes ? 1u : 0u));
        if (c.explodes) {
            // The newest object made has to be the detonation, or the cast below would be wrong;
            // the assertion on the count guards only that one was made.
            const auto& made = DamageWorldMade().back();
            EXPECT_EQ(static_cast<objects::Detonation&>(*made).Attacker, tank);
            EXPECT_EQ(made->GetPosition(), tank->GetPosition());
            // The explosion uses up the stock that caused it.
            EXPECT_EQ(tank->Fuel, 0.0f);
            EXPECT_EQ(tank->Ammo, 0);
            // The parts took the full health on top of the death's share.
            EXPECT_GT(PartOf(*tank, DamagePartKind::Hull).Damage, kHealth);
        }
        Remove(tank);
    }
}

TEST_F(UnitDeath, AStockedUnitLeavesItsDeathExplosionOthersTheDescsEffect) {
    TankDesc().EffectDescs = {kEffect};
    struct Case {
        const char* name;
        const wchar_t* explosion;
        bool stocked;
        std::size_t detonations;
        std::size_t effects;
    };
    // The desc's effect stands in for the explosion only when nothing is left to explode. A
    // stocked unit without a death explosion therefore shows neither. No cargo explosion is set
    // here, so a detonation counted below is that of the death.
    const Case cases[] = {{"stocked, no death explosion", L"", true, 0, 0},
                          {"stocked", kDetonation, true, 1, 0},
                          {"nothing left", kDetonation, false, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TankDesc().DieExplosionDesc = c.explosion;
        const auto tank = Tank();
        // A new tank comes with fuel and ammunition, so only the last case has to empty it.
        if (!c.stocked) {
            tank->SetFuel(0.0f);
            tank->SetAmmo(0);
        }
        const std::size_t detonations = MadeOf<objects::Detonation>();
        const std::size_t effects = MadeOf<objects::Effect>();
        tank->Die(Remains::With);
        EXPECT_EQ(MadeOf<objects::Detonation>() - detonations, c.detonations);
        EXPECT_EQ(MadeOf<objects::Effect>() - effects, c.effects);
        Remove(tank);
    }
}

TEST_F(UnitDeath, ATractorDyingWhileItHitchesAGunLetsItGo) {
    const auto tractor = Tank();
    const auto gun = Place<path_testing::PwCannon>(CellPoint(2, 2) + math::vec3(6, 0, 0));
    gun->SetParent(tractor);
    // Parent and flag are set by hand to the state of a gun in the middle of being hitched.
    gun->MicroAIFlags |= objects::microai_flags::kNotReadyToFire;
    objects::GameObjectCommandPtr hitch(new objects::ConnectCommand(
        19, objects::ObjectPayload{gun}, objects::order_types::kUnitLogic));
    hitch->Add(*tractor, objects::AddMode::Append);
    // The command must be the one in progress when the tractor dies, since letting the gun go is
    // what its interruption has to do.
    ASSERT_EQ(tractor->GetFrontCommand(), hitch);
    tractor->Die(Remains::Without);
    EXPECT_FALSE(gun->Parent);
    EXPECT_FALSE(gun->MicroAIFlags & objects::microai_flags::kNotReadyToFire);
    EXPECT_FALSE(gun->IsDyingOrDead());
}

TEST_F(UnitDeath, ExplosionDescsThatCannotBeMadeAreLoggedAndTheUnitGoesOn) {
    constexpr const wchar_t* kMissing = L"Detonations/missing.dsc";
    enum class Desc { Cargo, Death, Engine };
    struct Case {
        const char* name;
        Desc desc;
        const char* line;
    };
    const Case cases[] = {
        {"cargo explosion", Desc::Cargo,
         "Incorrect CargoExplosionDesc(Detonations/missing.dsc) in Units/truck.dsc!"},
        {"death explosion", Desc::Death,
         "Incorrect EffectDesc(Detonations/missing.dsc) in Units/truck.dsc!"},
        {"engine fire", Desc::Engine,
         "Incorrect EffectDesc(Detonations/missing.dsc) in Units/truck.dsc!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just one desc is missing in each case and the other two are empty. The death and the
        // engine fire log the same text, so this is what ties the line to its cause.
        TankDesc().CargoExplosionDesc = c.desc == Desc::Cargo ? kMissing : L"";
        TankDesc().DieExplosionDesc = c.desc == Desc::Death ? kMissing : L"";
        TankDesc().EngineEffectDesc = c.desc == Desc::Engine ? kMissing : L"";
        const auto tank = Tank();
        // Capturing starts after the tank is made, so the line found must come from the death or
        // the fire.
        testing_support::LogCapture log;
        if (c.desc == Desc::Engine) {
            tank->OnDirectHit(nullptr, 60.0f, 0.0f, ZoneBack, {}, 5.0f);
            driver_.Run(11);
            EXPECT_TRUE(tank->RuntimeFlags & rf::kEngineOnFire);
            // The hit of 60 costs half its power, 30, and the fire takes another 2 during the 11
            // ticks. The missing effect does not stop the fire from burning.
            EXPECT_EQ(tank->Health, kHealth - 30.0f - 2.0f);
        } else {
            tank->Die(Remains::With);
            EXPECT_TRUE(tank->IsDyingOrDead());
        }
        EXPECT_NE(log.Text().find(c.line), std::string::npos);
        Remove(tank);
    }
}

TEST_F(UnitDeath, TheEngineFireShowsItsEffectEveryTenTicksLikeTheUnit) {
    TankDesc().EngineEffectDesc = kEffect;
    const auto tank = Tank();
    tank->OnDirectHit(nullptr, 60.0f, 0.0f, ZoneBack, {}, 5.0f);
    // With one effect every ten ticks, 11 ticks are the fewest that can hold two.
    driver_.Run(11);
    ASSERT_EQ(MadeOf<objects::Effect>(), 2u);
    for (const GameObjectPtr& effect : DamageWorldMade()) {
        EXPECT_EQ(effect->RenderFlags & objects::render_flags::kShown,
                  tank->RenderFlags & objects::render_flags::kShown);
        EXPECT_EQ(effect->GetPosition(), tank->GetPosition());
    }
}

TEST_F(UnitDeath, AFloodedUnitSinksToTheBottomAndDiesThereOnce) {
    TankDesc().FloodDepth = 0.1f;
    TankDesc().FloodTurnAngle = 0.05f;
    TankDesc().RuinDescs = {kRuin};
    TankDesc().CargoExplosionDesc = kDetonation;
    // A depth of 200 is 2 units, the way the tank has to sink.
    CellAt(2, 2).WaterDepth = 200;
    const auto tank = Tank();
    tank->DieEventName = L"Sunk";
    tank->StartFlooding();
    // Flooding marks the unit dead at once, while the dying flag and the ruin wait for the bottom.
    EXPECT_TRUE(tank->GameObjectFlags & objects::object_flags::kDead);
    // Taking the event removes it from the store, so the last check of this test would find a
    // second one if reaching the bottom told of the death again.
    const scripts::EventPtr event = ScriptEventStore::Instance().TakeEvent(L"Sunk");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetValue().GetNumber(), static_cast<double>(tank->Id));

    int ticks = 0;
    float lastHeight = tank->GetPosition().y;
    // The limit ends the loop if the tank never settles; the bounds on the ticks then fail instead
    // of the test hanging.
    while ((tank->RuntimeFlags & rf::kSinking) && ticks < 100) {
        EXPECT_EQ(MadeOf<objects::Ruin>(), 0u);
        driver_.Step();
        ++ticks;
        EXPECT_LT(tank->GetPosition().y, lastHeight);
        lastHeight = tank->GetPosition().y;
    }
    // 2 m at 0.1 to 0.12 a tick.
    EXPECT_GE(ticks, 17);
    // The fastest sinking needs 2 / 0.12 = 16.7, so 17 ticks, and the slowest 2 / 0.1 = 20.
    EXPECT_LE(ticks, 20);
    EXPECT_LE(tank->GetPosition().y, -2.0f + math::EPSILON);
    EXPECT_LT(tank->NextState().Transformation.GetUp().y, 1.0f) << "heeled over";
    EXPECT_TRUE(tank->GameObjectFlags & objects::object_flags::kDying);
    // The extra ticks give a repeated death the time to show as a second ruin or detonation.
    driver_.Run(5);
    EXPECT_EQ(MadeOf<objects::Ruin>(), 1u);
    EXPECT_EQ(MadeOf<objects::Detonation>(), 1u) << "the cargo explodes on the bottom";
    EXPECT_FALSE(ScriptEventStore::Instance().GetEvent(L"Sunk")) << "its death was told once";
}

// Deaths done in two steps report the loss at the first (the cargo's explosion, the start of the
// flooding); the unit's death for its remains comes later and counts nothing more. The crew's
// losses aside (soldiers), the player loses one vehicle and the shooter's side kills one.
TEST_F(UnitDeath, AVehicleIsOneLossOfItsSideFromItsDeathToItsRemains) {
    enum class Way { AtOnce, CargoExploding, Flooding };
    // The type is the index under which the player's lost counter is read below.
    TankDesc().UnitType = 9;
    TankDesc().Fuel = 50;
    TankDesc().FloodDepth = 0.5f;
    CellAt(2, 2).WaterDepth = 200;
    const auto enemy = object_testing::ObjectWorld::AddPlayer(2, 2);
    for (const Way way : {Way::AtOnce, Way::CargoExploding, Way::Flooding}) {
        SCOPED_TRACE(static_cast<int>(way));
        TankDesc().CargoExplosionDesc = way == Way::CargoExploding ? kDetonation : L"";
        // Both players serve all three ways, so their counters start from nothing each time.
        owner_->ResetLostCounters();
        owner_->LostStat = {};
        enemy->KilledStat = {};
        const auto tank = Tank();
        const auto shooter = Tank(CellPoint(4, 4));
        shooter->SetPlayer(enemy);
        tank->SetFuel(50.0f);
        if (way == Way::Flooding) {
            // No shot is fired in this way of dying, so the side to be credited is named
            // beforehand.
            tank->SetKiller(enemy);
            tank->StartFlooding();
        } else {
            tank->TakeDamage(shooter, 10000.0f);
        }
        // Long enough for the slowest way: at a flood depth of 0.5 the 2 units of water take about
        // 4 ticks.
        driver_.Run(30);
        EXPECT_TRUE(tank->GameObjectFlags & objects::object_flags::kDying) << "its remains";
        // Taking the soldiers off the total leaves the vehicle, which would show as 2 if both
        // steps of its death were counted.
        EXPECT_EQ(owner_->LostStat.Total - owner_->LostStat.Soldiers, 1);
        EXPECT_EQ(owner_->GetLostCounter(9), 1);
        EXPECT_EQ(enemy->KilledStat.Total - enemy->KilledStat.Soldiers, 1);
        Remove(shooter);
    }
}

TEST_F(UnitDeath, AnObjectWithoutADescDiesSilently) {
    // Made by the default constructor, the effect has no desc to look up; its death must still set
    // the dying flag.
    const boost::intrusive_ptr<objects::Effect> effect(new objects::Effect);
    effect->Die(Remains::Without);
    EXPECT_TRUE(effect->GameObjectFlags & objects::object_flags::kDying);
}

} // namespace
