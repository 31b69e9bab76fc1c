/*
 * Turns random draws into orders in two forms: lines of Lua text built by a table of lambdas, and
 * command objects obtained from the descriptors a unit offers. Both take their targets and points
 * from OrderContext, which reads the world view and advances the battle's generator. The sequence
 * of draws is therefore part of the result: adding, dropping or reordering one changes what the
 * same seed gives afterwards. An empty string or a null pointer tells the caller that no order
 * could be made.
 */
#include "BattleOrders.h"

#include <exception>
#include <sstream>

#include "BattleKinds.h"
#include "BattleMap.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/CommandDescs.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "OrderWatch.h"

namespace battle_soak {

namespace {

using objects::GameObject;
using Context = OrderContext;

// An object whose descriptor has no row in the kind table matches no kind, whatever the list
// holds.
bool IsKind(const GameObject& object, std::initializer_list<Kind> kinds) {
    const KindRow* row = RowOfDesc(object.DescName);
    if (row == nullptr) return false;
    for (Kind kind : kinds) {
        if (row->kind == kind) return true;
    }
    return false;
}
// The cast only satisfies AsUnit's parameter type; the result is compared with null and then
// dropped.
bool IsUnit(const GameObject& object) {
    return objects::AsUnit(const_cast<GameObject*>(&object)) != nullptr;
}

// Writes a Lua table with the height fixed at 0, so x 12.5 and z 40 become {12.5, 0, 40}.
std::string PointText(const math::vec3& point) {
    std::ostringstream out;
    out << "{" << point.x << ", 0, " << point.z << "}";
    return out.str();
}
// The call on the actor, appended behind its queue now and then.
std::string Call(const Context& c, const char* function, const std::string& arguments) {
    std::ostringstream out;
    out << "GetObject(" << c.actor.Id << "):" << function << "(" << arguments;
    // The comma depends on there being arguments before it: Disconnect becomes Disconnect(true),
    // while Assault becomes Assault({3, 0, 4}, true).
    if (c.random.Chance(0.3f)) out << (arguments.empty() ? "" : ", ") << "true";
    out << ")";
    return out.str();
}
// The actor's side's group, as a script finds it: mission.Groups["<side>"].
std::string GroupOf(const Context& c) {
    const std::string side = c.actor.GetPlayer() ? common::ToUtf8(c.actor.GetPlayer()->Name) : "";
    return "mission.Groups['" + side + "']";
}
std::string IdOf(const objects::GameObjectPtr& object) {
    return object ? "GetObject(" + std::to_string(object->Id) + ")" : "";
}

// One row per function of the script API that queues an order on a unit.
const std::vector<ScriptOrderRow> kScriptOrderRows = {
    {"ChangeDislocation",
     [](const Context& c) {
         std::string arguments = PointText(c.Point());
         if (c.random.Chance(0.3f)) arguments += ", " + std::to_string(c.random.Between(0, 6));
         return Call(c, "ChangeDislocation", arguments);
     }},
    {"Assault", [](const Context& c) { return Call(c, "Assault", PointText(c.Point())); }},
    {"MoveToZone",
     [](const Context& c) {
         return Call(c, "MoveToZone", c.random.Chance(0.5f) ? "'north'" : "'south'");
     }},
    {"AttackObject",
     [](const Context& c) {
         // The test prefers objects of another alliance, but Target may still return one that
         // fails it, so an object of the actor's own side can be named here.
         const objects::GameObjectPtr target = c.Target([&c](const GameObject& o) {
             return o.GetPlayer() && c.actor.GetPlayer() &&
                    o.GetPlayer()->AllianceId != c.actor.GetPlayer()->AllianceId;
         });
         return target ? Call(c, "AttackObject", IdOf(target)) : std::string();
     }},
    {"AttackPlace", [](const Context& c) { return Call(c, "AttackPlace", PointText(c.Point())); }},
    {"Connect",
     [](const Context& c) {
         const objects::GameObjectPtr target =
             c.Target([](const GameObject& o) { return IsKind(o, {Kind::HitchGun}); });
         // IsUnit is asked again because Target can fall back to an object that is no HitchGun,
         // and even one that is no unit; the row then yields no line.
         return target && IsUnit(*target) ? Call(c, "Connect", IdOf(target)) : std::string();
     }},
    {"Disconnect", [](const Context& c) { return Call(c, "Disconnect", ""); }},
    {"Unload", [](const Context& c) { return Call(c, "Unload", ""); }},
    {"Board",
     [](const Context& c) {
         const objects::GameObjectPtr target = c.Target([](const GameObject& o) {
             return IsKind(o, {Kind::Tractor, Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck,
                               Kind::Ambulance, Kind::Ferry, Kind::Barn, Kind::Trench, Kind::Tank,
                               Kind::HitchGun, Kind::FieldGun, Kind::Carrier, Kind::Airfield});
         });
         // Board names whether to append: the argument is not optional.
         return target ? "GetObject(" + std::to_string(c.actor.Id) + "):Board(" + IdOf(target) +
                             (c.random.Chance(0.3f) ? ", true)" : ", false)")
                       : std::string();
     }},
    {"SendScout", [](const Context& c) { return Call(c, "SendScout", PointText(c.Point())); }},
    {"SendBomber", [](const Context& c) { return Call(c, "SendBomber", PointText(c.Point())); }},
    {"ChangeGroup",
     [](const Context& c) {
         const char* side = c.random.Chance(0.5f) ? "Blue" : "Red";
         return "GetObject(" + std::to_string(c.actor.Id) + "):ChangeGroup('" + side + "', false)";
     }},
    {"ChangeCargoGroup",
     [](const Context& c) {
         const char* side = c.random.Chance(0.5f) ? "Blue" : "Red";
         return "GetObject(" + std::to_string(c.actor.Id) + "):ChangeCargoGroup('" + side +
                "', false)";
     }},
    {"Group:ChangeDislocation",
     [](const Context& c) {
         // One draw a statement: the operands of + are evaluated in the compiler's order.
         const std::string point = PointText(c.Point());
         const char* asGroup = c.random.Chance(0.3f) ? ", true" : ", false";
         const std::string radius = std::to_string(c.random.Between(0, 8));
         return GroupOf(c) + ":ChangeDislocation(" + point + asGroup + ", " + radius + ")";
     }},
    {"Group:Assault",
     [](const Context& c) { return GroupOf(c) + ":Assault(" + PointText(c.Point()) + ")"; }},
    {"Group:MoveToZone",
     [](const Context& c) {
         const char* zone = c.random.Chance(0.5f) ? "'north'" : "'south'";
         // Either closes the call after the zone or adds both trailing arguments; they are never
         // given singly.
         const char* rest = c.random.Chance(0.5f) ? ", false, true)" : ")";
         return GroupOf(c) + ":MoveToZone(" + zone + rest;
     }},
    {"Group:Board",
     [](const Context& c) {
         const objects::GameObjectPtr carrier = c.Target([](const GameObject& o) {
             return IsKind(o, {Kind::Tractor, Kind::FuelTruck, Kind::RepairTruck, Kind::AmmoTruck,
                               Kind::Ambulance, Kind::Ferry, Kind::Barn, Kind::Trench});
         });
         // The actor itself goes in as the second argument, after the carrier, though the call is
         // made on its group.
         return carrier ? GroupOf(c) + ":Board(" + IdOf(carrier) + ", GetObject(" +
                              std::to_string(c.actor.Id) + "))"
                        : std::string();
     }},
    {"Die", [](const Context& c) { return Call(c, "Die", ""); }},
    {"Disappear", [](const Context& c) { return Call(c, "Disappear", ""); }},
};

// Whether the order can be given as made: a descriptor may offer what its maker then refuses.
objects::GameObjectCommandPtr Made(const std::function<objects::GameObjectCommandPtr()>& make) {
    // A maker that throws is treated like one that returns null, so callers need a single check.
    // Only exceptions derived from std::exception are absorbed; others pass through.
    try {
        return make();
    } catch (const std::exception&) { return nullptr; }
}

} // namespace

math::vec3 OrderContext::Point() const {
    // 0 stands for near the actor, 1 for near a target, 2 for anywhere.
    const std::int32_t choice = random.Below(3);
    // Drawn in a statement of its own, since C++ leaves the order of evaluating arguments open and
    // two draws inside one call could swap between compilers.
    const float east = random.Uniform(2.0f, kMapSize - 2.0f);
    math::vec3 centre = MapPoint(east, random.Uniform(2.0f, kMapSize - 2.0f));
    if (choice == 0) {
        centre = actor.GetPosition();
    } else if (choice == 1) {
        // With an empty test, Target picks from all eligible objects. If it finds none, the random
        // centre drawn above stays and is still shifted below.
        if (const objects::GameObjectPtr target = Target({})) centre = target->GetPosition();
    }
    if (choice != 2) {
        // The shift is applied after the 2-unit margin and is not clamped: an actor at x = 5 can
        // give any x from -7 to just under 17.
        centre.x += random.Uniform(-12.0f, 12.0f);
        centre.z += random.Uniform(-12.0f, 12.0f);
    }
    centre.y = 0.0f;
    return centre;
}

objects::GameObjectPtr
OrderContext::Target(const std::function<bool(const GameObject&)>& test) const {
    // Returned before any draw and without running the test, so callers can't rely on the test
    // having passed.
    if (forced) return forced;
    std::vector<objects::GameObjectPtr> passing;
    std::vector<objects::GameObjectPtr> any;
    for (const objects::GameObjectPtr& object : view.Objects()) {
        // Skips what the view doesn't index, and the actor, so that a unit is not picked as its
        // own target.
        if (!view.IsIndexed(object.get()) || object.get() == &actor) continue;
        if (!RowOfDesc(object->DescName)) continue;
        any.push_back(object);
        if (test && test(*object)) passing.push_back(object);
    }
    // The chance is drawn only when something passed. One time in ten the pick goes to the wider
    // list, which also contains the passing objects.
    if (!passing.empty() && !random.Chance(0.1f)) return random.Pick(passing);
    // Pick indexes its vector without checking for emptiness, so this return must come before it.
    if (any.empty()) return nullptr;
    return random.Pick(any);
}

const std::vector<ScriptOrderRow>& ScriptOrderRows() {
    return kScriptOrderRows;
}

objects::GameObjectCommandPtr MakeClickOrder(objects::Unit& actor,
                                             const objects::GameObjectPtr& target,
                                             const math::vec3& point) {
    return Made([&]() -> objects::GameObjectCommandPtr {
        // A click on the ground hands over the manager's null object in place of a null pointer.
        // The first of the two points lies 30 higher and 20 less in z than the clicked one: a
        // click at (50, 0, 50) gives (50, 30, 30).
        const objects::GameObjectCommandDescPtr desc = actor.GetContextCommandDesc(
            target ? target : managers::ObjectManager::Instance().GetNullGameObject(),
            point + math::vec3(0.0f, 30.0f, -20.0f), point);
        // The cast also yields null for a null descriptor, so one check covers no offer and an
        // offer of another type. The raw pointer is valid only while desc holds the object.
        auto* click = dynamic_cast<objects::GameObjectContextCommandDesc*>(desc.get());
        if (click == nullptr || click->Kind == objects::kCommandDescCursor) return nullptr;
        return click->CreateCommand();
    });
}

// Gathers every order it can make from ten clicks and the enabled buttons, then chooses among
// them, leaning towards the class with the lowest count from given.
objects::GameObjectCommandPtr MakePlayerOrder(const OrderContext& context,
                                              const GivenCount& given) {
    objects::Unit& actor = context.actor;
    BattleRandom& random = context.random;
    std::vector<objects::GameObjectCommandPtr> offered;
    // Clicks on its own side's objects (the services are for them), on others', on the ground.
    const std::int32_t alliance = actor.GetPlayer() ? actor.GetPlayer()->AllianceId : 0;
    // An object without a player fails even when the actor has none and alliance is 0.
    auto ownSide = [alliance](const GameObject& object) {
        return object.GetPlayer() && object.GetPlayer()->AllianceId == alliance;
    };
    for (int tries = 0; tries < 10; ++tries) {
        const std::int32_t choice = random.Below(5);
        // Of the five choices, two ask for the actor's own side, two for any object and one for
        // the ground. A null target from the first four also turns into a ground click, at a point
        // drawn on the next line.
        const objects::GameObjectPtr target = choice < 2   ? context.Target(ownSide)
                                              : choice < 4 ? context.Target({})
                                                           : objects::GameObjectPtr();
        const math::vec3 point = target ? target->GetPosition() : context.Point();
        // Duplicates are kept, so an order offered by several clicks weighs more in the final
        // pick.
        if (objects::GameObjectCommandPtr order = MakeClickOrder(actor, target, point))
            offered.push_back(order);
    }
    // The buttons of the order panel.
    objects::CommandDescList descs;
    actor.GetOrderCommandDescs(descs);
    for (const objects::GameObjectCommandDescPtr& desc : descs) {
        auto* button = dynamic_cast<objects::GameObjectOrderCommandDesc*>(desc.get());
        if (button == nullptr || !button->Enabled) continue;
        // Each enabled button gets a fresh target and point, both drawn before its kind is looked
        // at, even if that kind uses neither.
        const objects::GameObjectPtr target = context.Target({});
        const math::vec3 point = context.Point();
        objects::GameObjectCommandPtr order = Made([&]() -> objects::GameObjectCommandPtr {
            switch (button->Kind) {
                case objects::kCommandDescState:
                    return button->CreateCommandState();
                case objects::kCommandDescObject:
                    return target ? button->CreateCommandObject(target) : nullptr;
                case objects::kCommandDescPosition:
                case objects::kCommandDescMultiPosition:
                    return button->CreateCommandPosition(point);
                case objects::kCommandDescObjectPosition:
                    return target ? button->CreateCommandPositionOnObject(target, point) : nullptr;
                default:
                    return nullptr;
            }
        });
        if (order) offered.push_back(order);
    }
    // Guards the picks at the end, which need a list with at least one entry.
    if (offered.empty()) return nullptr;
    // What the battles have given least, so that every kind the units offer is reached.
    std::vector<objects::GameObjectCommandPtr> rarest;
    std::int32_t fewest = 0;
    for (const objects::GameObjectCommandPtr& order : offered) {
        const std::int32_t count = given(OrderName(*order));
        // The emptiness test comes first, so the initial 0 in fewest is never compared. With
        // counts 4, 2, 2, 7 the list starts with the first order, restarts at the second, gains
        // the third and ignores the fourth.
        if (rarest.empty() || count < fewest) {
            rarest = {order};
            fewest = count;
        } else if (count == fewest) {
            rarest.push_back(order);
        }
    }
    // The other three times in ten the pick is from all offers, rarest included. With four offers,
    // two of them rarest, one of those two is given with a chance of 0.7 + 0.3 * 0.5 = 0.85.
    return random.Chance(0.7f) ? random.Pick(rarest) : random.Pick(offered);
}

} // namespace battle_soak
