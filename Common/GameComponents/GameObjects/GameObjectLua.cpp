// The script class every object type has: the properties of every object and the methods
// "Die", "Disappear", "SetSelectable" and "SetStrategic".
#include "Common/GameComponents/GameObjects/GameObject.h"

#include <string_view>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"

namespace objects {

namespace {

// The member pointer picks which integer of the desc is pushed, so one function serves several
// keys. Without a desc nothing is pushed and the result count is 0.
int PushObjectDescValue(Lua& lua, const GameObject& object, std::int32_t GameObjectDesc::*field) {
    const GameObjectDesc* desc = object.GetDescPtr().get();
    return desc != nullptr ? lua.PushInteger(desc->*field) : 0;
}

int WriteObjectPlayer(Lua& lua, GameObject& object) {
    // The setter runs with object, key and value on the stack, so the new value is argument 3 here
    // and in the other writers.
    object.SetPlayer(Player::FromLua(lua, 3, 2));
    return GameObject::kValueDone;
}

int WriteObjectHealth(Lua& lua, GameObject& object) {
    float health = 0.0f;
    if (!scripts::ReadFiniteNumber(lua, 3, health)) return GameObject::kValueBad;
    // Health under one point counts as none: 0.4 and -5 both become 0, while 1.0 is kept as it is.
    object.Health = health < 1.0f ? 0.0f : health;
    return GameObject::kValueDone;
}

int WriteObjectPosition(Lua& lua, GameObject& object) {
    math::vec3 point;
    // A value that does not read as exactly one point is refused before the object is touched.
    if (scripts::ReadPoint(lua, 3, point) != 1) return GameObject::kValueBad;
    // The move goes into the next state, while the "Position" key reads the current one: a script
    // that writes a place and reads it back sees the old place until the next state is published.
    object.NextStateRef().Transformation.MoveTo(point);
    object.MarkTransformChanged();
    return GameObject::kValueDone;
}

int WriteObjectAngle(Lua& lua, GameObject& object) {
    float angle = 0.0f;
    if (!scripts::ReadFiniteNumber(lua, 3, angle)) return GameObject::kValueBad;
    // As with the position, the angle is written to the next state and read from the current one.
    object.NextStateRef().Transformation.SetAngle(angle);
    object.MarkTransformChanged();
    return GameObject::kValueDone;
}

// The keys of every object. The read-only keys come first: a write is refused before its value
// is looked at.
const ScriptProperty<GameObject> kObjectProperties[] = {
    {"Id", [](Lua& lua, GameObject& o) { return lua.PushInteger(o.Id); }, nullptr},
    {"ObjectClass", [](Lua& lua, GameObject& o) { return lua.PushString(o.GetObjectTypeName()); },
     nullptr},
    {"Name", [](Lua& lua, GameObject& o) { return lua.PushString(o.Name); }, nullptr},
    {"Desc",
     [](Lua& lua, GameObject& o) {
         return o.GetDescPtr() ? o.GetDescPtr()->ExportToLua(lua, std::wstring()) : 0;
     },
     nullptr},
    {"DescName", [](Lua& lua, GameObject& o) { return lua.PushString(o.DescName); }, nullptr},
    {"PlayerId", [](Lua& lua, GameObject& o) { return lua.PushInteger(o.GetPlayer()->Id); },
     nullptr},
    {"AllianceId",
     [](Lua& lua, GameObject& o) { return lua.PushInteger(o.GetPlayer()->AllianceId); }, nullptr},
    {"Ammo", [](Lua& lua, GameObject& o) { return lua.PushInteger(o.Ammo); }, nullptr},
    {"AmmoPercent",
     [](Lua& lua, GameObject& o) {
         // The maximum is asked for only when there is a desc; without one the percentage is taken
         // of 0, a case ScriptPercent receives here and for the fuel below.
         const double maximum = o.GetDescPtr() ? o.GetMaxAmmo() : 0;
         return lua.PushNumber(ScriptPercent(o.Ammo, maximum));
     },
     nullptr},
    {"Fuel", [](Lua& lua, GameObject& o) { return lua.PushNumber(o.Fuel); }, nullptr},
    {"FuelPercent",
     [](Lua& lua, GameObject& o) {
         const double maximum = o.GetDescPtr() ? o.GetMaxFuel() : 0.0f;
         return lua.PushNumber(ScriptPercent(o.Fuel, maximum));
     },
     nullptr},
    {"IsCargo",
     [](Lua& lua, GameObject& o) {
         return lua.PushBoolean((o.GameObjectFlags & object_flags::kPassenger) != 0);
     },
     nullptr},
    {"UnitType",
     [](Lua& lua, GameObject& o) { return PushObjectDescValue(lua, o, &GameObjectDesc::UnitType); },
     nullptr},
    {"TargetType",
     [](Lua& lua, GameObject& o) {
         return PushObjectDescValue(lua, o, &GameObjectDesc::TargetType);
     },
     nullptr},
    {"TargetCost", [](Lua& lua, GameObject& o) { return lua.PushInteger(o.TargetCost); }, nullptr},
    {"Container",
     [](Lua& lua, GameObject& o) {
         const GameObjectPtr& holder = o.GetHolder();
         // A holder whose id is 0 counts as no container, so the script gets no value for it.
         return holder && holder->Id != 0 ? holder->PushToLua(lua) : 0;
     },
     nullptr},
    {"Player", [](Lua& lua, GameObject& o) { return o.GetPlayer()->PushToLua(lua); },
     &WriteObjectPlayer},
    {"Health", [](Lua& lua, GameObject& o) { return lua.PushNumber(o.Health); },
     &WriteObjectHealth},
    {"Position",
     [](Lua& lua, GameObject& o) {
         return scripts::PushPoint(lua, o.CurrentState().Transformation.GetPosition());
     },
     &WriteObjectPosition},
    {"Angle",
     [](Lua& lua, GameObject& o) {
         return lua.PushNumber(o.CurrentState().Transformation.GetHeading());
     },
     &WriteObjectAngle},
};

// __GetValue (object, key)
int ObjectGetValue(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 2);
    // A string key is read where the state holds it (it stays at 2 meanwhile); a number key
    // is looked up by its text. Only a string gives a view that is not empty.
    const std::string_view key = lua.ToStringView(2);
    // An empty view alone does not tell an empty string key from a key that is no string; the
    // second test does. The number 7 is then looked up as "7".
    if (!key.empty() || lua.IsString(2)) return object->GetValue(lua, key);
    return object->GetValue(lua, lua.ToAnsiString(2));
}

// __SetValue (object, key, value)
int ObjectSetValue(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 2);
    // The key is copied into a string of its own because it is needed again for the answer, after
    // the property's writer has worked on the stack.
    const std::string key = lua.ToAnsiString(2);
    return AnswerSetValue(lua, object->SetValue(lua, key), key);
}

// Queues a script order: behind the queued ones when the optional argument 2 is true, in their
// place otherwise.
int QueueObjectScriptOrder(Lua& lua, GameObject& object, GameObjectCommand* order) {
    // The new order is held before it is handed on, so it is released on return unless the queue
    // has taken a reference of its own.
    const boost::intrusive_ptr<GameObjectCommand> held(order);
    held->Add(object, lua.ToBoolean(2) ? AddMode::Append : AddMode::Replace);
    return lua.PushBoolean(true);
}

// Die ([append]); an object whose tick carries out no orders (a trench) is refused as a dying
// one is: the order would stay queued for good.
int ObjectDie(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    // The tests come before the order is made. A refused call returns no value, where an accepted
    // one returns true; true means that the order was queued, not that the object is already dead.
    if (object->IsDyingOrDead() || !object->TakesOrders()) return 0;
    return QueueObjectScriptOrder(lua, *object,
                                  new DieCommand(script_order_ids::kDie, {}, order_types::kScript));
}

// Disappear ([append])
int ObjectDisappear(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    // An object already removed is refused here as well, besides the two cases that Die refuses.
    if (object->IsDyingOrDead() || (object->GameObjectFlags & object_flags::kRemoved) ||
        !object->TakesOrders())
        return 0;
    return QueueObjectScriptOrder(
        lua, *object, new DisappearCommand(script_order_ids::kDie, {}, order_types::kScript));
}

// An optional boolean argument that is true when it is left out.
bool OptionalTrueFlag(const Lua& lua, int index) {
    // A missing argument and an explicit nil both count as true. With index 2, a call with the
    // object alone has a top of 1 and gives true; only an explicit false gives false.
    return lua.GetTop() < index || lua.IsNil(index) || lua.ToBoolean(index);
}

// SetSelectable ([selectable]): a selectable object is selected by the player who owns it.
int ObjectSetSelectable(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (object->IsDyingOrDead()) return 0;
    if (OptionalTrueFlag(lua, 2)) {
        // The class bit says that the object may be selected at all, whoever owns it. The object
        // bit follows only for the current player's own objects: an enemy object made selectable
        // gets the class bit but has the object bit cleared.
        object->ClassFlags |= class_flags::kSelectable;
        if (object->ClassFlags & class_flags::kOwnedByCurrent) {
            object->SetFlags(object_flags::kSelectable);
        } else {
            object->ClearFlags(object_flags::kSelectable);
        }
    } else {
        object->ClassFlags &= ~class_flags::kSelectable;
    }
    return lua.PushBoolean(true);
}

// SetStrategic ([strategic])
int ObjectSetStrategic(Lua& lua) {
    const GameObjectPtr object = GameObject::FromLua(lua, 1, 1);
    if (object->IsDyingOrDead()) return 0;
    if (OptionalTrueFlag(lua, 2)) {
        // The bit is changed through SetFlags and ClearFlags, as the object's selectable bit is,
        // and not written into GameObjectFlags directly.
        object->SetFlags(object_flags::kStrategic);
    } else {
        object->ClearFlags(object_flags::kStrategic);
    }
    return lua.PushBoolean(true);
}

} // namespace

// Answers from the table of common keys; the result is the number of values left on the stack for
// the script.
int GameObject::GetValue(Lua& lua, std::string_view key) {
    return ReadScriptProperty(kObjectProperties, lua, *this, key);
}

int GameObject::SetValue(Lua& lua, const std::string& key) {
    // The result is one of the kValue codes, not a count of Lua values; ObjectSetValue turns it
    // into the script's answer. A table entry with a null writer is read-only.
    return WriteScriptProperty(kObjectProperties, lua, *this, key);
}

// Registers a type that has no methods besides the common ones, then pops the class that
// OpenLuaClass left open on the stack.
void GameObject::RegisterLuaClass(Lua& lua, const std::wstring& className) {
    OpenLuaClass(lua, className, 0);
    lua.Pop(1);
}

// The 6 counts the functions registered below, so it has to grow with them. A kind with methods of
// its own passes their number in moreMethods, registers them while the class is still open, and
// pops it afterwards.
void GameObject::OpenLuaClass(Lua& lua, const std::wstring& className, int moreMethods) {
    lua.RegisterClass(className, 6 + moreMethods);
    lua.RegisterFunction("__GetValue", &ObjectGetValue);
    lua.RegisterFunction("__SetValue", &ObjectSetValue);
    lua.RegisterFunction("Die", &ObjectDie);
    lua.RegisterFunction("Disappear", &ObjectDisappear);
    lua.RegisterFunction("SetSelectable", &ObjectSetSelectable);
    lua.RegisterFunction("SetStrategic", &ObjectSetStrategic);
}

int GameObject::PushToLua(Lua& lua) {
    // The object is pushed under its type name, so the script finds the methods of the class
    // registered under that same name.
    return lua.PushObject(this, GetObjectTypeName()) ? 1 : 0;
}

GameObjectPtr GameObject::FromLua(Lua& lua, int index, int level) {
    return lua.ToObjectOf<GameObject>(index, level);
}

} // namespace objects
