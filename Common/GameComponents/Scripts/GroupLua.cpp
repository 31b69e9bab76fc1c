// The script class "Group": properties, queries of the members and of the objects around them,
// the counter snapshots, and the order methods (GroupOrders.cpp) in their places.
#include "Common/GameComponents/Scripts/Group.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/PlayerArg.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ZoneArg.h"
#include "Common/GameComponents/Scripts/GroupOrders.h"

namespace scripts {

namespace {

using GroupRef = boost::intrusive_ptr<Group>;
using objects::GameObject;
using objects::GameObjectPtr;
using objects::ScriptSphere;
namespace of = objects::object_flags;

constexpr std::int32_t kLastMicroAIBehaviour = 3;
constexpr int kAIParameterCount = 10;
// GroupGetContainerList's box query: every category up to the houses.
constexpr std::int32_t kFirstContainerCategory = objects::ObjectSet::kAllCategories;
constexpr std::int32_t kLastContainerCategory = 4;
// Leaf ids of the kinds GroupGetContainerList offers.

struct GroupConstant {
    const char* name;
    std::int32_t value;
};
const GroupConstant kMicroAIBehaviourNames[] = {
    {"MAIB_Invalid", 0}, {"MAIB_Agressive", 1}, {"MAIB_Normal", 2}, {"MAIB_Cautious", 3}};

GroupRef GroupSelf(Lua& lua) {
    return Group::FromLua(lua, 1, 1);
}

bool IsInsideObject(const GameObject& object) {
    return (object.GameObjectFlags & (of::kCrew | of::kPassenger)) != 0;
}

// --- properties ---

int PushStoredCounters(Lua& lua, Group& group) {
    return objects::PushCountersToLua(lua, group.UnitCounters.get(),
                                      group.UnitCounters ? group.UnitCountersNum : 0);
}

int WriteMicroAIBehaviour(Lua& lua, Group& group) {
    const int value = lua.ToInteger(3);
    if (!lua.IsNumber(3) || value < 0 || value > kLastMicroAIBehaviour)
        lua.RaiseError("Incorrect argument for (MicroAIBehaviour)", 2);
    group.SetMicroAIBehaviour(value);
    return GameObject::kValueDone;
}

const objects::ScriptProperty<Group> kGroupProperties[] = {
    {"Name", [](Lua& lua, Group& g) { return lua.PushString(g.Name); }, nullptr},
    {"Player", [](Lua& lua, Group& g) { return g.GetPlayer()->PushToLua(lua); }, nullptr},
    {"UnitList", [](Lua& lua, Group& g) { return objects::PushObjectListToLua(lua, g.GetUnits()); },
     nullptr},
    {"UnitListCount",
     [](Lua& lua, Group& g) { return lua.PushInteger(static_cast<int>(g.GetUnits().size())); },
     nullptr},
    {"UnitCounters", &PushStoredCounters, nullptr},
    {"CrewCounter", [](Lua& lua, Group& g) { return lua.PushInteger(g.CrewCounter); }, nullptr},
    {"CargoCounter", [](Lua& lua, Group& g) { return lua.PushInteger(g.CargoCounter); }, nullptr},
    {"MicroAIBehaviour", [](Lua& lua, Group& g) { return lua.PushInteger(g.MicroAIBehaviour); },
     &WriteMicroAIBehaviour},
};

// __GetValue (group, key)
int GroupGetValue(Lua& lua) {
    const GroupRef group = Group::FromLua(lua, 1, 2);
    return objects::ReadScriptProperty(kGroupProperties, lua, *group, lua.ToAnsiString(2));
}

// __SetValue (group, key, value): a read-only key is refused before the group is read.
int GroupSetValue(Lua& lua) {
    const std::string key = lua.ToAnsiString(2);
    const auto* property = objects::FindScriptProperty(kGroupProperties, key);
    if (property != nullptr && property->write == nullptr)
        return objects::AnswerSetValue(lua, GameObject::kValueWriteProtected, key);
    const GroupRef group = Group::FromLua(lua, 1, 2);
    return objects::AnswerSetValue(
        lua, objects::WriteScriptProperty(kGroupProperties, lua, *group, key), key);
}

// --- members ---

int GroupGetCount(Lua& lua) {
    return lua.PushInteger(static_cast<int>(GroupSelf(lua)->GetUnits().size()));
}

int GroupGetUnitCount(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const auto& units = group->GetUnits();
    return lua.PushInteger(static_cast<int>(std::count_if(
        units.begin(), units.end(), [](const objects::UnitPtr& unit) { return !unit->IsCrew(); })));
}

int GroupGetUnitList(Lua& lua) {
    return objects::PushObjectListToLua(lua, GroupSelf(lua)->GetUnits());
}

// AddUnit ([unit]) and RemoveUnit ([unit]): the unit joins the group, or leaves whatever group
// it is in.
template <bool Join>
int ChangeMembership(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    if (lua.GetTop() < 2 || lua.IsNil(2)) return lua.PushBoolean(true);
    const GameObjectPtr object = GameObject::FromLua(lua, 2, 1);
    objects::Unit* unit = objects::AsUnit(object.get());
    if (unit == nullptr) lua.RaiseArgumentError(1);
    if (unit->IsDyingOrDead()) return lua.PushBoolean(false);
    unit->JoinGroup(Join ? objects::UnitGroupPtr(group) : nullptr);
    return lua.PushBoolean(true);
}

// GroupAssignToPlayer (player name or id): the members move as their new owner's units do.
int GroupAssignToPlayer(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    if (lua.GetTop() < 2 || !(lua.IsString(2) || lua.IsNumber(2))) lua.RaiseArgumentError(1);
    group->SetPlayer(ReadPlayerArg(lua, 2));
    const std::int32_t behaviour =
        (group->GetPlayer()->Flags & objects::player_flags::kHealthKept) ? 1 : 2;
    for (const objects::UnitPtr& unit : group->GetUnits())
        unit->SetMovingBehaviour(behaviour);
    return 0;
}

int GroupGetCenterPosition(Lua& lua) {
    return PushPoint(lua, GroupSelf(lua)->Centre);
}

// (point, radius[, ...]) with the point given as one value: the sphere, or an argument error
// when fewer than the arguments needed are given.
ScriptSphere ReadGroupSphere(Lua& lua, int arguments) {
    ScriptSphere sphere;
    if (lua.GetTop() < arguments || objects::ReadSphere(lua, 2, sphere) != 2)
        lua.RaiseArgumentError(1);
    return sphere;
}

// GroupGetUnitCountNearPosition (point, radius): free members and air members in the sphere.
int GroupGetUnitCountNearPosition(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const ScriptSphere sphere = ReadGroupSphere(lua, 3);
    if (group->GetUnits().empty()) return 0;
    int count = 0;
    for (const objects::UnitPtr& unit : group->GetUnits())
        if ((!IsInsideObject(*unit) || (unit->GameObjectFlags & of::kAir)) &&
            sphere.Contains(*unit))
            ++count;
    return lua.PushInteger(count);
}

// --- members and objects in a zone ---

const map::Zone& ReadGroupZone(Lua& lua) {
    const map::Zone* zone = ReadZoneArg(lua, 2);
    if (zone == nullptr) lua.RaiseArgumentError(1);
    return *zone;
}

// The distinct members standing in the zone's leaves, up to the limit (-1: all).
objects::ObjectIdSet MembersInZone(const Group& group, const map::Zone& zone, int limit) {
    objects::ObjectIdSet members;
    map::GameMap::Instance().ForEachZoneLeaf(&zone, [&](const objects::ObjectSet& leaf) {
        leaf.ForEachInCategories(0, 0, [&](map::MapObject& entry) {
            objects::Unit* unit = objects::AsUnit(&objects::AsGameObject(entry));
            if (static_cast<int>(members.size()) == limit || unit == nullptr ||
                unit->GetGroupRef().get() != &group)
                return;
            members.insert(GameObjectPtr(unit));
        });
    });
    return members;
}

int GroupIsUnitsInZone(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const map::Zone& zone = ReadGroupZone(lua);
    if (group->GetUnits().empty()) return 0;
    return lua.PushBoolean(!MembersInZone(*group, zone, 1).empty());
}

int GroupGetUnitCountInZone(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const map::Zone& zone = ReadGroupZone(lua);
    if (group->GetUnits().empty()) return lua.PushInteger(0);
    return lua.PushInteger(static_cast<int>(MembersInZone(*group, zone, -1).size()));
}

// Objects of every kind in the zone owned by another alliance than the group's (none while the
// group's owner has no alliance).
int GroupGetEnemyCountInZone(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const map::Zone& zone = ReadGroupZone(lua);
    const std::int32_t alliance = group->GetPlayer()->AllianceId;
    objects::ObjectIdSet enemies;
    if (alliance != 0) {
        map::GameMap::Instance().ForEachZoneLeaf(&zone, [&](const objects::ObjectSet& leaf) {
            for (const map::MapObjectPtr& entry : leaf.GetObjects()) {
                GameObject& object = objects::AsGameObject(*entry);
                const std::int32_t other = object.GetPlayer()->AllianceId;
                if (other != 0 && other != alliance) enemies.insert(GameObjectPtr(&object));
            }
        });
    }
    return lua.PushInteger(static_cast<int>(enemies.size()));
}

// --- the owner's lists around a point ---

// The living objects of the list inside the sphere.
std::vector<GameObjectPtr> LivingInSphere(const std::vector<GameObjectPtr>& list,
                                          const ScriptSphere& sphere) {
    std::vector<GameObjectPtr> found;
    for (const GameObjectPtr& object : list)
        if (!object->IsDyingOrDead() && sphere.Contains(*object)) found.push_back(object);
    return found;
}

// GetEnemyList (point, radius) and GetAllyList (point, radius). List: a member of the player
// that reads as a list of objects.
template <auto List>
int OwnerListQuery(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const ScriptSphere sphere = ReadGroupSphere(lua, 3);
    const std::vector<GameObjectPtr>& list = (*group->GetPlayer()).*List;
    return objects::PushObjectListToLua(lua, LivingInSphere(list, sphere));
}

// GroupGetHowitzerTargets (point, radius, safety radius): the enemies near no ally of the group's
// owner, the most valuable first.
int GroupGetHowitzerTargets(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const ScriptSphere sphere = ReadGroupSphere(lua, 4);
    float safety = 0.0f;
    if (!ReadFiniteNumber(lua, 4, safety)) lua.RaiseArgumentError(1);
    const objects::Player& owner = *group->GetPlayer();
    std::vector<GameObjectPtr> targets = LivingInSphere(owner.VisibleEnemies, sphere);
    if (safety > 0.0f) {
        const std::vector<GameObjectPtr> allies = LivingInSphere(owner.Allies, sphere);
        const float limit = safety * safety;
        const auto nearAnAlly = [&](const GameObjectPtr& enemy) {
            const math::vec3 at = enemy->GetPosition();
            return std::any_of(allies.begin(), allies.end(), [&](const GameObjectPtr& ally) {
                return math::DistanceSquared(at, ally->GetPosition()) <= limit;
            });
        };
        targets.erase(std::remove_if(targets.begin(), targets.end(), nearAnAlly), targets.end());
    }
    std::stable_sort(targets.begin(), targets.end(),
                     [](const GameObjectPtr& a, const GameObjectPtr& b) {
                         return a->TargetCost > b->TargetCost;
                     });
    return objects::PushObjectListToLua(lua, targets);
}

// Whether the group's owner may man a container: its own, with a free seat, and (for a side
// with an alliance) even when others already sit in it.
bool CanManContainer(const GameObject& container, const objects::Cargo& seats,
                     std::int32_t ownerId) {
    return container.GetPlayer()->Id == ownerId && !seats.IsFull() &&
           (container.GetPlayer()->AllianceId != 0 || seats.GetCount() == 0);
}

// GroupGetContainerList (point, radius[, box query]): the guns, the vehicles and the houses and
// trenches near the point that the group's units could enter.
int GroupGetContainerList(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const ScriptSphere sphere = ReadGroupSphere(lua, 3);
    map::GameMap& gameMap = map::GameMap::Instance();
    objects::MapObjectList candidates;
    if (lua.ToBoolean(4)) {
        gameMap.FindObjects(sphere.Centre, sphere.Radius, candidates, kFirstContainerCategory,
                            kLastContainerCategory);
    } else {
        gameMap.FindObjectsInSphere(sphere.Centre, sphere.Radius, candidates);
    }
    const std::int32_t ownerId = group->GetPlayer()->Id;

    enum List { Gun, Mech, Other, ListCount };
    lua.CreateTable(0, 4);
    const int result = lua.GetTop();
    for (int list = 0; list < ListCount; ++list)
        lua.CreateTable(0, 0);
    std::array<int, ListCount> lengths{};
    for (const map::MapObjectPtr& entry : candidates) {
        GameObject& object = objects::AsGameObject(*entry);
        const std::int32_t objectOwner = object.GetPlayer()->Id;
        if (objectOwner != ownerId && objectOwner != 0) continue;
        int list = ListCount;
        const int leafId = object.GetLeafId();
        if (leafId == descs::kCannonLeaf || leafId == descs::kTankLeaf ||
            leafId == descs::kVehicleLeaf) {
            const objects::Unit* unit = objects::AsUnit(&object);
            if (unit != nullptr && CanManContainer(object, unit->Crew, ownerId))
                list = leafId == descs::kCannonLeaf ? Gun : Mech;
        } else if (leafId == descs::kHouseLeaf) {
            const auto* house = dynamic_cast<const objects::House*>(&object);
            if (house != nullptr && CanManContainer(object, house->Garrison, ownerId)) list = Other;
        } else if (leafId == descs::kTrenchLeaf) {
            const auto* trench = dynamic_cast<const objects::Trench*>(&object);
            if (trench != nullptr && trench->CountOccupiedPositions() > 0) list = Other;
        }
        if (list != ListCount && object.PushToLua(lua))
            lua.RawSetI(++lengths[static_cast<std::size_t>(list)], result + 1 + list);
    }
    const char* const names[ListCount] = {"gun", "mech", "other"};
    for (int list = ListCount - 1; list >= 0; --list)
        lua.SetField(names[list], result);
    lua.PushInteger(lengths[Gun] + lengths[Mech] + lengths[Other]);
    lua.SetField("count", result);
    return 1;
}

// --- counters ---

int GroupUpdateUnitCounters(Lua& lua) {
    GroupSelf(lua)->UpdateUnitCounters();
    return lua.PushBoolean(true);
}

// GroupGetUnitCounter (unit type): the stored counter; nothing when none of that type is stored.
int GroupGetUnitCounter(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    int type = 0;
    if (!ReadFiniteInteger(lua, 2, type) || type < 0 || type >= Group::kUnitCounterCount)
        lua.RaiseArgumentError(1);
    if (!group->UnitCounters || type >= group->UnitCountersNum) return 0;
    return lua.PushInteger(group->UnitCounters[type]);
}

// The members counted now, as a snapshot would count them.
struct CurrentCounters {
    std::array<std::int32_t, Group::kUnitCounterCount> types{};
    std::int32_t crew = 0;
    std::int32_t cargo = 0;

    explicit CurrentCounters(const Group& group) { group.CountMembers(types.data(), crew, cargo); }
};

// A table of the keys 0 … 30, "crew" and "cargo" with the values the function gives for the
// current counts and the stored ones (null when none of that key is stored).
template <class Value>
int PushCounterTable(Lua& lua, const Group& group, Value value) {
    const CurrentCounters current(group);
    const bool stored = group.UnitCounters != nullptr;
    lua.CreateTable(Group::kUnitCounterCount, 2);
    for (std::int32_t type = 0; type < Group::kUnitCounterCount; ++type) {
        const bool has = stored && type < group.UnitCountersNum;
        value(lua, current.types[static_cast<std::size_t>(type)],
              has ? &group.UnitCounters[type] : nullptr);
        lua.RawSetI(type, -2);
    }
    value(lua, current.crew, stored ? &group.CrewCounter : nullptr);
    lua.SetField("crew", -2);
    value(lua, current.cargo, stored ? &group.CargoCounter : nullptr);
    lua.SetField("cargo", -2);
    return 1;
}

int GroupGetCurrentUnitCounters(Lua& lua) {
    return PushCounterTable(
        lua, *GroupSelf(lua),
        [](Lua& l, std::int32_t now, const std::int32_t*) { l.PushInteger(now); });
}

// Current × 100 / stored, 100 where nothing (or 0) is stored.
int GroupGetPercentUnitCounters(Lua& lua) {
    return PushCounterTable(
        lua, *GroupSelf(lua), [](Lua& l, std::int32_t now, const std::int32_t* stored) {
            l.PushNumber(stored != nullptr && *stored != 0 ? now * 100.0 / *stored : 100.0);
        });
}

// GroupSetAIParameters (up to ten booleans): each boolean sets its two-bit field to 2 (true) or 1
// (false); other arguments leave theirs.
int GroupSetAIParameters(Lua& lua) {
    const GroupRef group = GroupSelf(lua);
    const int last = std::min(lua.GetTop(), 1 + kAIParameterCount);
    for (int argument = 2; argument <= last; ++argument) {
        if (!lua.IsBoolean(argument)) continue;
        const int shift = 2 * (argument - 2);
        const std::uint32_t field = lua.ToBoolean(argument) ? 2u : 1u;
        group->AIFlags = (group->AIFlags & ~(3u << shift)) | (field << shift);
    }
    return lua.PushBoolean(true);
}

// In the order of the class table.
const objects::ScriptMethod kGroupMethods[] = {
    {"GetCount", &GroupGetCount},
    {"GetUnitList", &GroupGetUnitList},
    {"GetEnemyList", &OwnerListQuery<&objects::Player::VisibleEnemies>},
    {"GetAllyList", &OwnerListQuery<&objects::Player::Allies>},
    {"GetHowitzerTargets", &GroupGetHowitzerTargets},
    {"GetContainerList", &GroupGetContainerList},
    {"AddUnit", &ChangeMembership<true>},
    {"RemoveUnit", &ChangeMembership<false>},
    {"AssignToPlayer", &GroupAssignToPlayer},
    {"Assault", &group_orders::Assault},
    {"ChangeDislocation", &group_orders::ChangeDislocation},
    {"MoveUnitToZone", &group_orders::MoveUnitToZone},
    {"MoveToZone", &group_orders::MoveToZone},
    {"Board", &group_orders::Board},
    {"GetCenterPosition", &GroupGetCenterPosition},
    {"GetUnitCount", &GroupGetUnitCount},
    {"IsUnitsInZone", &GroupIsUnitsInZone},
    {"GetUnitCountInZone", &GroupGetUnitCountInZone},
    {"GetEnemyCountInZone", &GroupGetEnemyCountInZone},
    {"GetUnitCountNearPosition", &GroupGetUnitCountNearPosition},
    {"UpdateUnitCounters", &GroupUpdateUnitCounters},
    {"GetUnitCounter", &GroupGetUnitCounter},
    {"GetCurrentUnitCounters", &GroupGetCurrentUnitCounters},
    {"GetPercentUnitCounters", &GroupGetPercentUnitCounters},
    {"SetAIParameters", &GroupSetAIParameters},
};

// The class table's size.
constexpr int kGroupClassEntries = 31;

} // namespace

void Group::RegisterLuaClass(Lua& lua) {
    const Lua::StackTopGuard guard(lua);
    lua.RegisterClass(L"Group", kGroupClassEntries);
    lua.RegisterFunction("__GetValue", &GroupGetValue);
    lua.RegisterFunction("__SetValue", &GroupSetValue);
    for (const objects::ScriptMethod& method : kGroupMethods)
        lua.RegisterFunction(method.name, method.function);
    for (const GroupConstant& constant : kMicroAIBehaviourNames) {
        lua.PushInteger(constant.value);
        lua.SetField(constant.name, -2);
    }
}

boost::intrusive_ptr<Group> Group::FromLua(Lua& lua, int index, int level) {
    return lua.ToObjectOf<Group>(index, level);
}

} // namespace scripts
