#include "Common/GameComponents/Scripts/GroupOrders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/Zone.h"
#include "Common/GameComponents/Map/ZoneArg.h"
#include "Common/GameComponents/Scripts/Group.h"

namespace scripts::group_orders {

namespace {

using objects::Unit;
using objects::UnitPtr;
using Units = std::vector<UnitPtr>;
namespace ids = objects::script_order_ids;

// Destinations drawn for one unit before it is given up.
constexpr int kCandidateTries = 5;
// A unit sent into a zone may stop this share of a leaf's edge from its destination.
constexpr float kZoneSpreadShare = 0.3f;

// A member that may take a move order: outside every container, and able to move.
bool IsEligible(const Unit& unit) {
    return unit.IsOutside() && unit.CanMove();
}

Units EligibleMembers(const Units& members) {
    Units eligible;
    std::copy_if(members.begin(), members.end(), std::back_inserter(eligible),
                 [](const UnitPtr& unit) { return IsEligible(*unit); });
    return eligible;
}

math::vec3 MeanPosition(const Units& units) {
    math::vec3 sum(0.0f, 0.0f, 0.0f);
    for (const UnitPtr& unit : units)
        sum += unit->GetPosition();
    return sum / static_cast<float>(units.size());
}

// The ground height at the point into its y; false (the point unchanged) off the grid.
bool PutOnGround(math::vec3& point) {
    float height = 0.0f;
    if (!map::GameMap::Instance().TryGetCellHeight(point, height)) return false;
    point.y = height;
    return true;
}

// The unit's orders make way for this one. Whether the unit took it (a dying unit, or one
// under the order lock, refuses) the caller counts it as given.
void Queue(Unit& unit, objects::GameObjectCommand* order) {
    const objects::GameObjectCommandPtr held(order);
    held->Add(unit, objects::AddMode::Replace);
}

void Stop(Unit& unit) {
    Queue(unit, new objects::CancelCommand(ids::kCancel, {}, objects::order_types::kScript));
}

// An assault or a move to the point, each in its single or group form.
void Send(Unit& unit, bool assault, bool asGroup, const math::vec3& point, float spread) {
    const objects::MovePayload payload{point, spread};
    const std::int32_t origin = objects::order_types::kScript;
    if (assault) {
        Queue(unit, asGroup ? static_cast<objects::GameObjectCommand*>(
                                  new objects::GroupAssaultCommand(ids::kAssault, payload, origin))
                            : new objects::AssaultCommand(ids::kAssault, payload, origin));
    } else {
        Queue(unit, asGroup ? static_cast<objects::GameObjectCommand*>(
                                  new objects::GroupMoveCommand(ids::kMove, payload, origin))
                            : new objects::ChangeDislocationCommand(ids::kMove, payload, origin));
    }
}

float ArrivalRadius(const Unit& unit) {
    return unit.GetUnitDesc().DistanceToDestination;
}

// A point within the radius of the centre, in the direction and at the distance drawn (the
// distance first).
math::vec3 ScatterAround(const math::vec3& centre, float radius) {
    math::RandomGenerator& random = math::GetGameRandom();
    const float distance = random.NextFloat(radius);
    const float angle = random.NextSignedFloat(math::PI);
    return {centre.x + std::cos(angle) * distance, centre.y, centre.z + std::sin(angle) * distance};
}

// Every eligible member inside the area stopped; every other one sent to the first of its
// kCandidateTries drawn places that has ground, spread by its arrival radius but at least by
// the spread given. True when any was sent.
template <class Inside, class DrawPlace>
bool SendToDrawnPlaces(const Units& members, bool assault, bool asGroup, float spread,
                       Inside inside, DrawPlace drawPlace) {
    bool sent = false;
    for (const UnitPtr& unit : EligibleMembers(members)) {
        if (inside(*unit)) {
            Stop(*unit);
            continue;
        }
        for (int attempt = 0; attempt < kCandidateTries; ++attempt) {
            math::vec3 place;
            if (!drawPlace(place) || !PutOnGround(place)) continue;
            Send(*unit, assault, asGroup, place, std::max(ArrivalRadius(*unit), spread));
            sent = true;
            break;
        }
    }
    return sent;
}

// --- zones ---

// The leaves of a zone as orders use them: the point of each (the centre of its box) and
// whether a position stands in one.
class ZoneLeaves {
public:
    explicit ZoneLeaves(const map::Zone& zone) : zone_(zone) {}

    // The centre of the leaf's box; false for a leaf outside the map's object tree (a zone of
    // another map, a damaged file), which no order goes to.
    bool GetPoint(std::int32_t leaf, math::vec3& point) const {
        if (leaf < 0 || leaf >= map_.GetObjectTree().GetLeafCount()) return false;
        point = map_.GetObjectLeaf(leaf).Box.Origin;
        return true;
    }
    // A leaf drawn from the generator, and its point.
    bool DrawPoint(math::vec3& point) const {
        const int count = static_cast<int>(zone_.Leaves.size());
        const int drawn = math::GetGameRandom().Next(count);
        return GetPoint(zone_.Leaves[static_cast<std::size_t>(drawn)], point);
    }
    // The mean of the points of the leaves in the tree; false when there are none.
    bool GetCentre(math::vec3& centre) const {
        math::vec3 sum(0.0f, 0.0f, 0.0f);
        int count = 0;
        for (const std::int32_t leaf : zone_.Leaves) {
            math::vec3 point;
            if (!GetPoint(leaf, point)) continue;
            sum += point;
            ++count;
        }
        if (count == 0) return false;
        centre = sum / static_cast<float>(count);
        return true;
    }
    bool Contains(const Unit& unit) const {
        const math::vec3 at = unit.GetPosition();
        const std::int32_t leaf = map_.FindObjectLeafIndex(at.x, at.z);
        return leaf >= 0 &&
               std::find(zone_.Leaves.begin(), zone_.Leaves.end(), leaf) != zone_.Leaves.end();
    }

private:
    const map::Zone& zone_;
    map::GameMap& map_ = map::GameMap::Instance();
};

float ZoneSpread() {
    return map::GameMap::GetObjectLeafSize() * kZoneSpreadShare;
}

const map::Zone& ReadRequiredZone(Lua& lua, int index) {
    const map::Zone* zone = ReadZoneArg(lua, index);
    if (zone == nullptr) lua.RaiseArgumentError(1);
    return *zone;
}

// --- Assault and ChangeDislocation ---

// A single member: a stop when its dislocation is already within its arrival radius of the
// point, else the order with no spread.
int SendSingleMember(Lua& lua, Unit& unit, bool assault, const math::vec3& point) {
    if (!IsEligible(unit)) return 0;
    if (ArrivalRadius(unit) > math::Distance(unit.Dislocation, point))
        Stop(unit);
    else
        Send(unit, assault, false, point, 0.0f);
    return lua.PushBoolean(true);
}

// The units shifted together so that their mean position comes to the point: the formation
// kept. A unit whose shifted place has no ground gets nothing. True when any was sent.
bool SendShifted(const Units& units, bool assault, bool asGroup, const math::vec3& point) {
    const math::vec3 offset = point - MeanPosition(units);
    bool sent = false;
    for (const UnitPtr& unit : units) {
        math::vec3 target = unit->GetPosition() + offset;
        if (!PutOnGround(target)) continue;
        Send(*unit, assault, asGroup, target, 0.0f);
        sent = true;
    }
    return sent;
}

// Every eligible member in formation; nothing at all without eligible members.
int SendInFormation(Lua& lua, const Units& members, bool assault, bool asGroup,
                    const math::vec3& point) {
    const Units eligible = EligibleMembers(members);
    if (eligible.empty()) return 0;
    return lua.PushBoolean(SendShifted(eligible, assault, asGroup, point));
}

// Every eligible member outside the radius to a place drawn within it, those inside stopped.
int SendScattered(Lua& lua, const Units& members, bool assault, bool asGroup,
                  const math::vec3& point, float radius) {
    const auto inside = [&](const Unit& unit) {
        return math::Distance(unit.GetPosition(), point) < radius;
    };
    const auto drawPlace = [&](math::vec3& place) {
        place = ScatterAround(point, radius);
        return true;
    };
    return lua.PushBoolean(
        SendToDrawnPlaces(members, assault, asGroup, radius * 0.5f, inside, drawPlace));
}

int SendToPoint(Lua& lua, bool assault) {
    const boost::intrusive_ptr<Group> group = Group::FromLua(lua, 1, 1);
    const Units members = group->GetUnits();
    if (members.empty()) return 0;
    math::vec3 point;
    const int slots = RequirePoint(lua, 2, point);
    if (members.size() == 1) return SendSingleMember(lua, *members.front(), assault, point);

    const int flagIndex = 2 + slots;
    const int radiusIndex = 3 + slots;
    const bool asGroup = lua.IsBoolean(flagIndex) && lua.ToBoolean(flagIndex);
    if (lua.GetTop() < radiusIndex || lua.IsNil(radiusIndex))
        return SendInFormation(lua, members, assault, asGroup, point);
    float radius = 0.0f;
    if (!ReadFiniteNumber(lua, radiusIndex, radius) || !(radius > 0.0f)) lua.RaiseArgumentError(1);
    return SendScattered(lua, members, assault, asGroup, point, radius);
}

// --- MoveToZone ---

// The members outside the zone keep their formation round the zone's centre; those inside are
// stopped. Nothing when every eligible member is inside already.
int MoveToZoneInFormation(Lua& lua, const Units& members, const ZoneLeaves& zone, bool assault) {
    Units others;
    for (const UnitPtr& unit : EligibleMembers(members)) {
        if (zone.Contains(*unit))
            Stop(*unit);
        else
            others.push_back(unit);
    }
    if (others.empty()) return 0;
    math::vec3 zoneCentre;
    return lua.PushBoolean(zone.GetCentre(zoneCentre) &&
                           SendShifted(others, assault, true, zoneCentre));
}

// Every eligible member outside the zone to the point of a leaf drawn for it.
int MoveToZoneSpread(Lua& lua, const Units& members, const ZoneLeaves& zone, bool assault) {
    const auto inside = [&](const Unit& unit) { return zone.Contains(unit); };
    const auto drawPlace = [&](math::vec3& place) { return zone.DrawPoint(place); };
    return lua.PushBoolean(
        SendToDrawnPlaces(members, assault, false, ZoneSpread(), inside, drawPlace));
}

// A place drawn round a drawn leaf's point; false when none of the tries found ground (and,
// when asked, ground the unit can stand on).
bool DrawZonePlace(const ZoneLeaves& zone, const Unit* mustStand, math::vec3& place) {
    for (int attempt = 0; attempt < kCandidateTries; ++attempt) {
        math::vec3 leafPoint;
        const bool inTree = zone.DrawPoint(leafPoint);
        math::vec3 candidate = ScatterAround(leafPoint, ZoneSpread());
        if (!inTree || !PutOnGround(candidate)) continue;
        if (mustStand != nullptr && !mustStand->IsPointPassable(candidate)) continue;
        place = candidate;
        return true;
    }
    return false;
}

// A lone member: stopped when inside; else sent near a drawn leaf, or stopped when no place
// was found.
int MoveLoneMemberToZone(Lua& lua, Unit& unit, const ZoneLeaves& zone, bool assault) {
    if (!IsEligible(unit)) return lua.PushBoolean(false);
    if (zone.Contains(unit)) {
        Stop(unit);
        return lua.PushBoolean(true);
    }
    math::vec3 place;
    if (!DrawZonePlace(zone, nullptr, place)) {
        Stop(unit);
        return lua.PushBoolean(false);
    }
    Send(unit, assault, false, place, std::max(ArrivalRadius(unit), ZoneSpread()));
    return lua.PushBoolean(true);
}

} // namespace

int Assault(Lua& lua) {
    return SendToPoint(lua, true);
}

int ChangeDislocation(Lua& lua) {
    return SendToPoint(lua, false);
}

int MoveToZone(Lua& lua) {
    const boost::intrusive_ptr<Group> group = Group::FromLua(lua, 1, 1);
    const Units members = group->GetUnits();
    if (members.empty()) return 0;
    const ZoneLeaves zone(ReadRequiredZone(lua, 2));
    const bool assault = lua.GetTop() < 3 || lua.ToBoolean(3);
    const bool formation = lua.ToBoolean(4);
    if (members.size() == 1) return MoveLoneMemberToZone(lua, *members.front(), zone, assault);
    return formation ? MoveToZoneInFormation(lua, members, zone, assault)
                     : MoveToZoneSpread(lua, members, zone, assault);
}

int MoveUnitToZone(Lua& lua) {
    Group::FromLua(lua, 1, 1);
    if (lua.GetTop() < 3) lua.RaiseArgumentError(1);
    const objects::GameObjectPtr object = objects::GameObject::FromLua(lua, 2, 1);
    const UnitPtr unit = objects::AsUnitPtr(object);
    if (object->Id == 0 || object->IsDyingOrDead() || !unit) return 0;
    if (!IsEligible(*unit)) return lua.PushBoolean(false);
    const ZoneLeaves zone(ReadRequiredZone(lua, 3));
    math::vec3 place;
    if (!DrawZonePlace(zone, unit.get(), place)) {
        Stop(*unit);
        return lua.PushBoolean(false);
    }
    Send(*unit, false, false, place, 0.0f);
    return lua.PushBoolean(true);
}

int Board(Lua& lua) {
    Group::FromLua(lua, 1, 1);
    if (lua.GetTop() < 3) lua.RaiseArgumentError(1);
    const UnitPtr unit = objects::AsUnitPtr(objects::GameObject::FromLua(lua, 3, 1));
    if (!unit) lua.RaiseArgumentError(1);
    if (unit->IsDyingOrDead()) return lua.PushBoolean(false);
    const objects::GameObjectPtr target = objects::GameObject::FromLua(lua, 2, 1);
    if (target->IsDyingOrDead()) return lua.PushBoolean(false);

    const std::int32_t origin = objects::order_types::kScript;
    const auto* trench = dynamic_cast<const objects::Trench*>(target.get());
    if (trench != nullptr && unit->IsInfantry()) {
        const std::int32_t place = trench->FindNearestFreePosition(unit->GetPosition());
        if (place < 0) return 0;
        Queue(*unit,
              new objects::BoardToTrenchCommand(ids::kBoardToTrench, {target, place}, origin));
        return lua.PushBoolean(true);
    }
    const bool takesIt =
        unit->IsInfantry() ? target->CanBoardSoldier(*unit) : target->CanBoardVehicle(*unit);
    if (!takesIt) lua.RaiseArgumentError(1);
    Queue(*unit, new objects::BoardCommand(ids::kBoard, {target}, origin));
    return lua.PushBoolean(true);
}

} // namespace scripts::group_orders
