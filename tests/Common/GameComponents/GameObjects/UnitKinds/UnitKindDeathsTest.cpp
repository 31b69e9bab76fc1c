// Every way a unit dies, driven tick by tick to its remains: shot by the other side at once (a
// tank), with its cargo blowing up (a lorry), flooded in deep water (an amphibian), sinking (a
// ship), shot down in flight (an airplane) and with a death animation (a gun, a soldier); and a
// rail car wrecked by what it ran into. Those aboard ride the death out: at its end the crew die
// at their seats on the wreck where it came to rest, and so do the passengers of what went down
// in water, while a land unit puts its passengers out alive. The side loses the unit and each of
// the dead once, the shooter's side kills each once, and each raises its die event once: also
// when a script hands the wreck back to its side while the death plays out. A tower whose death
// plays out still lets go of the gun it was hitching, and takes no more of the gun's crew aboard.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "AirplaneFighter.h"
#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Descs/AirplaneDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CannonDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShipDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TankDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrainDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/TickDriver.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridBuilder.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapTestSupport.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "LandUnitWorld.h"

#include <gtest/gtest.h>

namespace {

using LU = object_testing::LandUnitWorld;
using objects::GameObjectPtr;
namespace of = objects::object_flags;
using objects::microai_flags::kNotReadyToFire;

constexpr const wchar_t* kUdLorry = L"Units/lorry.dsc";         // cargo: the blast
constexpr const wchar_t* kUdAmphibian = L"Units/amphibian.dsc"; // floods in deep water
constexpr const wchar_t* kUdShip = L"Units/gunboat.dsc";
constexpr const wchar_t* kUdPlane = L"Units/bomber.dsc";
constexpr const wchar_t* kUdWagon = L"Units/flatcar.dsc";
constexpr const wchar_t* kUdBlast = L"Detonations/blast.dsc";
constexpr const wchar_t* kUdWreck = L"Ruins/wreck.dsc"; // what every unit leaves
constexpr const wchar_t* kUdBody = L"Ruins/body.dsc";   // what a soldier leaves
constexpr int kUdCells = 30;
constexpr int kUdCellSize = 40;
// The first columns are deep water (2 under the surface), the rest grass.
constexpr int kUdWaterColumns = 3;
constexpr float kUdWaterX = -560.0f;
constexpr float kUdShoreX = -480.0f; // the first grass
constexpr float kUdBottom = -2.0f;
// Every seat's locator stands this high over its unit.
constexpr float kUdSeatHeight = 1.0f;
// A towing hook this far behind: a tower and a gun hitch within 1.5 times both.
constexpr float kUdHook = 4.0f;

// Two riflemen as crew and that many passenger seats.
void GiveSeats(objects::UnitDesc& desc, std::int32_t passengers) {
    desc.Crew = 2;
    desc.CrewDescName = LU::kLuRifleman;
    desc.CrewDescriptors.resize(2);
    desc.Passengers = passengers;
    desc.PassengersDescriptors.resize(static_cast<std::size_t>(passengers));
}

// A unit desc of the name, model file and health with those seats (GiveSeats).
template <class Desc>
boost::intrusive_ptr<Desc> UdDesc(const wchar_t* name, const wchar_t* modelFile, float health,
                                  std::int32_t passengers) {
    boost::intrusive_ptr<Desc> desc(new Desc);
    desc->Name = name;
    desc->ModelFile = modelFile;
    desc->Health = health;
    GiveSeats(*desc, passengers);
    return desc;
}

// The cached desc's model: the shape with a locator for each seat, the seats on them.
void GiveSeatModel(const std::wstring& name, desc_testing::ModelShape shape) {
    auto& desc = static_cast<objects::UnitDesc&>(LU::Desc(name));
    const int first = static_cast<int>(shape.locators.size());
    const std::size_t seats = desc.CrewDescriptors.size() + desc.PassengersDescriptors.size();
    for (std::size_t seat = 0; seat < seats; ++seat)
        shape.locators.push_back({L"seat_" + std::to_wstring(seat),
                                  -1,
                                  {1.0f, kUdSeatHeight, static_cast<float>(seat)}});
    for (std::size_t seat = 0; seat < desc.CrewDescriptors.size(); ++seat)
        desc.CrewDescriptors[seat].Locator = first + static_cast<int>(seat);
    for (std::size_t seat = 0; seat < desc.PassengersDescriptors.size(); ++seat)
        desc.PassengersDescriptors[seat].Locator =
            first + static_cast<int>(desc.CrewDescriptors.size() + seat);
    LU::GiveLuModel(name, shape);
}

class UnitKindDeaths : public ::testing::Test {
protected:
    UnitKindDeaths() {
        map_.BuildTrees();
        map_test::BuildGrid(map_.GetGridMap(), kUdCells, kUdCellSize, 0.0f,
                            [](map::Cell& cell, std::int32_t column, std::int32_t) {
                                const bool water = column < kUdWaterColumns;
                                cell.TerrainTypeDecalCount = water ? 9 : 7;
                                cell.WaterDepth = water ? 200 : 0;
                            });
        world_.WriteDesc(kUdBlast, new objects::DetonationDesc);
        world_.WriteDesc(kUdWreck, new objects::RuinDesc);
        world_.WriteDesc(kUdBody, new objects::RuinDesc);

        // Both can tow a gun: room for its crew of two, able to move and turn.
        auto lorry = UdDesc<objects::VehicleDesc>(L"Lorry", L"lorry.xmdl", 60.0f, 2);
        lorry->Ammo = 20;
        lorry->CargoExplosionDesc = kUdBlast;
        GiveDrive(*lorry);
        world_.WriteDesc(kUdLorry, lorry);
        auto amphibian = UdDesc<objects::VehicleDesc>(L"Schwimmer", L"amphibian.xmdl", 60.0f, 2);
        amphibian->IsAmphibian = true;
        amphibian->FloodDepth = 0.5f;
        GiveDrive(*amphibian);
        world_.WriteDesc(kUdAmphibian, amphibian);
        auto ship = UdDesc<objects::ShipDesc>(L"Gunboat", L"gunboat.xmdl", 300.0f, 1);
        ship->FloodDepth = 0.5f;
        world_.WriteDesc(kUdShip, ship);
        auto plane = UdDesc<objects::AirplaneDesc>(L"Bomber", L"bomber.xmdl", 50.0f, 0);
        plane->Fuel = 100;
        plane->Crew = 1;
        plane->CrewDescriptors.resize(1);
        world_.WriteDesc(kUdPlane, plane);
        world_.WriteDesc(kUdWagon,
                         UdDesc<objects::TrainDesc>(L"Flatcar", L"flatcar.xmdl", 150.0f, 0));

        auto& tank = static_cast<objects::UnitDesc&>(LU::Desc(LU::kLuTank));
        tank.ModelFile = L"panzer.xmdl";
        tank.Passengers = 1;
        tank.PassengersDescriptors.resize(1);
        GiveSeatModel(LU::kLuTank, {});
        GiveSeatModel(kUdLorry, {L"", {Hook()}});
        GiveSeatModel(kUdAmphibian, {L"", {{L"waterline", -1}, Hook()}});
        auto& swimmer = static_cast<objects::UnitDesc&>(LU::Desc(kUdAmphibian));
        swimmer.WaterlineLocator = 0;
        swimmer.ConnectorLocator = 1;
        static_cast<objects::UnitDesc&>(LU::Desc(kUdLorry)).ConnectorLocator = 0;
        GiveSeatModel(kUdShip, {});
        desc_testing::ModelShape bomber;
        bomber.groups = {L"propeller_started", L"propeller_stopped", L"wheels"};
        GiveSeatModel(kUdPlane, bomber);
        GiveSeatModel(kUdWagon, {});
        airplane_testing::GiveFlight(static_cast<objects::AirplaneDesc&>(LU::Desc(kUdPlane)),
                                     airplane_testing::kAirSpeed);
        auto& gun = static_cast<objects::CannonDesc&>(LU::Desc(LU::kLuCannon));
        gun.DeadAnimation = 2;
        desc_testing::ModelShape pak;
        pak.groups = {L"battle", L"march"};
        pak.tracks = {L"march_to_battle", L"battle_to_march", L"death"};
        pak.locators = {Hook()};
        gun.ConnectorLocator = 0;
        GiveSeatModel(LU::kLuCannon, pak);
        for (const wchar_t* unit :
             {LU::kLuTank, kUdLorry, kUdAmphibian, kUdShip, kUdPlane, kUdWagon, LU::kLuCannon})
            LU::Desc(unit).RuinDescs = {kUdWreck};
        LU::Desc(LU::kLuRifleman).RuinDescs = {kUdBody};

        ours_ = object_testing::ObjectWorld::AddPlayer(1, 1);
        theirs_ = object_testing::ObjectWorld::AddPlayer(2, 2);
        testing_support::TickDriver::SetRandomState(1);
        ScriptEventStore::Instance().Clear();
    }
    ~UnitKindDeaths() override {
        for (const GameObjectPtr& object : placed_)
            object->Deactivate();
        ScriptEventStore::Instance().Clear();
        map_.Clear();
    }

    // A unit of the desc of the side at the point, in the game.
    objects::UnitPtr Place(const wchar_t* desc, const math::vec3& at,
                           const boost::intrusive_ptr<objects::Player>& side) {
        objects::Transformation place;
        place.SetPosition(at);
        const objects::UnitPtr unit = objects::AsUnitPtr(objects::CreateGameObject(desc, place));
        map_.RegisterObject(unit);
        unit->SetPlayer(side);
        unit->Activate();
        placed_.push_back(unit);
        return unit;
    }
    // Soldiers of the unit's side aboard as passengers.
    void Board(objects::Unit& carrier, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            const objects::UnitPtr soldier =
                Place(LU::kLuRifleman, carrier.GetPosition(), carrier.GetPlayer());
            carrier.InsertPassenger(soldier);
            soldier->EnterContainer(carrier.GetPassengerSeatTransform(i), &carrier);
        }
    }

    // Ticks until the object's death is over (it is dying), at most 600.
    static void RunUntilGone(testing_support::TickDriver& driver, const objects::Unit& unit) {
        for (int tick = 0; tick < 600 && !(unit.GameObjectFlags & of::kDying); ++tick)
            driver.Step();
    }

    map_test::ScopedMapParameters parameters_{MapParameters()};
    LU world_;
    map::GameMap& map_ = map::GameMap::Instance();
    boost::intrusive_ptr<objects::Player> ours_, theirs_;
    std::vector<GameObjectPtr> placed_;

private:
    static void GiveDrive(objects::UnitDesc& desc) {
        desc.TerrainDescriptors[2].MaxSpeed = 0.5f;
        desc.MaxTurnSpeed = 0.1f;
    }
    static desc_testing::LocatorSpec Hook() { return {L"connector", -1, {-kUdHook, 0.0f, 0.0f}}; }
    static map::MapInfoData MapParameters() {
        map::MapInfoData data;
        data.MapSize = static_cast<float>(kUdCells * kUdCellSize);
        data.PatchSize = 100.0f;
        return data;
    }
};

// What one death counts for: the unit, then each one aboard.
struct UdAboard {
    GameObjectPtr object;
    bool dies = true;
    int events = 0;
    bool onMap = false;
};

bool UdNear(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

TEST_F(UnitKindDeaths, EveryDeathCountsTheDeadOnceAndLeavesThemOnTheWreck) {
    struct Case {
        const char* name;
        const wchar_t* desc;
        math::vec3 at;
        std::int32_t passengers;
        bool passengersLive = false; // put out alive, else they die at their seats
        float floor = 0.0f;          // where the wreck comes to rest: the ground or the bottom
        bool shot = true;            // else wrecked by a collision, which has no killer
        bool wreckStays = false;     // on the bottom, dead for good (no dying, no remains death)
    };
    const Case cases[] = {
        {"a tank, at once", LU::kLuTank, {0, 0, 0}, 1, true},
        {"a lorry whose cargo blows up", kUdLorry, {0, 0, 0}, 1, true},
        {"an amphibian flooded in deep water",
         kUdAmphibian,
         {kUdWaterX, 0, 0},
         1,
         false,
         kUdBottom},
        {"a ship sinking", kUdShip, {kUdWaterX, 0, 0}, 1, false, kUdBottom, true, true},
        {"an airplane shot down in flight", kUdPlane, {-200, 30, 0}, 0},
        {"a gun with its death animation", LU::kLuCannon, {0, 0, 0}, 0},
        {"a soldier with its death animation", LU::kLuRifleman, {0, 0, 0}, 0},
        {"a rail car wrecked", kUdWagon, {0, 0, 0}, 0, false, 0.0f, false},
    };
    const testing_support::LogCapture log; // the rail car stands on no rails
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TickDriver driver;
        ours_->LostStat = {};
        theirs_->KilledStat = {};
        const objects::UnitPtr shooter = Place(LU::kLuRifleman, {200, 0, 200}, theirs_);
        const objects::UnitPtr unit = Place(c.desc, c.at, ours_);
        Board(*unit, c.passengers);
        std::vector<UdAboard> all = {{unit}};
        unit->Crew.ForEachMember(
            [&all](objects::GameObject& member) { all.push_back({GameObjectPtr(&member)}); });
        unit->Passengers.ForEachMember([&all, &c](objects::GameObject& member) {
            all.push_back({GameObjectPtr(&member), !c.passengersLive});
        });
        ASSERT_EQ(static_cast<std::int32_t>(all.size()), 1 + unit->Crew.Capacity + c.passengers);
        for (UdAboard& d : all)
            d.object->DieEventName = L"died" + std::to_wstring(d.object->Id);
        driver.Run(2);
        const std::int32_t firstMade = managers::ObjectManager::Instance().ObjectIds + 1;

        const auto look = [&] {
            for (UdAboard& d : all) {
                if (ScriptEventStore::Instance().TakeEvent(d.object->DieEventName)) ++d.events;
                d.onMap = d.onMap || map_.GetObject(d.object->Id) == d.object;
            }
        };
        if (c.shot) {
            unit->TakeDamage(shooter, 100000.0f);
        } else {
            unit->GameObjectFlags |= of::kDead;
            driver.Step();
        }
        look();
        unit->SetPlayer(ours_);
        const auto isWreck = [&](const UdAboard& d) { return c.wreckStays && d.object == unit; };
        const auto over = [&] {
            for (const UdAboard& d : all) {
                const bool done = isWreck(d)
                                      ? !(unit->RuntimeFlags & objects::runtime_flags::kSinking)
                                      : !d.dies || (d.object->GameObjectFlags & of::kDying);
                if (!done) return false;
            }
            return true;
        };
        for (int tick = 0; tick < 600 && !over(); ++tick) {
            driver.Step();
            look();
        }
        driver.Run(3);
        look();

        int dead = 0;
        for (const UdAboard& d : all)
            dead += d.dies ? 1 : 0;
        const bool soldier = (unit->GameObjectFlags & of::kSoldier) != 0;
        EXPECT_EQ(ours_->LostStat.Total, dead);
        EXPECT_EQ(ours_->LostStat.Soldiers, dead - (soldier ? 0 : 1));
        EXPECT_EQ(theirs_->KilledStat.Total, c.shot ? dead : 0) << "the shooter killed them all";
        EXPECT_EQ(theirs_->LostStat.Total, 0);

        // The wreck lies on the ground, or on the bottom within a last step of its sinking.
        const float rest = unit->GetPosition().y;
        EXPECT_LE(rest, c.floor + 1e-3f);
        EXPECT_GT(rest, c.floor - 0.6f);
        for (const UdAboard& d : all) {
            SCOPED_TRACE(d.object->Id);
            EXPECT_FALSE(d.object->GetHolder());
            if (!d.dies) {
                EXPECT_FALSE(d.object->IsDyingOrDead()) << "put out alive";
                EXPECT_EQ(map_.GetObject(d.object->Id), d.object);
                EXPECT_TRUE(UdNear(d.object->GetPosition().y, c.floor)) << "on the ground";
                EXPECT_EQ(d.events, 0);
                continue;
            }
            if (isWreck(d)) {
                EXPECT_TRUE(d.object->GameObjectFlags & of::kDead) << "on the bottom";
            } else {
                EXPECT_TRUE(d.object->GameObjectFlags & of::kDying) << "its death is over";
                EXPECT_TRUE(d.object->GameObjectFlags & of::kRemoved) << "off the map";
            }
            EXPECT_EQ(d.events, 1) << "its die event, once";
            if (d.object == unit) continue;
            // Out at its seat on the wreck where it came to rest, its body lay on the map.
            EXPECT_TRUE(d.onMap);
            EXPECT_TRUE(UdNear(d.object->GetPosition().y, rest + kUdSeatHeight))
                << d.object->GetPosition().y << " over a wreck at " << rest;
        }
        // Each of the dead left its ruin where it lay: the wreck's on it, the bodies' on their
        // seats.
        int ruins = 0;
        for (std::int32_t id = firstMade; id <= managers::ObjectManager::Instance().ObjectIds;
             ++id) {
            const map::MapObjectPtr made = map_.GetObject(id);
            const auto* ruin = dynamic_cast<const objects::Ruin*>(made.get());
            if (ruin == nullptr) continue;
            ++ruins;
            const float height = ruin->GetPosition().y;
            EXPECT_TRUE(UdNear(height, rest) || UdNear(height, rest + kUdSeatHeight)) << height;
        }
        EXPECT_EQ(ruins, dead);
        shooter->Deactivate();
    }
}

TEST_F(UnitKindDeaths, ATowerWhoseDeathPlaysOutLetsGoOfTheGunItWasHitching) {
    struct Case {
        const char* name;
        const wchar_t* tower;
        float x;
    };
    const Case cases[] = {
        {"its cargo blowing up", kUdLorry, 0.0f},
        {"flooded in deep water beside the shore", kUdAmphibian, kUdShoreX - 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TickDriver driver;
        ours_->LostStat = {};
        const objects::UnitPtr shooter = Place(LU::kLuRifleman, {200, 0, 200}, theirs_);
        const objects::UnitPtr tower = Place(c.tower, {c.x, 0, 0}, ours_);
        const objects::UnitPtr gun = Place(LU::kLuCannon, {c.x + kUdHook * 2.0f, 0, 0}, ours_);
        objects::GameObjectCommandPtr hitch(new objects::ConnectCommand(
            18, objects::ObjectPayload{gun}, objects::order_types::kScript));
        hitch->Add(*tower, objects::AddMode::Replace);
        for (int tick = 0; tick < 10 && !(gun->MicroAIFlags & kNotReadyToFire); ++tick)
            driver.Step();
        ASSERT_TRUE(gun->MicroAIFlags & kNotReadyToFire) << "the tower is at the gun";

        tower->TakeDamage(shooter, 100000.0f);
        ASSERT_TRUE(tower->GameObjectFlags & of::kDead);
        ASSERT_FALSE(tower->GameObjectFlags & of::kDying) << "its death plays out";
        RunUntilGone(driver, *tower);
        ASSERT_TRUE(tower->GameObjectFlags & of::kDying);

        EXPECT_FALSE(gun->MicroAIFlags & kNotReadyToFire) << "ready to fire again";
        EXPECT_FALSE(gun->Parent);
        EXPECT_FALSE(gun->IsDyingOrDead());
        EXPECT_EQ(gun->Crew.GetCount(), 2);
        EXPECT_EQ(ours_->LostStat.Total, 1 + tower->Crew.Capacity) << "the tower and its crew";
        shooter->Deactivate();
    }
}

TEST_F(UnitKindDeaths, ATowerWhoseDeathPlaysOutTakesNoMoreOfTheGunsCrewAboard) {
    struct Case {
        const char* name;
        const wchar_t* tower;
        float x;
        // The one aboard goes as the tower's passengers go.
        bool boardedDies;
    };
    const Case cases[] = {
        {"its cargo blowing up", kUdLorry, 0.0f, false},
        {"flooded in deep water beside the shore", kUdAmphibian, kUdShoreX - 2.0f, true},
    };
    // The gun turns its trail to the tower, both at the same pace, and its crew boards a man
    // every other tick: quicker than either death plays out.
    auto& gunDesc = static_cast<objects::UnitDesc&>(LU::Desc(LU::kLuCannon));
    gunDesc.MaxTurnSpeed = 0.1f;
    gunDesc.UnloadDelay = 2;
    for (objects::UnitDesc* desc : {&gunDesc, &static_cast<objects::UnitDesc&>(LU::Desc(kUdLorry)),
                                    &static_cast<objects::UnitDesc&>(LU::Desc(kUdAmphibian))})
        desc->TurnAcceleration = 0.05f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TickDriver driver;
        ours_->LostStat = {};
        const objects::UnitPtr tower = Place(c.tower, {c.x, 0, 0}, ours_);
        const objects::UnitPtr gun = Place(LU::kLuCannon, {c.x + kUdHook * 2.0f, 0, 0}, ours_);
        const GameObjectPtr staying = gun->Crew.GetMember(0);
        const GameObjectPtr boarded = gun->Crew.GetMember(1);
        objects::GameObjectCommandPtr hitch(new objects::ConnectCommand(
            18, objects::ObjectPayload{gun}, objects::order_types::kScript));
        hitch->Add(*tower, objects::AddMode::Replace);
        for (int tick = 0; tick < 300 && gun->Crew.GetCount() == 2; ++tick)
            driver.Step();
        ASSERT_EQ(gun->Crew.GetCount(), 1) << "the last member aboard the tower";
        ASSERT_EQ(boarded->GetHolder(), tower);

        tower->Die(objects::GameObject::Remains::With);
        ASSERT_TRUE(tower->GameObjectFlags & of::kDead);
        ASSERT_FALSE(tower->GameObjectFlags & of::kDying) << "its death plays out";
        RunUntilGone(driver, *tower);
        ASSERT_TRUE(tower->GameObjectFlags & of::kDying);
        driver.Run(5);

        EXPECT_EQ(gun->Crew.GetCount(), 1);
        EXPECT_EQ(staying->GetHolder(), gun);
        EXPECT_EQ(gun->UnitBattleState, objects::Unit::UBS_Battle);
        EXPECT_FALSE(gun->MovingFlags & objects::moving_flags::kSwitching);
        EXPECT_FALSE(gun->StateChanger);
        EXPECT_FALSE(gun->MicroAIFlags & kNotReadyToFire);
        EXPECT_FALSE(boarded->GetHolder());
        EXPECT_EQ(boarded->IsDyingOrDead(), c.boardedDies);
        EXPECT_EQ(ours_->LostStat.Total, 1 + tower->Crew.Capacity + (c.boardedDies ? 1 : 0))
            << "the tower, its crew and the gunner who went down with it";
    }
}

// A crew member or passenger who dies or is taken out of the game aboard a living carrier, by
// a script's order or by the script function that removes objects (which runs his own
// Disappear), leaves the carrier's list at once: his marks go, the carrier counts one fewer,
// gives up its unload order once nobody rides in it and, its crew gone, is abandoned. A body
// falls beside the carrier, as those its hits kill, and its death plays out there; one gone
// from play leaves nothing.
TEST_F(UnitKindDeaths, OneWhoDiesOrIsTakenOutOfTheGameAboardLeavesHisCarrier) {
    enum class How { DisappearOrder, Removed, DieOrder, Killed };
    struct Case {
        const char* name;
        const wchar_t* carrier;
        math::vec3 at;
        bool crew;
        How how;
        bool seatLocator = true; // else his seat has none, and only a direct death reaches him
    };
    const Case cases[] = {
        {"a tank's crewman made to disappear by a script's order",
         LU::kLuTank,
         {0, 0, 0},
         true,
         How::DisappearOrder},
        {"a tank's crewman removed by a script", LU::kLuTank, {0, 0, 0}, true, How::Removed},
        {"a tank's crewman killed by a script's order",
         LU::kLuTank,
         {0, 0, 0},
         true,
         How::DieOrder},
        {"a tank's passenger removed by a script", LU::kLuTank, {0, 0, 0}, false, How::Removed},
        {"a lorry's passenger made to disappear by a script's order",
         kUdLorry,
         {0, 0, 0},
         false,
         How::DisappearOrder},
        {"a lorry's passenger killed by a script's order",
         kUdLorry,
         {0, 0, 0},
         false,
         How::DieOrder},
        {"a lorry's passenger killed on a seat without a locator",
         kUdLorry,
         {0, 0, 0},
         false,
         How::Killed,
         false},
        {"a lorry's crewman removed on a seat without a locator",
         kUdLorry,
         {0, 0, 0},
         true,
         How::Removed,
         false},
        {"a ship's passenger removed by a script", kUdShip, {kUdWaterX, 0, 0}, false, How::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& desc = static_cast<objects::UnitDesc&>(LU::Desc(c.carrier));
        const std::vector<objects::CargoDescription> crewSeats = desc.CrewDescriptors;
        const std::vector<objects::CargoDescription> passengerSeats = desc.PassengersDescriptors;
        if (!c.seatLocator) {
            for (auto* seats : {&desc.CrewDescriptors, &desc.PassengersDescriptors})
                for (objects::CargoDescription& seat : *seats)
                    seat.Locator = -1;
        }
        testing_support::TickDriver driver;
        ours_->LostStat = {};
        const objects::UnitPtr carrier = Place(c.carrier, c.at, ours_);
        Board(*carrier, 1);
        ASSERT_EQ(carrier->Crew.GetCount(), 2);
        carrier->EnabledOrders |= objects::order_bits::kUnload;
        const GameObjectPtr member =
            c.crew ? carrier->Crew.GetMember(1) : carrier->Passengers.GetMember(0);
        member->DieEventName = L"died";
        driver.Run(2);
        const std::int32_t firstMade = managers::ObjectManager::Instance().ObjectIds + 1;
        const auto order = [&](objects::GameObjectCommand* given) {
            const objects::GameObjectCommandPtr held(given);
            held->Add(*member, objects::AddMode::Replace);
        };
        switch (c.how) {
            case How::DisappearOrder:
                order(new objects::DisappearCommand(39, {}, objects::order_types::kScript));
                break;
            case How::Removed:
                member->Disappear();
                break;
            case How::DieOrder:
                order(new objects::DieCommand(39, {}, objects::order_types::kScript));
                break;
            case How::Killed:
                member->Die(objects::GameObject::Remains::With);
                break;
        }
        for (int tick = 0; tick < 5 && !member->IsDyingOrDead(); ++tick)
            driver.Step();
        ASSERT_TRUE(member->IsDyingOrDead());
        const bool dies = c.how == How::DieOrder || c.how == How::Killed;

        EXPECT_FALSE(carrier->Crew.Contains(member.get()));
        EXPECT_FALSE(carrier->Passengers.Contains(member.get()));
        EXPECT_EQ(carrier->Crew.GetCount(), c.crew ? 1 : 2);
        EXPECT_EQ(carrier->Passengers.GetCount(), c.crew ? 1 : 0);
        EXPECT_FALSE(member->GetHolder());
        EXPECT_FALSE(member->GameObjectFlags &
                     (of::kCrew | of::kPassenger | objects::object_flags::kInContainer));
        EXPECT_EQ(static_cast<bool>(carrier->EnabledOrders & objects::order_bits::kUnload), c.crew)
            << "the unload order goes with the last passenger";
        EXPECT_EQ(carrier->GetPlayer(), ours_);
        // The map takes in what comes onto it with the tick.
        driver.Step();
        if (dies) {
            EXPECT_EQ(map_.GetObject(member->Id), member) << "his body lies on the map";
            const math::vec3 offset = member->GetPosition() - carrier->GetPosition();
            EXPECT_LT(math::vec2(offset.x, offset.z).Length(), 10.0f) << "beside the carrier";
            for (int tick = 0; tick < 600 && !(member->GameObjectFlags & of::kDying); ++tick)
                driver.Step();
            EXPECT_TRUE(member->GameObjectFlags & of::kDying) << "his death played out";
        } else {
            EXPECT_NE(map_.GetObject(member->Id), member);
        }
        driver.Run(3);
        EXPECT_EQ(ScriptEventStore::Instance().TakeEvent(L"died") != nullptr, dies);
        EXPECT_EQ(ours_->LostStat.Soldiers, dies ? 1 : 0);
        int bodies = 0;
        for (std::int32_t id = firstMade; id <= managers::ObjectManager::Instance().ObjectIds; ++id)
            bodies += dynamic_cast<const objects::Ruin*>(map_.GetObject(id).get()) ? 1 : 0;
        EXPECT_EQ(bodies, dies ? 1 : 0);
        EXPECT_FALSE(carrier->Crew.Contains(member.get()));
        EXPECT_FALSE(carrier->Passengers.Contains(member.get()));

        if (c.crew) {
            // The last of the crew gone the same way, the carrier is abandoned.
            carrier->Crew.GetMember(0)->Disappear();
            EXPECT_EQ(carrier->Crew.GetCount(), 0);
            EXPECT_EQ(carrier->GetPlayer()->Id, 0);
            EXPECT_EQ(carrier->LastOwner, ours_);
        }
        desc.CrewDescriptors = crewSeats;
        desc.PassengersDescriptors = passengerSeats;
    }
}

// A passenger who dies or is taken out of the game while his lorry puts him out by an unload
// order is let go at once: the lorry is free to put out the next, its order ends done, and
// nobody is put out a second time.
TEST_F(UnitKindDeaths, OneLostWhileHisCarrierPutsHimOutIsNotPutOutAgain) {
    using State = objects::GameObjectCommand::State;
    auto& lorry = static_cast<objects::UnitDesc&>(LU::Desc(kUdLorry));
    const int delay = lorry.UnloadDelay;
    lorry.UnloadDelay = 10;
    for (const bool dies : {true, false}) {
        SCOPED_TRACE(dies ? "killed" : "removed by a script");
        testing_support::TickDriver driver;
        const objects::UnitPtr carrier = Place(kUdLorry, {0, 0, 0}, ours_);
        Board(*carrier, 2);
        const GameObjectPtr leaving = carrier->Passengers.GetMember(1);
        const objects::GameObjectCommandPtr unload(
            new objects::UnloadCommand(-1, {leaving}, objects::order_types::kScript));
        unload->Add(*carrier, objects::AddMode::Replace);
        driver.Run(2);
        ASSERT_EQ(carrier->GetTowed(), leaving) << "on his way out";
        if (dies) {
            leaving->Die(objects::GameObject::Remains::With);
        } else {
            leaving->Disappear();
        }
        EXPECT_FALSE(carrier->IsConnected()) << "nobody left to put out";
        EXPECT_EQ(carrier->Passengers.GetCount(), 1);
        driver.Step();
        const math::vec3 lies = leaving->GetPosition();
        for (int tick = 0; tick < 20 && unload->GetState() == State::Running; ++tick)
            driver.Step();
        EXPECT_EQ(unload->GetState(), State::Done);
        EXPECT_EQ(leaving->GetPosition(), lies) << "where he fell, or was when he went";
        EXPECT_EQ(carrier->Passengers.GetCount(), 1) << "the other stays aboard";
        if (!dies) { EXPECT_NE(map_.GetObject(leaving->Id), leaving) << "nothing came back"; }
    }
    lorry.UnloadDelay = delay;
}

} // namespace
