#include "BattleBuilder.h"

#include <algorithm>
#include <cmath>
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
#include "OrderKinds.h"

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

// The order classes every battle gives: its units move and fight.
bool IsCoreOrder(const std::string& orderClass) {
    return orderClass == "ChangeDislocationCommand" || orderClass == "AttackObjectCommand" ||
           orderClass == "AttackPlaceCommand";
}

class Builder {
public:
    Builder(std::uint32_t seed) : random_(seed) { plan_.seed = seed; }

    BattlePlan Build(BattleWorld& world) {
        ChooseSize();
        ChooseMakeup();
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
        size.saves = random_.Between(1, 3);
    }

    void ChooseMakeup() {
        BattleMakeup& makeup = plan_.makeup;
        // One battle in four has every kind; the others leave out a few.
        const bool whole = random_.Chance(0.25f);
        const float leaveOut = random_.Uniform(0.05f, 0.35f);
        for (const MakeupRow& row : MakeupRows()) {
            if (row.optional && !whole && random_.Chance(leaveOut))
                makeup.leftOut.push_back(row.kind);
        }
        if (random_.Chance(0.5f)) {
            std::vector<Kind> massable;
            for (const MakeupRow& row : MakeupRows()) {
                if (row.massable && makeup.Has(row.kind)) massable.push_back(row.kind);
            }
            if (!massable.empty()) {
                makeup.massed = random_.Pick(massable);
                makeup.massedCount = random_.Between(6, 14);
            }
        }
        // Half the battles give every order class; the others do without a few.
        const bool everyOrder = random_.Chance(0.5f);
        const float ordersOut = random_.Uniform(0.05f, 0.3f);
        for (const OrderKindRow& row : OrderKindRows()) {
            if (!everyOrder && !IsCoreOrder(row.order) && random_.Chance(ordersOut))
                makeup.ordersLeftOut.push_back(row.order);
        }
    }
    bool Has(Kind kind) const { return plan_.makeup.Has(kind); }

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
        PlaceMassed();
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
        if (IsNavalKind(kind) || kind == Kind::Harbor)
            afloat_.push_back({point, std::max(object->GetDesc().BoundingRadius, 3.0f)});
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
            if (!Has(soldier)) continue;
            const std::int32_t soldiers = soldier == Kind::Rifleman ? random_.Between(1, count + 1)
                                                                    : random_.Between(1, count);
            for (std::int32_t i = 0; i < soldiers; ++i)
                Wear(Put(soldier, PointOf(side), side));
        }
        for (std::int32_t i = random_.Below(count); i >= 0; --i)
            Wear(Put(Kind::Tank, PointOf(side), side));
        // A gun with the tractor that hitches it beside it.
        const math::vec3 gun = PointOf(side);
        if (Has(Kind::HitchGun)) Put(Kind::HitchGun, gun, side);
        if (Has(Kind::Tractor)) {
            const float behind = random_.Uniform(6.0f, 10.0f);
            Put(Kind::Tractor, OnMap(gun + math::vec3(behind, 0.0f, 0.0f), kEdgeMargin), side);
        }
        if (Has(Kind::FieldGun) && random_.Chance(0.6f)) {
            const math::vec3 field = PointOf(side);
            Wear(Put(Kind::FieldGun, field, side));
            if (Has(Kind::AmmoBox))
                Put(Kind::AmmoBox, OnMap(field + math::vec3(0.0f, 0.0f, 4.0f), kEdgeMargin), side);
        }
        for (Kind truck : {Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck, Kind::Ambulance}) {
            if (Has(truck) && random_.Chance(0.7f)) Wear(Put(truck, PointOf(side), side));
        }
    }

    void PlaceShared() {
        // Every supply type somewhere.
        for (Kind truck : {Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck, Kind::Ambulance}) {
            if (!Has(truck)) continue;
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
        const bool wagons = Has(Kind::Wagon);
        const bool engines = Has(Kind::Engine);
        const std::int32_t dense = AnySide();
        const math::vec3 denseEngine{East(random_.Uniform(24.0f, 34.0f)), 0.0f, kDenseRailsZ};
        for (float x : {6.0f, 14.0f, 46.0f, 56.0f}) {
            if (!random_.Chance(0.7f)) continue;
            // One draw a statement: the order of a call's arguments is the compiler's.
            const float east = East(x + random_.Uniform(-1.0f, 1.0f));
            const std::int32_t side = random_.Chance(0.8f) ? dense : AnySide();
            if (wagons) Put(Kind::Wagon, {east, 0.0f, kDenseRailsZ}, side);
        }
        if (engines) Put(Kind::Engine, denseEngine, dense);
        const std::int32_t sparse = AnySide();
        const math::vec3 sparseEngine{East(random_.Uniform(8.0f, 20.0f)), 0.0f, kSparseRailsZ};
        for (float x : {32.0f, 44.0f, 56.0f}) {
            if (random_.Chance(0.7f) && wagons)
                Put(Kind::Wagon, {East(x + random_.Uniform(-2.0f, 2.0f)), 0.0f, kSparseRailsZ},
                    sparse);
        }
        if (engines) Put(Kind::Engine, sparseEngine, sparse);
    }

    // The harbor, a ferry or two, the carrier with airplanes on its deck.
    // Then warships and submarines where the sea is clear.
    void PlaceSea() {
        if (Has(Kind::Harbor)) Put(Kind::Harbor, kHarborAt, AnySide());
        for (const math::vec3& at : kFerryPlaces) {
            if (random_.Chance(0.75f) && Has(Kind::Ferry)) Put(Kind::Ferry, at, AnySide());
        }
        const std::int32_t side = AnySide();
        if (Has(Kind::Carrier)) {
            const objects::GameObjectPtr carrier = Put(Kind::Carrier, kCarrierAt, side);
            ParkPlanes(carrier, side);
        }
        for (Kind naval : {Kind::Warship, Kind::Submarine}) {
            if (!Has(naval)) continue;
            for (std::int32_t i = random_.Between(1, 2); i > 0; --i)
                PlaceOne(naval, AnySide());
        }
    }

    void PlaceAirfield() {
        if (!Has(Kind::Airfield)) return;
        const std::int32_t side = AnySide();
        const objects::GameObjectPtr field = Put(Kind::Airfield, kAirfieldAt, side);
        ParkPlanes(field, side);
    }

    // The massed kind, many times over, among the sides.
    void PlaceMassed() {
        const BattleMakeup& makeup = plan_.makeup;
        if (makeup.massed == Kind::Count) return;
        for (std::int32_t i = 0; i < makeup.massedCount; ++i)
            PlaceOne(makeup.massed, AnySide());
    }

    // One more of the kind where it belongs: a naval one on clear sea (none when the sea has
    // no room left), the others on the side's land; units may start worn.
    void PlaceOne(Kind kind, std::int32_t side) {
        math::vec3 at = PointOf(side);
        if (IsNavalKind(kind)) {
            const float radius = objects::GetDesc(RowOf(kind).desc)->BoundingRadius;
            if (!SeaPoint(radius, at)) return;
        }
        const objects::GameObjectPtr object = Put(kind, at, side);
        if (objects::AsUnit(object.get())) Wear(object);
    }

    // A point of the sea, deep enough under the whole hull, where a naval unit of the radius
    // floats clear of those afloat already; false when a few draws find none.
    bool SeaPoint(float radius, math::vec3& point) {
        for (int tries = 0; tries < 12; ++tries) {
            const float east =
                random_.Uniform(kEdgeMargin + radius, kMapSize - kEdgeMargin - radius);
            const float north =
                random_.Uniform(kEdgeMargin + 1.0f, kShoreNorth - kShoreClearance - radius);
            const math::vec3 candidate = MapPoint(east, north);
            const bool clear = std::all_of(
                afloat_.begin(), afloat_.end(), [&](const std::pair<math::vec3, float>& other) {
                    const math::vec3 gap = candidate - other.first;
                    return std::hypot(gap.x, gap.z) > radius + other.second + 2.0f;
                });
            if (clear) {
                point = candidate;
                return true;
            }
        }
        return false;
    }

    // Parked as a landing leaves them: each entered its holder at its seat.
    void ParkPlanes(const objects::GameObjectPtr& holder, std::int32_t side) {
        const objects::UnitPtr base = objects::AsUnitPtr(holder);
        const std::int32_t planes = random_.Between(1, 2);
        for (std::int32_t seat = 0; seat < planes; ++seat) {
            Kind kind = random_.Chance(0.5f) ? Kind::Fighter : Kind::Airplane;
            if (!Has(kind)) kind = kind == Kind::Fighter ? Kind::Airplane : Kind::Fighter;
            if (!Has(kind)) return;
            const objects::GameObjectPtr plane = Put(kind, holder->GetPosition(), side);
            base->AddPassenger(plane, seat);
            plane->EnterContainer(base->GetPassengerSeatTransform(seat), holder);
            plane->Activate();
        }
    }

    // The house (manned or not), the trench with its places, the bridge, mines.
    void PlaceGround() {
        if (Has(Kind::Barn)) PlaceBarn();
        if (Has(Kind::Trench)) PlaceTrench();
        if (Has(Kind::Bridge)) {
            const objects::GameObjectPtr bridge = Put(Kind::Bridge, kBridgeAt, AnySide());
            if (random_.Chance(0.5f)) bridge->Health = random_.Uniform(10.0f, 60.0f);
        }
        for (std::int32_t i = random_.Between(2, 4); i > 0 && Has(Kind::Mine); --i) {
            const std::int32_t side = AnySide();
            Put(Kind::Mine, PointOf(side), side);
        }
        if (random_.Chance(0.7f) && Has(Kind::FuelBox)) {
            const std::int32_t side = AnySide();
            Put(Kind::FuelBox, PointOf(side), side);
        }
    }

    void PlaceBarn() {
        const std::int32_t barnSide = AnySide();
        const objects::GameObjectPtr barn = Put(Kind::Barn, kBarnAt, barnSide);
        if (random_.Chance(0.6f)) {
            std::vector<std::wstring> garrison{RowOf(Kind::Rifleman).desc};
            if (random_.Chance(0.5f) && Has(Kind::Medic))
                garrison.push_back(RowOf(Kind::Medic).desc);
            barn->AssignCrew(garrison, sides_[static_cast<std::size_t>(barnSide)]);
        }
    }

    void PlaceTrench() {
        const objects::GameObjectPtr trench = Put(Kind::Trench, kTrenchAt, AnySide());
        auto& line = dynamic_cast<objects::Trench&>(*trench);
        line.Depth = 1.5f;
        for (float dx : {-3.0f, 0.0f, 3.0f}) {
            objects::TrenchPosition place;
            place.Position = kTrenchAt + math::vec3(dx, 0.0f, 0.0f);
            line.Positions.push_back(place);
        }
    }

    BattleRandom random_;
    BattlePlan plan_;
    std::vector<BattleWorld::PlayerPtr> sides_;
    std::vector<objects::GameObjectPtr> placed_;
    // What floats (or stands in the sea) so far, with the room it takes.
    std::vector<std::pair<math::vec3, float>> afloat_;
};

} // namespace

bool BattleMakeup::Has(Kind kind) const {
    return std::find(leftOut.begin(), leftOut.end(), kind) == leftOut.end();
}

bool BattleMakeup::Gives(const std::string& orderClass) const {
    return std::find(ordersLeftOut.begin(), ordersLeftOut.end(), orderClass) == ordersLeftOut.end();
}

BattlePlan BuildBattle(BattleWorld& world, std::uint32_t seed) {
    return Builder(seed).Build(world);
}

void CountMakeup(const BattlePlan& plan, SoakCoverage& coverage) {
    for (const BattlePlan::Placed& placed : plan.placed)
        coverage.Count("placed", RowOf(placed.kind).name);
    for (Kind kind : plan.makeup.leftOut)
        coverage.Count("left out of the make-up", RowOf(kind).name);
    if (plan.makeup.massed != Kind::Count) coverage.Count("massed", RowOf(plan.makeup.massed).name);
    for (const std::string& order : plan.makeup.ordersLeftOut)
        coverage.Count("order classes left out", order);
}

std::uint32_t GameRandomState(std::uint32_t seed, std::int32_t load) {
    BattleRandom random(seed ^ (0x5A17u + 0x10001u * static_cast<std::uint32_t>(load)));
    return random.Word() | 1u;
}

} // namespace battle_soak
