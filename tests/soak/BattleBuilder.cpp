#include "BattleBuilder.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "BattleMap.h"
#include "BattleRandom.h"
#include "Common/GameComponents/GameObjects/UnitKinds/TrainCars.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Scripts/Group.h"

namespace battle_soak {

namespace {

// Where each side's units start: a rectangle of the land, in metres from the map's south-west
// corner (east from, east to, north from, north to).
struct SideArea {
    float x0, x1, z0, z1;
};
constexpr SideArea kSideAreas[] = {
    {3.0f, 28.0f, 36.0f, 62.0f}, {36.0f, 61.0f, 36.0f, 62.0f}, {6.0f, 58.0f, 17.0f, 34.0f}};
const wchar_t* const kSideNames[] = {L"Blue", L"Red", L"Green"};

// Where the shared objects stand.
const math::vec3 kCarrierAt = MapPoint(30.0f, 5.0f);
const math::vec3 kHarborAt = MapPoint(50.0f, 12.0f);
const math::vec3 kFerryPlaces[] = {MapPoint(10.0f, 10.0f), MapPoint(58.0f, 5.0f)};
const math::vec3 kAirfieldAt = MapPoint(36.0f, 52.0f);
const math::vec3 kBarnAt = MapPoint(48.0f, 44.0f);
const math::vec3 kTrenchAt = MapPoint(14.0f, 44.0f);
const math::vec3 kBridgeAt = MapPoint(26.0f, 46.0f);
// How far inside the map's edges what stands beside another object is put.
constexpr float kEdgeMargin = 2.0f;

class Builder {
public:
    Builder(std::uint32_t seed) : random_(seed) { plan_.seed = seed; }

    BattlePlan Build(BattleWorld& world) {
        ChooseSize();
        world.WriteAndLoad([this](const BattleWorld::PlayerPtr& blue) { return Place(blue); },
                           GameRandomState(plan_.seed, 0));
        return plan_;
    }

private:
    void ChooseSize() {
        BattleSize& size = plan_.size;
        size.sides = random_.Between(2, 3);
        size.perSide = random_.Between(1, 3);
        size.battleTicks = random_.Between(400, 800);
        size.saves = random_.Between(1, 2);
    }

    std::vector<objects::GameObjectPtr> Place(const BattleWorld::PlayerPtr& blue) {
        sides_.push_back(blue);
        for (std::int32_t side = 1; side < plan_.size.sides; ++side)
            sides_.push_back(BattleWorld::AddSide(side + 1, side + 1,
                                                  kSideNames[static_cast<std::size_t>(side)]));
        for (const BattleWorld::PlayerPtr& side : sides_) {
            plan_.sideIds.push_back(side->Id);
            // Each side's group, named as the side: its scripts order the units in it.
            boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
            group->Name = side->Name;
            managers::GroupManager::Instance().Add(group);
        }
        LayRails();
        MarkZones();
        for (std::int32_t side = 0; side < plan_.size.sides; ++side)
            PlaceSide(side);
        PlaceShared();
        return std::move(placed_);
    }

    // The dense rails a point every 2 m, the sparse ones every 12 m, both across the land.
    static void LayRails() {
        map::GameSpline dense;
        dense.Id = kDenseRailsId;
        for (int i = 0; i < 31; ++i)
            dense.Points.push_back({East(2.0f + 2.0f * float(i)), 0.0f, kDenseRailsZ});
        map::GameMap::Instance().GetSplines().Insert(dense);
        map::GameSpline sparse;
        sparse.Id = kSparseRailsId;
        for (int i = 0; i < 6; ++i)
            sparse.Points.push_back({East(2.0f + 12.0f * float(i)), 0.0f, kSparseRailsZ});
        map::GameMap::Instance().GetSplines().Insert(sparse);
    }

    // The zones the scripts send units to: the north and the south of the land.
    static void MarkZones() {
        map::GameMap& map = map::GameMap::Instance();
        const struct {
            std::int32_t id;
            const wchar_t* name;
            float z;
        } zones[] = {{1, L"north", North(56.0f)}, {2, L"south", North(28.0f)}};
        for (const auto& marked : zones) {
            map::Zone zone(marked.id);
            zone.Name = marked.name;
            for (float x : {East(12.0f), East(28.0f), East(44.0f)})
                zone.Leaves.push_back(map.FindObjectLeafIndex(x, marked.z));
            map.GetZones().Insert(zone, map::GameMap::GetObjectLeafCount());
        }
    }

    math::vec3 PointOf(std::int32_t side) {
        const SideArea& area = kSideAreas[static_cast<std::size_t>(side)];
        const float east = random_.Uniform(area.x0, area.x1);
        return MapPoint(east, random_.Uniform(area.z0, area.z1));
    }
    std::int32_t AnySide() { return random_.Below(plan_.size.sides); }

    objects::GameObjectPtr Put(Kind kind, const math::vec3& point, std::int32_t side) {
        // Off the map, a land unit's every move fails as unreachable and the map's queries and
        // zones miss it: the battle is drawn wrong.
        if (!map::GameMap::Instance().IsInside(point))
            throw std::logic_error("the battle places a " + std::string(RowOf(kind).name) +
                                   " off the map");
        objects::GameObjectPtr object =
            BattleWorld::Make(RowOf(kind).desc, point, sides_[static_cast<std::size_t>(side)]);
        // What stands on rails or along its own frame (runways, way points, places) faces +x.
        if (FacesAnyWay(kind)) {
            objects::Transformation& place = object->NextStateRef().Transformation;
            place.Set(place.GetPosition(), place.GetUp(), random_.Uniform(-3.1f, 3.1f));
            object->CurrentStateRef().Transformation = place;
        }
        placed_.push_back(object);
        plan_.placed.push_back({object->Id, kind, side});
        // Half the units join their side's group.
        if (auto* unit = objects::AsUnit(object.get()); unit && random_.Chance(0.5f))
            unit->JoinGroup(managers::GroupManager::Instance().Find(
                sides_[static_cast<std::size_t>(side)]->Name));
        return object;
    }
    static bool FacesAnyWay(Kind kind) {
        switch (kind) {
            case Kind::Engine:
            case Kind::Wagon:
            case Kind::Harbor:
            case Kind::Carrier:
            case Kind::Airfield:
            case Kind::Barn:
            case Kind::Trench:
            case Kind::Bridge:
                return false;
            default:
                return true;
        }
    }
    // Some start hurt, short of fuel or of rounds: work for the services.
    void Wear(const objects::GameObjectPtr& object) {
        if (random_.Chance(0.4f))
            object->Health = object->GetMaxHealth() * random_.Uniform(0.2f, 0.6f);
        if (auto* unit = objects::AsUnit(object.get())) {
            if (random_.Chance(0.3f)) unit->Fuel = unit->GetMaxFuel() * random_.Uniform(0.0f, 0.3f);
            if (random_.Chance(0.3f)) unit->Armament.Ammo1 = 0;
        }
    }

    void PlaceSide(std::int32_t side) {
        const std::int32_t count = plan_.size.perSide;
        for (Kind soldier : {Kind::Rifleman, Kind::Sapper, Kind::Medic, Kind::Engineer}) {
            const std::int32_t soldiers = soldier == Kind::Rifleman ? random_.Between(1, count + 1)
                                                                    : random_.Between(1, count);
            for (std::int32_t i = 0; i < soldiers; ++i)
                Wear(Put(soldier, PointOf(side), side));
        }
        for (std::int32_t i = random_.Below(count); i >= 0; --i)
            Wear(Put(Kind::Tank, PointOf(side), side));
        // A gun with the tractor that hitches it beside it.
        const math::vec3 gun = PointOf(side);
        Put(Kind::HitchGun, gun, side);
        Put(Kind::Tractor,
            OnMap(gun + math::vec3(random_.Uniform(6.0f, 10.0f), 0.0f, 0.0f), kEdgeMargin), side);
        if (random_.Chance(0.6f)) {
            const math::vec3 field = PointOf(side);
            Wear(Put(Kind::FieldGun, field, side));
            Put(Kind::AmmoBox, OnMap(field + math::vec3(0.0f, 0.0f, 4.0f), kEdgeMargin), side);
        }
        for (Kind truck : {Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck, Kind::Ambulance}) {
            if (random_.Chance(0.7f)) Wear(Put(truck, PointOf(side), side));
        }
    }

    void PlaceShared() {
        // Every supply type somewhere.
        for (Kind truck : {Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck, Kind::Ambulance}) {
            const bool placed =
                std::any_of(plan_.placed.begin(), plan_.placed.end(),
                            [truck](const BattlePlan::Placed& p) { return p.kind == truck; });
            if (!placed) {
                const std::int32_t side = AnySide();
                Put(truck, PointOf(side), side);
            }
        }
        PlaceTrains();
        PlaceSea();
        PlaceAirfield();
        PlaceGround();
    }

    // A train on each rails: its engine and wagons some way off, to be coupled. The wagons are
    // put first: older than their engine, they take their tick before it, so a wagon the engine
    // couples in its tick closes up in the next one, and the engine can go in between.
    void PlaceTrains() {
        const std::int32_t dense = AnySide();
        const math::vec3 denseEngine{East(random_.Uniform(24.0f, 34.0f)), 0.0f, kDenseRailsZ};
        for (float x : {6.0f, 14.0f, 46.0f, 56.0f}) {
            if (!random_.Chance(0.7f)) continue;
            // One draw a statement: the order of a call's arguments is the compiler's.
            const float east = East(x + random_.Uniform(-1.0f, 1.0f));
            const std::int32_t side = random_.Chance(0.8f) ? dense : AnySide();
            Put(Kind::Wagon, {east, 0.0f, kDenseRailsZ}, side);
        }
        Put(Kind::Engine, denseEngine, dense);
        const std::int32_t sparse = AnySide();
        const math::vec3 sparseEngine{East(random_.Uniform(8.0f, 20.0f)), 0.0f, kSparseRailsZ};
        for (float x : {32.0f, 44.0f, 56.0f}) {
            if (random_.Chance(0.7f))
                Put(Kind::Wagon, {East(x + random_.Uniform(-2.0f, 2.0f)), 0.0f, kSparseRailsZ},
                    sparse);
        }
        Put(Kind::Engine, sparseEngine, sparse);
    }

    // The harbor, a ferry or two, the carrier with airplanes on its deck.
    void PlaceSea() {
        Put(Kind::Harbor, kHarborAt, AnySide());
        for (const math::vec3& at : kFerryPlaces) {
            if (random_.Chance(0.75f)) Put(Kind::Ferry, at, AnySide());
        }
        const std::int32_t side = AnySide();
        const objects::GameObjectPtr carrier = Put(Kind::Carrier, kCarrierAt, side);
        ParkPlanes(carrier, side);
    }

    void PlaceAirfield() {
        const std::int32_t side = AnySide();
        const objects::GameObjectPtr field = Put(Kind::Airfield, kAirfieldAt, side);
        ParkPlanes(field, side);
    }

    // Parked as a landing leaves them: each entered its holder at its seat.
    void ParkPlanes(const objects::GameObjectPtr& holder, std::int32_t side) {
        const objects::UnitPtr base = objects::AsUnitPtr(holder);
        const std::int32_t planes = random_.Between(1, 2);
        for (std::int32_t seat = 0; seat < planes; ++seat) {
            const Kind kind = random_.Chance(0.5f) ? Kind::Fighter : Kind::Airplane;
            const objects::GameObjectPtr plane = Put(kind, holder->GetPosition(), side);
            base->AddPassenger(plane, seat);
            plane->EnterContainer(base->GetPassengerSeatTransform(seat), holder);
            plane->Activate();
        }
    }

    // The house (manned or not), the trench with its places, the bridge, mines.
    void PlaceGround() {
        const std::int32_t barnSide = AnySide();
        const objects::GameObjectPtr barn = Put(Kind::Barn, kBarnAt, barnSide);
        if (random_.Chance(0.6f)) {
            std::vector<std::wstring> garrison{RowOf(Kind::Rifleman).desc};
            if (random_.Chance(0.5f)) garrison.push_back(RowOf(Kind::Medic).desc);
            barn->AssignCrew(garrison, sides_[static_cast<std::size_t>(barnSide)]);
        }

        const objects::GameObjectPtr trench = Put(Kind::Trench, kTrenchAt, AnySide());
        auto& line = dynamic_cast<objects::Trench&>(*trench);
        line.Depth = 1.5f;
        for (float dx : {-3.0f, 0.0f, 3.0f}) {
            objects::TrenchPosition place;
            place.Position = kTrenchAt + math::vec3(dx, 0.0f, 0.0f);
            line.Positions.push_back(place);
        }

        const objects::GameObjectPtr bridge = Put(Kind::Bridge, kBridgeAt, AnySide());
        if (random_.Chance(0.5f)) bridge->Health = random_.Uniform(10.0f, 60.0f);

        for (std::int32_t i = random_.Between(2, 4); i > 0; --i) {
            const std::int32_t side = AnySide();
            Put(Kind::Mine, PointOf(side), side);
        }
        if (random_.Chance(0.7f)) {
            const std::int32_t side = AnySide();
            Put(Kind::FuelBox, PointOf(side), side);
        }
    }

    BattleRandom random_;
    BattlePlan plan_;
    std::vector<BattleWorld::PlayerPtr> sides_;
    std::vector<objects::GameObjectPtr> placed_;
};

} // namespace

BattlePlan BuildBattle(BattleWorld& world, std::uint32_t seed) {
    return Builder(seed).Build(world);
}

std::uint32_t GameRandomState(std::uint32_t seed, std::int32_t load) {
    BattleRandom random(seed ^ (0x5A17u + 0x10001u * static_cast<std::uint32_t>(load)));
    return random.Word() | 1u;
}

} // namespace battle_soak
