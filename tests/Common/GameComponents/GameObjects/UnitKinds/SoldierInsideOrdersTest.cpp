// Every order a soldier takes, given while he sits inside a holder (his side's house, a tank as
// passenger or crew, a truck, a gun as crew), driven tick by tick from generator state 1: it
// ends, and leaves him held by his holder alone, or out and held by nobody, with nothing
// reserved on the map.
#include <string>
#include <vector>

#include "../World/WorldKinds.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "SoldierWorld.h"

#include <gtest/gtest.h>

namespace {

using objects::GameObjectCommand;
using objects::GameObjectCommandPtr;
using objects::GameObjectPtr;
using objects::House;
using objects::Mine;
using objects::Trench;
using soldier_testing::Soldier;
using State = GameObjectCommand::State;
namespace ot = objects::order_types;
using VehiclePtr = boost::intrusive_ptr<path_testing::PwVehicle>;

// The name the "set an event" row sets. The script event store is one instance shared by the whole
// process, so the first test takes this event out again once its rows are done.
constexpr const wchar_t* kEventName = L"inside";

// Garrison is the one kind held by a House. The other four are units, and the table of the first
// test gives those four one common expected state.
enum class Holder { Garrison, TankPassenger, TankCrew, TruckPassenger, GunCrew };

// One seat to try. The name goes into the trace, so a failure says which holder and which order it
// came from.
struct HolderRow {
    const char* name;
    Holder kind;
};
constexpr HolderRow kHolders[] = {{"in his side's house", Holder::Garrison},
                                  {"a tank's passenger", Holder::TankPassenger},
                                  {"a tank's crew", Holder::TankCrew},
                                  {"a truck's passenger", Holder::TruckPassenger},
                                  {"a gun's crew", Holder::GunCrew}};

// What the order names: a point, or an object of the scene.
enum class Aim {
    // None and Point both fall into the default branch of Target(), which gives the null object.
    // Their makers read scene.point, or nothing at all. In the second test None also picks out the
    // row whose mine is moved under the soldier.
    None,
    EnemyHouse,
    EmptyHouse,
    // A house for a garrisoned soldier and a vehicle or gun for the others, so storming it is the
    // row that needs two expected states.
    OwnHolder,
    OtherHouse,
    OtherTruck,
    Patient,
    Wreck,
    Trench,
    KnownMine,
    Enemy,
    Point
};

// One soldier in his holder and the things around him. The counted pointers keep the objects alive
// through the checks, even after an order has killed or removed one. Scene() fills every member
// and Clear() drops them; a new member has to be added to the list in Clear() as well, or it stays
// on the map for the next row.
struct InsideScene {
    boost::intrusive_ptr<Soldier> soldier;
    GameObjectPtr holder;
    boost::intrusive_ptr<House> enemyHouse;
    boost::intrusive_ptr<House> emptyHouse;
    boost::intrusive_ptr<House> otherHouse;
    VehiclePtr otherTruck;
    boost::intrusive_ptr<Soldier> patient;
    VehiclePtr wreck;
    boost::intrusive_ptr<Trench> trench;
    boost::intrusive_ptr<Mine> mine;
    boost::intrusive_ptr<Soldier> enemy;
    math::vec3 point;
};

// Builds a fresh scene for each pair of holder and order, on one world and one pair of sides
// shared by the rows of a test. The usual course is Scene(), a snapshot from MarkedCells(), the
// order driven to its end, the two Expect methods, then Clear(). Skipping Clear() would leave the
// old soldiers, houses and known mine standing where the next scene is built.
class SoldierInsideOrders : public soldier_testing::SoldierWorld {
protected:
    // Medic, sapper and observer at once.
    static constexpr const wchar_t* kHandyman = L"Units/handyman.dsc";
    static constexpr const wchar_t* kEngineer = L"Units/engineer.dsc";
    // Carries ammunition to others.
    static constexpr const wchar_t* kPorter = L"Units/porter.dsc";
    // Named as AmmoBoxesDesc by the three soldier descs and by the lorry, and written before any
    // of them.
    static constexpr const wchar_t* kBoxes = L"Supplies/boxes.dsc";
    static constexpr const wchar_t* kLorry = L"Units/lorry.dsc";
    static constexpr const wchar_t* kHalftrack = L"Units/halftrack.dsc";
    static constexpr const wchar_t* kGun = L"Units/gun.dsc";
    static constexpr const wchar_t* kCottage = L"Houses/cottage.dsc";
    static constexpr const wchar_t* kLine = L"Trenches/line.dsc";
    static constexpr const wchar_t* kTeller = L"Mines/teller.dsc";

    // Registers the creators and writes the descs that Scene() places things from, so it has to do
    // so before the first scene. The enemy side is made here once and serves every row.
    SoldierInsideOrders() {
        managers::ObjectManager& manager = managers::ObjectManager::Instance();
        manager.RegisterCreator(L"Trench", &Trench::Create);
        manager.RegisterCreator(L"Mine", &Mine::Create);
        boost::intrusive_ptr<objects::MineDesc> teller(new objects::MineDesc);
        teller->DetonationDescName = kDetonation;
        world_.WriteDesc(kTeller, teller);
        boost::intrusive_ptr<objects::SupplyDesc> boxes(new objects::SupplyDesc);
        boxes->SupplyType = 3;
        boxes->Ammo = 10;
        world_.WriteDesc(kBoxes, boxes);
        for (const wchar_t* name : {kHandyman, kEngineer, kPorter}) {
            const boost::intrusive_ptr<objects::SoldierDesc> desc = MakeTrooperDesc();
            desc->CanBeCrew = true;
            // Comparing the names with == compares pointers. That works because the list holds
            // these very constants; a name with the same letters from elsewhere would drop through
            // to 3. The handyman gets 4 for healing, the engineer 2 for the repair rows, and the
            // porter 3, the same type as the boxes he supplies.
            desc->SupplyType = name == kHandyman ? 4 : name == kEngineer ? 2 : 3;
            desc->Ammo = 20;
            desc->AmmoBoxesDesc = kBoxes;
            desc->SupplyingRate = 1.0f;
            desc->AlarmRange = 100.0f;
            // Ten ticks to scan and five to lay, against a limit of 300 for an order. A sapper who
            // wrongly went to work from his seat would therefore finish inside the run, and the
            // checks on mines and cells would see it.
            desc->SapperDesc.MineScanTime = 10;
            desc->SapperDesc.SetMineTime = 5;
            desc->SapperDesc.MineScanRadius = 30.0f;
            desc->SapperDesc.MineAmmoAmount = 1;
            desc->SapperDesc.MineDescName = kTeller;
            desc->BinocularDistance = 100.0f;
            desc->BinocularSector = 0.5f;
            world_.WriteDesc(name, desc);
            object_testing::LandUnitWorld::GiveLuModel(name, TrooperShape());
        }
        // Everybody aboard sits on a seat of the model, so that he lives and runs his orders
        // there: three crew and two riders on the half-track, four on the lorry's bed (an
        // ammunition carrier), two serving the gun.
        for (const wchar_t* name : {kHalftrack, kLorry, kGun}) {
            // A new desc for each name, since the counts and the model differ and the desc is
            // handed over to the world at the end of the pass.
            boost::intrusive_ptr<objects::VehicleDesc> carrier(new objects::VehicleDesc);
            carrier->Name = name;
            carrier->ModelFile = name == kLorry ? L"lorry.xmdl"
                                 : name == kGun ? L"gun.xmdl"
                                                : L"halftrack.xmdl";
            carrier->Health = 500.0f;
            carrier->BoundingRadius = 3.0f;
            carrier->BoundingBox = math::box(math::vec3::ZERO, {2.0f, 1.0f, 1.5f});
            // Crew and passengers together give the seats: lorry 0 and 4, gun 2 and 0, half-track
            // 3 and 2. The descriptor arrays are resized to the same counts just below, one entry
            // a seat, so a changed count carries over by itself.
            carrier->Crew = name == kLorry ? 0 : name == kGun ? 2 : 3;
            carrier->CrewDescriptors.resize(static_cast<std::size_t>(carrier->Crew));
            carrier->Passengers = name == kLorry ? 4 : name == kGun ? 0 : 2;
            carrier->PassengersDescriptors.resize(static_cast<std::size_t>(carrier->Passengers));
            // Seats get locators 0, 1 and 2 in turn, so the lorry's fourth seat (index 3) shares
            // locator 0 with its first. What matters is that none is -1, which stands for a hidden
            // seat in the sapper tests, where a rider is not seen.
            for (std::size_t seat = 0; seat < carrier->CrewDescriptors.size(); ++seat)
                carrier->CrewDescriptors[seat].Locator = static_cast<std::int32_t>(seat % 3);
            for (std::size_t seat = 0; seat < carrier->PassengersDescriptors.size(); ++seat)
                carrier->PassengersDescriptors[seat].Locator = static_cast<std::int32_t>(seat % 3);
            if (name == kLorry) {
                // It hands out ammunition.
                carrier->SupplyType = 3;
                carrier->Ammo = 100;
                carrier->AmmoBoxesDesc = kBoxes;
            }
            world_.WriteDesc(name, carrier);
            object_testing::WorldKinds::GiveModel(name, desc_testing::TankShape());
        }
        // Room for four, while a scene puts one man at most in a house before the order runs. The
        // "board another house" row therefore does not meet a full garrison.
        boost::intrusive_ptr<objects::HouseDesc> cottage(new objects::HouseDesc);
        cottage->Health = 500.0f;
        cottage->Garrison = 4;
        cottage->BoundingRadius = 4.0f;
        world_.WriteDesc(kCottage, cottage);
        boost::intrusive_ptr<objects::TrenchDesc> line(new objects::TrenchDesc);
        line->BoundingRadius = 3.0f;
        world_.WriteDesc(kLine, line);
        enemy_ = object_testing::ObjectWorld::AddPlayer(2, 2);
    }

    // Gives a house of the side, or of nobody when the null player is passed. It comes without
    // garrison, which the caller adds.
    boost::intrusive_ptr<House> Cottage(const math::vec3& at,
                                        const boost::intrusive_ptr<objects::Player>& side) {
        auto house = Place<House>(at, 0.0f, kCottage);
        house->SetPlayer(side);
        // Both countdowns start far above the 320 ticks a row can take (300 for the order and 20
        // after it), to keep what the house does on its own out of the result.
        house->DecisionCountdown = house->OccupationCountdown = 100000;
        return house;
    }

    // The soldier of the desc inside the holder of the kind at the middle of the grid, and the
    // things orders name around him.
    InsideScene Scene(Holder kind, const wchar_t* desc) {
        const math::vec3 here = CellPoint(2, 2);
        InsideScene scene;
        scene.soldier = Place<Soldier>(here, 0.0f, desc);
        scene.soldier->SetPlayer(owner_);
        // One mine's worth of stock, matching MineAmmoAmount of 1, so that "lay a mine" does not
        // fail merely for want of ammunition. The stock is written straight into the field, hence
        // the UpdateFireAbility() that follows.
        scene.soldier->Armament.Ammo2 = 1;
        scene.soldier->UpdateFireAbility();
        Soldier& soldier = *scene.soldier;
        if (kind == Holder::Garrison) {
            const auto house = Cottage(here, owner_);
            // Holding has two sides, and both are set here: the house's list through
            // AddToGarrison() and the soldier's own container through EnterContainer(). With one
            // of them left out, ExpectHeldByOneHolder() would find list and container at odds
            // before any order had run.
            house->AddToGarrison(scene.soldier);
            soldier.EnterContainer(house->CurrentState().Transformation.GetMatrix(), house);
            scene.holder = house;
        } else {
            boost::intrusive_ptr<objects::Unit> carrier;
            if (kind == Holder::GunCrew)
                carrier = Place<path_testing::PwCannon>(here, 0.0f, kGun);
            else
                carrier = Place<path_testing::PwVehicle>(
                    here, 0.0f, kind == Holder::TruckPassenger ? kLorry : kHalftrack);
            carrier->SetPlayer(owner_);
            // The crew kinds and the passenger kinds go in by different calls, because Lists()
            // looks into both Crew and Passengers and each way of sitting carries its own mark.
            if (kind == Holder::TankCrew || kind == Holder::GunCrew)
                carrier->TakeAboardAsCrew(scene.soldier.get());
            else
                carrier->InsertPassenger(scene.soldier);
            // Just the passenger kinds are put into the container by hand. For the crew kinds
            // TakeAboardAsCrew() has to set the holder by itself, which the first test asserts
            // before it gives an order.
            if (kind == Holder::TankPassenger || kind == Holder::TruckPassenger)
                soldier.EnterContainer(carrier->GetCurrentMatrix(), carrier);
            scene.holder = carrier;
        }
        scene.enemyHouse = Cottage(here + math::vec3(30.0f, 0.0f, 0.0f), enemy_);
        // A defender makes this house held by the enemy, whereas emptyHouse has neither side nor
        // garrison. The two storm rows thus cover an attack on men and the taking of an empty
        // building. He goes in the same way as the soldier, through list and container both.
        const auto defender = Trooper(scene.enemyHouse->GetPosition());
        defender->SetPlayer(enemy_);
        scene.enemyHouse->AddToGarrison(defender);
        defender->EnterContainer(scene.enemyHouse->CurrentState().Transformation.GetMatrix(),
                                 scene.enemyHouse);
        scene.emptyHouse = Cottage(here + math::vec3(0.0f, 0.0f, 30.0f), objects::GetNullPlayer());
        scene.otherHouse = Cottage(here + math::vec3(-30.0f, 0.0f, 0.0f), owner_);
        scene.otherTruck =
            Place<path_testing::PwVehicle>(here + math::vec3(0.0f, 0.0f, -12.0f), 0.0f, kLorry);
        scene.otherTruck->SetPlayer(owner_);
        scene.patient = Trooper(here + math::vec3(12.0f, 0.0f, 6.0f));
        scene.patient->Health = 40.0f;
        scene.wreck = Tank(here + math::vec3(-12.0f, 0.0f, 12.0f));
        scene.wreck->Health = 100.0f;
        scene.trench = Place<Trench>(here + math::vec3(0.0f, 0.0f, 20.0f), 0.0f, kLine);
        scene.trench->SetPlayer(owner_);
        // The trench gets its single place by hand, at index 0. That index is the one
        // BoardToTrenchCommand is given and the one ExpectNothingReserved() reads, so a place
        // pushed before it would make both look at the wrong one.
        objects::TrenchPosition place;
        place.Position = here + math::vec3(0.0f, 0.0f, 20.0f);
        scene.trench->Positions.push_back(place);
        scene.mine = Place<Mine>(here + math::vec3(-10.0f, 0.0f, -10.0f), 0.0f, kTeller);
        scene.mine->SetPlayer(enemy_);
        // The mine lies about 14 from the soldier (10 west and 10 south), inside the scan radius
        // of 30. It is an enemy's and already known to his side, so "clear mines" has a target
        // without a search first.
        owner_->AddKnownMine(scene.mine.get());
        scene.enemy = Trooper(here + math::vec3(20.0f, 0.0f, -20.0f));
        scene.enemy->SetPlayer(enemy_);
        // About 16 from the soldier, well inside the binocular distance of 100. A move, an assault
        // or a laying sent here would need him to walk.
        scene.point = here + math::vec3(15.0f, 0.0f, -5.0f);
        return scene;
    }

    // Turns the row's aim into an object of this very scene. The rows are built before any scene
    // exists, so they can name their target by kind alone.
    static GameObjectPtr Target(const InsideScene& scene, Aim aim) {
        switch (aim) {
            case Aim::EnemyHouse:
                return scene.enemyHouse;
            case Aim::EmptyHouse:
                return scene.emptyHouse;
            case Aim::OwnHolder:
                return scene.holder;
            case Aim::OtherHouse:
                return scene.otherHouse;
            case Aim::OtherTruck:
                return scene.otherTruck;
            case Aim::Patient:
                return scene.patient;
            case Aim::Wreck:
                return scene.wreck;
            case Aim::Trench:
                return scene.trench;
            case Aim::KnownMine:
                return scene.mine;
            case Aim::Enemy:
                return scene.enemy;
            default:
                // The null object and not an empty pointer, so the makers can pass the result on
                // as they would a real target.
                return objects::GetNullGameObject();
        }
    }

    // Whether the holder lists the member among its crew, passengers, garrison or stormers.
    static bool Lists(const GameObjectPtr& holder, const Soldier& member) {
        // Stormers count as held too: a house with him in its AssaultGroup lists him although he
        // is not in the garrison. The cast result decides the branch, and a holder that is neither
        // house nor unit lists nobody.
        if (const auto* house = dynamic_cast<const House*>(holder.get())) {
            for (const auto& stormer : house->AssaultGroup) {
                if (stormer.get() == &member) return true;
            }
            return house->Garrison.Contains(&member);
        }
        const auto* unit = dynamic_cast<const objects::Unit*>(holder.get());
        return unit != nullptr &&
               (unit->Crew.Contains(&member) || unit->Passengers.Contains(&member));
    }

    // A holder that lists him is his container, and his container lists him; held by nobody,
    // he is out on the map.
    void ExpectHeldByOneHolder(const InsideScene& scene) {
        const Soldier& soldier = *scene.soldier;
        // The holders an order of the tables could have moved him between. The trench is not among
        // them; its place is checked in ExpectNothingReserved().
        const std::vector<GameObjectPtr> holders = {scene.holder,     scene.enemyHouse,
                                                    scene.emptyHouse, scene.otherHouse,
                                                    scene.otherTruck, scene.wreck};
        bool listed = false;
        for (const GameObjectPtr& holder : holders) {
            const bool lists = Lists(holder, soldier);
            listed = listed || lists;
            // Checked in both directions for each holder: listed without being his container
            // fails, and so does container without being listed. GetHolder() can match one entry
            // at most, so a soldier listed by two holders at once fails on one of them.
            EXPECT_EQ(lists, soldier.GetHolder() == holder)
                << "holder " << holder->GetId() << " lists him: " << lists;
        }
        constexpr std::uint32_t kMarks = objects::object_flags::kCrew |
                                         objects::object_flags::kPassenger |
                                         objects::object_flags::kInContainer;
        // One of the three marks is enough here, since crew, passenger and garrison carry
        // different ones. Out on the map he must carry none of them. The dead are left out of that
        // half because of the rows "die" and "disappear".
        if (listed) {
            EXPECT_NE(soldier.GameObjectFlags & kMarks, 0u);
        } else if (!soldier.IsDyingOrDead()) {
            EXPECT_FALSE(soldier.GetHolder());
            EXPECT_EQ(soldier.GameObjectFlags & kMarks, 0u) << "marks of a member, held by nobody";
        }
    }

    // Nothing is kept for him on the map: no trench place, no laying cell, no mine, no assault.
    void ExpectNothingReserved(const InsideScene& scene, const std::vector<bool>& marked) {
        const Soldier& soldier = *scene.soldier;
        const std::int32_t place = scene.trench->Positions[0].ObjectId;
        // A place can hold his id with either sign, and both count as kept for him. Testing the
        // positive one alone would miss half of the cases.
        EXPECT_TRUE(place != soldier.Id && place != -soldier.Id) << "the trench place";
        EXPECT_FALSE(soldier.Trench.Trench);
        EXPECT_FALSE(soldier.MinePointMarked);
        // Compared with the snapshot the test took before the order, not with an empty map, so
        // marks that were there already do not count against him. It works the other way too: an
        // order that wiped a mark of somebody else fails here.
        EXPECT_EQ(MarkedCells(), marked) << "a cell marked for a mine";
        EXPECT_EQ(scene.mine->Claimed, 0) << "the known mine";
        EXPECT_FALSE(soldier.TargetHouse);
        // Both houses must have no stormers left, whoever they are. He is the one soldier of the
        // scene sent to storm, so an entry would be his.
        EXPECT_TRUE(scene.enemyHouse->AssaultGroup.empty());
        EXPECT_TRUE(scene.emptyHouse->AssaultGroup.empty());
        EXPECT_FALSE(soldier.GetFollowUnitRef());
        EXPECT_FALSE(soldier.MovingFlags & objects::moving_flags::kMoving);
    }

    // Both states at the point: the object stands there now.
    static void Teleport(objects::GameObject& object, const math::vec3& point) {
        object.CurrentStateRef().Transformation.SetPosition(point);
        object.NextStateRef().Transformation.SetPosition(point);
    }

    // The cells marked for mines, column by column.
    std::vector<bool> MarkedCells() {
        // Cell (column, row) lands at index column * kDimension + row. The order of the walk
        // matters only in that two snapshots use the same one, so that comparing the vectors
        // compares cell with cell.
        std::vector<bool> marked;
        for (int column = 0; column < kDimension; ++column) {
            for (int row = 0; row < kDimension; ++row)
                marked.push_back((CellAt(column, row).Flags & Mine::kCellMark) != 0);
        }
        return marked;
    }

    void Clear(const InsideScene& scene) {
        // Taken off the side's list first: owner_ outlives the scene, and a mine left known would
        // be a target for the clearing of the next row.
        owner_->RemoveKnownMine(scene.mine.get());
        for (const GameObjectPtr& object : std::vector<GameObjectPtr>{
                 scene.soldier, scene.holder, scene.enemyHouse, scene.emptyHouse, scene.otherHouse,
                 scene.otherTruck, scene.patient, scene.wreck, scene.trench, scene.mine,
                 scene.enemy}) {
            if (object->GetId() != 0) Drop(object);
        }
    }

    boost::intrusive_ptr<objects::Player> enemy_;
};

// The order of the row, made for the scene.
using OrderMaker = GameObjectCommand* (*)(const InsideScene&, const GameObjectPtr&);

// Each maker has the signature of OrderMaker, so its instances can stand in the tables as plain
// function pointers. It returns a bare new object; the caller must put it into a
// GameObjectCommandPtr at once, as both tests do, since nothing else owns it.
template <class Order>
GameObjectCommand* MakeOn(const InsideScene&, const GameObjectPtr& target) {
    return new Order(0, {target}, ot::kScript);
}
// For orders that name a place. The target is ignored, so the aim of such a row says what it is
// about but does not change the order.
template <class Order>
GameObjectCommand* MakeAt(const InsideScene& scene, const GameObjectPtr&) {
    return new Order(0, {scene.point}, ot::kScript);
}
// As MakeAt, for the orders whose parameters carry a second number beside the point.
template <class Order>
GameObjectCommand* MakeMove(const InsideScene& scene, const GameObjectPtr&) {
    return new Order(0, {scene.point, 0.0f}, ot::kScript);
}
// For orders without parameters, whose braces are empty. What they act on comes from the soldier,
// his holder or his side.
template <class Order>
GameObjectCommand* MakeBare(const InsideScene&, const GameObjectPtr&) {
    return new Order(0, {}, ot::kScript);
}
// These orders take their parameters first, with no number in front. No group called "Nobody" is
// set up here, and the order is still expected to end as Done.
template <class Order>
GameObjectCommand* MakeNamed(const InsideScene&, const GameObjectPtr&) {
    return new Order({L"Nobody"}, ot::kScript);
}

TEST_F(SoldierInsideOrders, EveryOrderEndsAndLeavesHimHeldByOneHolder) {
    // New can stand for "same as in the house" because it is no end state: an order that has ended
    // is never expected to be New, so the value cannot clash with a real expectation.
    constexpr State kAsHeld = State::New; // the row's state for a vehicle is the house's
    struct Row {
        const char* order;
        OrderMaker make;
        Aim aim;
        State inHouse;
        State inVehicle = kAsHeld;
        const wchar_t* desc = kHandyman;
    };
    // Read as a rule, the table says that work out on the map fails from inside, while boarding
    // elsewhere, unloading and changes of behaviour or group are Done. Some rows go against the
    // guess, such as "move" failing where "move with the group" is Done, so take the state of a
    // new row from a run and not from its neighbour.
    const Row rows[] = {
        {"storm an enemy house", MakeOn<objects::StormHouseCommand>, Aim::EnemyHouse,
         State::Failed},
        {"storm an empty house", MakeOn<objects::StormHouseCommand>, Aim::EmptyHouse,
         State::Failed},
        {"storm his own holder", MakeOn<objects::StormHouseCommand>, Aim::OwnHolder, State::Done,
         State::Failed},
        {"heal", MakeOn<objects::HealCommand>, Aim::Patient, State::Failed},
        {"repair", MakeOn<objects::RepairCommand>, Aim::Wreck, State::Failed, kAsHeld, kEngineer},
        {"lay a mine", MakeAt<objects::MineCommand>, Aim::Point, State::Failed},
        {"clear mines", MakeBare<objects::DemineCommand>, Aim::None, State::Failed},
        {"search for mines", MakeBare<objects::MineSearchCommand>, Aim::None, State::Done},
        {"look through binoculars", MakeAt<objects::BinocularViewCommand>, Aim::Point, State::Done,
         State::Failed},
        {"board a trench",
         [](const InsideScene& scene, const GameObjectPtr&) {
             // The result is cast because a lambda turns into an OrderMaker only if it returns
             // exactly GameObjectCommand*. Without the cast it would return the derived pointer
             // and not fit the table.
             return static_cast<GameObjectCommand*>(
                 new objects::BoardToTrenchCommand(0, {scene.trench, 0}, ot::kScript));
         },
         Aim::Trench, State::Done},
        {"board another house", MakeOn<objects::BoardCommand>, Aim::OtherHouse, State::Done},
        {"board another truck", MakeOn<objects::BoardCommand>, Aim::OtherTruck, State::Done},
        {"fire from a window",
         [](const InsideScene& scene, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(new objects::AttackFromHouseCommand(
                 0, {math::mat4x4(), scene.point, 3}, ot::kScript));
         },
         Aim::Point, State::Done},
        {"move", MakeMove<objects::ChangeDislocationCommand>, Aim::Point, State::Failed},
        {"move with the group", MakeMove<objects::GroupMoveCommand>, Aim::Point, State::Done},
        {"assault", MakeMove<objects::AssaultCommand>, Aim::Point, State::Failed},
        {"assault with the group", MakeMove<objects::GroupAssaultCommand>, Aim::Point,
         State::Failed},
        {"move to a zone",
         [](const InsideScene&, const GameObjectPtr&) {
             // The scene sets up no zone, so the order has nowhere to lead him, inside or out.
             return static_cast<GameObjectCommand*>(
                 new objects::MoveToZoneCommand(0, {1, 0.0f}, ot::kScript));
         },
         Aim::None, State::Failed},
        {"escape", MakeAt<objects::EscapeCommand>, Aim::Point, State::Failed},
        {"follow",
         [](const InsideScene&, const GameObjectPtr& target) {
             return static_cast<GameObjectCommand*>(
                 new objects::FollowCommand(0, {target, 0.0f}, ot::kScript));
         },
         Aim::Patient, State::Failed},
        {"rotate", MakeAt<objects::RotateCommand>, Aim::Point, State::Failed},
        {"attack an enemy",
         [](const InsideScene&, const GameObjectPtr& target) {
             return static_cast<GameObjectCommand*>(
                 new objects::AttackObjectCommand(0, {target, math::vec3()}, ot::kScript));
         },
         Aim::Enemy, State::Failed},
        {"attack a place", MakeAt<objects::AttackPlaceCommand>, Aim::Point, State::Failed},
        {"load", MakeOn<objects::LoadCommand>, Aim::Patient, State::Failed},
        {"unload", MakeOn<objects::UnloadCommand>, Aim::Patient, State::Done},
        {"unload to", MakeAt<objects::UnloadToCommand>, Aim::Point, State::Done},
        {"unload all", MakeBare<objects::UnloadAllCommand>, Aim::None, State::Done},
        {"unload all by script", MakeBare<objects::UnloadAllScriptCommand>, Aim::None, State::Done},
        {"refuel", MakeOn<objects::RefuelCommand>, Aim::Wreck, State::Failed},
        {"refuel from", MakeOn<objects::RefuelFromCommand>, Aim::OtherTruck, State::Failed},
        {"supply", MakeOn<objects::SupplyCommand>, Aim::Wreck, State::Failed, kAsHeld, kPorter},
        {"supply from", MakeOn<objects::SupplyFromCommand>, Aim::OtherTruck, State::Failed},
        {"hitch", MakeOn<objects::ConnectCommand>, Aim::Wreck, State::Failed},
        {"unhitch", MakeAt<objects::DisconnectCommand>, Aim::Point, State::Failed},
        {"launch",
         [](const InsideScene& scene, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(
                 new objects::StartPlane(0, {0, scene.point}, ot::kScript));
         },
         Aim::Point, State::Failed},
        {"cancel", MakeBare<objects::CancelCommand>, Aim::None, State::Done},
        {"change group", MakeNamed<objects::ChangeGroupCommand>, Aim::None, State::Done},
        {"change cargo group", MakeNamed<objects::ChangeCargoGroupCommand>, Aim::None, State::Done},
        {"change firing",
         [](const InsideScene&, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(
                 new objects::ChangeFiringBehaviourCommand(0, {1}, ot::kScript));
         },
         Aim::None, State::Done},
        {"change micro-AI",
         [](const InsideScene&, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(
                 new objects::ChangeMicroAIBehaviourCommand(0, {1}, ot::kScript));
         },
         Aim::None, State::Done},
        {"change moving",
         [](const InsideScene&, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(
                 new objects::ChangeMovingBehaviourCommand(0, {1}, ot::kScript));
         },
         Aim::None, State::Done},
        {"set an event",
         [](const InsideScene&, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(
                 new objects::SetEventCommand({kEventName, nullptr}, ot::kScript));
         },
         Aim::None, State::Done},
        {"die", MakeBare<objects::DieCommand>, Aim::None, State::Done},
        {"disappear", MakeBare<objects::DisappearCommand>, Aim::None, State::Done},
    };
    for (const HolderRow& holder : kHolders) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(holder.name) + ", " + row.order);
            const InsideScene scene = Scene(holder.kind, row.desc);
            // Both sides of the holding are checked before the order. If the scene had failed to
            // seat him, the rows would test a soldier standing in the open and could pass for the
            // wrong reason.
            ASSERT_EQ(scene.soldier->GetHolder(), scene.holder);
            ASSERT_TRUE(Lists(scene.holder, *scene.soldier));
            // Taken before the order is even made, so that whatever the order marks shows up as a
            // difference.
            const std::vector<bool> marked = MarkedCells();
            const GameObjectCommandPtr order(row.make(scene, Target(scene, row.aim)));
            order->Add(*scene.soldier, objects::AddMode::Append);
            // An order that never ends comes out of this after 300 ticks still running. No row
            // wants that state, so the next check fails and the loop goes on.
            RunUntilEnded(*order, 300);
            // The table's second column applies to a vehicle alone, and only where it was filled
            // in. For "look through binoculars" a tank's crew takes Failed from it and the
            // garrison Done from the first; for "heal" the second is kAsHeld, so both take Failed.
            const State wanted = holder.kind == Holder::Garrison || row.inVehicle == kAsHeld
                                     ? row.inHouse
                                     : row.inVehicle;
            EXPECT_EQ(order->GetState(), wanted);
            // Twenty ticks more, so that what the order leaves to later ticks, such as a walk or a
            // mark still to be let go, has settled or shows up in the two checks.
            driver_.Run(20);
            ExpectHeldByOneHolder(scene);
            ExpectNothingReserved(scene, marked);
            Clear(scene);
        }
    }
    ScriptEventStore::Instance().TakeEvent(kEventName);
}

// An order that walks him somewhere, found running while he sits inside (as a mission saved on
// his way loads it, its walk not kept), ends where he is instead of starting its walk again.
TEST_F(SoldierInsideOrders, AWalkingOrderLoadedInsideEndsWhereHeIs) {
    struct Row {
        const char* order;
        OrderMaker make;
        Aim aim;
        const wchar_t* desc = kHandyman;
    };
    // The orders that would walk him to their target, or in the case of a trench into it. There is
    // no column for the end state because all of them must end as Done.
    const Row rows[] = {
        {"storm an enemy house", MakeOn<objects::StormHouseCommand>, Aim::EnemyHouse},
        {"storm an empty house", MakeOn<objects::StormHouseCommand>, Aim::EmptyHouse},
        {"heal", MakeOn<objects::HealCommand>, Aim::Patient},
        {"repair", MakeOn<objects::RepairCommand>, Aim::Wreck, kEngineer},
        {"lay a mine", MakeAt<objects::MineCommand>, Aim::Point},
        {"clear mines", MakeBare<objects::DemineCommand>, Aim::None},
        {"look through binoculars", MakeAt<objects::BinocularViewCommand>, Aim::Point},
        {"supply", MakeOn<objects::SupplyCommand>, Aim::Wreck, kPorter},
        {"supply from", MakeOn<objects::SupplyFromCommand>, Aim::OtherTruck},
        {"board a trench",
         [](const InsideScene& scene, const GameObjectPtr&) {
             return static_cast<GameObjectCommand*>(
                 new objects::BoardToTrenchCommand(0, {scene.trench, 0}, ot::kScript));
         },
         Aim::Trench},
    };
    for (const HolderRow& holder : kHolders) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(holder.name) + ", " + row.order);
            const InsideScene scene = Scene(holder.kind, row.desc);
            // Before the mine is moved, so the snapshot holds the marks as the scene left them.
            const std::vector<bool> marked = MarkedCells();
            // A known mine right where he sits, that he would clear from there.
            if (row.aim == Aim::None) Teleport(*scene.mine, scene.soldier->GetPosition());
            const GameObjectCommandPtr order(row.make(scene, Target(scene, row.aim)));
            // Set before Add(), so the order joins his queue as one already under way. That is
            // what makes this test differ from the first one, in which the same orders begin as
            // New.
            order->SetState(State::Running);
            order->Add(*scene.soldier, objects::AddMode::Append);
            RunUntilEnded(*order, 300);
            // Done, where most of these rows end as Failed in the first test: an order given
            // inside is refused, while one found running there simply stops.
            EXPECT_EQ(order->GetState(), State::Done);
            driver_.Run(20);
            EXPECT_EQ(scene.soldier->GetHolder(), scene.holder) << "he stays inside";
            // The same seated state is expected in all five holders, the garrisoned house
            // included.
            EXPECT_EQ(scene.soldier->ActionState, Soldier::SAS_Crew) << "seated";
            ExpectHeldByOneHolder(scene);
            // Matters most for "clear mines", where the mine lies at his own position and so
            // within reach. He must leave it alone as long as he sits inside.
            EXPECT_FALSE(scene.mine->IsDyingOrDead()) << "cleared from inside";
            ExpectNothingReserved(scene, marked);
            Clear(scene);
        }
    }
}

// A movement started for one aboard or inside, by whatever asks for it, leaves him where he
// sits.
TEST_F(SoldierInsideOrders, NoMovementStartsForOneInside) {
    // Calls the movement directly, with no order in between, so the soldier's own methods have to
    // refuse it. The holder is checked right after each call and once more after 20 ticks, in case
    // he climbs out later.
    for (const HolderRow& holder : kHolders) {
        SCOPED_TRACE(holder.name);
        const InsideScene scene = Scene(holder.kind, kHandyman);
        scene.soldier->StartMoving(scene.point, 0.0f, false);
        EXPECT_EQ(scene.soldier->GetHolder(), scene.holder);
        EXPECT_FALSE(scene.soldier->MovingFlags & objects::moving_flags::kMoving);
        scene.soldier->StartGroupMoving(scene.point, 0.0f);
        EXPECT_EQ(scene.soldier->GetHolder(), scene.holder);
        driver_.Run(20);
        EXPECT_EQ(scene.soldier->GetHolder(), scene.holder);
        ExpectHeldByOneHolder(scene);
        Clear(scene);
    }
}

} // namespace
