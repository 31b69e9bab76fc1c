// The driver's events that act as a mission script does on the world itself: objects spawned and
// created, passengers and guns added, blasts set off; and the naval units' orders.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "BattleDriver.h"
#include "BattleKinds.h"
#include "BattleMap.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"

namespace battle_soak {

namespace {

using objects::GameObject;
namespace of = objects::object_flags;

// The height is written as 0 whatever the point's own y is, so (12.5, 3, 40) becomes "{12.5, 0,
// 40}"; the text can be put straight into a chunk as a Lua table.
std::string ScriptedPoint(const math::vec3& point) {
    std::ostringstream out;
    out << "{" << point.x << ", 0, " << point.z << "}";
    return out.str();
}

std::string ScriptedDesc(Kind kind) {
    return common::ToUtf8(RowOf(kind).desc);
}

// Objects riding inside another are left out, since their position is not a place of their own on
// the map. Dying is not tested here: callers that must not act on a dying object ask IsDyingOrDead
// themselves.
bool ScriptedOnMap(const WorldView& view, const GameObject& object) {
    return view.IsIndexed(&object) && view.IsLive(&object) &&
           !(object.GameObjectFlags & of::kInContainer);
}

// Null for an object whose description is not one of the battle's kinds; callers must test for
// that before reading the row.
const KindRow* ScriptedRow(const GameObject& object) {
    return RowOfDesc(object.DescName);
}

// The units that carry passengers a script may add: trucks, tractors, ferries (not the seats of
// an airfield or carrier, which hold airplanes alone).
bool ScriptedTakesCargo(const objects::Unit& unit) {
    return unit.Passengers.Capacity > 0 && !unit.Passengers.HasFixedSeats() &&
           !unit.Passengers.IsFull();
}

// Room behind a tractor for the gun it is given: a gun hitched behind it stands as far back as
// its tow bar reaches, which must be land.
constexpr float kScriptedHitchReach = 10.0f;
bool ScriptedRoomToHitch(const GameObject& tractor) {
    // The tractor's heading is not looked at: the whole reach is asked for between it and the
    // shore, so the gun has land behind the tractor whichever way that faces.
    return tractor.GetPosition().z >= kShoreZ + kScriptedHitchReach;
}

} // namespace

// Kinds come out in the order of the make-up table, so one draw on the same plan gives the same
// kind. The list can be empty, which callers check before they draw from it.
std::vector<Kind> BattleDriver::SpawnedKinds() const {
    std::vector<Kind> kinds;
    for (const MakeupRow& row : MakeupRows()) {
        if (row.spawned && plan_.makeup.Has(row.kind)) kinds.push_back(row.kind);
    }
    return kinds;
}

// The plan must hold at least one side, as the index is drawn below the size of the list.
std::int32_t BattleDriver::AnySideId() {
    return plan_.sideIds[static_cast<std::size_t>(
        random_.Below(static_cast<std::int32_t>(plan_.sideIds.size())))];
}

// The result tells whether the chunk ran without an error, not what the script function returned.
// That is why callers wrap their call in "if not ... then error(...) end": a refusal then comes
// back as false too.
bool BattleDriver::RunChunk(const std::string& chunk) {
    Tell("script: " + chunk);
    return world_.GetMission().GetLua().DoString(common::FromAnsi(chunk), L"soak");
}

// Draws up to ten candidates and takes the first that no object stands too near to. The point is
// written only on success, so a caller must not read it after false. Each try spends two draws, so
// the number of tries shifts whatever the battle draws next.
bool BattleDriver::FreePoint(const WorldView& view, bool naval, float radius, math::vec3& point) {
    for (int tries = 0; tries < 10; ++tries) {
        // The margin keeps the whole object inside the map's edge: with a radius of 3, east is
        // drawn from 5 to kMapSize - 5.
        const float margin = 2.0f + radius;
        const float east = random_.Uniform(margin, kMapSize - margin);
        // On land, far enough from the shore that nothing spawned there stands with a part in
        // the sea, nor has a gun hitched behind it in the sea.
        const float north =
            naval ? random_.Uniform(3.0f, kShoreNorth - kShoreClearance - radius)
                  : random_.Uniform(kShoreNorth + kScriptedHitchReach + radius, kMapSize - margin);
        const math::vec3 candidate = MapPoint(east, north);
        bool clear = true;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            // Passengers and dying objects do not block a place.
            if (!ScriptedOnMap(view, *object) || object->IsDyingOrDead()) continue;
            const math::vec3 gap = object->GetPosition() - candidate;
            // The distance is measured on the ground plane, leaving height out, so an object in
            // the air blocks the place below it as well. For radii of 2 and 3 the centres must be
            // more than 6 apart.
            if (std::hypot(gap.x, gap.z) <= radius + object->GetDesc().BoundingRadius + 1.0f) {
                clear = false;
                break;
            }
        }
        if (clear) {
            point = candidate;
            return true;
        }
    }
    return false;
}

// "Spawn" with the keys a mission's reinforcements use: a free place, a side or its group, a
// share of health, a destination, a gun hitched to a tractor, passengers, orders at once.
bool BattleDriver::SpawnByScript(const WorldView& view) {
    const std::vector<Kind> kinds = SpawnedKinds();
    if (kinds.empty()) return false;
    const Kind kind = random_.Pick(kinds);
    const bool naval = IsNavalKind(kind);
    const float radius = objects::GetDesc(RowOf(kind).desc)->BoundingRadius;
    math::vec3 at;
    // Up to here a failure means that nothing was done. Once a place is found the event returns
    // true, even when the script refuses the spawn.
    if (!FreePoint(view, naval, radius, at)) return false;
    const std::int32_t side = AnySideId();
    std::ostringstream table;
    table << "desc = '" << ScriptedDesc(kind) << "', position = " << ScriptedPoint(at);
    // The group names its side (each side's group is named as the side).
    const bool asGroup = random_.Chance(0.3f);
    if (asGroup) {
        const auto& players = plan_.sideIds;
        // The side was drawn from this same list, so the search finds it; its place in the list,
        // not its id, chooses the name. With sides {4, 7, 9}, side 7 has index 1 and gives 'Red'.
        // A plan with more than three sides would need more names here.
        const std::size_t index = static_cast<std::size_t>(
            std::find(players.begin(), players.end(), side) - players.begin());
        const char* const names[] = {"Blue", "Red", "Green"};
        table << ", group = '" << names[index] << "'";
    } else {
        table << ", player = " << side;
    }
    if (random_.Chance(0.4f)) {
        const float health = random_.Uniform(20.0f, 100.0f);
        table << ", health = " << health;
    }
    if (random_.Chance(0.3f)) {
        const float fuel = random_.Uniform(0.0f, 100.0f);
        table << ", fuel = " << fuel;
    }
    if (random_.Chance(0.3f)) table << ", radius = " << radius + 2.0f;
    math::vec3 destination;
    const bool sent = random_.Chance(0.4f);
    // The place is looked for in the same element as the spawn, sea or land. When none is found
    // the key is left out and the object is spawned without a destination.
    if (sent && FreePoint(view, naval, radius, destination))
        table << ", destination = " << ScriptedPoint(destination);
    // FreePoint has already kept kScriptedHitchReach of land between the tractor and the shore,
    // which leaves room for this gun.
    if (kind == Kind::Tractor && plan_.makeup.Has(Kind::HitchGun) && random_.Chance(0.6f))
        table << ", connected = '" << ScriptedDesc(Kind::HitchGun) << "'";
    const bool carries = kind == Kind::Ferry || kind == Kind::Tractor || kind == Kind::FuelTruck ||
                         kind == Kind::RepairTruck || kind == Kind::AmmoTruck ||
                         kind == Kind::Ambulance;
    if (carries && random_.Chance(0.5f)) {
        const std::int32_t count = random_.Between(1, 3);
        // The soldiers belong to the side drawn for the carrier, also when the carrier itself is
        // given by its group. Side 2 and a count of 3 write "cargo = {player = 2, {desc = '...',
        // num = 3}}".
        table << ", cargo = {player = " << side << ", {desc = '" << ScriptedDesc(Kind::Rifleman)
              << "', num = " << count << "}}";
    }
    if (random_.Chance(0.3f)) {
        math::vec3 to;
        // 0 and 1 need a second free place, 2 and 3 do not. If 0 or 1 finds no place, neither
        // later branch matches and the spawn goes without commands.
        const std::int32_t which = random_.Below(4);
        if (which < 2 && FreePoint(view, naval, radius, to)) {
            table << ", commands = {{" << (which == 0 ? "dislocation" : "attack_place") << " = "
                  << ScriptedPoint(to) << "}}";
        } else if (which == 2) {
            table << ", commands = {{unload = true}}";
        } else if (which == 3) {
            table << ", commands = {{set_event = {name = 'spawned'}}}";
        }
    }
    const bool ran = RunChunk("if not Spawn{" + table.str() + "} then error('no free place') end");
    // Refusals are counted under a heading of their own, so coverage shows a kind that was tried
    // but never got into play.
    coverage_.Count(ran ? "spawned by a script" : "spawns refused", RowOf(kind).name);
    return true;
}

// "CreateObject" at a free point, a side's, now and then turned.
bool BattleDriver::CreateByScript(const WorldView& view) {
    const std::vector<Kind> kinds = SpawnedKinds();
    if (kinds.empty()) return false;
    const Kind kind = random_.Pick(kinds);
    const float radius = objects::GetDesc(RowOf(kind).desc)->BoundingRadius;
    math::vec3 at;
    if (!FreePoint(view, IsNavalKind(kind), radius, at)) return false;
    const std::int32_t side = AnySideId();
    std::ostringstream call;
    call << "CreateObject('" << ScriptedDesc(kind) << "', GetPlayer(" << side << "), "
         << ScriptedPoint(at);
    // The angle is an optional last argument, so about half of the calls leave it out and use the
    // function's own default.
    if (random_.Chance(0.5f)) {
        const float angle = random_.Uniform(-3.1f, 3.1f);
        call << ", " << angle;
    }
    call << ")";
    const bool ran = RunChunk("if not " + call.str() + " then error('nothing made') end");
    coverage_.Count(ran ? "created by a script" : "creations refused", RowOf(kind).name);
    return true;
}

// "AddCargo" of a soldier to a unit with a free seat, or "AddConnected" of a gun to a tractor.
bool BattleDriver::CargoByScript(const WorldView& view) {
    // One draw settles the whole event: it picks both the units that qualify below and the script
    // function called. A make-up without hitch guns goes straight to soldiers.
    const bool gun = plan_.makeup.Has(Kind::HitchGun) && random_.Chance(0.4f);
    std::vector<objects::GameObjectPtr> units;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const objects::Unit* unit = objects::AsUnit(object.get());
        const KindRow* row = ScriptedRow(*object);
        if (unit == nullptr || row == nullptr || !ScriptedOnMap(view, *unit)) continue;
        // The condition chooses between two whole tests. For a gun the unit must be a tractor that
        // tows nothing yet and has land behind it; for a soldier a free seat is enough, so a
        // tractor may qualify there too.
        if (gun ? row->kind == Kind::Tractor && !unit->Child && ScriptedRoomToHitch(*unit)
                : ScriptedTakesCargo(*unit))
            units.push_back(object);
    }
    if (units.empty()) return false;
    const objects::GameObjectPtr unit = random_.Pick(units);
    std::vector<Kind> soldiers;
    for (Kind soldier : {Kind::Rifleman, Kind::Sapper, Kind::Medic, Kind::Engineer}) {
        if (plan_.makeup.Has(soldier)) soldiers.push_back(soldier);
    }
    const Kind added = gun ? Kind::HitchGun : random_.Pick(soldiers);
    // The unit is named to the script by its id: a soldier for unit 12 gives
    // "AddCargo(GetObject(12), '...')".
    const std::string call = std::string(gun ? "AddConnected" : "AddCargo") + "(GetObject(" +
                             std::to_string(unit->Id) + "), '" + ScriptedDesc(added) + "')";
    const bool ran = RunChunk("if not " + call + " then error('nothing added') end");
    coverage_.Count(ran ? (gun ? "hitched by a script" : "added aboard by a script")
                        : "additions refused",
                    RowOf(added).name);
    return true;
}

// "CreateDetonation" among the units: a blast beside one of them, on the terrain there.
bool BattleDriver::ExplosionByScript(const WorldView& view) {
    std::vector<objects::GameObjectPtr> units;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (objects::AsUnit(object.get()) && ScriptedRow(*object) && ScriptedOnMap(view, *object) &&
            !object->IsDyingOrDead())
            units.push_back(object);
    }
    if (units.empty()) return false;
    const objects::GameObjectPtr near = random_.Pick(units);
    // Up to 4 to either side on both axes, so the blast lies at most about 5.7 from the unit
    // before OnMap has its say.
    const float east = random_.Uniform(-4.0f, 4.0f);
    const float north = random_.Uniform(-4.0f, 4.0f);
    const math::vec3 at = OnMap(near->GetPosition() + math::vec3(east, 0.0f, north), 1.0f);
    // The side the blast is credited to is drawn apart from the unit's owner, so a unit may be hit
    // in the name of its own side.
    const std::int32_t side = AnySideId();
    const std::string point = ScriptedPoint(at);
    const bool ran =
        RunChunk("CreateDetonation('" + common::ToUtf8(kBurstDesc) + "', GetPlayer(" +
                 std::to_string(side) + "), GetTerrainType(" + point + "), " + point + ")");
    coverage_.Count(ran ? "explosions set off by a script" : "explosions refused", KindName(*near));
    return true;
}

// A warship, submarine or ferry sent across the sea, against an enemy, or to shell a place: as
// the player's order or a script's.
bool BattleDriver::NavalOrder(const WorldView& view) {
    std::vector<objects::GameObjectPtr> ships;
    std::vector<objects::GameObjectPtr> enemies;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const KindRow* row = ScriptedRow(*object);
        if (row == nullptr || !ScriptedOnMap(view, *object) || object->IsDyingOrDead()) continue;
        if (objects::AsUnit(object.get()) == nullptr) continue;
        if (row->kind == Kind::Warship || row->kind == Kind::Submarine || row->kind == Kind::Ferry)
            ships.push_back(object);
        // Despite the name, this takes in units of every side, the ships too: who is an enemy
        // depends on the ship, which is not drawn yet. The loop over alliances below sorts them
        // out.
        enemies.push_back(object);
    }
    if (ships.empty()) return false;
    // The list of ships keeps its own pointer to the unit, so the reference holds to the end of
    // the call.
    objects::Unit& ship = *objects::AsUnit(random_.Pick(ships).get());
    std::vector<objects::GameObjectPtr> targets;
    for (const objects::GameObjectPtr& object : enemies) {
        const auto& owner = object->GetPlayer();
        // Owners in alliance 0 are never targets. For a ship of alliance 1, units of alliances 0
        // and 1 are passed over and those of alliance 2 are taken.
        if (owner && ship.GetPlayer() && owner->AllianceId != 0 &&
            owner->AllianceId != ship.GetPlayer()->AllianceId)
            targets.push_back(object);
    }
    // A ship without an owner, or whose owner is in alliance 0, gets its order as a script's. The
    // chance stands first, so it is drawn whatever the owner is.
    const bool player = random_.Chance(0.5f) && ship.GetPlayer() && ship.GetPlayer()->AllianceId;
    const std::int32_t origin =
        player ? objects::order_types::kInterface : objects::order_types::kScript;
    // 1 attacks a unit, 2 shells a place and 0 moves. Without a target or a gun, 1 and 2 fall
    // through to the move as well, so an unarmed ship is still sent somewhere.
    const std::int32_t which = random_.Below(3);
    objects::GameObjectCommandPtr order;
    if (which == 1 && !targets.empty() && !ship.Armament.Guns.empty()) {
        const objects::GameObjectPtr target = random_.Pick(targets);
        order.reset(new objects::AttackObjectCommand(objects::script_order_ids::kAttackObject,
                                                     objects::AttackObjectPayload{target, {}},
                                                     origin));
    } else if (which == 2 && !targets.empty() && !ship.Armament.Guns.empty()) {
        const objects::GameObjectPtr target = random_.Pick(targets);
        // The order carries the target's position at this moment, not the target: if it moves
        // away, the fire still goes to where it stood.
        order.reset(new objects::AttackPlaceCommand(objects::script_order_ids::kAttackPlace,
                                                    objects::PositionPayload{target->GetPosition()},
                                                    origin));
    } else {
        math::vec3 to;
        // With no clear sea found the event reports false, before any order is counted or queued.
        if (!FreePoint(view, true, ship.GetDesc().BoundingRadius, to)) return false;
        order.reset(new objects::ChangeDislocationCommand(objects::script_order_ids::kMove,
                                                          objects::MovePayload{to, 0.0f}, origin));
    }
    coverage_.Count("naval orders", KindName(ship));
    Queue(ship, order, player ? "by the player" : "by a script");
    return true;
}

} // namespace battle_soak
