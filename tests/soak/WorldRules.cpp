#include "WorldRules.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace battle_soak {

namespace {

namespace of = objects::object_flags;
using objects::GameObject;
using objects::Unit;

// How far from the ground or water beneath it a thing may stand.
constexpr float kGroundTolerance = 1.0f;
// A thing coming down faster than this a tick is falling or sinking.
constexpr float kFallingStep = 1e-3f;

bool IsDead(const GameObject& object) {
    return (object.GameObjectFlags & of::kDead) != 0;
}

std::string Ids(const std::vector<WorldView::Listing>& listings) {
    std::ostringstream out;
    for (const WorldView::Listing& listing : listings)
        out << " #" << listing.holder->Id << " (" << listing.list << ")";
    return out.str();
}

// Listings by holders that are in the game; a holder that left it takes its members along.
std::vector<WorldView::Listing> PresentListings(const WorldView& view, const GameObject& object) {
    std::vector<WorldView::Listing> present;
    for (const WorldView::Listing& listing : view.ListingsOf(&object)) {
        if (view.IsPresent(listing.holder)) present.push_back(listing);
    }
    return present;
}

bool Lists(const WorldView& view, const GameObject& holder, const GameObject& member) {
    const auto& listings = view.ListingsOf(&member);
    return std::any_of(listings.begin(), listings.end(),
                       [&holder](const WorldView::Listing& l) { return l.holder == &holder; });
}

// --- one holder ---

void CheckOneHolder(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        // Held twice or more, whoever holds it: most things are held once at most.
        if (view.ListingsOf(object.get()).size() < 2) continue;
        const std::vector<WorldView::Listing> listings = PresentListings(view, *object);
        if (listings.size() < 2) continue;
        Finding finding{object.get(), {}, "listed" + Ids(listings)};
        for (const WorldView::Listing& listing : listings)
            finding.others.push_back(listing.holder);
        found.push_back(finding);
    }
}

void CheckHeldByContainer(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        for (const WorldView::Listing& listing : view.ListingsOf(object.get())) {
            if (!view.IsPresent(listing.holder) || object->GetHolder().get() == listing.holder)
                continue;
            found.push_back(
                {object.get(),
                 {listing.holder, object->GetHolder().get()},
                 std::string("listed by #") + std::to_string(listing.holder->Id) + " (" +
                     listing.list + ") but its container is " +
                     (object->GetHolder() ? "#" + std::to_string(object->GetHolder()->Id)
                                          : std::string("none"))});
        }
    }
}

void CheckMarkedInsideIsHeld(const WorldView& view, const RuleMemory&,
                             std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsPresent(object.get())) continue;
        if (!(object->GameObjectFlags & (of::kInContainer | of::kPassenger))) continue;
        const objects::GameObjectPtr& holder = object->GetHolder();
        if (!holder || !view.IsPresent(holder.get())) {
            found.push_back({object.get(),
                             {holder.get()},
                             "marked inside (" + Hex(object->GameObjectFlags) +
                                 ") with no container in the game"});
        } else if (!Lists(view, *holder, *object)) {
            found.push_back({object.get(),
                             {holder.get()},
                             "marked inside, but its container does not list it"});
        }
    }
}

// A holder that sinks (a ship, a flooded amphibian) is dead from its first tick down, but its
// own death, which puts out or kills those aboard, plays out only once it reaches the bottom.
bool IsSinking(const GameObject& holder) {
    const Unit* unit = objects::AsUnit(const_cast<GameObject*>(&holder));
    return unit && IsDead(*unit) && (unit->RuntimeFlags & objects::runtime_flags::kSinking);
}

void CheckDeadHolderEmpties(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsPresent(object.get()) || object->IsDyingOrDead()) continue;
        const objects::GameObjectPtr& holder = object->GetHolder();
        if (!holder || !IsDead(*holder) || IsSinking(*holder) || !Lists(view, *holder, *object))
            continue;
        found.push_back(
            {object.get(), {holder.get()}, "alive inside a holder whose death has played out"});
    }
}

void CheckNoDeadInLivingHolder(const WorldView& view, const RuleMemory&,
                               std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!IsDead(*object)) continue;
        for (const WorldView::Listing& listing : view.ListingsOf(object.get())) {
            if (!view.IsPresent(listing.holder) || listing.holder->IsDyingOrDead()) continue;
            found.push_back({object.get(),
                             {listing.holder},
                             std::string("dead, still in the ") + listing.list + " of living #" +
                                 std::to_string(listing.holder->Id)});
        }
    }
}

// --- in the game ---

void CheckOwnedInGame(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const boost::intrusive_ptr<objects::Player>& player :
         managers::ObjectManager::Instance().GetPlayers()) {
        if (!player) continue;
        for (const objects::GameObjectPtr& object : player->GetObjects()) {
            if (!objects::AsUnit(object.get()) || object->IsDyingOrDead() ||
                object->HasDisappeared() || object->IsLeftOutOfMission() ||
                (object->GameObjectFlags & of::kRemoved) || view.IsPresent(object.get()))
                continue;
            found.push_back({object.get(),
                             {object->GetHolder().get()},
                             "alive and owned by player " + std::to_string(player->Id) +
                                 ", but neither on the map nor held by anything in the game"});
        }
    }
}

// --- partner marks ---

// Each crew member out with its carrier, the first in the view's order that names him: one
// walk for every soldier asked about.
std::unordered_map<const GameObject*, const Unit*> CarriersOfCrewOut(const WorldView& view) {
    std::unordered_map<const GameObject*, const Unit*> carriers;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const Unit* unit = objects::AsUnit(object.get());
        if (unit && unit->GetUnloadedCrewRef())
            carriers.try_emplace(unit->GetUnloadedCrewRef().get(), unit);
    }
    return carriers;
}

void CheckCrewMarkOutside(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    const auto carriers = CarriersOfCrewOut(view);
    for (const objects::GameObjectPtr& object : view.Objects()) {
        // The dead keep the marks they died with.
        if (!view.IsLive(object.get()) || !(object->GameObjectFlags & of::kCrew) ||
            (object->GameObjectFlags & of::kInContainer))
            continue;
        const auto at = carriers.find(object.get());
        const Unit* carrier = at == carriers.end() ? nullptr : at->second;
        if (carrier == nullptr) {
            found.push_back(
                {object.get(), {}, "crew-marked outside any holder, nobody's crew member out"});
        } else if (!view.IsLive(carrier)) {
            found.push_back({object.get(),
                             {carrier},
                             "crew-marked outside, the crew member out of a carrier not in play"});
        }
    }
}

void CheckUnloadedCrew(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const Unit* unit = objects::AsUnit(object.get());
        if (unit == nullptr || !view.IsPresent(unit) || !unit->GetUnloadedCrewRef()) continue;
        const Unit& member = *unit->GetUnloadedCrewRef();
        if (unit->IsDyingOrDead()) {
            found.push_back({unit, {&member}, "a carrier out of play keeps its crew member out"});
        } else if (!view.IsLive(&member)) {
            found.push_back({unit, {&member}, "its crew member out is not a live unit in play"});
        } else if (!member.IsInfantry() || !(member.GameObjectFlags & of::kCrew) ||
                   (member.GameObjectFlags & of::kInContainer)) {
            found.push_back({unit,
                             {&member},
                             "its crew member out is not a crew-marked soldier outside (" +
                                 Hex(member.GameObjectFlags) + ")"});
        }
    }
}

// Each served unit with its server: the first live one in the view's order, else the last of
// those not in play.
std::unordered_map<const GameObject*, const Unit*> ServersOfServed(const WorldView& view) {
    std::unordered_map<const GameObject*, const Unit*> servers;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const Unit* candidate = objects::AsUnit(object.get());
        if (candidate == nullptr || !candidate->SuppliedObject) continue;
        const Unit*& server = servers[candidate->SuppliedObject.get()];
        if (server == nullptr || !view.IsLive(server)) server = candidate;
    }
    return servers;
}

void CheckServedMark(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    const auto servers = ServersOfServed(view);
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const Unit* unit = objects::AsUnit(object.get());
        if (unit == nullptr || !view.IsPresent(unit) ||
            !(unit->RuntimeFlags & objects::runtime_flags::kSupplying))
            continue;
        const auto at = servers.find(unit);
        const Unit* server = at == servers.end() ? nullptr : at->second;
        if (server == nullptr) {
            found.push_back({unit, {}, "marked as served (0x400), nobody serves it"});
        } else if (!view.IsLive(server)) {
            found.push_back({unit, {server}, "marked as served (0x400) by a server not in play"});
        }
    }
}

// The connect order the unit is carrying out: its front order while it is new or running; a
// running one held back by orders pushed in front of it, which goes on from where it stood once
// they have ended (an order pushed in front keeps the current one as it is); an interrupted one,
// which ends the manoeuvre when it is processed, once the orders ahead of it have been removed,
// one a tick.
const objects::ConnectCommand* RunningConnect(const Unit& unit) {
    using State = objects::GameObjectCommand::State;
    bool front = true;
    for (const objects::GameObjectCommandPtr& order : unit.MicroAICommands) {
        const State state = order->GetState();
        const auto* connect = dynamic_cast<const objects::ConnectCommand*>(order.get());
        if (connect && (state == State::Running || state == State::Interrupted ||
                        (front && state == State::New)))
            return connect;
        front = false;
    }
    return nullptr;
}

// The unit at the other end of a manoeuvre that marks both with 0x8000, when it is in play. A tow
// link alone is none: a hitch ends with the gun coupled and the mark cleared on both.
bool HasSwitchingPartner(const WorldView& view, const Unit& unit) {
    auto live = [&view](const GameObject* other) { return other && view.IsLive(other); };
    if (const auto* car = dynamic_cast<const objects::Train*>(&unit))
        return live(car->CouplingPartner.get());
    // The unit changing its battle state counts while the change's handler runs: once another
    // order took it over, the change is cut off.
    if (live(unit.StateChanger.get()) && unit.MicroAIState == objects::Unit::MAS_SwitchBattleState)
        return true;
    // A change cut off half-way that still names its changer has left the unit in the
    // manoeuvre with nobody to end it: the tower's hitch waits on the change for good.
    if (unit.StateChanger && unit.MicroAIState != objects::Unit::MAS_SwitchBattleState)
        return false;
    // Its own connect order: the gun it hitches, the harbor it docks at; without a target the
    // gun it unhitches, the harbor it leaves.
    if (const objects::ConnectCommand* connect = RunningConnect(unit)) {
        const bool partner = connect->Object
                                 ? live(connect->Object.get())
                                 : live(unit.Child.get()) || live(unit.GetParentRef().get());
        if (partner) return true;
    }
    // The gun a tower's connect order turns it for.
    for (const objects::GameObjectPtr& other : view.Objects()) {
        const Unit* tower = objects::AsUnit(other.get());
        if (tower == nullptr || !live(tower)) continue;
        const objects::ConnectCommand* connect = RunningConnect(*tower);
        if (connect && connect->Object.get() == &unit) return true;
    }
    return false;
}

void CheckSwitchingPartner(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const Unit* unit = objects::AsUnit(object.get());
        // An airplane's 0x8000 says its bombs are released on this pass; the dead keep marks.
        if (unit == nullptr || !view.IsLive(unit) ||
            dynamic_cast<const objects::Airplane*>(unit) != nullptr ||
            !(unit->MovingFlags & objects::moving_flags::kSwitching))
            continue;
        if (HasSwitchingPartner(view, *unit)) continue;
        found.push_back({unit,
                         {unit->StateChanger.get(), unit->GetParentRef().get(), unit->Child.get()},
                         "in a manoeuvre (0x8000) with no partner in play"});
    }
}

void CheckTowLinks(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const Unit* unit = objects::AsUnit(object.get());
        if (unit == nullptr || !view.IsPresent(unit)) continue;
        if (const objects::UnitPtr& child = unit->Child) {
            if (child->GetParentRef().get() != unit)
                found.push_back({unit, {child.get()}, "tows a unit that is not towed by it"});
            else if (!view.IsPresent(child.get()))
                found.push_back({unit, {child.get()}, "tows a unit that left the game"});
        }
        if (const objects::UnitPtr& parent = unit->GetParentRef()) {
            if (parent->Child.get() != unit)
                found.push_back({unit, {parent.get()}, "towed by a unit that does not tow it"});
            else if (!view.IsPresent(parent.get()))
                found.push_back({unit, {parent.get()}, "towed by a unit that left the game"});
        }
    }
}

// --- life and ground ---

void CheckAliveHasHealth(const WorldView& view, const RuleMemory&, std::vector<Finding>& found) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsLive(object.get()) || (object->GameObjectFlags & of::kNoHealth)) continue;
        if (object->Health > 0.0f) continue;
        // A bridge at no health has collapsed, and stands so until it is repaired.
        if (dynamic_cast<const objects::Bridge*>(object.get()) != nullptr) continue;
        found.push_back({object.get(), {}, "alive with health " + std::to_string(object->Health)});
    }
}

// Things that stand on the ground: units, their remains and wrecks, houses, mines, boxes.
bool StandsOnGround(const GameObject& object) {
    return objects::AsUnit(const_cast<GameObject*>(&object)) != nullptr ||
           dynamic_cast<const objects::Ruin*>(&object) != nullptr ||
           dynamic_cast<const objects::House*>(&object) != nullptr ||
           dynamic_cast<const objects::Mine*>(&object) != nullptr ||
           dynamic_cast<const objects::Supply*>(&object) != nullptr;
}

// How far from a trench's place a soldier still stands in the dug trench.
constexpr float kTrenchPlaceReach = 2.0f;

// The trenches in the game, in the view's order: found once for every soldier asked about.
std::vector<const objects::Trench*> PresentTrenches(const WorldView& view) {
    std::vector<const objects::Trench*> trenches;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const auto* trench = dynamic_cast<const objects::Trench*>(object.get());
        if (trench != nullptr && view.IsPresent(trench)) trenches.push_back(trench);
    }
    return trenches;
}

// The depth of the trench dug at the point (within reach of one of its places), 0 for none.
float TrenchDepthAt(const std::vector<const objects::Trench*>& trenches, const math::vec3& point) {
    for (const objects::Trench* trench : trenches) {
        for (const objects::TrenchPosition& place : trench->Positions) {
            const float dx = place.Position.x - point.x;
            const float dz = place.Position.z - point.z;
            if (dx * dx + dz * dz <= kTrenchPlaceReach * kTrenchPlaceReach) return trench->Depth;
        }
    }
    return 0.0f;
}

// The ground beneath a point as the game sets things on it, and the water surface over it.
// Where no patch of the map answers, that is the grid cell's height with the cell clamped into
// the grid: beyond its edges (and on its far edge lines, which no cell covers) the edge cell
// goes on, as a unit's placement and a falling airplane's ground contact read it.
void GroundAndSurface(map::GameMap& map, const math::vec3& at, float& ground, float& surface) {
    if (map.GetGroundHeight(at, ground) || !map.GetGridMap().HasCells()) {
        map.GetSurfaceHeight(at, surface);
        return;
    }
    ground = map.GetCellHeight(at);
    surface = std::max(ground, map::MapInfo::Instance().SeaLevel());
}

// The water depth of the point's cell, unclamped: off the grid the default cell's.
float CellWaterDepth(map::GameMap& map, const math::vec3& at) {
    const map::Cell* cell = map.GetGridMap().PeekCellAtPoint(at);
    return cell ? static_cast<float>(cell->WaterDepth) * 0.01f : 0.0f;
}

// A soldier who drowned where the water is too deep for him to wade: he dies where he stood
// (put out on the water beside a ship), and nothing sets him down after.
bool Drowned(const GameObject& object, map::GameMap& map, const math::vec3& at) {
    const Unit* unit = objects::AsUnit(const_cast<GameObject*>(&object));
    if (unit == nullptr || !object.IsDyingOrDead() || !(object.GameObjectFlags & of::kSoldier))
        return false;
    if (!map.IsInside(at)) return false;
    return CellWaterDepth(map, at) > unit->GetUnitDesc().WaterDepth + 1.0f;
}

void CheckOnGround(const WorldView& view, const RuleMemory& memory, std::vector<Finding>& found) {
    map::GameMap& map = map::GameMap::Instance();
    const std::vector<const objects::Trench*> trenches = PresentTrenches(view);
    for (const objects::GameObjectPtr& object : view.Objects()) {
        // Those inside sit at their seats; those only linked to are not on the map.
        if (!view.IsIndexed(object.get()) || !StandsOnGround(*object)) continue;
        if (object->GameObjectFlags & of::kInContainer) continue;
        const auto* plane = dynamic_cast<const objects::Airplane*>(object.get());
        const bool alive = !object->IsDyingOrDead();
        // On its holder, parked on a seat or rolling on the runway, it stands on the deck, which
        // the ground beneath a carrier does not show; let go, it comes down from there.
        if (plane && alive && plane->GetHolder()) continue;
        const math::vec3 at = object->NextState().Transformation.GetPosition();
        float ground = 0.0f;
        float surface = 0.0f;
        GroundAndSurface(map, at, ground, surface);
        // The bottom under the water of the point's cell, where a sinking unit stops: off the
        // grid that of the deep sea the default cell stands for.
        const float bottom = -CellWaterDepth(map, at);
        const bool sinking = IsSinking(*object);
        float deck = 0.0f;
        const bool onBridge = map.GetBridgeHeight(at, deck);
        // A soldier in a trench stands at its depth: in one of its places, or in the dug trench
        // by a place he has left without climbing out or where he fell.
        float depth = 0.0f;
        if (object->GameObjectFlags & of::kSoldier) depth = TrenchDepthAt(trenches, at);
        const bool flying = plane && alive && plane->IsFlying();
        auto breach = [&](const char* what) {
            std::ostringstream detail;
            detail << what << ": stands at height " << at.y << ", the ground beneath at " << ground
                   << ", the water surface at " << surface;
            if (depth > 0.0f) detail << ", its trench " << depth << " deep";
            if (onBridge) detail << ", a bridge deck at " << deck;
            found.push_back({object.get(), {}, detail.str()});
        };
        // Below: nothing falls, sinks or flies through the ground or the sea bottom (a sinking
        // ship stops there, a falling airplane dies there), and a flying airplane keeps above
        // the water too.
        float lowest = flying ? surface : ground - depth;
        if (sinking) lowest = std::min(lowest, bottom);
        if (at.y < lowest - kGroundTolerance) {
            breach("below what bears it");
            continue;
        }
        // A flying airplane is in the air on purpose.
        if (flying) continue;
        // Shot down in flight it flies on along its nose while the nose turns down: one shot in
        // a climb rises, or holds its height, until the nose points below the horizon.
        if (plane && !alive && plane->IsFlying() &&
            math::TransformNormal(math::vec3::UNIT_X,
                                  object->NextState().Transformation.GetMatrix())
                    .y >= 0.0f)
            continue;
        // Falling or sinking: coming down since the last tick, above what it comes down on. What
        // was not there a tick ago (new, or just loaded) is told from its second tick on.
        const auto last = memory.lastHeights.find(object->Id);
        if (last == memory.lastHeights.end() || at.y < last->second - kFallingStep) continue;
        auto near = [&at](float height) { return std::fabs(at.y - height) <= kGroundTolerance; };
        // Only a live naval unit floats: a wreck, a body or remains lie on the ground, the sea
        // bottom included, and a land unit stands on the sea bottom or not at all.
        const bool floats = !IsDead(*object) && (object->GameObjectFlags & of::kNaval) &&
                            dynamic_cast<const objects::Ruin*>(object.get()) == nullptr;
        if (near(ground) || (floats && near(surface)) || near(ground - depth) ||
            (onBridge && near(deck)) || (near(surface) && Drowned(*object, map, at)))
            continue;
        const bool onWater = surface > ground && near(surface);
        breach(onWater ? "on the water, which bears naval units alone" : "above what bears it");
    }
}

const std::vector<WorldRule> kWorldRules = {
    {"one-holder",
     "a unit is listed by at most one holder: crew, passengers, a garrison, an assault group, "
     "a trench's places, an airfield's or carrier's seats",
     0, "", &CheckOneHolder},
    {"held-by-its-container", "the holder that lists a unit is its container", 0, "",
     &CheckHeldByContainer},
    {"marked-inside-is-held",
     "a unit marked inside (0x1000 or 0x800) has a container in the game that lists it", 0, "",
     &CheckMarkedInsideIsHeld},
    {"dead-holder-empties",
     "once a holder's death has played out (dead, 0x80), nobody alive is left in it: those aboard "
     "are out, or died with it",
     1,
     "the dead bit comes at the end of a death, and the holder puts out or kills those aboard "
     "in its next tick; a holder that sinks (runtime 0x800) is dead from its first tick down, "
     "and its death, which kills those aboard, plays out only at the bottom",
     &CheckDeadHolderEmpties},
    {"no-dead-in-living-holder",
     "no unit whose death has played out (dead, 0x80) is left in a living holder's lists", 0,
     "a dying unit (0x40) is still its holder's until its death has played out: a death plays "
     "out over a few ticks",
     &CheckNoDeadInLivingHolder},
    {"owned-in-game",
     "a live unit in a player's list of what it owns is in the game: on the map, or held by a "
     "holder that is; it leaves the game only by dying, disappearing or being removed",
     0, "", &CheckOwnedInGame},
    {"crew-mark-outside",
     "a crew-marked (0x400) soldier outside any holder is the crew member out of a live carrier", 0,
     "the dead keep the marks they died with", &CheckCrewMarkOutside},
    {"unloaded-crew",
     "a unit's crew member out (UnloadedCrew) is a live crew-marked soldier outside any holder, "
     "and only a unit in play keeps one",
     1,
     "a carrier finds its crew member out dying, dead or gone at its own next tick (its supplying "
     "callback ends the service there): the link lasts until then",
     &CheckUnloadedCrew},
    {"served-mark", "a unit marked as served (runtime 0x400) has a live server serving it", 0, "",
     &CheckServedMark},
    {"manoeuvre-partner",
     "a wagon, engine, tractor, gun or ship in a manoeuvre (moving 0x8000) has its partner in "
     "play: the car it couples to, the unit changing its battle state (while the change runs), "
     "the gun or harbor its running connect order goes for (the gun it unhitches or the harbor "
     "it leaves when the order has no target), the tower whose running connect order goes for "
     "it; a connect order held back by orders pushed in front of it still runs, and one "
     "interrupted still ends the manoeuvre at its turn; a tow link alone is no partner",
     1,
     "a wagon whose partner is gone drops the mark at its next speed update (one tick); an "
     "airplane's 0x8000 marks its bombs released; the dead keep their marks",
     &CheckSwitchingPartner},
    {"tow-links", "tow links are set both ways, between units in the game", 0, "", &CheckTowLinks},
    {"alive-has-health", "nothing alive (neither dying nor dead) is without health", 0,
     "objects of no health (0x20); a bridge, which collapses at no health and stands so until "
     "it is repaired",
     &CheckAliveHasHealth},
    {"on-the-ground",
     "no unit, wreck, remains, house, mine or box stands more than 1 below the ground beneath it "
     "(a flying airplane below the water surface), whatever it is doing, nor more than 1 above "
     "the ground or, a live naval unit alone, the water; what is dead (wrecks, bodies, remains) "
     "lies on the ground, the sea bottom included, and floats no more; beyond the grid's edges "
     "the ground is the edge cell's, on which the game sets units and airplanes come to rest",
     1,
     "above the ground: flying airplanes, and live ones on their holder's deck (parked or on "
     "the runway); a shot-down airplane whose nose still points up or level, as it flies on "
     "along its nose while the nose turns down (one shot in a climb rises a few ticks before it "
     "dives); whatever is coming down (falling or sinking), told from an object's "
     "second tick in view on, and from the tick after it is let go: a fall starts at rest, so "
     "a thing let go to fall (an airplane off the deck of a carrier just destroyed) has not "
     "come down yet in its first tick; soldiers in a trench at "
     "its depth (in a place, or beside one they left without climbing out or fell in); a "
     "bridge's deck counts as ground; those inside sit at their seats; what loses its ground "
     "starts down a tick later (an airplane let off a sinking carrier's deck); below the ground: "
     "a sinking unit down to the bottom of its cell's water, where its sinking ends (off the "
     "grid, the deep sea of the default cell, which ships sail out onto); on the water: a "
     "soldier drowned where it is too deep for him to wade, who dies where he stood",
     &CheckOnGround},
};

} // namespace

const std::vector<WorldRule>& WorldRules() {
    return kWorldRules;
}

std::vector<Breach> RuleChecker::Check(
    const WorldView& view, std::int32_t tick,
    const std::function<void(const std::string&, std::int32_t, std::int32_t)>& lasted) {
    memory_.heights.clear();
    for (const objects::GameObjectPtr& object : view.Objects())
        memory_.heights[object->Id] = object->NextState().Transformation.GetPosition().y;

    std::vector<Breach> breaches;
    std::map<std::pair<std::size_t, std::int32_t>, Open> stillOpen;
    for (std::size_t index = 0; index < kWorldRules.size(); ++index) {
        const WorldRule& rule = kWorldRules[index];
        std::vector<Finding> found;
        rule.check(view, memory_, found);
        for (const Finding& finding : found) {
            const auto key = std::make_pair(index, finding.key->Id);
            if (stillOpen.count(key)) continue;
            auto at = open_.find(key);
            Open open = at == open_.end() ? Open{tick, false} : at->second;
            if (at == open_.end()) ++counted_[rule.name];
            if (!open.reported && tick - open.since >= rule.grace) {
                open.reported = true;
                Breach breach;
                breach.rule = rule.name;
                breach.tick = tick;
                breach.detail = finding.detail;
                breach.key = finding.key->Id;
                breach.units.push_back(DescribeObject(*finding.key));
                for (const GameObject* other : finding.others) {
                    if (other) breach.units.push_back(DescribeObject(*other));
                }
                breaches.push_back(breach);
            }
            stillOpen[key] = open;
        }
    }
    for (const auto& [key, open] : open_) {
        if (open.reported && !stillOpen.count(key))
            lasted(kWorldRules[key.first].name, key.second, tick - open.since);
    }
    open_ = std::move(stillOpen);
    // Swapped, not copied: the heights taken next tick overwrite the older ones.
    std::swap(memory_.lastHeights, memory_.heights);
    return breaches;
}

void RuleChecker::Forget() {
    open_.clear();
    memory_.lastHeights.clear();
}

} // namespace battle_soak
