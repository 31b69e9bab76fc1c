/*
 * Kills tanks and vehicles in a small map world and checks what is left behind: flooding, a cargo
 * explosion with a delayed ruin, or a ruin at once. The fixture writes one desc per scenario,
 * differing in cargo and in being amphibious, and makes units with a chosen ammunition and fuel,
 * the two values that decide whether cargo goes off. The tests count the ruins and detonations
 * created so far and compare the counts before and after Die and the following ticks. Every unit
 * made is kept in made_, because the map is a process-wide instance that has to be emptied after a
 * test.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/Units/PathWorld.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/WorldKinds.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapTestSupport.h"

#include <gtest/gtest.h>

// How tanks and vehicles die: amphibians flood in water, a vehicle with cargo aboard explodes,
// jumps four ticks (0 -> 1 -> 0) and only then leaves its remains.
namespace {

using object_testing::WorldKinds;
using objects::Tank;
using objects::Vehicle;
using Remains = objects::GameObject::Remains;
namespace of = objects::object_flags;

constexpr const wchar_t* kGhTruck = L"Units/ammotruck.dsc";       // cargo: the detonation
constexpr const wchar_t* kGhCrateTruck = L"Units/cratetruck.dsc"; // cargo: a stand
constexpr const wchar_t* kGhBadTruck = L"Units/badtruck.dsc";     // cargo: no such desc
constexpr const wchar_t* kGhPlainTruck = L"Units/plaintruck.dsc"; // no cargo explosion
constexpr const wchar_t* kGhAmphibian = L"Units/amphibian.dsc";
constexpr const wchar_t* kGhPanzer = L"Units/heavy.dsc";
constexpr const wchar_t* kGhSwimmingTruck = L"Units/swimmer.dsc";

// The members are initialised before the constructor body runs, so the map parameters and the
// object world are already there when the grid is built and the descs are written.
class GroundHullDeath : public ::testing::Test {
protected:
    GroundHullDeath() {
        map_.BuildTrees();
        // Column 0 is water 5 deep, the rest dry ground.
        map_test::BuildGrid(map_.GetGridMap(), 6, 40, 0.0f,
                            [](map::Cell& cell, std::int32_t column, std::int32_t) {
                                // Terrain type and depth change together, so that column 0 differs
                                // from the others in both. The depth is stored in hundredths: 500
                                // for water 5 deep.
                                cell.TerrainTypeDecalCount = column == 0 ? 9 : 7;
                                cell.WaterDepth = column == 0 ? 500 : 0;
                            });
        // The second value is the cargo desc. It covers a detonation, an object of another kind, a
        // name with no desc behind it and no cargo at all.
        const std::pair<const wchar_t*, const wchar_t*> trucks[] = {
            {kGhTruck, WorldKinds::kDetonation},
            {kGhCrateTruck, WorldKinds::kStand},
            {kGhBadTruck, L"Detonations/none.dsc"},
            {kGhPlainTruck, L""},
            {kGhSwimmingTruck, WorldKinds::kDetonation}};
        for (const auto& [name, cargo] : trucks) {
            boost::intrusive_ptr<objects::VehicleDesc> truck(new objects::VehicleDesc);
            truck->ModelFile = L"truck.xmdl"; // remains need a model
            truck->Health = 60.0f;
            // A full tank of 40 puts the tenth at 4.0, which the fuel values 4.0 and 4.5 of the
            // first test lie on and just above.
            truck->Fuel = 40;
            truck->CargoExplosionDesc = cargo;
            truck->RuinDescs = {WorldKinds::kRuin};
            // This compares pointers, not text. It works because the table holds the very constant
            // it is compared with; a separate literal with the same text might not match.
            truck->IsAmphibian = name == kGhSwimmingTruck;
            world_.WriteDesc(name, truck);
            // GiveHullModel changes the desc it looks up by name, so it has to follow WriteDesc.
            GiveHullModel(name);
        }
        // The crate truck's cargo is a stand, which gets a model of its own here.
        WorldKinds::GiveModel(WorldKinds::kStand, {L"", {}, {L"all"}, {L"zone"}});
        // Both tanks have the same flood depth and health, so a different death in the same water
        // can only come from IsAmphibian.
        for (const bool amphibian : {true, false}) {
            boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
            tank->ModelFile = L"tank.xmdl";
            tank->Health = 100.0f;
            tank->IsAmphibian = amphibian;
            tank->FloodDepth = 0.1f;
            tank->RuinDescs = {WorldKinds::kRuin};
            const wchar_t* name = amphibian ? kGhAmphibian : kGhPanzer;
            world_.WriteDesc(name, tank);
            GiveHullModel(name);
        }
    }
    // A model with the waterline at its origin: amphibians float on it.
    static void GiveHullModel(const wchar_t* name) {
        WorldKinds::GiveModel(name, {L"", {{L"waterline", -1}}, {L"all"}, {L"zone"}});
        // An index into the locators given just above, where the waterline is the only entry.
        // Adding a locator before it would need a new index here.
        static_cast<objects::UnitDesc&>(WorldKinds::Desc(name)).WaterlineLocator = 0;
    }
    // The units are deactivated before the map is cleared. Both steps matter for the next test, as
    // the map instance outlives this fixture.
    ~GroundHullDeath() override {
        for (const objects::GameObjectPtr& object : made_)
            object->Deactivate();
        map_.Clear();
    }

    // One point in a dry column and one in column 0, the flooded one; only x differs.
    const math::vec3 kDry{-20.0f, 0.0f, 20.0f};
    const math::vec3 kWater{-100.0f, 0.0f, 20.0f};

    // Gives an active unit with exactly the stated ammunition and fuel, whatever its desc says,
    // and enters it in made_ for the destructor. A unit made without it would have to be
    // deactivated by the test itself.
    template <class Kind>
    boost::intrusive_ptr<Kind> Make(const wchar_t* desc, const math::vec3& at, std::int32_t ammo,
                                    float fuel) {
        boost::intrusive_ptr<Kind> unit = WorldKinds::Make<Kind>(desc, at);
        unit->Activate();
        unit->SetAmmo(ammo);
        unit->SetFuel(fuel);
        made_.push_back(unit);
        return unit;
    }
    // A count of the ruins created so far, which grows from case to case. Tests therefore take it
    // before the step they check and expect a difference.
    static std::size_t Ruins() { return WorldKinds::CreatedOf<objects::Ruin>().size(); }
    static std::size_t Detonations() { return WorldKinds::CreatedOf<objects::Detonation>().size(); }
    // Looks for this very object among those the map has been given to add, by comparing pointers.
    bool Queued(const objects::GameObjectPtr& object) const {
        const auto& added = map_.GetAddedObjects();
        return std::find(added.begin(), added.end(), map::MapObjectPtr(object)) != added.end();
    }

    // Declared first, so the parameters are set before world_ and map_ are initialised and
    // restored after both are gone.
    map_test::ScopedMapParameters parameters_{path_testing::GridMapParameters()};
    WorldKinds world_;
    map::GameMap& map_ = map::GameMap::Instance();
    std::vector<objects::GameObjectPtr> made_;
};

struct CargoCase {
    const char* what;
    const wchar_t* desc;
    std::int32_t ammo;
    float fuel;
    bool explodes;
};

// The limit is strict: with a full tank of 40, fuel 4.0 does not explode and 4.5 does. A single
// round is enough without fuel, while five rounds and a full tank do nothing when the desc names
// no cargo explosion.
TEST_F(GroundHullDeath, OnlyAmmunitionOrMoreThanATenthOfTheFuelExplodes) {
    const std::vector<CargoCase> cases = {
        {"no ammunition, fuel exactly a tenth", kGhTruck, 0, 4.0f, false},
        {"no ammunition, fuel above a tenth", kGhTruck, 0, 4.5f, true},
        {"one round, no fuel", kGhTruck, 1, 0.0f, true},
        {"a desc without cargo explosion", kGhPlainTruck, 5, 40.0f, false},
    };
    for (const CargoCase& test : cases) {
        SCOPED_TRACE(test.what);
        const auto truck = Make<Vehicle>(test.desc, kDry, test.ammo, test.fuel);
        // Taken anew for each case, since earlier cases have already left ruins and detonations.
        const std::size_t ruins = Ruins();
        const std::size_t detonations = Detonations();
        truck->Die(Remains::With);
        // Die sets the countdown to 4 when the cargo explodes. Without an explosion it stays 0 and
        // the ruin is there when Die returns.
        EXPECT_EQ(truck->ExplosionCountdown, test.explodes ? 4 : 0);
        EXPECT_EQ(Detonations(), detonations + (test.explodes ? 1 : 0));
        EXPECT_EQ(Ruins(), ruins + (test.explodes ? 0 : 1)) << "remains at once, or later";
        if (test.explodes) {
            // The vehicle is dead from the first moment, although its hull stays for the
            // countdown, and what fed the explosion is used up.
            EXPECT_TRUE(truck->GameObjectFlags & of::kDead);
            EXPECT_EQ(truck->Ammo, 0);
            EXPECT_EQ(truck->Fuel, 0.0f);
            EXPECT_TRUE(Queued(WorldKinds::CreatedOf<objects::Detonation>().back()));
        }
    }
}

TEST_F(GroundHullDeath, AnExplodedVehicleCountsFourTicksThenLeavesItsRemainsOnce) {
    const auto truck = Make<Vehicle>(kGhTruck, kDry, 3, 0.0f);
    // The drawn hull at the start of each tick, above where it stood.
    truck->InterpolateRenderTransform(0.0f);
    // The height of the drawn hull before death, so that lift() gives only the rise of the jump
    // and not the height of the terrain.
    const float ground = truck->GetRenderTransform().GetTranslation().y;
    const auto lift = [&] {
        truck->InterpolateRenderTransform(0.0f);
        return truck->GetRenderTransform().GetTranslation().y - ground;
    };
    truck->Die(Remains::With);
    EXPECT_NEAR(lift(), 0.0f, 1e-6f) << "the jump starts on the ground";
    const std::size_t ruins = Ruins();
    const std::size_t detonations = Detonations();
    // Half a sine wave over the four ticks, sin(pi * tick / 4): 0.7071 after tick 1, 1 after tick
    // 2 and 0.7071 after tick 3.
    const float lifts[] = {0.70710677f, 1.0f, 0.70710677f};
    for (std::int32_t tick = 1; tick <= 3; ++tick) {
        WorldKinds::Tick(tick, {truck.get()});
        EXPECT_EQ(truck->ExplosionCountdown, 4 - tick);
        EXPECT_NEAR(lift(), lifts[tick - 1], 1e-6f) << tick;
        EXPECT_EQ(Ruins(), ruins) << tick;
    }
    // Killed again with one tick left. A restart would set the countdown back to 4 and create a
    // second detonation.
    truck->Die(Remains::With);
    EXPECT_EQ(truck->ExplosionCountdown, 1) << "a second death changes nothing";
    EXPECT_EQ(Detonations(), detonations);
    // The fourth tick takes the countdown from 1 to 0, and the same tick creates the ruin.
    WorldKinds::Tick(4, {truck.get()});
    EXPECT_EQ(truck->ExplosionCountdown, 0);
    EXPECT_NEAR(lift(), 0.0f, 1e-6f) << "back on the ground";
    EXPECT_EQ(Ruins(), ruins + 1) << "the remains when the countdown ends";
    // A countdown resting at 0 must not be taken for one that has just ended, or each later tick
    // would add another ruin.
    WorldKinds::Tick(5, {truck.get()});
    EXPECT_EQ(Ruins(), ruins + 1) << "and only then";
}

TEST_F(GroundHullDeath, ACargoThatIsNoDetonationOrCannotBeMadeStillCountsDown) {
    const auto crates = Make<Vehicle>(kGhCrateTruck, kDry, 1, 0.0f);
    crates->Die(Remains::With);
    // The crate truck's cargo is the only stand created up to this point, so back() is that one.
    const auto stands = WorldKinds::CreatedOf<objects::Stand>();
    ASSERT_EQ(stands.size(), 1u);
    EXPECT_TRUE(Queued(stands.back())) << "on the map without a detonation's start";
    EXPECT_EQ(crates->ExplosionCountdown, 4);

    // Capturing starts before the truck dies, because the message is looked for among the lines
    // logged during Die.
    testing_support::LogCapture log;
    const auto bad = Make<Vehicle>(kGhBadTruck, kDry, 1, 0.0f);
    bad->Die(Remains::With);
    const std::vector<std::string> lines = log.Lines();
    // The whole line has to match: first the cargo name that could not be made, then the desc of
    // the vehicle that asked for it.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Incorrect CargoExplosionDesc(Detonations/none.dsc) in "
                        "Units/badtruck.dsc!"),
              lines.end());
    EXPECT_EQ(bad->ExplosionCountdown, 4);
    const std::size_t ruins = Ruins();
    // The failed cargo does not cut the sequence short: four ticks still pass before the one ruin.
    for (std::int32_t tick = 1; tick <= 4; ++tick)
        WorldKinds::Tick(tick, {bad.get()});
    EXPECT_EQ(Ruins(), ruins + 1);
}

// Flooding needs both an amphibious desc and water: the amphibious tank on dry ground and the
// ordinary tank in water each leave a ruin at once. For the truck flooding goes before the cargo,
// since its five rounds set off no detonation.
TEST_F(GroundHullDeath, AnAmphibianInWaterFloodsWithoutRemains) {
    struct FloodCase {
        const char* what;
        objects::UnitPtr unit;
        bool floods;
    };
    const std::vector<FloodCase> cases = {
        {"amphibious tank in water", Make<Tank>(kGhAmphibian, kWater, 0, 0.0f), true},
        {"amphibious tank on dry ground", Make<Tank>(kGhAmphibian, kDry, 0, 0.0f), false},
        {"tank in water", Make<Tank>(kGhPanzer, kWater, 0, 0.0f), false},
        {"amphibious truck with cargo in water", Make<Vehicle>(kGhSwimmingTruck, kWater, 5, 0.0f),
         true},
    };
    for (const FloodCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::size_t ruins = Ruins();
        const std::size_t detonations = Detonations();
        test.unit->Die(Remains::With);
        EXPECT_EQ(Ruins(), ruins + (test.floods ? 0 : 1));
        EXPECT_EQ(Detonations(), detonations);
        EXPECT_EQ((test.unit->RuntimeFlags & objects::runtime_flags::kSinking) != 0, test.floods);
        if (!test.floods) continue;
        EXPECT_TRUE(test.unit->GameObjectFlags & of::kDead);
        // Kept from the first death, so that a second Die that started the sinking afresh with
        // another step would show.
        const float sinking = test.unit->SinkingStep;
        test.unit->Die(Remains::With);
        EXPECT_EQ(test.unit->SinkingStep, sinking) << "a flooded hull floods once";
        EXPECT_EQ(Ruins(), ruins);
    }
}

TEST_F(GroundHullDeath, AFloodedVehicleSinksInsteadOfCountingDown) {
    const auto truck = Make<Vehicle>(kGhSwimmingTruck, kWater, 5, 0.0f);
    truck->Die(Remains::With);
    // Counted after Die, so the check below covers the ticks alone.
    const std::size_t ruins = Ruins();
    WorldKinds::Tick(1, {truck.get()});
    WorldKinds::Tick(2, {truck.get()});
    EXPECT_EQ(Ruins(), ruins) << "no remains while it sinks";
    EXPECT_TRUE(truck->RuntimeFlags & objects::runtime_flags::kSinking);
}

} // namespace
