/*
 * Builds orders for units from one table, where a row joins an order's name, a test of whether a
 * unit takes it and a maker that fills it in. The tests look at the unit's flags, guns, holder,
 * passenger room or kind, and the kind comes from the row its desc name finds. A maker reads the
 * acting unit, a point, a target and random draws from the context, then wraps the new command
 * with the origin it was handed. Makers that need a target, a window or a passenger return null
 * when there is none, so a passed test doesn't promise an order. The file keeps no state besides
 * the table, which OrderKindRows gives out.
 */
#include "OrderKinds.h"

#include <initializer_list>

#include "BattleKinds.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/ScriptEvents/Event.h"

namespace battle_soak {

namespace {

namespace ids = objects::script_order_ids;
using objects::GameObject;
using objects::GameObjectCommandPtr;
using objects::Unit;
using Context = OrderContext;

// The kind is looked up by desc name rather than by class or flags, so an object whose desc has no
// row matches no kind at all, whatever list is asked for. The tests and target filters built on
// this inherit that: such an object is simply never chosen by kind.
bool KindIs(const GameObject& object, std::initializer_list<Kind> kinds) {
    const KindRow* row = RowOfDesc(object.DescName);
    if (row == nullptr) return false;
    for (Kind kind : kinds) {
        if (row->kind == kind) return true;
    }
    return false;
}
bool AnyUnit(const Unit&) {
    return true;
}
bool Moves(const Unit& unit) {
    return (unit.AbilityFlags & objects::ability_flags::kCanMove) != 0;
}
// Looks only at whether guns are mounted, not at ammunition or range, so the attack rows can hand
// an order to a unit that cannot carry it out at once.
bool Fires(const Unit& unit) {
    return !unit.Armament.Guns.empty();
}
bool IsSoldier(const GameObject& object) {
    return (object.GameObjectFlags & objects::object_flags::kSoldier) != 0;
}
// The same test as IsSoldier, but taking a Unit like the other row tests. IsSoldier takes any
// GameObject because it also serves as a target filter for healing and loading.
bool SoldierTakes(const Unit& unit) {
    return IsSoldier(unit);
}
bool SapperTakes(const Unit& unit) {
    return KindIs(unit, {Kind::Sapper});
}
// Room alone decides, not whether anyone is aboard, so an empty carrier passes too.
// UnloadCommand's maker therefore has to deal with an empty passenger list itself.
bool CarrierTakes(const Unit& unit) {
    return unit.Passengers.Capacity > 0 && !unit.Passengers.HasFixedSeats();
}
bool HealerTakes(const Unit& unit) {
    return KindIs(unit, {Kind::Medic, Kind::Ambulance});
}
bool RepairerTakes(const Unit& unit) {
    return KindIs(unit, {Kind::Engineer, Kind::Sapper, Kind::RepairTruck});
}
bool FuelTakes(const Unit& unit) {
    return KindIs(unit, {Kind::FuelTruck});
}
bool AmmoTakes(const Unit& unit) {
    return KindIs(unit, {Kind::AmmoTruck});
}
bool ConnectTakes(const Unit& unit) {
    return KindIs(unit, {Kind::Tractor, Kind::Engine, Kind::Ferry});
}
bool BaseTakes(const Unit& unit) {
    return KindIs(unit, {Kind::Airfield, Kind::Carrier});
}
// The shared target filter for refuelling, repair and ammunition supply. The two gun kinds count
// as vehicles here, while engines, wagons, ferries and bridges do not; RepairCommand adds bridges
// on its own.
bool IsVehicle(const GameObject& object) {
    return KindIs(object, {Kind::Tank, Kind::Tractor, Kind::FuelTruck, Kind::RepairTruck,
                           Kind::AmmoTruck, Kind::Ambulance, Kind::HitchGun, Kind::FieldGun});
}
// Fuel and ammunition sources are not told apart, so RefuelFromCommand and SupplyFromCommand may
// each be pointed at either sort.
bool IsSupplier(const GameObject& object) {
    return KindIs(object, {Kind::FuelTruck, Kind::AmmoTruck, Kind::AmmoBox, Kind::FuelBox});
}

// A soldier of a house's garrison: he fires from its windows.
bool GarrisonTakes(const Unit& unit) {
    // The cast gives null both for a unit without a holder and for one held by something other
    // than a house, so the test below must check the house before reading its garrison.
    const auto* house = dynamic_cast<const objects::House*>(unit.GetHolder().get());
    return IsSoldier(unit) && house && house->Garrison.Contains(&unit);
}

// Fire from a window of the soldier's house toward the point, as the house's own window fire
// sets it: the window's place turned onto the point.
GameObjectCommandPtr MakeWindowFire(const Context& c, std::int32_t origin) {
    // The holder is looked up again because the command needs the house itself. A house without
    // firing positions gives no order, and the check must come before front() is called on that
    // list, which is undefined when it is empty.
    const auto* house = dynamic_cast<const objects::House*>(c.actor.GetHolder().get());
    if (!house || house->FiringPositions.empty()) return nullptr;
    const math::vec3 aim = c.Point();
    const std::int32_t burst = c.random.Between(1, 5);
    // The locator is relative to the house, so it is multiplied by the house's current placement
    // to give the window in world space. The first firing position is used every time, whichever
    // soldier fires.
    const math::mat4x4 placement = house->CurrentState().Transformation.GetMatrix();
    math::mat4x4 window =
        math::Multiply(house->GetLocatorTransform(house->FiringPositions.front()), placement);
    const math::vec3 from = window.GetTranslation();
    // The window's own X axis carried into the world is the way it faces before being turned.
    const math::vec3 facing = math::TransformNormal(math::vec3::UNIT_X, window);
    math::vec3 direction = aim - from;
    const float length = direction.Length();
    // A point practically on top of the window gives no usable direction and would divide by a
    // length near zero; the window then keeps its own facing. Otherwise the vector is scaled to
    // length one: a window at (10, 0, 0) and an aim at (10, 5, 0) give (0, 5, 0), length 5, and so
    // (0, 1, 0).
    direction = length > math::EPSILON ? direction * (1.0f / length) : facing;
    math::mat4x4 turn;
    turn.RotationBetween(facing, direction);
    // The translation is taken out before the turn and put back after it, so the window turns in
    // place. Left in, the turn would swing the position around the world's origin too: a quarter
    // turn from X to Y would carry a window at (10, 0, 0) to (0, 10, 0).
    window.SetTranslation(math::vec3::ZERO);
    window = math::Multiply(window, turn);
    window.SetTranslation(from);
    return GameObjectCommandPtr(new objects::AttackFromHouseCommand(
        47, objects::HouseFirePayload{window, aim, burst}, origin));
}

// The id is passed apart from the order's class because it does not identify the class:
// AssaultCommand and GroupAssaultCommand share kAssault, DieCommand and DisappearCommand share
// kDie, and the two unload-all orders share kUnloadAll. The new command goes straight into the
// returned pointer.
template <class Order, class Payload>
GameObjectCommandPtr Make(std::int32_t id, Payload payload, std::int32_t origin) {
    return GameObjectCommandPtr(new Order(id, std::move(payload), origin));
}
// For orders whose payload is just a target: a null target becomes a null command instead of an
// order aimed at nothing. Payload has to be named by the caller, since no argument shows its type.
template <class Order, class Payload>
GameObjectCommandPtr MakeOn(std::int32_t id, const objects::GameObjectPtr& target,
                            std::int32_t origin) {
    return target ? Make<Order>(id, Payload{target}, origin) : nullptr;
}

// Rows stand in order of name. Each one's test and maker belong together: a maker may lean on what
// its test let through, as ConnectCommand does when it takes a unit that is neither engine nor
// ferry for a tractor. A new row needs both, and its maker must return null when it cannot fill in
// the payload.
const std::vector<OrderKindRow> kOrderKindRows = {
    {"AssaultCommand", &Moves,
     [](const Context& c, std::int32_t o) {
         return Make<objects::AssaultCommand>(ids::kAssault, objects::MovePayload{c.Point(), 0.0f},
                                              o);
     }},
    {"AttackFromHouseCommand", &GarrisonTakes, &MakeWindowFire},
    {"AttackObjectCommand", &Fires,
     [](const Context& c, std::int32_t o) {
         // The filter compares player ids, not alliances, so objects of an allied side pass as
         // well as those of an enemy.
         const objects::GameObjectPtr target =
             c.Target([&c](const GameObject& other) { return other.PlayerId != c.actor.PlayerId; });
         return target ? Make<objects::AttackObjectCommand>(
                             ids::kAttackObject, objects::AttackObjectPayload{target, {}}, o)
                       : nullptr;
     }},
    {"AttackPlaceCommand", &Fires,
     [](const Context& c, std::int32_t o) {
         return Make<objects::AttackPlaceCommand>(ids::kAttackPlace,
                                                  objects::PositionPayload{c.Point()}, o);
     }},
    {"BinocularViewCommand", &SoldierTakes,
     [](const Context& c, std::int32_t o) {
         return Make<objects::BinocularViewCommand>(43, objects::PositionPayload{c.Point()}, o);
     }},
    {"BoardCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         // The test accepts any unit and the filter looks only at the target's kind, so boarder
         // and target need not suit each other.
         return MakeOn<objects::BoardCommand, objects::ObjectPayload>(
             ids::kBoard, c.Target([](const GameObject& other) {
                 return KindIs(other,
                               {Kind::Tractor, Kind::FuelTruck, Kind::AmmoTruck, Kind::RepairTruck,
                                Kind::Ambulance, Kind::Ferry, Kind::Barn, Kind::Trench, Kind::Tank,
                                Kind::HitchGun, Kind::FieldGun, Kind::Carrier, Kind::Airfield});
             }),
             o);
     }},
    {"BoardToTrenchCommand", &SoldierTakes,
     [](const Context& c, std::int32_t o) {
         const objects::GameObjectPtr trench =
             c.Target([](const GameObject& other) { return KindIs(other, {Kind::Trench}); });
         // The kind is checked again on what Target returned, so the payload holds a trench or no
         // order is made. The random number in the payload is drawn only after this check passes.
         if (!trench || !KindIs(*trench, {Kind::Trench})) return GameObjectCommandPtr();
         return Make<objects::BoardToTrenchCommand>(
             ids::kBoardToTrench, objects::TrenchPayload{trench, c.random.Between(0, 2)}, o);
     }},
    {"CancelCommand", &AnyUnit,
     [](const Context&, std::int32_t o) {
         return Make<objects::CancelCommand>(ids::kCancel, objects::NoPayload{}, o);
     }},
    {"ChangeDislocationCommand", &Moves,
     [](const Context& c, std::int32_t o) {
         return Make<objects::ChangeDislocationCommand>(ids::kMove,
                                                        objects::MovePayload{c.Point(), 0.0f}, o);
     }},
    {"ChangeFiringBehaviourCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         return Make<objects::ChangeFiringBehaviourCommand>(
             44, objects::FiringBehaviourPayload{c.random.Between(0, 2)}, o);
     }},
    {"ChangeMicroAIBehaviourCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         return Make<objects::ChangeMicroAIBehaviourCommand>(
             45, objects::MicroAIBehaviourPayload{c.random.Between(1, 3)}, o);
     }},
    {"ChangeMovingBehaviourCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         return Make<objects::ChangeMovingBehaviourCommand>(
             46, objects::MovingBehaviourPayload{c.random.Between(0, 2)}, o);
     }},
    {"ConnectCommand", &ConnectTakes,
     [](const Context& c, std::int32_t o) {
         // The partner follows the actor's kind: a tractor seeks a hitch gun, an engine a wagon, a
         // ferry a harbor. A kind added to ConnectTakes without a line here would be sent after a
         // hitch gun.
         Kind partner = Kind::HitchGun;
         if (KindIs(c.actor, {Kind::Engine})) partner = Kind::Wagon;
         if (KindIs(c.actor, {Kind::Ferry})) partner = Kind::Harbor;
         // Without a target: the unhitching, the uncoupling, the undocking.
         if (c.random.Chance(0.25f))
             return Make<objects::ConnectCommand>(ids::kDisconnect, objects::ObjectPayload{}, o);
         // Reached in about three of four draws; with no fitting partner the result is null, not
         // an order without a target, which would mean letting go.
         return MakeOn<objects::ConnectCommand, objects::ObjectPayload>(
             ids::kConnect,
             c.Target([partner](const GameObject& other) { return KindIs(other, {partner}); }), o);
     }},
    {"DemineCommand", &SapperTakes,
     [](const Context&, std::int32_t o) {
         return Make<objects::DemineCommand>(28, objects::NoPayload{}, o);
     }},
    {"DieCommand", &AnyUnit,
     [](const Context&, std::int32_t o) {
         return Make<objects::DieCommand>(ids::kDie, objects::NoPayload{}, o);
     }},
    {"DisappearCommand", &AnyUnit,
     [](const Context&, std::int32_t o) {
         return Make<objects::DisappearCommand>(ids::kDie, objects::NoPayload{}, o);
     }},
    {"DisconnectCommand", &ConnectTakes,
     [](const Context& c, std::int32_t o) {
         return Make<objects::DisconnectCommand>(ids::kDisconnect,
                                                 objects::DislocationPayload{c.Point()}, o);
     }},
    {"EscapeCommand", &SoldierTakes,
     [](const Context& c, std::int32_t o) {
         return Make<objects::EscapeCommand>(11, objects::PointPayload{c.Point()}, o);
     }},
    {"FollowCommand", &Moves,
     [](const Context& c, std::int32_t o) {
         const objects::GameObjectPtr target = c.Target([](const GameObject& other) {
             // AsUnit is given a mutable pointer, hence the cast; the result is only compared with
             // null and nothing is changed through it.
             return objects::AsUnit(const_cast<GameObject*>(&other)) != nullptr;
         });
         return target ? Make<objects::FollowCommand>(
                             41, objects::FollowPayload{target, c.random.Uniform(0.0f, 8.0f)}, o)
                       : nullptr;
     }},
    {"GroupAssaultCommand", &Moves,
     [](const Context& c, std::int32_t o) {
         return Make<objects::GroupAssaultCommand>(ids::kAssault,
                                                   objects::MovePayload{c.Point(), 0.0f}, o);
     }},
    {"HealCommand", &HealerTakes,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::HealCommand, objects::ObjectPayload>(31, c.Target(IsSoldier), o);
     }},
    {"LoadCommand", &CarrierTakes,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::LoadCommand, objects::ObjectPayload>(23, c.Target(IsSoldier), o);
     }},
    {"MineCommand", &SapperTakes,
     [](const Context& c, std::int32_t o) {
         return Make<objects::MineCommand>(26, objects::PositionPayload{c.Point()}, o);
     }},
    {"MineSearchCommand", &SapperTakes,
     [](const Context&, std::int32_t o) {
         return Make<objects::MineSearchCommand>(27, objects::NoPayload{}, o);
     }},
    {"MoveToZoneCommand", &Moves,
     [](const Context& c, std::int32_t o) {
         return Make<objects::MoveToZoneCommand>(
             ids::kMoveToZone, objects::ZonePayload{c.random.Between(1, 2), 0.0f}, o);
     }},
    {"RefuelCommand", &FuelTakes,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::RefuelCommand, objects::ObjectPayload>(29, c.Target(IsVehicle), o);
     }},
    {"RefuelFromCommand", &Moves,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::RefuelFromCommand, objects::ObjectPayload>(35, c.Target(IsSupplier),
                                                                           o);
     }},
    {"RepairCommand", &RepairerTakes,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::RepairCommand, objects::ObjectPayload>(
             32, c.Target([](const GameObject& other) {
                 // Bridges are added here rather than in IsVehicle, which would otherwise make
                 // them targets for refuelling and supply too.
                 return IsVehicle(other) || KindIs(other, {Kind::Bridge});
             }),
             o);
     }},
    {"RotateCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         return Make<objects::RotateCommand>(13, objects::PositionPayload{c.Point()}, o);
     }},
    {"SetEventCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         // A few names, raised again and again; now and then with a value of its own.
         const std::int32_t number = c.random.Between(1, 3);
         // Without a value the event pointer stays null and the payload carries only the name.
         // With the number 2, the name is "soak event 2" and the value, when there is one, is 2 as
         // well.
         const bool valued = c.random.Chance(0.5f);
         scripts::EventPtr event;
         if (valued) {
             scripts::LuaValue value;
             value.SetNumber(number);
             event = new scripts::Event(value);
         }
         return GameObjectCommandPtr(new objects::SetEventCommand(
             objects::EventPayload{L"soak event " + std::to_wstring(number), event}, o));
     }},
    {"StartPlane", &BaseTakes,
     [](const Context& c, std::int32_t o) {
         const std::int32_t icon = c.random.Chance(0.5f) ? kPlaneIcon : kFighterIcon;
         return Make<objects::StartPlane>(ids::kStartPlane,
                                          objects::StartPlanePayload{icon, c.Point()}, o);
     }},
    {"StormHouseCommand", &SoldierTakes,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::StormHouseCommand, objects::ObjectPayload>(
             22, c.Target([](const GameObject& other) { return KindIs(other, {Kind::Barn}); }), o);
     }},
    {"SupplyCommand", &AmmoTakes,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::SupplyCommand, objects::ObjectPayload>(30, c.Target(IsVehicle), o);
     }},
    {"SupplyFromCommand", &AnyUnit,
     [](const Context& c, std::int32_t o) {
         return MakeOn<objects::SupplyFromCommand, objects::ObjectPayload>(34, c.Target(IsSupplier),
                                                                           o);
     }},
    {"UnloadAllCommand", &CarrierTakes,
     [](const Context&, std::int32_t o) {
         return Make<objects::UnloadAllCommand>(ids::kUnloadAll, objects::NoPayload{}, o);
     }},
    {"UnloadAllScriptCommand", &CarrierTakes,
     [](const Context&, std::int32_t o) {
         return Make<objects::UnloadAllScriptCommand>(ids::kUnloadAll, objects::NoPayload{}, o);
     }},
    {"UnloadCommand", &CarrierTakes,
     [](const Context& c, std::int32_t o) {
         // One of its own passengers, as its panel offers them.
         std::vector<objects::GameObjectPtr> aboard;
         // The member list can hold empty places, which are left out so that the pick cannot land
         // on one: a list of A, null, B leaves A and B to choose from.
         for (const objects::GameObjectPtr& member : c.actor.Passengers.Members) {
             if (member) aboard.push_back(member);
         }
         // Nobody aboard means no order, and Pick is never asked to choose from an empty list.
         if (aboard.empty()) return GameObjectCommandPtr();
         return Make<objects::UnloadCommand>(24, objects::ObjectPayload{c.random.Pick(aboard)}, o);
     }},
    {"UnloadToCommand", &CarrierTakes,
     [](const Context& c, std::int32_t o) {
         return Make<objects::UnloadToCommand>(ids::kUnloadTo,
                                               objects::DislocationPayload{c.Point()}, o);
     }},
};

} // namespace

// Returns a reference to the table itself, not a copy. The table is filled during static
// initialization, so code that runs in another source file's static initializers must not count on
// it being ready.
const std::vector<OrderKindRow>& OrderKindRows() {
    return kOrderKindRows;
}

} // namespace battle_soak
