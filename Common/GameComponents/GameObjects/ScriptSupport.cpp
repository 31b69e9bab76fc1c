/*
 * Gives script bindings their shared object tests, sphere reading and table building. The table
 * builders leave one new table on the Lua stack and return 1, the number of results. Objects are
 * filtered before they are pushed, and a key is used up only once a push succeeds, so the lists
 * have no gaps.
 */
#include "Common/GameComponents/GameObjects/ScriptSupport.h"

#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

namespace objects {

namespace {

constexpr std::int32_t kScriptUnitCategory = 0;
constexpr std::int32_t kScriptHouseCategory = 4;
constexpr std::int32_t kTargetTypeCount = 16;

} // namespace

bool IsFreeUnit(const GameObject& object) {
    return object.Category == kScriptUnitCategory && !object.IsCrew();
}

bool IsActiveObject(const GameObject& object) {
    return object.Category == kScriptHouseCategory || IsFreeUnit(object);
}

bool ScriptSphere::Contains(const math::vec3& point) const {
    // Squaring spares the root and drops the radius's sign; a radius of 0 contains nothing, not
    // even the centre.
    return math::DistanceSquared(Centre, point) < Radius * Radius;
}

bool ScriptSphere::Contains(const GameObject& object) const {
    return Contains(object.GetPosition());
}

int ReadSphere(Lua& lua, int index, ScriptSphere& sphere) {
    math::vec3 centre;
    const int slots = scripts::ReadPoint(lua, index, centre);
    float radius = 0.0f;
    // The radius follows however many slots the point took: with a point of 3 slots at index 2 it
    // is read at 5, and 4 is returned.
    if (slots == 0 || !scripts::ReadFiniteNumber(lua, index + slots, radius)) return 0;
    sphere.Centre = centre;
    sphere.Radius = radius;
    return slots + 1;
}

void AppendLivingObject(Lua& lua, GameObject& object, int& count) {
    if (object.IsDyingOrDead() || !object.PushToLua(lua)) return;
    // The target table must be on top of the stack when this is called, since after the push it is
    // found at -2.
    lua.RawSetI(++count, -2);
}

int PushCountersToLua(Lua& lua, const std::int32_t* counters, std::int32_t count) {
    lua.CreateTable(count, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        lua.PushInteger(counters[i]);
        lua.RawSetI(i, -2);
    }
    return 1;
}

int PushObjectTableByTargetType(Lua& lua, const std::vector<GameObjectPtr>& objects,
                                const ScriptSphere* sphere) {
    lua.CreateTable(0, kTargetTypeCount + 1);
    const int result = lua.GetTop();
    // All sixteen subtables are made up front, so scripts can index a type that has no objects.
    for (int type = 0; type < kTargetTypeCount; ++type) {
        lua.CreateTable(0, 0);
        lua.RawSetI(type, result);
    }
    int lengths[kTargetTypeCount] = {};
    int total = 0;
    for (const GameObjectPtr& object : objects) {
        if (object->IsDyingOrDead() || object->IsCrew()) continue;
        if (sphere != nullptr && !sphere->Contains(*object)) continue;
        const GameObjectDesc* desc = object->GetDescPtr().get();
        // An object without a desc, or with a type outside 0..15, is left out of both the lists
        // and the total; the check also guards the index into lengths.
        if (desc == nullptr || desc->TargetType < 0 || desc->TargetType >= kTargetTypeCount)
            continue;
        lua.RawGetI(desc->TargetType, result);
        if (object->PushToLua(lua)) {
            lua.RawSetI(++lengths[desc->TargetType], -2);
            ++total;
        }
        // Removes the subtable fetched above, whether or not the object was added, so the stack
        // does not grow with each object.
        lua.Pop(1);
    }
    lua.PushInteger(total);
    lua.SetField("count", result);
    return 1;
}

int AnswerSetValue(Lua& lua, int code, const std::string& key) {
    // No case breaks: the raising ones leave through the Lua error, the others return.
    switch (code) {
        case GameObject::kValueWriteProtected:
            lua.RaiseError("write protected value(" + key + ")", 2);
        case GameObject::kValueBad:
            lua.RaiseArgumentError(2);
        case GameObject::kValueDone:
            return lua.PushBoolean(false);
        case GameObject::kValueUnknown:
            return lua.PushBoolean(true);
        default:
            lua.RaiseError("Incorrect code", 1);
    }
}

} // namespace objects
