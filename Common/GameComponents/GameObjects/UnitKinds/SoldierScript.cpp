// The script class "Soldier": the unit's order functions with its own "Board", which also
// walks a soldier into a trench, and the soldier's properties.
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"

#include <string>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/GameObjects/Units/UnitScriptOrders.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"

namespace objects {

namespace {

// Board (target [, append]): false when either is dying or dead. A trench takes the soldier
// at its free place nearest to it (no value when none is free); any other target must take
// soldiers.
int SoldierScriptBoard(Lua& lua) {
    const boost::intrusive_ptr<Soldier> soldier = lua.ToObjectOf<Soldier>(1, 1);
    const GameObjectPtr target = GameObject::FromLua(lua, 2, 1);
    if (soldier->IsDyingOrDead() || target->IsDyingOrDead()) return lua.PushBoolean(false);
    GameObjectCommandPtr order;
    const auto* trench = dynamic_cast<const objects::Trench*>(target.get());
    if (trench != nullptr && soldier->IsInfantry()) {
        const std::int32_t place = trench->FindNearestFreePosition(soldier->GetPosition());
        if (place < 0) return 0;
        order = new BoardToTrenchCommand(script_order_ids::kBoardToTrench, {target, place},
                                         order_types::kScript);
    } else {
        if (!target->CanBoardSoldier(*soldier)) lua.RaiseArgumentError(1);
        order = new BoardCommand(script_order_ids::kBoard, {target}, order_types::kScript);
    }
    order->Add(*soldier, lua.ToBoolean(3) ? AddMode::Append : AddMode::Replace);
    return lua.PushBoolean(true);
}

const ScriptProperty<Soldier> kSoldierProperties[] = {
    {"CanBeCrew",
     [](Lua& lua, Soldier& s) { return lua.PushBoolean(s.GetSoldierDesc().CanBeCrew); }, nullptr},
    {"IsInTrench", [](Lua& lua, Soldier& s) { return lua.PushBoolean(s.IsInTrench()); }, nullptr},
    {"IsCrew",
     [](Lua& lua, Soldier& s) {
         return lua.PushBoolean((s.GameObjectFlags & object_flags::kCrew) != 0);
     },
     nullptr},
};

} // namespace

void Soldier::RegisterLuaClass(Lua& lua, const std::wstring& className) {
    OpenLuaClass(lua, className, unit_script_orders::kFunctionCount);
    unit_script_orders::RegisterFunctions(lua);
    // In place of the unit's.
    lua.RegisterFunction("Board", &SoldierScriptBoard);
    lua.Pop(1);
}

int Soldier::GetValue(Lua& lua, std::string_view key) {
    if (const ScriptProperty<Soldier>* property = FindScriptProperty(kSoldierProperties, key))
        return property->read(lua, *this);
    return LeafBase::GetValue(lua, key);
}

int Soldier::SetValue(Lua& lua, const std::string& key) {
    const int answer = WriteScriptProperty(kSoldierProperties, lua, *this, key);
    return answer != kValueUnknown ? answer : LeafBase::SetValue(lua, key);
}

} // namespace objects
