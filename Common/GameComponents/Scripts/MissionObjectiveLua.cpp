// The script class "MissionObjective": the objective's state, position and timeout, who holds
// it, and its transitions.
#include "Common/GameComponents/Scripts/MissionObjective.h"

#include <iterator>
#include <string>

#include <boost/format.hpp>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/PlayerArg.h"
#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/Scripts/UtilityFunctions.h"

namespace scripts {

namespace {

using ObjectiveRef = boost::intrusive_ptr<MissionObjective>;
using objects::GameObject;

// Methods get the objective itself at index 1. The returned reference keeps it alive for the whole
// call, even if the script drops its own.
ObjectiveRef ObjectiveSelf(Lua& lua) {
    return MissionObjective::FromLua(lua, 1, 1);
}

// A state 0 … 4 at the index.
bool ReadObjectiveState(const Lua& lua, int index, std::int32_t& state) {
    if (!lua.IsNumber(index)) return false;
    const int value = lua.ToInteger(index);
    // The state is written only after this check, so callers can pass the objective's own field: 4
    // is stored, while 5 is refused and leaves the old state.
    if (value < 0 || value >= kObjectiveStateCount) return false;
    state = value;
    return true;
}

// Nobody holds it nor is taking it.
void ClearObjectiveHolders(MissionObjective& objective) {
    objective.PlayerId = 0;
    objective.AllianceId = 0;
    objective.CurrentPlayerId = 0;
    objective.CurrentAllianceId = 0;
}

// --- properties ---

int WriteObjectiveState(Lua& lua, MissionObjective& objective) {
    // Index 3 holds the value, after the objective and the key. The state is stored directly,
    // without Complete, so assigning the completed state sets no holders and plays no sound.
    return ReadObjectiveState(lua, 3, objective.State) ? GameObject::kValueDone
                                                       : GameObject::kValueBad;
}

// nil takes the position away; a point given as one value sets it.
int WriteObjectivePosition(Lua& lua, MissionObjective& objective) {
    if (lua.IsNil(3)) {
        // Only the flag goes; the old coordinates stay in Position, but the getter and the archive
        // look at the flag first.
        objective.Flags &= ~MissionObjective::PositionSet;
        return GameObject::kValueDone;
    }
    math::vec3 point;
    if (ReadPoint(lua, 3, point) != 1) return GameObject::kValueBad;
    objective.SetPosition(point);
    return GameObject::kValueDone;
}

// Seconds; a time whose ticks are no int is refused.
int WriteObjectiveTimeout(Lua& lua, MissionObjective& objective) {
    // A local takes the result, so a refused time leaves Timeout as it was. A timer already
    // running keeps its value, because Proceed copies Timeout only when a new alliance takes the
    // objective.
    std::int32_t ticks = 0;
    if (!lua.IsNumber(3) || !objects::units::ScriptSecondsToTicks(lua.ToNumber(3), ticks))
        return GameObject::kValueBad;
    objective.Timeout = ticks;
    return GameObject::kValueDone;
}

// Each entry holds a name, a reader and a writer; those with nullptr have no writer. "Alliance"
// and "CurrentAlliance" read the fields AllianceId and CurrentAllianceId.
const objects::ScriptProperty<MissionObjective> kObjectiveProperties[] = {
    {"Name", [](Lua& lua, MissionObjective& o) { return lua.PushString(o.Name); }, nullptr},
    {"NameId", [](Lua& lua, MissionObjective& o) { return lua.PushInteger(o.NameId); }, nullptr},
    {"PlayerId", [](Lua& lua, MissionObjective& o) { return lua.PushInteger(o.PlayerId); },
     nullptr},
    {"Alliance", [](Lua& lua, MissionObjective& o) { return lua.PushInteger(o.AllianceId); },
     nullptr},
    {"CurrentPlayerId",
     [](Lua& lua, MissionObjective& o) { return lua.PushInteger(o.CurrentPlayerId); }, nullptr},
    {"CurrentAlliance",
     [](Lua& lua, MissionObjective& o) { return lua.PushInteger(o.CurrentAllianceId); }, nullptr},
    {"Timer",
     [](Lua& lua, MissionObjective& o) {
         return lua.PushNumber(objects::units::TicksToSeconds(o.Timer));
     },
     nullptr},
    {"State", [](Lua& lua, MissionObjective& o) { return lua.PushInteger(o.State); },
     &WriteObjectiveState},
    {"Position",
     [](Lua& lua, MissionObjective& o) {
         // Without the flag nothing is pushed, and the 0 tells the caller so.
         return (o.Flags & MissionObjective::PositionSet) ? PushPoint(lua, o.Position) : 0;
     },
     &WriteObjectivePosition},
    {"Timeout",
     [](Lua& lua, MissionObjective& o) {
         return lua.PushNumber(objects::units::TicksToSeconds(o.Timeout));
     },
     &WriteObjectiveTimeout},
};

// __GetValue (objective, key)
int ObjectiveGetValue(Lua& lua) {
    const ObjectiveRef objective = MissionObjective::FromLua(lua, 1, 2);
    return objects::ReadScriptProperty(kObjectiveProperties, lua, *objective, lua.ToAnsiString(2));
}

// __SetValue (objective, key, value)
int ObjectiveSetValue(Lua& lua) {
    const ObjectiveRef objective = MissionObjective::FromLua(lua, 1, 2);
    const std::string key = lua.ToAnsiString(2);
    return objects::AnswerSetValue(
        lua, objects::WriteScriptProperty(kObjectiveProperties, lua, *objective, key), key);
}

// --- methods ---

int ObjectiveSetState(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    // The state is at stack index 2 but is the script's first argument after the objective, hence
    // argument 1 in the error.
    if (!ReadObjectiveState(lua, 2, objective->State)) lua.RaiseArgumentError(1);
    return 0;
}

// Complete (player), also registered as ObjectiveProceed: the player takes the objective.
int ObjectiveProceed(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    if (lua.GetTop() < 2) lua.RaiseArgumentError(1);
    // True means only that the objective was not disabled. With a timeout set, even a call by the
    // name "Complete" just starts or continues the timer.
    return lua.PushBoolean(objective->Proceed(*ReadPlayerArg(lua, 2)));
}

// Fail, Reset, Activate and Disable: the state, with or without the holders cleared.
template <std::int32_t State, bool Clear>
int ChangeObjectiveState(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    // Both template arguments are fixed in the method table, so each script name gets its own
    // plain function. Activate alone passes false and keeps the holders.
    objective->State = State;
    if (Clear) ClearObjectiveHolders(*objective);
    return lua.PushBoolean(true);
}

// ObjectiveFlush: nobody is taking it any more; a proceeding objective is active again.
int ObjectiveFlush(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    // The takers are cleared before the state is tested, so a false answer does not mean that
    // nothing changed. Proceed starts the timer only for an alliance other than CurrentAllianceId,
    // so without this the same alliance could not start again after a flush. PlayerId and
    // AllianceId stay, and a completed objective keeps its winner.
    objective->CurrentPlayerId = 0;
    objective->CurrentAllianceId = 0;
    if (objective->State != ObjectiveProceeding) return lua.PushBoolean(false);
    objective->State = ObjectiveActive;
    objective->Timer = 0;
    return lua.PushBoolean(true);
}

// ObjectiveIsCompleted ([player]): completed, by the player's alliance when a player is given.
int ObjectiveIsCompleted(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    bool completed = objective->State == ObjectiveCompleted;
    // A nil player counts as none. The player argument is read only for a completed objective; in
    // other states the answer is false whatever was passed.
    if (completed && lua.GetTop() >= 2 && !lua.IsNil(2))
        completed = ReadPlayerArg(lua, 2)->AllianceId == objective->AllianceId;
    return lua.PushBoolean(completed);
}

// ObjectiveIsFailed (player): failed, or completed by another alliance.
int ObjectiveIsFailed(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    if (lua.GetTop() < 2) lua.RaiseArgumentError(1);
    // The player is read before the state is tested, so it is required even when the objective has
    // failed for everyone. If alliance 2 completed it, a player of alliance 1 gets true and one of
    // alliance 2 gets false; while it is active both get false.
    const std::int32_t alliance = ReadPlayerArg(lua, 2)->AllianceId;
    return lua.PushBoolean(
        objective->State == ObjectiveFailed ||
        (objective->State == ObjectiveCompleted && alliance != objective->AllianceId));
}

int ObjectiveScreenLog(Lua& lua) {
    const ObjectiveRef objective = ObjectiveSelf(lua);
    // The timer is printed in ticks here, while the property "Timer" gives seconds.
    ScreenLogText((boost::wformat(L"\t%s: %s, cur_p(%d), cur_a(%d), p(%d), a(%d), t(%d)") %
                   objective->Name % GetObjectiveStateName(objective->State) %
                   objective->CurrentPlayerId % objective->CurrentAllianceId % objective->PlayerId %
                   objective->AllianceId % objective->Timer)
                      .str());
    return 0;
}

// "Complete" and "Proceed" share one function, so a script cannot skip the timeout by choosing the
// other name.
const objects::ScriptMethod kObjectiveMethods[] = {
    {"SetState", &ObjectiveSetState},
    {"Complete", &ObjectiveProceed},
    {"Proceed", &ObjectiveProceed},
    {"Fail", &ChangeObjectiveState<ObjectiveFailed, true>},
    {"Reset", &ChangeObjectiveState<ObjectiveActive, true>},
    {"Activate", &ChangeObjectiveState<ObjectiveActive, false>},
    {"Disable", &ChangeObjectiveState<ObjectiveDisabled, true>},
    {"Flush", &ObjectiveFlush},
    {"IsCompleted", &ObjectiveIsCompleted},
    {"IsFailed", &ObjectiveIsFailed},
    {"ScreenLog", &ObjectiveScreenLog},
};

} // namespace

void MissionObjective::RegisterLuaClass(Lua& lua) {
    const Lua::StackTopGuard guard(lua);
    // The size covers the two accessors, the 11 methods and the 5 state names, 18 entries in all.
    lua.RegisterClass(L"MissionObjective",
                      2 + static_cast<int>(std::size(kObjectiveMethods)) + kObjectiveStateCount);
    lua.RegisterFunction("__GetValue", &ObjectiveGetValue);
    lua.RegisterFunction("__SetValue", &ObjectiveSetValue);
    for (const objects::ScriptMethod& method : kObjectiveMethods)
        lua.RegisterFunction(method.name, method.function);
    for (std::int32_t state = 0; state < kObjectiveStateCount; ++state) {
        lua.PushInteger(state);
        // The index in ObjectiveStateNames is the constant's value, so "proceeding" becomes 4. The
        // order of the names must therefore match the enum, or scripts would set the wrong state.
        lua.SetField(std::wstring(ObjectiveStateNames[state]), -2);
    }
}

int MissionObjective::PushToLua(Lua& lua) {
    return lua.PushObject(this, L"MissionObjective") ? 1 : 0;
}

boost::intrusive_ptr<MissionObjective> MissionObjective::FromLua(Lua& lua, int index, int level) {
    return lua.ToObjectOf<MissionObjective>(index, level);
}

} // namespace scripts
