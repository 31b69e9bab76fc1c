// The mission's own Lua state: what its script sees and how the script is started.
#include "Common/GameComponents/Scripts/Mission.h"

#include "Common/GameComponents/Scripts/MissionTable.h"
#include "Common/GameComponents/Scripts/ObjectFunctions.h"
#include "Common/GameComponents/Scripts/ScriptClasses.h"
#include "Common/GameComponents/Scripts/UtilityFunctions.h"

namespace {

// ReleaseLua (): asks the mission to release its state.
int ReleaseLua(Lua& lua) {
    if (auto* mission = static_cast<Mission*>(lua.GetOwner())) mission->RequestRelease();
    return 0;
}

// Calls "PostCreate" when the script defined it. The lookup runs in the same protected call: a
// metatable on the script's globals makes it run script code too.
int CallPostCreate(Lua& lua) {
    lua.GetGlobal("PostCreate");
    if (lua.IsFunction(-1)) lua.Call(0, 0);
    return 0;
}

} // namespace

void Mission::InitLua() {
    if (scriptText_.empty()) {
        lua_.Close();
        return;
    }
    lua_.Open(Lua::Profile::Restricted);
    lua_.SetOwner(this);
    const int top = lua_.GetTop();

    RegisterUtilityFunctions(lua_);
    RegisterObjectFunctions(lua_);
    RegisterScriptClasses(lua_);

    scripts::PushMissionTable(lua_, *this);
    lua_.SetGlobal("mission");
    lua_.RegisterGlobalFunction("ReleaseLua", &ReleaseLua);

    lua_.DoString(scriptText_, L"Mission");
    lua_.SetTop(top);
    lua_.CollectGarbageProtected();
}

void Mission::RunScript() {
    InitLua();
    if (lua_.IsOpen()) {
        const int top = lua_.GetTop();
        lua_.PushFunction("PostCreate", &CallPostCreate);
        lua_.Call(0, 0);
        lua_.SetTop(top);
        lua_.CollectGarbageProtected();
    }
    savedLuaData_.reset();
}
