// The global "Spawn" and "AddConnected" in a mission's state: where the object stands and
// faces, the free place it is given on the game generator, its percentages, owner, passengers
// and first orders; the errors a script gets at its own line, before anything is made; and the
// tables a hostile script may hand it.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/ScriptWorld.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/ObjectFunctions.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "Common/GameComponents/Scripts/Spawn.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

#include <gtest/gtest.h>

namespace {

using house_testing::HouseWorld;
using objects::GameObjectPtr;

constexpr const wchar_t* kSgBus = L"Units/bus.dsc";
constexpr const wchar_t* kSgHauler = L"Units/hauler.dsc";
constexpr const wchar_t* kSgTree = L"Trees/oak.dsc";

// The object globals and script classes in the script world's state; a bus of four passenger
// seats (health 80, fuel 50, ammunition 20, a box of 1 x 2 x 1), a hauler that tows, an oak;
// the way point "ford" at (30, 0, -10) and the group "West" of the Reds.
class SpawnGlobal : public script_testing::ScriptWorld {
protected:
    SpawnGlobal() {
        Lua& lua = state_.GetLua();
        RegisterObjectTypeClasses(lua);
        RegisterObjectFunctions(lua);

        boost::intrusive_ptr<objects::VehicleDesc> bus(new objects::VehicleDesc);
        bus->Name = L"Bus";
        bus->ModelFile = L"bus.xmdl";
        bus->Health = 80.0f;
        bus->Fuel = 50;
        bus->Ammo = 20;
        bus->Passengers = 4;
        bus->PassengersDescriptors.resize(4);
        bus->TerrainDescriptors[2].MaxSpeed = 0.5f;
        world_.WriteDesc(kSgBus, bus);
        HouseWorld::GiveLuModel(kSgBus, {});

        boost::intrusive_ptr<objects::VehicleDesc> hauler(new objects::VehicleDesc);
        hauler->Name = L"Hauler";
        hauler->Health = 50.0f;
        hauler->ConnectorLocator = 0;
        world_.WriteDesc(kSgHauler, hauler);

        boost::intrusive_ptr<objects::TreeDesc> oak(new objects::TreeDesc);
        oak->Name = L"Oak";
        oak->Health = 100.0f;
        world_.WriteDesc(kSgTree, oak);

        truck_ = Place<objects::Unit>(HouseWorld::kTruck, {10.0f, 0.0f, 20.0f}, axis_);
        hauler_ = Place<objects::Unit>(kSgHauler, {-10.0f, 0.0f, 20.0f}, axis_);
        Bind("truck", truck_);
        Bind("hauler", hauler_);
        Bind("axis", axis_);

        managers::WayPointManager::Instance().Add({L"ford", {30.0f, 0.0f, -10.0f}});
        west_ = new scripts::Group;
        west_->Name = L"West";
        west_->Id = 1;
        west_->SetPlayer(reds_);
        managers::GroupManager::Instance().Add(west_);
    }
    ~SpawnGlobal() override {
        for (const map::MapObjectPtr& added : map_.GetAddedObjects())
            made_.push_back(objects::AsGameObject(added));
        map_.ApplyObjectQueues();
        managers::GroupManager::Instance().Clear();
        managers::WayPointManager::Instance().Clear();
    }

    std::int32_t ObjectIds() const { return managers::ObjectManager::Instance().ObjectIds; }

    // Runs "id, spawned = Spawn{<keys>}"; the object of the id among those waiting for the map,
    // null when there is none.
    GameObjectPtr Spawn(const std::string& keys) {
        const std::string error = state_.Run("id, spawned = Spawn{" + keys + "}");
        EXPECT_EQ(error, "") << keys;
        const std::string id = state_.Eval("id");
        for (const map::MapObjectPtr& added : map_.GetAddedObjects())
            if (std::to_string(added->Id) == id) return objects::AsGameObject(added);
        return nullptr;
    }
    static objects::Unit& AsUnit(const GameObjectPtr& object) {
        return dynamic_cast<objects::Unit&>(*object);
    }

    // The five candidates the generator in that state gives around the point.
    static std::vector<math::vec3> Candidates(std::uint32_t state, const math::vec3& around,
                                              float radius) {
        math::RandomGenerator generator(state);
        std::vector<math::vec3> points;
        for (int i = 0; i < 5; ++i) {
            const float r = generator.NextFloat(radius);
            const float a = generator.NextSignedFloat(math::PI);
            points.emplace_back(around.x + std::cos(a) * r, around.y, around.z + std::sin(a) * r);
        }
        return points;
    }

    // The generator's state after that many candidates (two draws each).
    static std::uint32_t StateAfterCandidates(std::uint32_t state, int count) {
        math::RandomGenerator generator(state);
        for (int i = 0; i < 2 * count; ++i)
            generator.Next(32767);
        return generator.GetState();
    }

    objects::UnitPtr truck_;
    objects::UnitPtr hauler_;
    boost::intrusive_ptr<scripts::Group> west_;
};

TEST_F(SpawnGlobal, WrongArgumentsRaiseAtTheScriptsLineBeforeAnythingIsMade) {
    const std::string at1 = "[string \"t\"]:1: ";
    const std::string bus = "desc = 'Units/bus.dsc', position = {0, 0, 0}";
    const struct {
        std::string chunk;
        std::string error;
    } cases[] = {
        {"Spawn()", at1 + "Incorrect argument"},
        {"Spawn('Units/bus.dsc')", at1 + "Incorrect argument"},
        {"Spawn{position = {0, 0, 0}}", at1 + "Incorrect argument"},
        {"Spawn{desc = '', position = {0, 0, 0}}", at1 + "Incorrect argument"},
        {"Spawn{desc = 5, position = {0, 0, 0}}", at1 + "Incorrect argument"},
        {"Spawn{desc = 'Units/bus.dsc'}", at1 + "Incorrect argument"},
        {"Spawn{desc = 'Units/bus.dsc', position = 'nowhere'}", at1 + "Incorrect argument"},
        {"Spawn{desc = 'Units/bus.dsc', position = {0, 0/0, 0}}", at1 + "Incorrect argument"},
        {"\n\nSpawn{" + bus + ", player = true}", "[string \"t\"]:3: incorrect object"},
        {"Spawn{" + bus + ", player = {}}", at1 + "incorrect object"},
        {"Spawn{" + bus + ", group = 5}", at1 + "incorrect object"},
        {"Spawn{" + bus + ", group = truck}", at1 + "incorrect object"},
        {"Spawn{" + bus + ", cargo = {player = {}, {desc = 'Units/grenadier.dsc'}}}",
         at1 + "incorrect object"},
        // Raised by the table's own "__index" while a key is read.
        {"Spawn(setmetatable({" + bus + "}, {__index = function(t, key) error('no ' .. key) end}))",
         at1 + "no destination"},
        {"AddConnected(axis, 'Units/cannon.dsc')", at1 + "Incorrect argument"},
        {"AddConnected(hauler)", at1 + "Incorrect argument"},
        {"AddConnected(hauler, 5)", at1 + "Incorrect argument"},
        {"AddConnected(hauler, '')", at1 + "Incorrect gun desc name"},
        {"AddConnected(hauler, 'Units/bus.dsc')", at1 + "Incorrect gun desc name"},
        // A gun without a connector cannot be hitched.
        {"AddConnected(hauler, 'Units/cannon.dsc')", at1 + "Incorrect gun desc name"},
    };
    const std::int32_t ids = ObjectIds();
    for (const auto& c : cases)
        EXPECT_EQ(state_.Run(c.chunk), c.error) << c.chunk;
    EXPECT_EQ(state_.Run("n = select('#', AddConnected(truck, 'Units/cannon.dsc'))"), "")
        << "a unit that tows nothing";
    EXPECT_EQ(state_.Eval("n"), "0");
    EXPECT_EQ(ObjectIds(), ids) << "nothing was made";
    EXPECT_TRUE(map_.GetAddedObjects().empty());
}

// Names leaving their folder are refused where they enter, a cargo table holding itself is
// followed once and a nesting beyond the limit is cut: nothing runs away, nothing is half made.
TEST_F(SpawnGlobal, HostileTablesAreRefusedOrCut) {
    const std::string hauler = "desc = 'Units/hauler.dsc', position = {0, 0, 0}";
    const std::int32_t ids = ObjectIds();
    for (const std::string& keys :
         {std::string("desc = '../bus.dsc', position = {0, 0, 0}"),
          hauler + ", connected = '../../x.dsc'",
          hauler + ", connected = {desc = 'Units/../../x.dsc'}",
          hauler + ", cargo = {{desc = 'Units/../../x.dsc'}}",
          hauler + ", cargo = {{desc = 'Units/bus.dsc', cargo = {{desc = '../x.dsc'}}}}",
          hauler + ", cargo = {{desc = 'Units/none.dsc'}}"}) {
        EXPECT_EQ(state_.Run("n = select('#', Spawn{" + keys + "})"), "") << keys;
        EXPECT_EQ(state_.Eval("n"), "0") << keys;
        const std::vector<std::string> alerts = state_.Alerts();
        ASSERT_EQ(alerts.size(), 1u) << keys;
        EXPECT_EQ(alerts[0].rfind("Spawn: Error in Lua(", 0), 0u) << alerts[0];
    }
    EXPECT_EQ(ObjectIds(), ids);
    EXPECT_TRUE(map_.GetAddedObjects().empty());

    // A bus carrying two buses that would carry the same cargo again.
    ASSERT_EQ(state_.Run("cycle = {{desc = 'Units/bus.dsc', num = 2}}\n"
                         "cycle[1].cargo = cycle"),
              "");
    const GameObjectPtr cyclic =
        Spawn("desc = 'Units/bus.dsc', position = {0, 0, 0}, cargo = cycle");
    ASSERT_TRUE(cyclic);
    ASSERT_EQ(AsUnit(cyclic).Passengers.GetCount(), 2);
    for (const GameObjectPtr& passenger : AsUnit(cyclic).Passengers.Members)
        EXPECT_EQ(AsUnit(passenger).Passengers.GetCount(), 0);
    EXPECT_EQ(ObjectIds(), ids + 3);

    // A thousand levels: the bus and one passenger on each of sixteen.
    ASSERT_EQ(state_.Run("local t = {desc = 'Units/bus.dsc'}\n"
                         "for i = 1, 1000 do t = {desc = 'Units/bus.dsc', cargo = {t}} end\n"
                         "deep = {t}"),
              "");
    const GameObjectPtr nested =
        Spawn("desc = 'Units/bus.dsc', position = {0, 0, 0}, cargo = deep");
    ASSERT_TRUE(nested);
    int levels = 0;
    for (GameObjectPtr carrier = nested; AsUnit(carrier).Passengers.GetCount() == 1; ++levels)
        carrier = AsUnit(carrier).Passengers.Members[0];
    EXPECT_EQ(levels, 16);
    EXPECT_EQ(ObjectIds(), ids + 3 + 17);
}

TEST_F(SpawnGlobal, PercentagesAreClampedSharesAndAnythingButAFiniteNumberIsAbsent) {
    const struct {
        const char* keys;
        float health;
        float fuel;
        std::int32_t ammo;
        bool selectable;
    } cases[] = {
        {"", 80.0f, 50.0f, 20, true},
        {"health = 150, fuel = 100, ammo = 1e300", 80.0f, 50.0f, 20, true},
        {"health = -5, fuel = -1e300", 0.0f, 0.0f, 20, true},
        {"health = 50, fuel = 25, ammo = 50", 40.0f, 12.5f, 10, true},
        {"health = 0/0, fuel = 1/0, ammo = -1/0", 80.0f, 50.0f, 20, true},
        {"health = '50', ammo = {}", 80.0f, 50.0f, 20, true},
        {"selectable = false", 80.0f, 50.0f, 20, false},
        {"selectable = 0", 80.0f, 50.0f, 20, true},
        {"selectable = true", 80.0f, 50.0f, 20, true},
    };
    for (const auto& c : cases) {
        const GameObjectPtr bus =
            Spawn(std::string("desc = 'Units/bus.dsc', position = {0, 0, 0}, ") + c.keys);
        ASSERT_TRUE(bus) << c.keys;
        EXPECT_EQ(bus->Health, c.health) << c.keys;
        EXPECT_EQ(bus->Fuel, c.fuel) << c.keys;
        EXPECT_EQ(bus->Ammo, c.ammo) << c.keys;
        EXPECT_EQ((bus->ClassFlags & objects::class_flags::kSelectable) != 0, c.selectable)
            << c.keys;
        EXPECT_EQ((bus->GameObjectFlags & objects::object_flags::kValuesChanged) != 0,
                  c.health < 80.0f)
            << c.keys;
    }
}

TEST_F(SpawnGlobal, TheObjectStandsWhereTheTableSaysFacingItsDestinationWhichItIsSentTo) {
    const struct {
        const char* keys;
        math::vec3 at;
        float heading;
        bool moves;
    } cases[] = {
        {"position = 'ford'", {30, 0, -10}, 0.0f, false},
        {"position = {1, 0, 2}, angle = 1", {1, 0, 2}, 1.0f, false},
        {"position = {1, 0, 2}, angle = 0/0", {1, 0, 2}, 0.0f, false},
        {"position = {1, 0, 2}, destination = {1, 0, 12}, angle = 1",
         {1, 0, 2},
         -0.5f * math::PI,
         true},
        {"position = 'ford', destination = 'nowhere', angle = 0.5", {30, 0, -10}, 0.5f, false},
        {"position = {1, 0, 2}, radius = 0", {1, 0, 2}, 0.0f, false},
        {"position = {1, 0, 2}, radius = -3", {1, 0, 2}, 0.0f, false},
        {"position = {1, 0, 2}, radius = 0/0", {1, 0, 2}, 0.0f, false},
    };
    for (const auto& c : cases) {
        const GameObjectPtr bus = Spawn(std::string("desc = 'Units/bus.dsc', ") + c.keys);
        ASSERT_TRUE(bus) << c.keys;
        const objects::Transformation& placed = bus->CurrentState().Transformation;
        EXPECT_EQ(placed.GetPosition(), c.at) << c.keys;
        EXPECT_FLOAT_EQ(placed.GetHeading(), c.heading) << c.keys;
        ASSERT_EQ(bus->MicroAICommands.size(), c.moves ? 1u : 0u) << c.keys;
        if (c.moves) {
            const auto* move = dynamic_cast<const objects::ChangeDislocationCommand*>(
                bus->MicroAICommands.front().get());
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->Dislocation, math::vec3(1, 0, 12));
            EXPECT_EQ(move->GetCmdId(), 11);
            EXPECT_EQ(move->GetOrderType(), objects::order_types::kScript);
        }
    }

    // The move comes first, the orders of "commands" after it in their order.
    const GameObjectPtr bus = Spawn("desc = 'Units/bus.dsc', position = {1, 0, 2}, "
                                    "destination = {1, 0, 12}, "
                                    "commands = {{die = true}, {dislocation = {1, 2, 3}}}");
    ASSERT_TRUE(bus);
    std::vector<std::string> queue;
    for (const objects::GameObjectCommandPtr& order : bus->MicroAICommands)
        queue.push_back(std::to_string(order->GetCmdId()));
    EXPECT_EQ(queue, (std::vector<std::string>{"11", "39", "11"}));

    // A tree is no unit: its owner, group and orders are not read.
    const GameObjectPtr oak = Spawn("desc = 'Trees/oak.dsc', position = {5, 0, 5}, "
                                    "player = 'Axis', group = {}, commands = {{die = true}}");
    ASSERT_TRUE(oak);
    EXPECT_EQ(oak->GetPlayer()->Id, 0);
    EXPECT_TRUE(oak->MicroAICommands.empty());
}

// The free place: five candidates drawn on the game generator around the position, the first
// where the bus's box (shrunk to 0.8) meets no neighbour's box.
TEST_F(SpawnGlobal, ARadiusFindsTheFirstFreeCandidateOrNothingAfterFive) {
    // Away from the truck and the hauler.
    const std::string keys = "desc = 'Units/bus.dsc', position = {-40, 0, -40}, radius = 20";
    const std::vector<math::vec3> candidates = Candidates(11, {-40, 0, -40}, 20.0f);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 2; j < candidates.size(); ++j)
            ASSERT_GT((candidates[i] - candidates[j]).Length(), 3.0f) << "blockers apart";
    // A bus 0.95 aside of the first candidate grazes a full box there, not the shrunk one.
    Place<objects::Unit>(kSgBus, candidates[0] + math::vec3(0.95f, 0.0f, 0.0f), axis_);
    math::GetGameRandom().SetState(11);
    const GameObjectPtr grazing = Spawn(keys);
    ASSERT_TRUE(grazing);
    EXPECT_EQ(grazing->CurrentState().Transformation.GetPosition(), candidates[0]);
    for (std::size_t i = 0; i < 2; ++i)
        Place<objects::Unit>(kSgBus, candidates[i], axis_);
    math::GetGameRandom().SetState(11); // making the blockers drew
    const GameObjectPtr third = Spawn(keys);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->CurrentState().Transformation.GetPosition(), candidates[2]);
    // Every candidate taken: no object, ten draws.
    map_.ApplyObjectQueues();
    for (std::size_t i = 2; i < candidates.size(); ++i)
        Place<objects::Unit>(kSgBus, candidates[i], axis_);
    math::GetGameRandom().SetState(11);
    const std::int32_t ids = ObjectIds();
    EXPECT_EQ(state_.Run("n = select('#', Spawn{" + keys + "})"), "");
    EXPECT_EQ(state_.Eval("n"), "0");
    EXPECT_EQ(ObjectIds(), ids);
    EXPECT_TRUE(map_.GetAddedObjects().empty());
    EXPECT_EQ(math::GetGameRandom().GetState(), StateAfterCandidates(11, 5)) << "ten draws";
}

// The free place read near each candidate is the one a walk over the circle's objects (as the
// map finds them) gives: buses, trucks and barns (boxes of 40 m, reaching far from their
// centres) turned every way, some reaching past the map's edge, around random circles (some
// past the edge too, where the map finds only what its leaves list; some passing just by an
// object) of random generator states.
TEST_F(SpawnGlobal, TheFreePlaceIsTheOneAWalkOverTheCirclesObjectsFinds) {
    std::mt19937 random(5);
    // The map spans -64 to 64.
    std::uniform_real_distribution<float> onTheMap(-60.0f, 60.0f);
    std::uniform_real_distribution<float> anywhere(-75.0f, 75.0f);
    std::uniform_real_distribution<float> turn(-math::PI, math::PI);
    std::vector<GameObjectPtr> standing;
    for (int i = 0; i < 300; ++i) {
        const auto object =
            HouseWorld::Make<objects::GameObject>(i % 50 == 0  ? HouseWorld::kBarn
                                                  : i % 2 == 0 ? kSgBus
                                                               : HouseWorld::kTruck,
                                                  {onTheMap(random), 0.0f, onTheMap(random)});
        object->CurrentStateRef().Transformation.SetAngle(turn(random));
        object->SetPlayer(axis_);
        map_.RegisterObject(object);
        made_.push_back(object);
        standing.push_back(object);
    }
    math::box box = objects::GetDesc(kSgBus)->GetModel()->Box;
    box.Size = box.Size * scripts::SpawnRequest::kFreeBoxScale;
    // The first of the candidates whose box meets none of the circle's objects' boxes.
    const auto walk = [&](std::uint32_t state, const math::vec3& around, float radius) {
        map::GameMap::ObjectList circle;
        map_.CollectObjectsNear(around, radius, circle);
        int index = 0;
        for (const math::vec3& candidate : Candidates(state, around, radius)) {
            objects::Transformation tried;
            tried.Set(around, math::vec3::UNIT_Y, 0.0f);
            tried.MoveTo(candidate);
            bool free = true;
            for (const map::MapObjectPtr& object : circle)
                free = free &&
                       !object->GetBoundingBox().OverlapsTransformed(
                           box, math::Multiply(tried.GetMatrix(), object->GetCurrentInverse()));
            if (free) return index;
            ++index;
        }
        return -1;
    };
    std::uniform_real_distribution<float> radii(0.5f, 30.0f);
    // Circles passing just by an object, which only the candidates at their rims may meet:
    // tiny ones, whose candidates' boxes reach far past them, and small ones.
    std::uniform_real_distribution<float> tinyRadii(0.1f, 1.0f);
    std::uniform_real_distribution<float> smallRadii(0.5f, 4.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int outcomes[3] = {0, 0, 0}; // the first candidate, a later one, none
    for (std::uint32_t state = 1; state <= 400; ++state) {
        const int kind = static_cast<int>(state % 4);
        const float radius = kind == 0   ? tinyRadii(random)
                             : kind == 3 ? radii(random)
                                         : smallRadii(random);
        math::vec3 around(anywhere(random), 0.0f, anywhere(random));
        if (kind < 2) {
            const float heading = turn(random);
            const float distance = radius + unit(random) * (kind == 0 ? 1.2f : 3.0f);
            around = standing[state % standing.size()]->GetPosition() +
                     math::vec3(std::cos(heading) * distance, 0.0f, std::sin(heading) * distance);
        }
        const int expected = walk(state, around, radius);
        ++outcomes[expected < 0 ? 2 : expected == 0 ? 0 : 1];
        char keys[160];
        std::snprintf(keys, sizeof keys,
                      "desc = 'Units/bus.dsc', position = {%.9g, 0, %.9g}, radius = %.9g", around.x,
                      around.z, radius);
        math::GetGameRandom().SetState(state);
        const GameObjectPtr spawned = Spawn(keys);
        EXPECT_EQ(spawned != nullptr, expected >= 0) << keys;
        if (spawned && expected >= 0) {
            EXPECT_EQ(spawned->CurrentState().Transformation.GetPosition(),
                      Candidates(state, around, radius)[static_cast<std::size_t>(expected)])
                << keys;
        }
        if (expected < 0) {
            EXPECT_EQ(math::GetGameRandom().GetState(), StateAfterCandidates(state, 5)) << keys;
        }
    }
    for (const int seen : outcomes)
        EXPECT_GT(seen, 5) << "each outcome is tried";
}

TEST_F(SpawnGlobal, CargoFillsTheFreeSeatsOfItsOwnersGroup) {
    const GameObjectPtr bus = Spawn(
        "desc = 'Units/bus.dsc', position = {0, 0, 0}, player = 'Axis', cargo = {group = 'West', "
        "{desc = 'Units/grenadier.dsc', num = 3, health = 50}, "
        "{desc = 'Units/grenadier.dsc', num = 10}}");
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->GetPlayer(), axis_);
    const objects::Cargo& seats = AsUnit(bus).Passengers;
    ASSERT_EQ(seats.GetCount(), 4) << "10 asked for the last free seat";
    for (int i = 0; i < 4; ++i) {
        const objects::Unit& passenger = AsUnit(seats.Members[i]);
        EXPECT_EQ(passenger.GetPlayer(), reds_) << i;
        EXPECT_EQ(passenger.GetGroupRef(), west_) << i;
        EXPECT_EQ(passenger.Health, i < 3 ? 5.0f : 10.0f) << i;
        EXPECT_EQ(passenger.GetHolderObject(), bus.get()) << i;
    }
    EXPECT_TRUE(map_.GetAddedObjects().size() == 1u) << "passengers are not put on the map";

    // Without an owner of their own, passengers stay the carrier's.
    const GameObjectPtr group =
        Spawn("desc = 'Units/bus.dsc', position = {0, 0, 0}, group = 'West', "
              "cargo = {{desc = 'Units/grenadier.dsc'}}");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetPlayer(), reds_);
    EXPECT_EQ(AsUnit(group).GetGroupRef(), west_);
    EXPECT_EQ(AsUnit(group).Passengers.Members[0]->GetPlayer(), reds_);
}

// Only a gun that may be towed hitches, only a rail car couples to a rail car: anything else
// is made and dropped, never put on the map; a unit that tows nothing reads no "connected".
TEST_F(SpawnGlobal, WhatNeitherHitchesNorCouplesIsDropped) {
    for (const char* connected :
         {"'Units/bus.dsc'", "'Units/cannon.dsc'", "{desc = 'Units/cannon.dsc', health = 10}"}) {
        const std::int32_t ids = ObjectIds();
        const GameObjectPtr hauler =
            Spawn(std::string("desc = 'Units/hauler.dsc', position = {0, 0, 0}, connected = ") +
                  connected);
        ASSERT_TRUE(hauler) << connected;
        EXPECT_GT(ObjectIds(), ids + 1) << connected << " was made";
        EXPECT_EQ(AsUnit(hauler).Child, nullptr) << connected;
        EXPECT_EQ(objects::AsGameObject(map_.GetAddedObjects().back()), hauler) << connected;
    }
    const std::int32_t ids = ObjectIds();
    ASSERT_TRUE(Spawn("desc = 'Units/bus.dsc', position = {0, 0, 0}, "
                      "connected = 'Units/cannon.dsc'"));
    EXPECT_EQ(ObjectIds(), ids + 1);
}

} // namespace
