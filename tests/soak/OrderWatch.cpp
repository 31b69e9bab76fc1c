#include "OrderWatch.h"

#include <algorithm>
#include <cstring>

#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/Orders/OrderPayloads.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/Units/Cargo.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"

namespace battle_soak {

namespace {

using objects::GameObjectCommand;

// Every order class, from the order table.
struct OrderClass {
    const char* name;
    bool (*is)(const GameObjectCommand& order);
};
const OrderClass kOrderClasses[] = {
#define HV3_ORDER(Name, ...)                                                                       \
    {#Name, [](const GameObjectCommand& order) {                                                   \
         return dynamic_cast<const objects::Name*>(&order) != nullptr;                             \
     }},
#include "Common/GameComponents/GameObjects/Orders/OrderTable.def"
#undef HV3_ORDER
};

// A move crosses the 64 m map (some 130 m round what stands in the way) at the slowest speed,
// 0.5 a tick: under 300 ticks, with five path retries 10 ticks apart and waits while blocked.
constexpr std::int32_t kMoveBound = 800;
// A service: the approach (a move), then at most 300 fuel, 200 health or 100 rounds at 2 a tick,
// a bridge mended at a point every other tick.
constexpr std::int32_t kServiceBound = 1000;
const std::vector<OrderBound> kOrderBounds = {
    {"AssaultCommand", kMoveBound, "a move"},
    {"AttackFromHouseCommand", 300, "a burst from a window"},
    {"AttackObjectCommand", kServiceBound,
     "a move into range, then bursts until the target falls, the rounds run out or it is lost"},
    {"AttackPlaceCommand", kServiceBound, "a move into range, then one burst"},
    {"BinocularViewCommand", 300, "a look through the binoculars"},
    {"BoardCommand", kMoveBound,
     "a move to the carrier, house or trench, then the boarding (an airplane's: below)"},
    {"BoardToTrenchCommand", kMoveBound, "a move to the place"},
    {"CancelCommand", 5, "done at once"},
    {"ChangeCargoGroupCommand", 5, "done at once"},
    {"ChangeDislocationCommand", kMoveBound, "a move"},
    {"ChangeFiringBehaviourCommand", 5, "a behaviour order runs once"},
    {"ChangeGroupCommand", 5, "done at once"},
    {"ChangeMicroAIBehaviourCommand", 5, "a behaviour order runs once"},
    {"ChangeMovingBehaviourCommand", 5, "a behaviour order runs once"},
    {"ConnectCommand", kServiceBound,
     "a hitch, a coupling or a docking: the move to the partner (a ship along its way points), "
     "the turns and the crew's change"},
    {"DemineCommand", kMoveBound, "the walk to the mine and its disarming"},
    {"DieCommand", 5, "done at once"},
    {"DisappearCommand", 5, "done at once"},
    {"DisconnectCommand", kMoveBound, "the unhitching and a move"},
    {"EscapeCommand", kMoveBound, "a move"},
    {"FollowCommand", -1,
     "none: a follow order runs until it is interrupted, by design, even once what it follows "
     "is dead (the unit only drops it)"},
    {"GroupAssaultCommand", kMoveBound, "a move"},
    {"GroupMoveCommand", kMoveBound, "a move"},
    {"HealCommand", kServiceBound, "the approach and 40 health at 2 a tick"},
    {"LoadCommand", kMoveBound, "the walk of the soldier fetched, then the boarding"},
    {"MineCommand", kMoveBound, "the walk to the point and 40 ticks of laying"},
    {"MineSearchCommand", kMoveBound, "40 ticks of scanning, then the mines found cleared"},
    {"MoveToZoneCommand", kMoveBound, "a move"},
    {"RefuelCommand", kServiceBound, "the approach and 300 fuel at 2 a tick"},
    {"RefuelFromCommand", kServiceBound, "the approach and the supplier's service"},
    {"RepairCommand", kServiceBound, "the approach and 200 health, a point every other tick"},
    {"RotateCommand", 300, "a turn"},
    {"SetEventCommand", 5, "done at once"},
    {"StartPlane", 600, "the airplane's roll to the runway's start and its take-off"},
    {"StormHouseCommand", kMoveBound, "the walk to the door, then the fights"},
    {"SupplyCommand", kServiceBound, "the approach and 100 rounds"},
    {"SupplyFromCommand", kServiceBound, "the approach and the supplier's service"},
    {"UnloadAllCommand", kMoveBound, "the passengers out one by one, the boxes put down"},
    {"UnloadAllScriptCommand", kMoveBound, "the passengers out one by one"},
    {"UnloadCommand", kMoveBound, "one passenger out, a ship first to its berth"},
    {"UnloadToCommand", kMoveBound, "a move, then the passengers out"},
};

// An airplane's board is a flight back to its holder: the climb out to 400 ahead of the holder,
// round to the return point 600 behind its landing start and along the 400 of the approach, at 2
// a tick, then the landing run and the taxi to its seat at half that: some 1,200 ticks with the
// turns. Longer than any move, it lengthens the run-on only while one is under way, so that the
// airplanes called back land in the battle.
constexpr std::int32_t kFlightBackBound = 1600;

bool IsFlightBack(const objects::GameObject& object, const GameObjectCommand& order) {
    return dynamic_cast<const objects::Airplane*>(&object) != nullptr &&
           dynamic_cast<const objects::BoardCommand*>(&order) != nullptr;
}

bool HasEnded(const GameObjectCommand& order) {
    const GameObjectCommand::State state = order.GetState();
    return state == GameObjectCommand::State::Interrupted ||
           state == GameObjectCommand::State::Done || state == GameObjectCommand::State::Failed;
}

const OrderBound* BoundOf(const char* name) {
    for (const OrderBound& bound : kOrderBounds) {
        if (std::strcmp(bound.order, name) == 0) return &bound;
    }
    return nullptr;
}

// An airplane parked on its airfield or carrier does not start a move or an attack order: the
// order waits for its take-off, which only the holder's launch gives it.
bool WaitsForTakeOff(const objects::GameObject& object, const GameObjectCommand& order) {
    const auto* plane = dynamic_cast<const objects::Airplane*>(&object);
    if (!plane || !plane->GetHolder() || plane->IsFlying()) return false;
    return order.GetState() == GameObjectCommand::State::New &&
           (dynamic_cast<const objects::ChangeDislocationCommand*>(&order) ||
            dynamic_cast<const objects::AttackPlaceCommand*>(&order) ||
            dynamic_cast<const objects::AttackObjectCommand*>(&order));
}

// A move order of a vehicle nobody mans waits, running, until the vehicle can move: a crew that
// gets aboard starts the move the order holds. An ownerless truck whose crew man was killed out
// with the goods waits so until someone mans it, if ever; the order's count goes on from then.
// An unload at a point is such a move first: its carrier stays where it is until it can move.
bool WaitsForCrew(const objects::GameObject& object, const GameObjectCommand& order) {
    const auto* unit = dynamic_cast<const objects::Unit*>(&object);
    if (!unit || !unit->IsCrewEmpty() || order.GetState() != GameObjectCommand::State::Running)
        return false;
    return dynamic_cast<const objects::ChangeDislocationCommand*>(&order) ||
           dynamic_cast<const objects::UnloadToCommand*>(&order) ||
           dynamic_cast<const objects::GroupMoveCommand*>(&order) ||
           dynamic_cast<const objects::MoveToZoneCommand*>(&order) ||
           dynamic_cast<const objects::AssaultCommand*>(&order) ||
           dynamic_cast<const objects::GroupAssaultCommand*>(&order);
}

// A board of a ship that takes passengers in docks only waits, running, while the ship is out:
// the boarder stays by the quay until it docks again, if ever (its harbor shot down, nobody
// sending it back); the order's count goes on from then.
bool WaitsForDock(const GameObjectCommand& order) {
    const auto* board = dynamic_cast<const objects::BoardCommand*>(&order);
    if (!board || order.GetState() != GameObjectCommand::State::Running) return false;
    const auto* ship = dynamic_cast<const objects::Ship*>(board->Object.get());
    return ship != nullptr && !ship->IsDyingOrDead() && ship->UnloadsInDockOnly() &&
           !ship->IsDocked();
}

const char* StateName(GameObjectCommand::State state) {
    switch (state) {
        case GameObjectCommand::State::New:
            return "left new";
        case GameObjectCommand::State::Running:
            return "left running";
        case GameObjectCommand::State::Interrupted:
            return "interrupted";
        case GameObjectCommand::State::Done:
            return "done";
        case GameObjectCommand::State::Failed:
            return "failed";
    }
    return "?";
}

// An assault on a point that no move of its unit can reach, off the grid or on a cell the
// unit's own step filter refuses (a rail bed, a closed cell: what a cursor offers no move to),
// runs on by design: the order starts its move again after every failed one for as long as the
// unit can move, and ends only when another order replaces it.
bool RetriesUnreachablePoint(const objects::GameObject& holder, const GameObjectCommand& order) {
    if (!dynamic_cast<const objects::AssaultCommand*>(&order) &&
        !dynamic_cast<const objects::GroupAssaultCommand*>(&order))
        return false;
    const auto* unit = dynamic_cast<const objects::Unit*>(&holder);
    const auto* move = dynamic_cast<const objects::MovePayload*>(&order);
    return unit != nullptr && move != nullptr &&
           order.GetState() == GameObjectCommand::State::Running &&
           unit->GetMoveAbility() == objects::Unit::kMoveAbilityFree &&
           !unit->IsPointPassable(move->Dislocation);
}

// A service order of a vehicle nobody mans waits on its approach to its partner, running, as
// its move orders do (WaitsForCrew): short of the partner the order waits, and the vehicle sets
// out once someone mans it. Only until the exchange has begun, with nobody out with the goods.
bool ApproachWaitsForCrew(const objects::GameObject& object, const GameObjectCommand& order) {
    const auto* unit = dynamic_cast<const objects::Unit*>(&object);
    if (!unit || !unit->IsCrewEmpty() || unit->GetUnloadedCrewRef() ||
        (unit->RuntimeFlags & objects::runtime_flags::kSupplyBegun) ||
        order.GetState() != GameObjectCommand::State::Running)
        return false;
    return dynamic_cast<const objects::RefuelCommand*>(&order) ||
           dynamic_cast<const objects::SupplyCommand*>(&order) ||
           dynamic_cast<const objects::RepairCommand*>(&order) ||
           dynamic_cast<const objects::HealCommand*>(&order) ||
           dynamic_cast<const objects::RefuelFromCommand*>(&order) ||
           dynamic_cast<const objects::SupplyFromCommand*>(&order);
}

// Whether the object lives in the tick, and so carries out its orders: on its own outside any
// holder; inside one, when the holder makes it live and lives itself (crew and passengers on
// seats with a locator of a unit whose seats are not fixed, a house's garrison and the soldiers
// storming it). Those on seats without a locator, or on fixed seats, do not live.
bool LivesInTick(const WorldView& view, const objects::GameObject& object) {
    const objects::GameObject* member = &object;
    for (int depth = 0; depth < 8; ++depth) {
        if (!(member->GameObjectFlags & objects::object_flags::kInContainer)) return true;
        const objects::GameObject* holder = member->GetHolder().get();
        if (holder == nullptr || !view.IsPresent(holder)) return false;
        bool lives = false;
        if (const auto* unit = dynamic_cast<const objects::Unit*>(holder)) {
            const objects::UnitDesc& desc = unit->GetUnitDesc();
            auto onVisibleSeat = [member](const objects::Cargo& cargo,
                                          const std::vector<objects::CargoDescription>& seats) {
                return cargo.Contains(member) && !cargo.HasFixedSeats() &&
                       cargo.GetSeatLocator(seats, member) >= 0;
            };
            lives = onVisibleSeat(unit->Crew, desc.CrewDescriptors) ||
                    onVisibleSeat(unit->Passengers, desc.PassengersDescriptors);
        } else if (const auto* house = dynamic_cast<const objects::House*>(holder)) {
            lives = house->Garrison.Contains(member) ||
                    std::any_of(house->AssaultGroup.begin(), house->AssaultGroup.end(),
                                [member](const objects::UnitPtr& u) { return u.get() == member; });
        }
        if (!lives) return false;
        member = holder;
    }
    return false;
}

const char* OriginName(std::int32_t origin) {
    switch (origin) {
        case objects::order_types::kInterface:
            return "player";
        case objects::order_types::kScript:
            return "script";
        case objects::order_types::kUnitLogic:
            return "unit";
        case objects::order_types::kKindRoutine:
            return "kind routine";
        default:
            return "other";
    }
}

} // namespace

const std::vector<OrderBound>& OrderBounds() {
    return kOrderBounds;
}

std::int32_t FlightBackBound() {
    return kFlightBackBound;
}

std::vector<std::string> OrderClassNames() {
    std::vector<std::string> names;
    for (const OrderClass& kind : kOrderClasses)
        names.push_back(kind.name);
    return names;
}

const char* OrderName(const GameObjectCommand& order) {
    for (const OrderClass& kind : kOrderClasses) {
        if (kind.is(order)) return kind.name;
    }
    return "unknown order";
}

std::vector<Breach> OrderWatch::Watch(const WorldView& view, std::int32_t tick) {
    std::unordered_map<const GameObjectCommand*, Watched> seen;
    std::vector<Breach> breaches;
    flightsBack_ = 0;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsPresent(object.get())) continue;
        // A unit inside a holder lives only through it: the orders of one that does not live
        // wait, and their bound with them, until it is out.
        const bool processing = LivesInTick(view, *object);
        for (const objects::CommandQueue* queue :
             {&object->MicroAICommands, &object->StateCommands}) {
            bool front = true;
            for (const objects::GameObjectCommandPtr& order : *queue) {
                auto at = watched_.find(order.get());
                Watched watched;
                if (at != watched_.end()) {
                    watched = at->second;
                } else {
                    watched = {order, object->Id, OrderName(*order), tick, 0, false, false};
                    ++started_[std::string(watched.name) + " from " +
                               OriginName(order->GetOrderType())];
                }
                const bool atFront = front;
                front = false;
                if (HasEnded(*order)) {
                    // Ended, though its queue may still hold it (a unit inside does not take
                    // it off).
                    if (!watched.endCounted)
                        ++ended_[std::string(watched.name) + " " + StateName(order->GetState())];
                    watched.endCounted = true;
                    seen[order.get()] = watched;
                    continue;
                }
                if (IsFlightBack(*object, *order) &&
                    static_cast<const objects::Airplane&>(*object).IsFlying())
                    ++flightsBack_;
                // Only the front order runs: those behind it wait their turn, and behind a
                // follow order (which never ends) for good.
                if (processing && atFront && !WaitsForTakeOff(*object, *order) &&
                    !WaitsForCrew(*object, *order) && !ApproachWaitsForCrew(*object, *order) &&
                    !WaitsForDock(*order))
                    ++watched.active;
                const OrderBound* bound = BoundOf(watched.name);
                const std::int32_t limit = !bound                          ? -1
                                           : IsFlightBack(*object, *order) ? kFlightBackBound
                                                                           : bound->ticks;
                if (limit >= 0 && !watched.reported && watched.active > limit) {
                    watched.reported = true;
                    if (RetriesUnreachablePoint(*object, *order)) {
                        ++ended_[std::string(watched.name) +
                                 " left retrying a point it cannot reach"];
                        seen[order.get()] = watched;
                        continue;
                    }
                    Breach breach;
                    breach.rule = "order-ends";
                    breach.tick = tick;
                    breach.key = object->Id;
                    breach.detail =
                        std::string(watched.name) + " from " + OriginName(order->GetOrderType()) +
                        " still " +
                        (order->GetState() == GameObjectCommand::State::New ? "new" : "running") +
                        " after " + std::to_string(watched.active) +
                        " ticks at the front of its unit's queue (bound " + std::to_string(limit) +
                        "), first seen at tick " + std::to_string(watched.since);
                    breach.units.push_back(DescribeObject(*object));
                    breaches.push_back(breach);
                }
                seen[order.get()] = watched;
            }
        }
    }
    for (const auto& [order, watched] : watched_) {
        if (!seen.count(order) && !watched.endCounted)
            ++ended_[std::string(watched.name) + " " + StateName(order->GetState())];
    }
    watched_ = std::move(seen);
    return breaches;
}

void OrderWatch::Notice(const WorldView& view, std::int32_t tick) {
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsPresent(object.get())) continue;
        for (const objects::CommandQueue* queue :
             {&object->MicroAICommands, &object->StateCommands}) {
            for (const objects::GameObjectCommandPtr& order : *queue) {
                if (watched_.count(order.get())) continue;
                const Watched watched{order, object->Id, OrderName(*order), tick, 0, false, false};
                ++started_[std::string(watched.name) + " from " +
                           OriginName(order->GetOrderType())];
                watched_[order.get()] = watched;
            }
        }
    }
}

void OrderWatch::Forget() {
    watched_.clear();
    flightsBack_ = 0;
}

} // namespace battle_soak
