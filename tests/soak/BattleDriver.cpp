#include "BattleDriver.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "BattleKinds.h"
#include "BattleMap.h"
#include "BattleOrders.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Models/Model.h"
#include "OrderKinds.h"
#include "OrderWatch.h"
#include "SoakOptions.h"

namespace battle_soak {

namespace {

using objects::GameObject;
namespace of = objects::object_flags;

// How likely something happens before a tick, besides the units' own doings.
constexpr float kEventChance = 0.3f;
// How long a cut waits at most for its manoeuvre's telling part: a truck's drive to the unit it
// serves, an engine's run along sparse rails to its wagon.
constexpr std::int32_t kTellingPartWait = 250;
// How long a cut into a landing waits for its landing run: the flight back to the holder.
constexpr std::int32_t kFlightBackWait = 1600;

bool IsLiveUnitTest(const GameObject& object) {
    return objects::AsUnit(const_cast<GameObject*>(&object)) != nullptr;
}
bool IsOnMapUnit(const GameObject& object) {
    return IsLiveUnitTest(object) && !(object.GameObjectFlags & of::kInContainer);
}
// The player selects and orders only units of a side: one abandoned, or of nobody, is only a
// script's to order.
bool IsOfASide(const GameObject& object) {
    const auto& owner = object.GetPlayer();
    return owner && owner->AllianceId != 0;
}
bool IsPlayersUnit(const GameObject& object) {
    return IsOnMapUnit(object) && IsOfASide(object);
}
bool HasHealth(const GameObject& object) {
    return !(object.GameObjectFlags & of::kNoHealth);
}
bool IsShellTarget(const GameObject& object) {
    return dynamic_cast<const objects::House*>(&object) != nullptr ||
           dynamic_cast<const objects::Bridge*>(&object) != nullptr;
}
bool IsWearable(const GameObject& object) {
    return IsLiveUnitTest(object) && !(object.GameObjectFlags & of::kAir);
}

// The units at the other end of what the unit is doing.
std::vector<objects::GameObjectPtr> PartnersOf(const objects::Unit& unit) {
    std::vector<objects::GameObjectPtr> partners = {unit.SuppliedObject, unit.GetUnloadedCrewRef(),
                                                    unit.StateChanger,   unit.Child,
                                                    unit.GetParentRef(), unit.GetHolder()};
    if (const auto* car = dynamic_cast<const objects::Train*>(&unit))
        partners.push_back(car->CouplingPartner);
    if (const objects::GameObjectCommandPtr front = unit.GetFrontCommand()) {
        if (const auto* payload = dynamic_cast<const objects::ObjectPayload*>(front.get()))
            partners.push_back(payload->Object);
    }
    return partners;
}

} // namespace

const std::vector<BattleDriver::Event>& BattleDriver::Events() {
    static const std::vector<Event> events = {
        {"player order", 20, &BattleDriver::PlayerOrder},
        {"script order", 20, &BattleDriver::ScriptOrder},
        {"order of a kind", 30, &BattleDriver::OrderOfAKind},
        {"contested order", 10, &BattleDriver::ContestedOrder},
        {"kill", 3, &BattleDriver::Kill},
        {"kill in a manoeuvre", 8, &BattleDriver::KillBusy},
        {"order in a manoeuvre", 6, &BattleDriver::OrderBusy},
        {"manoeuvre begun", 16, &BattleDriver::StartManoeuvre},
        {"script death", 2, &BattleDriver::ScriptDeath},
        {"disappearance", 2, &BattleDriver::Disappear},
        {"removal by script", 2, &BattleDriver::Remove},
        {"side change", 2, &BattleDriver::ChangeSide},
        {"shelling", 3, &BattleDriver::Shell},
        {"wear", 4, &BattleDriver::Wear},
        {"spawn by a script", 4, &BattleDriver::SpawnByScript},
        {"creation by a script", 3, &BattleDriver::CreateByScript},
        {"cargo by a script", 2, &BattleDriver::CargoByScript},
        {"explosion by a script", 4, &BattleDriver::ExplosionByScript},
        {"naval order", 8, &BattleDriver::NavalOrder},
        {"window fire", 2, &BattleDriver::WindowFire},
    };
    return events;
}

const char* BattleDriver::ManoeuvreOf(const GameObject& object) {
    const auto* unit = dynamic_cast<const objects::Unit*>(&object);
    if (unit == nullptr || unit->IsDyingOrDead()) return nullptr;
    if (const auto* plane = dynamic_cast<const objects::Airplane*>(unit)) {
        const std::int32_t state = plane->LeafNextState().ActionState;
        const bool rolling = state == objects::AAS_Taxiing || state == objects::AAS_TakeOffRun ||
                             state == objects::AAS_LandingRun ||
                             state == objects::AAS_TaxiingToSeat;
        return rolling ? "launch" : nullptr;
    }
    if (const auto* car = dynamic_cast<const objects::Train*>(unit)) {
        if (car->CouplingPartner || (car->MovingFlags & objects::moving_flags::kSwitching))
            return "coupling";
    }
    const objects::GameObjectCommandPtr front = unit->GetFrontCommand();
    const auto* connect = dynamic_cast<const objects::ConnectCommand*>(front.get());
    if (dynamic_cast<const objects::Train*>(unit) && connect) return "coupling";
    if ((unit->MovingFlags & objects::moving_flags::kSwitching) || unit->StateChanger ||
        unit->Child || unit->GetParentRef() || connect ||
        unit->MicroAIState == objects::Unit::MAS_SwitchBattleState)
        return "hitch";
    if (unit->GetUnloadedCrewRef() || unit->SuppliedObject ||
        (unit->RuntimeFlags & objects::runtime_flags::kSupplying) ||
        unit->MicroAIState == objects::Unit::MAS_Service)
        return "service";
    if (unit->MicroAIState == objects::Unit::MAS_Board ||
        dynamic_cast<const objects::LoadCommand*>(front.get()) ||
        dynamic_cast<const objects::BoardCommand*>(front.get()) ||
        dynamic_cast<const objects::StormHouseCommand*>(front.get()))
        return "boarding";
    if (dynamic_cast<const objects::HealCommand*>(front.get()) ||
        dynamic_cast<const objects::RepairCommand*>(front.get()) ||
        dynamic_cast<const objects::RefuelCommand*>(front.get()) ||
        dynamic_cast<const objects::SupplyCommand*>(front.get()))
        return "service";
    return nullptr;
}

std::vector<objects::GameObjectPtr> BattleDriver::InManoeuvre(const WorldView& view,
                                                              bool withPartners) {
    // By manoeuvre, so that each kind of them is cut into as often as any other.
    std::map<std::string, std::vector<objects::GameObjectPtr>> byKind;
    auto reachable = [&view](const objects::GameObjectPtr& object) {
        return object && view.IsIndexed(object.get()) && view.IsLive(object.get()) &&
               RowOfDesc(object->DescName);
    };
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsLive(object.get())) continue;
        const char* kind = ManoeuvreOf(*object);
        if (kind == nullptr) continue;
        std::vector<objects::GameObjectPtr>& units = byKind[kind];
        if (reachable(object)) units.push_back(object);
        if (!withPartners) continue;
        // Its partners; the holder of an airplane rolling on its runway among them.
        for (const objects::GameObjectPtr& partner : PartnersOf(*objects::AsUnit(object.get()))) {
            if (reachable(partner)) units.push_back(partner);
        }
    }
    std::vector<std::string> kinds;
    for (const auto& [kind, units] : byKind) {
        if (!units.empty()) kinds.push_back(kind);
    }
    if (kinds.empty()) return {};
    return byKind[random_.Pick(kinds)];
}

bool BattleDriver::Act(const WorldView& view, std::int32_t tick) {
    tick_ = tick;
    if (CutDue(view)) return true;
    if (UnhitchDue(view)) return true;
    if (HitchAgainDue(view)) return true;
    if (RecallDue(view)) return true;
    if (!random_.Chance(kEventChance)) return false;
    std::int32_t total = 0;
    for (const Event& event : Events())
        total += event.weight;
    std::int32_t draw = random_.Below(total);
    for (const Event& event : Events()) {
        draw -= event.weight;
        if (draw >= 0) continue;
        const bool acted = (this->*event.act)(view);
        if (acted) coverage_.Count("events", event.name);
        if (!acted) Tell(std::string(event.name) + ": nothing to act on");
        return acted;
    }
    return false;
}

objects::GameObjectPtr BattleDriver::Pick(const WorldView& view,
                                          bool (*test)(const GameObject&)) const {
    std::vector<objects::GameObjectPtr> candidates;
    // What a script finds by its id, or the player clicks on: what stands on the map. Those
    // inside are reached through their holders.
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (view.IsIndexed(object.get()) && view.IsLive(object.get()) &&
            RowOfDesc(object->DescName) && test(*object))
            candidates.push_back(object);
    }
    if (candidates.empty()) return nullptr;
    return random_.Pick(candidates);
}

std::string BattleDriver::Name(const GameObject& object) const {
    return "#" + std::to_string(object.Id) + " " + KindName(object);
}

void BattleDriver::Tell(const std::string& what) const {
    if (Options().verbose) std::cout << "tick " << tick_ << ": " << what << std::endl;
}

std::string BattleDriver::KindName(const GameObject& object) const {
    const KindRow* row = RowOfDesc(object.DescName);
    return row ? row->name : common::ToUtf8(object.GetObjectTypeName());
}

bool BattleDriver::RunScript(const GameObject& object, const std::string& rest) {
    std::ostringstream line;
    line << "GetObject(" << object.Id << ")" << rest;
    Tell("script: " + line.str() + " (" + Name(object) + ")");
    return world_.GetMission().GetLua().DoString(common::FromAnsi(line.str()), L"soak");
}

void BattleDriver::Queue(objects::Unit& actor, const objects::GameObjectCommandPtr& order,
                         const char* from) {
    const std::int32_t mode = random_.Below(10);
    const objects::AddMode add = mode < 6   ? objects::AddMode::Replace
                                 : mode < 9 ? objects::AddMode::Append
                                            : objects::AddMode::PushFront;
    std::string target;
    if (const auto* payload = dynamic_cast<const objects::ObjectPayload*>(order.get()))
        target = payload->Object ? " at " + Name(*payload->Object) : "";
    const char* how = add == objects::AddMode::Replace  ? ""
                      : add == objects::AddMode::Append ? " (appended)"
                                                        : " (pushed in front)";
    Tell(std::string(OrderName(*order)) + " " + from + " to " + Name(actor) + target + how);
    try {
        order->Add(actor, add);
        coverage_.Count(std::string("orders given ") + from, OrderName(*order));
        given_.Count(std::string("orders given ") + from, OrderName(*order));
        coverage_.Count("orders given to", KindName(actor));
    } catch (const std::exception&) {
        coverage_.Count(std::string("orders refused ") + from, OrderName(*order));
    }
}

bool BattleDriver::PlayerOrder(const WorldView& view) {
    const objects::GameObjectPtr actor = Pick(view, &IsPlayersUnit);
    if (!actor) return false;
    const OrderContext context{*objects::AsUnit(actor.get()), view, random_};
    const objects::GameObjectCommandPtr order = MakePlayerOrder(context, [this](const char* name) {
        return given_.Get("orders given by the player", name);
    });
    if (!order || !plan_.makeup.Gives(OrderName(*order))) return false;
    Queue(context.actor, order, "by the player");
    return true;
}

bool BattleDriver::ScriptOrder(const WorldView& view) {
    const objects::GameObjectPtr actor = Pick(view, &IsLiveUnitTest);
    if (!actor) return false;
    const OrderContext context{*objects::AsUnit(actor.get()), view, random_};
    // The function the battles have called least, now and then any.
    const std::vector<ScriptOrderRow>& rows = ScriptOrderRows();
    const ScriptOrderRow* row = &random_.Pick(rows);
    if (random_.Chance(0.5f)) {
        for (const ScriptOrderRow& candidate : rows) {
            if (given_.Get("script calls", candidate.function) <
                given_.Get("script calls", row->function))
                row = &candidate;
        }
    }
    const std::string line = row->line(context);
    if (line.empty()) return false;
    Tell("script: " + line + " (" + Name(*actor) + ")");
    const bool ran = world_.GetMission().GetLua().DoString(common::FromAnsi(line), L"soak");
    coverage_.Count(ran ? "script calls" : "script calls refused", row->function);
    given_.Count("script calls", row->function);
    return true;
}

// Another order cuts into what a unit (or its partner) is in the middle of: a gun changing its
// battle state, a tractor backing onto its gun, a truck whose crew member is out.
bool BattleDriver::OrderBusy(const WorldView& view) {
    const std::vector<objects::GameObjectPtr> busy = InManoeuvre(view, true);
    if (busy.empty()) return false;
    objects::Unit* unit = objects::AsUnit(random_.Pick(busy).get());
    return unit != nullptr && OrderTo(view, *unit, "in a manoeuvre");
}

bool BattleDriver::OrderTo(const WorldView& view, objects::Unit& actor, const char* why) {
    std::vector<const OrderKindRow*> rows;
    for (const OrderKindRow& row : OrderKindRows()) {
        if (row.takes(actor) && plan_.makeup.Gives(row.order)) rows.push_back(&row);
    }
    if (rows.empty()) return false;
    const OrderKindRow& row = *random_.Pick(rows);
    const bool player = random_.Chance(0.5f) && IsOfASide(actor);
    objects::GameObjectCommandPtr order;
    try {
        order = row.make(OrderContext{actor, view, random_},
                         player ? objects::order_types::kInterface : objects::order_types::kScript);
    } catch (const std::exception&) { return false; }
    if (!order) return false;
    coverage_.Count(std::string("orders given ") + why, row.order);
    Queue(actor, order, player ? "by the player" : "by a script");
    return true;
}

namespace {

bool DriverKindIs(const GameObject& object, std::initializer_list<Kind> kinds) {
    const KindRow* row = RowOfDesc(object.DescName);
    return row && std::find(kinds.begin(), kinds.end(), row->kind) != kinds.end();
}
bool DriverSameSide(const GameObject& a, const GameObject& b) {
    return a.GetPlayer() == b.GetPlayer();
}
bool DriverIsVehicle(const GameObject& object) {
    return DriverKindIs(object, {Kind::Tank, Kind::Tractor, Kind::FuelTruck, Kind::RepairTruck,
                                 Kind::AmmoTruck, Kind::Ambulance, Kind::HitchGun, Kind::FieldGun});
}
bool DriverIsOutside(const GameObject& object) {
    return !(object.GameObjectFlags & (of::kInContainer | of::kCrew | of::kPassenger));
}

// A manoeuvre set up between a unit and a partner of its own side (an enemy's house for a
// storm), each with the order that starts it.
struct SetUp {
    const char* name;
    std::initializer_list<Kind> actors;
    bool (*fits)(const objects::Unit& actor, const GameObject& target);
    objects::GameObjectCommandPtr (*make)(const objects::GameObjectPtr& target,
                                          std::int32_t origin);
};

template <class Order>
objects::GameObjectCommandPtr DriverOrderAt(std::int32_t id, const objects::GameObjectPtr& target,
                                            std::int32_t origin) {
    return objects::GameObjectCommandPtr(new Order(id, objects::ObjectPayload{target}, origin));
}

const SetUp kSetUps[] = {
    {"hitch",
     {Kind::Tractor},
     [](const objects::Unit& a, const GameObject& t) {
         const auto* gun = dynamic_cast<const objects::Unit*>(&t);
         return !a.Child && gun && DriverKindIs(t, {Kind::HitchGun}) && DriverSameSide(a, t) &&
                !gun->GetParentRef();
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::ConnectCommand>(18, t, o);
     }},
    {"unhitch",
     {Kind::Tractor},
     [](const objects::Unit& a, const GameObject& t) { return a.Child.get() == &t; },
     [](const objects::GameObjectPtr&, std::int32_t o) {
         return DriverOrderAt<objects::ConnectCommand>(19, nullptr, o);
     }},
    {"couple",
     {Kind::Engine},
     [](const objects::Unit& a, const GameObject& t) {
         return DriverKindIs(t, {Kind::Wagon}) &&
                std::fabs(a.GetPosition().z - t.GetPosition().z) < 1.0f;
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::ConnectCommand>(18, t, o);
     }},
    {"dock",
     {Kind::Ferry},
     [](const objects::Unit&, const GameObject& t) { return DriverKindIs(t, {Kind::Harbor}); },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::ConnectCommand>(18, t, o);
     }},
    {"launch",
     {Kind::Airfield, Kind::Carrier},
     [](const objects::Unit& a, const GameObject& t) { return t.GetHolder().get() == &a; },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         // Out over the map, toward its north-east corner.
         const objects::StartPlanePayload payload{
             t->GetDesc().IconIndex, OnMap(t->GetPosition() + math::vec3(40, 0, 20), 4.0f)};
         return objects::GameObjectCommandPtr(new objects::StartPlane(17, payload, o));
     }},
    {"refuel",
     {Kind::FuelTruck},
     [](const objects::Unit& a, const GameObject& t) {
         return DriverIsVehicle(t) && DriverSameSide(a, t) && &t != &a;
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::RefuelCommand>(29, t, o);
     }},
    {"resupply",
     {Kind::AmmoTruck},
     [](const objects::Unit& a, const GameObject& t) {
         return DriverIsVehicle(t) && DriverSameSide(a, t) && &t != &a;
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::SupplyCommand>(30, t, o);
     }},
    {"repair",
     {Kind::RepairTruck, Kind::Engineer, Kind::Sapper},
     [](const objects::Unit& a, const GameObject& t) {
         return (DriverIsVehicle(t) && DriverSameSide(a, t) && &t != &a) ||
                DriverKindIs(t, {Kind::Bridge});
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::RepairCommand>(32, t, o);
     }},
    {"heal",
     {Kind::Medic, Kind::Ambulance},
     [](const objects::Unit& a, const GameObject& t) {
         return (t.GameObjectFlags & of::kSoldier) && DriverSameSide(a, t) && &t != &a &&
                DriverIsOutside(t);
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::HealCommand>(31, t, o);
     }},
    {"load",
     {Kind::Tractor, Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck, Kind::Ambulance},
     [](const objects::Unit& a, const GameObject& t) {
         return (t.GameObjectFlags & of::kSoldier) && DriverSameSide(a, t) && DriverIsOutside(t);
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::LoadCommand>(23, t, o);
     }},
    {"board",
     {Kind::Rifleman, Kind::Sapper, Kind::Medic, Kind::Engineer},
     [](const objects::Unit& a, const GameObject& t) {
         return DriverKindIs(t, {Kind::Tractor, Kind::FuelTruck, Kind::AmmoTruck, Kind::Ambulance,
                                 Kind::Barn, Kind::Trench, Kind::Ferry}) &&
                DriverSameSide(a, t);
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::BoardCommand>(21, t, o);
     }},
    {"storm",
     {Kind::Rifleman, Kind::Sapper, Kind::Medic, Kind::Engineer},
     [](const objects::Unit& a, const GameObject& t) {
         return DriverKindIs(t, {Kind::Barn}) && !DriverSameSide(a, t);
     },
     [](const objects::GameObjectPtr& t, std::int32_t o) {
         return DriverOrderAt<objects::StormHouseCommand>(22, t, o);
     }},
};

// The set-ups in the order a battle tries them: the kinds it has begun least first (ties fall at
// random), now and then any kind first, so that every battle begins every kind it can.
std::vector<const SetUp*> DriverSetUpsLeastFirst(BattleRandom& random, const SoakCoverage& given,
                                                 const char* heading) {
    std::vector<const SetUp*> order;
    for (const SetUp& setUp : kSetUps)
        order.push_back(&setUp);
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1],
                  order[static_cast<std::size_t>(random.Below(static_cast<std::int32_t>(i)))]);
    std::stable_sort(order.begin(), order.end(), [&given, heading](const SetUp* a, const SetUp* b) {
        return given.Get(heading, a->name) < given.Get(heading, b->name);
    });
    if (random.Chance(0.3f))
        std::swap(
            order.front(),
            order[static_cast<std::size_t>(random.Below(static_cast<std::int32_t>(order.size())))]);
    return order;
}

} // namespace

std::vector<std::string> BattleDriver::Manoeuvres() {
    std::vector<std::string> names;
    for (const SetUp& setUp : kSetUps)
        names.push_back(setUp.name);
    // Begun when their moment comes rather than as set-ups: a gun let go hitched again, an
    // airplane called back to land.
    names.push_back("hitch again");
    names.push_back("landing");
    return names;
}

// A manoeuvre begun on purpose, each kind as often as any: a hitch, an unhitching, a coupling,
// a docking, a launch, a service, a load, a boarding, a storm. Half the time the actor takes the
// nearest partner, so that the manoeuvre reaches its telling part while the battle lasts. What
// cuts into it comes later, on the actor or on that partner.
bool BattleDriver::StartManoeuvre(const WorldView& view) {
    for (const SetUp* setUp : DriverSetUpsLeastFirst(random_, given_, "manoeuvres begun")) {
        std::vector<objects::GameObjectPtr> actors;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (view.IsIndexed(object.get()) && view.IsLive(object.get()) &&
                DriverKindIs(*object, setUp->actors))
                actors.push_back(object);
        }
        if (actors.empty()) continue;
        objects::Unit& actor = *objects::AsUnit(random_.Pick(actors).get());
        std::vector<objects::GameObjectPtr> targets;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (view.IsLive(object.get()) && object.get() != &actor &&
                (view.IsIndexed(object.get()) || object->GetHolder().get() == &actor) &&
                setUp->fits(actor, *object))
                targets.push_back(object);
        }
        if (targets.empty()) continue;
        objects::GameObjectPtr target = random_.Pick(targets);
        if (random_.Chance(0.5f)) {
            const math::vec3 from = actor.GetPosition();
            for (const objects::GameObjectPtr& candidate : targets) {
                if ((candidate->GetPosition() - from).Length() <
                    (target->GetPosition() - from).Length())
                    target = candidate;
            }
        }
        const std::int32_t origin = random_.Chance(0.5f) && IsOfASide(actor)
                                        ? objects::order_types::kInterface
                                        : objects::order_types::kScript;
        objects::GameObjectCommandPtr order;
        try {
            order = setUp->make(target, origin);
        } catch (const std::exception&) { return false; }
        coverage_.Count("manoeuvres begun", setUp->name);
        given_.Count("manoeuvres begun", setUp->name);
        Queue(actor, order,
              origin == objects::order_types::kInterface ? "by the player" : "by a script");
        ScheduleCut(setUp->name, actor, *target);
        return true;
    }
    return false;
}

// An order of each class in turn, the classes given least first, to a unit that takes it, as
// the player's or a script's.
bool BattleDriver::OrderOfAKind(const WorldView& view) {
    const std::vector<OrderKindRow>& rows = OrderKindRows();
    std::vector<const OrderKindRow*> order;
    for (const OrderKindRow& row : rows)
        order.push_back(&row);
    // Shuffled, then the least given first: ties fall at random.
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1],
                  order[static_cast<std::size_t>(random_.Below(static_cast<std::int32_t>(i)))]);
    auto given = [this](const OrderKindRow* row) {
        return given_.Get("orders given by the player", row->order) +
               given_.Get("orders given by a script", row->order);
    };
    std::stable_sort(
        order.begin(), order.end(),
        [&given](const OrderKindRow* a, const OrderKindRow* b) { return given(a) < given(b); });
    if (random_.Chance(0.3f))
        std::swap(order.front(), order[static_cast<std::size_t>(
                                     random_.Below(static_cast<std::int32_t>(order.size())))]);
    for (const OrderKindRow* row : order) {
        if (!plan_.makeup.Gives(row->order)) continue;
        std::vector<objects::GameObjectPtr> takers;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            const objects::Unit* unit = objects::AsUnit(object.get());
            if (unit && view.IsIndexed(unit) && view.IsLive(unit) && RowOfDesc(unit->DescName) &&
                row->takes(*unit))
                takers.push_back(object);
        }
        if (takers.empty()) continue;
        objects::Unit& actor = *objects::AsUnit(random_.Pick(takers).get());
        const bool player = random_.Chance(0.5f) && IsOfASide(actor);
        const OrderContext context{actor, view, random_};
        objects::GameObjectCommandPtr made;
        try {
            made = row->make(context, player ? objects::order_types::kInterface
                                             : objects::order_types::kScript);
        } catch (const std::exception&) { made = nullptr; }
        if (!made) continue;
        Queue(actor, made, player ? "by the player" : "by a script");
        return true;
    }
    return false;
}

// Two units of one side begin one manoeuvre with one partner in the same tick, as a player
// orders one, then the other: two carriers load one soldier, two medics heal one patient, two
// tractors hitch one gun, two engines couple one wagon, two soldiers board one seat.
bool BattleDriver::ContestedOrder(const WorldView& view) {
    for (const SetUp* setUp : DriverSetUpsLeastFirst(random_, given_, "contested manoeuvres")) {
        std::vector<objects::GameObjectPtr> actors;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (view.IsIndexed(object.get()) && view.IsLive(object.get()) &&
                DriverKindIs(*object, setUp->actors))
                actors.push_back(object);
        }
        if (actors.size() < 2) continue;
        objects::Unit& first = *objects::AsUnit(random_.Pick(actors).get());
        std::vector<objects::GameObjectPtr> seconds;
        for (const objects::GameObjectPtr& object : actors) {
            if (object.get() != &first && DriverSameSide(*object, first)) seconds.push_back(object);
        }
        if (seconds.empty()) continue;
        objects::Unit& second = *objects::AsUnit(random_.Pick(seconds).get());
        std::vector<objects::GameObjectPtr> targets;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (view.IsIndexed(object.get()) && view.IsLive(object.get()) &&
                object.get() != &first && object.get() != &second && setUp->fits(first, *object) &&
                setUp->fits(second, *object))
                targets.push_back(object);
        }
        if (targets.empty()) continue;
        const objects::GameObjectPtr target = random_.Pick(targets);
        const std::int32_t origin = random_.Chance(0.5f) && IsOfASide(first)
                                        ? objects::order_types::kInterface
                                        : objects::order_types::kScript;
        const char* from =
            origin == objects::order_types::kInterface ? "by the player" : "by a script";
        objects::GameObjectCommandPtr orders[2];
        try {
            orders[0] = setUp->make(target, origin);
            orders[1] = setUp->make(target, origin);
        } catch (const std::exception&) { return false; }
        coverage_.Count("contested manoeuvres", setUp->name);
        given_.Count("contested manoeuvres", setUp->name);
        Queue(first, orders[0], from);
        Queue(second, orders[1], from);
        ScheduleCut(setUp->name, random_.Chance(0.5f) ? first : second, *target);
        return true;
    }
    return false;
}

bool BattleDriver::Kill(const WorldView& view) {
    const objects::GameObjectPtr victim = Pick(view, &HasHealth);
    if (!victim) return false;
    coverage_.Count("killed", KindName(*victim));
    Tell("shot to death: " + Name(*victim));
    victim->TakeDamage(nullptr, victim->Health + victim->GetMaxHealth());
    return true;
}

// What is in the middle of something, or at the other end of it, goes: killed, by a script or
// by a shot, made to disappear or removed.
bool BattleDriver::KillBusy(const WorldView& view) {
    const std::vector<objects::GameObjectPtr> busy = InManoeuvre(view, true);
    if (busy.empty()) return false;
    return Strike(random_.Pick(busy), "in a manoeuvre");
}

bool BattleDriver::Strike(const objects::GameObjectPtr& victim, const char* why, bool deathOnly) {
    const std::string kind = KindName(*victim);
    Tell(std::string(why) + ": " + Name(*victim));
    switch (random_.Below(deathOnly ? 2 : 4)) {
        case 0:
            coverage_.Count(std::string("killed by a script ") + why, kind);
            return RunScript(*victim, ":Die()");
        case 1:
            coverage_.Count(std::string("shot to death ") + why, kind);
            Tell("shot to death: " + Name(*victim));
            victim->TakeDamage(nullptr, victim->Health + victim->GetMaxHealth());
            return true;
        case 2:
            coverage_.Count(std::string("made to disappear ") + why, kind);
            return RunScript(*victim, ":Disappear()");
        default:
            coverage_.Count(std::string("removed by a script ") + why, kind);
            Tell("script: RemoveObject (" + Name(*victim) + ")");
            return world_.GetMission().GetLua().DoString(
                common::FromAnsi("RemoveObject(GetObject(" + std::to_string(victim->Id) + "))"),
                L"soak");
    }
}

void BattleDriver::ScheduleCut(const char* manoeuvre, const GameObject& actor,
                               const GameObject& partner) {
    // Most manoeuvres are cut into: at a random moment of their course, or once they reach
    // the part a cut is most telling in (the tractor turned to back onto the gun, the airplane
    // rolling on its holder's runway, the crew member out with the goods, the medic at work).
    if (random_.Chance(0.35f)) return;
    const std::int32_t earliest = tick_ + random_.Between(2, 40);
    // Half the cuts into a hitch, an unhitching or a coupling wait for its moment, which is over
    // in a few ticks or one: the gun's change of battle state after the turns, the wagon
    // closing up once coupled.
    const std::string name = manoeuvre;
    const bool moment =
        (name == "hitch" || name == "unhitch" || name == "couple") && random_.Chance(0.5f);
    // A landing waits for the airplane's landing run, after its flight back: struck before it,
    // the airplane would seldom land at all.
    const bool landing = name == "landing";
    const bool waitForPart = random_.Chance(0.75f);
    cuts_.push_back({earliest, earliest + (landing ? kFlightBackWait : kTellingPartWait), actor.Id,
                     partner.Id, manoeuvre, landing || moment || waitForPart, moment});
}

namespace {

bool DriverRolling(const GameObject& object) {
    const auto* plane = dynamic_cast<const objects::Airplane*>(&object);
    if (plane == nullptr) return false;
    const std::int32_t state = plane->LeafNextState().ActionState;
    return state == objects::AAS_Taxiing || state == objects::AAS_TakeOffRun;
}

// The gun changes its battle state with the tractor as its changer: crew boarding the tractor
// for the march, or getting back onto the gun for battle.
bool DriverChangingWith(const objects::Unit* changer, const GameObject* gun) {
    const auto* unit = dynamic_cast<const objects::Unit*>(gun);
    return changer && unit && unit->StateChanger.get() == changer &&
           unit->MicroAIState == objects::Unit::MAS_SwitchBattleState;
}

// Whether the manoeuvre is at its moment: the gun changing its battle state with the tractor,
// the wagon closing up to the engine's chain that coupled it.
bool DriverAtMoment(const std::string& manoeuvre, const objects::Unit* actor,
                    const GameObject* partner) {
    if (manoeuvre == "couple") {
        const auto* wagon = dynamic_cast<const objects::Unit*>(partner);
        return actor && wagon && (wagon->MovingFlags & objects::moving_flags::kSwitching);
    }
    return DriverChangingWith(actor, partner);
}

// Whether the manoeuvre has reached the part a cut is most telling in.
bool DriverInTellingPart(const std::string& manoeuvre, const objects::Unit* actor,
                         const GameObject* partner) {
    if (actor == nullptr || partner == nullptr) return false;
    const auto* other = dynamic_cast<const objects::Unit*>(partner);
    if (manoeuvre == "hitch")
        return (actor->MovingFlags & objects::moving_flags::kSwitching) ||
               (other && other->MicroAIState == objects::Unit::MAS_SwitchBattleState);
    if (manoeuvre == "launch") return DriverRolling(*partner);
    if (manoeuvre == "landing") {
        const auto* plane = dynamic_cast<const objects::Airplane*>(partner);
        const std::int32_t state = plane ? plane->LeafNextState().ActionState : -1;
        return state == objects::AAS_LandingRun || state == objects::AAS_TaxiingToSeat;
    }
    if (manoeuvre == "refuel" || manoeuvre == "resupply" || manoeuvre == "repair")
        return actor->GetUnloadedCrewRef() || actor->SuppliedObject.get() == partner;
    if (manoeuvre == "heal") return actor->SuppliedObject.get() == partner;
    // The soldier fetched is aboard: a second carrier fetching him too is still at it.
    if (manoeuvre == "load") return partner->GetHolder() != nullptr;
    if (manoeuvre == "couple")
        return other && ((other->MovingFlags & objects::moving_flags::kSwitching) ||
                         (actor->MovingFlags & objects::moving_flags::kMoving));
    return true;
}

} // namespace

bool BattleDriver::CutDue(const WorldView& view) {
    for (auto cut = cuts_.begin(); cut != cuts_.end(); ++cut) {
        if (cut->tick > tick_) continue;
        objects::GameObjectPtr actor;
        objects::GameObjectPtr partner;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (!view.IsLive(object.get())) continue;
            if (object->Id == cut->actor) actor = object;
            if (object->Id == cut->partner) partner = object;
        }
        const bool telling =
            cut->waitForMoment
                ? DriverAtMoment(cut->manoeuvre, objects::AsUnit(actor.get()), partner.get())
                : DriverInTellingPart(cut->manoeuvre, objects::AsUnit(actor.get()), partner.get());
        if (cut->waitForPart && !telling && tick_ < cut->giveUp && actor && partner) continue;
        const Cut due = *cut;
        cuts_.erase(cut);
        const std::string why = std::string("cutting a ") + due.manoeuvre;
        // At its moment the manoeuvre is cut off half-way: a gun's change of battle state by a
        // new order to the gun or by its changer going, a coupling by its engine going.
        if (due.waitForMoment && telling) {
            coverage_.Count("manoeuvres cut at their moment", due.manoeuvre);
            if (std::string(due.manoeuvre) != "couple" && view.IsIndexed(partner.get()) &&
                random_.Chance(0.5f))
                return OrderTo(view, *objects::AsUnit(partner.get()), why.c_str());
            if (!view.IsIndexed(actor.get())) return false;
            return Strike(actor, why.c_str());
        }
        const bool launch = std::string(due.manoeuvre) == "launch";
        // The one in charge a little more often (the tractor, the carrier or airfield, the
        // truck, the medic, the engine), else its partner (the gun changing its battle state);
        // mostly the holder of an airplane on its runway.
        const objects::GameObjectPtr victim =
            random_.Chance(launch ? 0.8f : 0.55f) ? actor : partner;
        if (!victim || !view.IsIndexed(victim.get())) return false;
        coverage_.Count(telling ? "manoeuvres cut in their telling part" : "manoeuvres cut",
                        due.manoeuvre);
        // The holder dies under the airplane rolling on its runway: a carrier sinks under it,
        // an airfield is wrecked.
        if (launch && telling && victim == actor) return Strike(victim, why.c_str(), true);
        // A gun in the middle of its change to march order is given another order.
        objects::Unit* unit = objects::AsUnit(victim.get());
        const bool changing = unit && unit->MicroAIState == objects::Unit::MAS_SwitchBattleState;
        if (unit && (changing ? random_.Chance(0.6f) : random_.Chance(0.25f)))
            return OrderTo(view, *unit, why.c_str());
        return Strike(victim, why.c_str());
    }
    return false;
}

bool BattleDriver::ScriptDeath(const WorldView& view) {
    const objects::GameObjectPtr victim = Pick(view, &HasHealth);
    if (!victim) return false;
    coverage_.Count("killed by a script", KindName(*victim));
    return RunScript(*victim, ":Die()");
}

bool BattleDriver::Disappear(const WorldView& view) {
    const objects::GameObjectPtr victim = Pick(view, &HasHealth);
    if (!victim) return false;
    // The way this battle took less so far (ties at random): a battle has few disappearances,
    // and each way must come in the battles.
    const std::int32_t byScript = given_.Get("disappearances", "by a script");
    const std::int32_t byOrder = given_.Get("disappearances", "by a script's order");
    auto* unit = objects::AsUnit(victim.get());
    if (unit == nullptr || byScript < byOrder || (byScript == byOrder && random_.Chance(0.5f))) {
        given_.Count("disappearances", "by a script");
        coverage_.Count("disappeared by a script", KindName(*victim));
        return RunScript(*victim, ":Disappear()");
    }
    given_.Count("disappearances", "by a script's order");
    coverage_.Count("disappeared by a script's order", KindName(*victim));
    Queue(*unit,
          objects::GameObjectCommandPtr(new objects::DisappearCommand(
              objects::script_order_ids::kDie, {}, objects::order_types::kScript)),
          "by a script");
    return true;
}

bool BattleDriver::Remove(const WorldView& view) {
    const objects::GameObjectPtr victim = Pick(view, &HasHealth);
    if (!victim) return false;
    coverage_.Count("removed by a script", KindName(*victim));
    Tell("script: RemoveObject (" + Name(*victim) + ")");
    return world_.GetMission().GetLua().DoString(
        common::FromAnsi("RemoveObject(GetObject(" + std::to_string(victim->Id) + "))"), L"soak");
}

bool BattleDriver::ChangeSide(const WorldView& view) {
    const objects::GameObjectPtr unit = Pick(view, &IsLiveUnitTest);
    if (!unit) return false;
    const std::int32_t side = plan_.sideIds[static_cast<std::size_t>(
        random_.Below(static_cast<std::int32_t>(plan_.sideIds.size())))];
    if (side == unit->PlayerId) return false;
    coverage_.Count("handed to another side", KindName(*unit));
    return RunScript(*unit, ".Player = GetPlayer(" + std::to_string(side) + ")");
}

bool BattleDriver::Shell(const WorldView& view) {
    const objects::GameObjectPtr target = Pick(view, &IsShellTarget);
    if (!target) return false;
    coverage_.Count("shelled", KindName(*target));
    Tell("shelled: " + Name(*target));
    const float damage = random_.Uniform(10.0f, 400.0f);
    // Drawn one by one: the order of a call's arguments is the compiler's.
    const float east = random_.Uniform(-4.0f, 4.0f);
    const float up = random_.Uniform(0.0f, 3.0f);
    const float north = random_.Uniform(-4.0f, 4.0f);
    const math::vec3 centre = target->GetPosition() + math::vec3(east, up, north);
    std::vector<models::Model::DamageZoneHit> zones;
    target->CollectDamageZoneHits(centre, 6.0f, zones);
    if (!zones.empty() && random_.Chance(0.6f)) {
        target->OnSplashHit(nullptr, damage, 0.1f, zones, centre, 6.0f);
    } else {
        target->OnDirectHit(nullptr, damage, 0.1f, zones.empty() ? -1 : zones.front().Zone, centre,
                            10.0f);
    }
    return true;
}

// Work for the services: a soldier wounded, a vehicle hit, drained of fuel or rounds.
bool BattleDriver::Wear(const WorldView& view) {
    const objects::GameObjectPtr unit = Pick(view, &IsWearable);
    if (!unit) return false;
    objects::Unit& worn = *objects::AsUnit(unit.get());
    switch (random_.Below(3)) {
        case 0: {
            const float health = worn.GetMaxHealth() * random_.Uniform(0.1f, 0.6f);
            coverage_.Count("wounded by a script", KindName(worn));
            return RunScript(worn, ".Health = " + std::to_string(health));
        }
        case 1:
            coverage_.Count("drained of fuel", KindName(worn));
            Tell("drained of fuel: " + Name(worn));
            worn.Fuel = worn.GetMaxFuel() * random_.Uniform(0.0f, 0.3f);
            return true;
        default:
            coverage_.Count("drained of rounds", KindName(worn));
            Tell("drained of rounds: " + Name(worn));
            worn.Armament.Ammo1 = 0;
            // As every change of the game's own to a counter: the guns' out-of-ammo marks
            // follow it at once, as a load of the save would set them.
            worn.OnAmmoChanged();
            return true;
    }
}

namespace {

// A tractor towing a gun, neither of them in the middle of a change.
bool DriverTowsAtRest(const objects::Unit& tractor) {
    const objects::Unit* gun = tractor.Child.get();
    return gun && DriverKindIs(tractor, {Kind::Tractor}) && !gun->IsDyingOrDead() &&
           !(tractor.MovingFlags & objects::moving_flags::kSwitching) &&
           !(gun->MovingFlags & objects::moving_flags::kSwitching) && !gun->StateChanger;
}

// The ways a towed gun is unhitched: the player's unhitch button or an unhitch at a point he
// clicks, a script's Disconnect or its unhitch at a point.
struct UnhitchWay {
    const char* name;
    bool byPlayer;
    bool atPoint;
};
constexpr UnhitchWay kUnhitchWays[] = {
    {"the player's unhitch", true, false},
    {"the player's unhitch at a point", true, true},
    {"a script's Disconnect", false, false},
    {"a script's unhitch at a point", false, true},
};

// How long a gun stays hitched before its tractor lets it go, and stays let go before the
// tractor hitches it again.
constexpr std::int32_t kTowedLeast = 5;
constexpr std::int32_t kTowedMost = 60;
// How long an unhitching may take before the tractor gives up hitching the gun again.
constexpr std::int32_t kUnhitchWait = 400;

} // namespace

bool BattleDriver::UnhitchDue(const WorldView& view) {
    std::map<std::int32_t, std::int32_t> due;
    objects::Unit* ready = nullptr;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        objects::Unit* tractor = objects::AsUnit(object.get());
        if (!tractor || !view.IsIndexed(tractor) || !view.IsLive(tractor) ||
            !DriverTowsAtRest(*tractor))
            continue;
        const auto known = unhitchAt_.find(tractor->Id);
        const std::int32_t at = known != unhitchAt_.end()
                                    ? known->second
                                    : tick_ + random_.Between(kTowedLeast, kTowedMost);
        due[tractor->Id] = at;
        if (!ready && at <= tick_) ready = tractor;
    }
    unhitchAt_ = std::move(due);
    if (!ready) return false;
    unhitchAt_.erase(ready->Id);
    // Ties fall at random.
    const UnhitchWay* way =
        &kUnhitchWays[random_.Below(static_cast<std::int32_t>(std::size(kUnhitchWays)))];
    for (const UnhitchWay& candidate : kUnhitchWays) {
        if (given_.Get("unhitches given", candidate.name) <
            given_.Get("unhitches given", way->name))
            way = &candidate;
    }
    // A unit of nobody's is only a script's to order.
    if (way->byPlayer && !IsOfASide(*ready)) way = &kUnhitchWays[way->atPoint ? 3 : 2];
    const objects::GameObjectPtr gun = ready->Child;
    coverage_.Count("manoeuvres begun", "unhitch");
    given_.Count("manoeuvres begun", "unhitch");
    coverage_.Count("unhitches given", way->name);
    given_.Count("unhitches given", way->name);
    if (!way->byPlayer && !way->atPoint) {
        RunScript(*ready, ":Disconnect()");
    } else {
        const std::int32_t origin =
            way->byPlayer ? objects::order_types::kInterface : objects::order_types::kScript;
        objects::GameObjectCommandPtr order;
        if (way->atPoint) {
            const math::vec3 point = OrderContext{*ready, view, random_}.Point();
            order = new objects::DisconnectCommand(objects::script_order_ids::kDisconnect,
                                                   objects::DislocationPayload{point}, origin);
        } else {
            order = new objects::ConnectCommand(objects::script_order_ids::kDisconnect,
                                                objects::ObjectPayload{}, origin);
        }
        Queue(*ready, order, way->byPlayer ? "by the player" : "by a script");
    }
    ScheduleCut("unhitch", *ready, *gun);
    hitchAgain_[ready->Id] = {gun->Id, tick_ + kUnhitchWait, 0};
    return true;
}

bool BattleDriver::HitchAgainDue(const WorldView& view) {
    for (auto pending = hitchAgain_.begin(); pending != hitchAgain_.end(); ++pending) {
        objects::GameObjectPtr tractor;
        objects::GameObjectPtr gun;
        for (const objects::GameObjectPtr& object : view.Objects()) {
            if (!view.IsIndexed(object.get()) || !view.IsLive(object.get())) continue;
            if (object->Id == pending->first) tractor = object;
            if (object->Id == pending->second.gun) gun = object;
        }
        objects::Unit* tower = objects::AsUnit(tractor.get());
        const objects::Unit* towed = objects::AsUnit(gun.get());
        const bool free = tower && towed && !tower->Child && !towed->GetParentRef() &&
                          !(tower->MovingFlags & objects::moving_flags::kSwitching) &&
                          !(towed->MovingFlags & objects::moving_flags::kSwitching);
        if (!tower || !towed || (!free && tick_ > pending->second.giveUp)) {
            hitchAgain_.erase(pending);
            return false;
        }
        if (!free) continue;
        if (pending->second.at == 0) {
            pending->second.at = tick_ + random_.Between(kTowedLeast, kTowedMost);
            continue;
        }
        if (pending->second.at > tick_) continue;
        hitchAgain_.erase(pending);
        const bool player = random_.Chance(0.5f) && IsOfASide(*tower);
        coverage_.Count("manoeuvres begun", "hitch again");
        given_.Count("manoeuvres begun", "hitch again");
        if (player) {
            Queue(*tower,
                  objects::GameObjectCommandPtr(new objects::ConnectCommand(
                      objects::script_order_ids::kConnect, objects::ObjectPayload{gun},
                      objects::order_types::kInterface)),
                  "by the player");
        } else {
            RunScript(*tower, ":Connect(GetObject(" + std::to_string(gun->Id) + "))");
        }
        return true;
    }
    return false;
}

bool BattleDriver::WindowFire(const WorldView& view) {
    const auto row =
        std::find_if(OrderKindRows().begin(), OrderKindRows().end(), [](const OrderKindRow& kind) {
            return std::string(kind.order) == "AttackFromHouseCommand";
        });
    if (row == OrderKindRows().end()) return false;
    std::vector<objects::GameObjectPtr> garrisons;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        const objects::Unit* unit = objects::AsUnit(object.get());
        if (unit && view.IsLive(unit) && RowOfDesc(unit->DescName) && row->takes(*unit))
            garrisons.push_back(object);
    }
    if (garrisons.empty()) return false;
    objects::Unit& soldier = *objects::AsUnit(random_.Pick(garrisons).get());
    const bool player = random_.Chance(0.5f) && IsOfASide(soldier);
    const objects::GameObjectCommandPtr order =
        row->make(OrderContext{soldier, view, random_},
                  player ? objects::order_types::kInterface : objects::order_types::kScript);
    if (!order) return false;
    Queue(soldier, order, player ? "by the player" : "by a script");
    return true;
}

namespace {

// An airplane off its holder, climbing, attacking or cruising, with no board order (a flight
// back) queued: one given before it cruises waits for it.
bool DriverFliesFree(const GameObject& object) {
    const auto* plane = dynamic_cast<const objects::Airplane*>(&object);
    if (!plane || plane->GetHolder()) return false;
    const std::int32_t state = plane->LeafNextState().ActionState;
    if (state != objects::AAS_Climbing && state != objects::AAS_Attack &&
        state != objects::AAS_Cruising)
        return false;
    return std::none_of(plane->MicroAICommands.begin(), plane->MicroAICommands.end(),
                        [](const objects::GameObjectCommandPtr& order) {
                            return dynamic_cast<const objects::BoardCommand*>(order.get());
                        });
}

// How long an airplane flies before it is called back.
constexpr std::int32_t kCruiseLeast = 2;
constexpr std::int32_t kCruiseMost = 60;

} // namespace

bool BattleDriver::RecallDue(const WorldView& view) {
    std::map<std::int32_t, std::int32_t> due;
    objects::GameObjectPtr ready;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (!view.IsIndexed(object.get()) || !view.IsLive(object.get()) ||
            !DriverFliesFree(*object))
            continue;
        const auto known = recallAt_.find(object->Id);
        const std::int32_t at = known != recallAt_.end()
                                    ? known->second
                                    : tick_ + random_.Between(kCruiseLeast, kCruiseMost);
        due[object->Id] = at;
        if (!ready && at <= tick_) ready = object;
    }
    recallAt_ = std::move(due);
    if (!ready) return false;
    recallAt_.erase(ready->Id);
    std::vector<objects::GameObjectPtr> homes;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        if (view.IsIndexed(object.get()) && view.IsLive(object.get()) &&
            DriverKindIs(*object, {Kind::Airfield, Kind::Carrier}) &&
            DriverSameSide(*object, *ready))
            homes.push_back(object);
    }
    if (homes.empty()) return false;
    const objects::GameObjectPtr home = random_.Pick(homes);
    objects::Unit& plane = *objects::AsUnit(ready.get());
    const bool player = random_.Chance(0.5f) && IsOfASide(plane);
    coverage_.Count("manoeuvres begun", "landing");
    given_.Count("manoeuvres begun", "landing");
    if (player) {
        Queue(plane,
              objects::GameObjectCommandPtr(new objects::BoardCommand(
                  objects::script_order_ids::kBoard, objects::ObjectPayload{home},
                  objects::order_types::kInterface)),
              "by the player");
    } else {
        RunScript(plane, ":Board(GetObject(" + std::to_string(home->Id) + "), false)");
    }
    ScheduleCut("landing", *home, plane);
    return true;
}

} // namespace battle_soak
