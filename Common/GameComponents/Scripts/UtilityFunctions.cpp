#include "Common/GameComponents/Scripts/UtilityFunctions.h"

#include <cmath>
#include <iterator>
#include <string>

#include <boost/format.hpp>

#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GameComponents/GameObjects/TerrainTypes.h"
#include "Common/GameComponents/GameObjects/UnitTypes.h"
#include "Common/GameComponents/Scripts/FileFunctions.h"

namespace {

bool debugLogEnabled = false;

// The kind "DebugLog" shows an entry in when the script names none the screen log knows.
constexpr int kDebugLogKind = 1;
constexpr float kScreenLogSeconds = 3.0f;

// _ALERT ([text]): a string goes to the log as a whole line, ending a pending one first.
// Answers with the last argument.
int Alert(Lua& lua) {
    if (lua.IsString(1)) debug::Log(boost::wformat(L"%s") % lua.ToString(1));
    return lua.GetTop() > 0 ? 1 : 0;
}

// log (text)
int LogText(Lua& lua) {
    if (lua.IsString(1)) debug::LogLine(lua.ToString(1));
    return 0;
}

// The screen-log globals: a string argument 1 is shown by the renderer (when there is one)
// and written to the log as "<global>: <text>".
template <void (*Show)(Lua&, render::Renderer&, const std::wstring&)>
int ScreenText(Lua& lua, const wchar_t* global) {
    if (!lua.IsString(1)) return 0;
    const std::wstring text = lua.ToString(1);
    if (render::Renderer* renderer = GetRenderer()) Show(lua, *renderer, text);
    debug::LogLine(std::wstring(global) + L": " + text);
    return 0;
}

void ShowError(Lua&, render::Renderer& renderer, const std::wstring& text) {
    renderer.ScreenLogError(text);
}
void ShowWarning(Lua&, render::Renderer& renderer, const std::wstring& text) {
    renderer.ScreenLogWarning(text);
}
// A number argument 2 is the colour kind.
void ShowUserEntry(Lua& lua, render::Renderer& renderer, const std::wstring& text) {
    if (lua.IsNumber(2)) {
        renderer.ScreenLogColored(text, lua.ToInteger(2));
    } else {
        renderer.ScreenLogMessage(text);
    }
}
// Only while the debug log switch is on; a kind outside the screen log's 0..5 shows as 1.
void ShowDebugEntry(Lua& lua, render::Renderer& renderer, const std::wstring& text) {
    if (!debugLogEnabled) return;
    int kind = kDebugLogKind;
    int given = 0;
    if (scripts::ReadFiniteInteger(lua, 2, given) && given >= 0 &&
        given < render::ScreenLog::kColorCount)
        kind = given;
    renderer.ScreenLogColored(text, kind);
}

int ScreenLog(Lua& lua) {
    if (lua.IsString(1)) ScreenLogText(lua.ToString(1));
    return 0;
}
int ScreenError(Lua& lua) {
    return ScreenText<ShowError>(lua, L"ScreenError");
}
int ScreenWarning(Lua& lua) {
    return ScreenText<ShowWarning>(lua, L"ScreenWarning");
}
int ScreenLogUser(Lua& lua) {
    return ScreenText<ShowUserEntry>(lua, L"ScreenLogUser");
}
int DebugLog(Lua& lua) {
    return ScreenText<ShowDebugEntry>(lua, L"DebugLog");
}

// EnableScreenLog (enabled), also registered as ShowScreenLog.
int EnableScreenLog(Lua& lua) {
    if (!lua.IsBoolean(1)) return 0;
    if (render::Renderer* renderer = GetRenderer()) renderer->EnableScreenLog(lua.ToBoolean(1));
    return 0;
}

// SetupScreenLog (x, y, [seconds])
int SetupScreenLog(Lua& lua) {
    float x = 0.0f;
    float y = 0.0f;
    if (lua.GetTop() < 2 || !scripts::ReadFiniteNumber(lua, 1, x) ||
        !scripts::ReadFiniteNumber(lua, 2, y))
        return 0;
    float seconds = kScreenLogSeconds;
    if (!scripts::ReadFiniteNumber(lua, 3, seconds)) seconds = kScreenLogSeconds;
    if (render::Renderer* renderer = GetRenderer()) {
        renderer->SetScreenLogPosition(lua.ToInteger(1), lua.ToInteger(2));
        renderer->SetScreenLogTime(seconds);
    }
    return 0;
}

// EnableDebugLog ([on]): on without an argument.
int EnableDebugLogSwitch(Lua& lua) {
    debugLogEnabled = lua.GetTop() == 0 || lua.ToBoolean(1);
    return 0;
}

// The two points of CalcDistance and CalcAngle: the first at 1, the second right after it.
void ReadTwoPoints(Lua& lua, math::vec3& from, math::vec3& to) {
    const int taken = scripts::RequirePoint(lua, 1, from);
    scripts::RequirePoint(lua, 1 + taken, to);
}

// CalcDistance (point, point)
int CalcDistance(Lua& lua) {
    math::vec3 from, to;
    ReadTwoPoints(lua, from, to);
    return lua.PushNumber((to - from).Length());
}

// CalcAngle (point, point): the heading in the x-z plane, atan2(-dz, dx); -pi/2 for two points
// too close to tell.
int CalcAngle(Lua& lua) {
    math::vec3 from, to;
    ReadTwoPoints(lua, from, to);
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float length = std::sqrt(dz * dz + dx * dx);
    if (length <= math::EPSILON) return lua.PushNumber(-math::HALF_PI);
    const float angle = std::acos(dx / length);
    return lua.PushNumber(dz / length < 0.0f ? angle : -angle);
}

// The scale of the random functions: argument 1 when it is a number, else 1.
float RandomScale(const Lua& lua) {
    float x = 1.0f;
    return scripts::ReadFiniteNumber(lua, 1, x) ? x : 1.0f;
}

// Random ([x]): uniform in [-x, x].
int Random(Lua& lua) {
    return lua.PushNumber(math::GetGameRandom().NextSignedFloat(RandomScale(lua)));
}

// RandomHalf ([x]): uniform in [0, x].
int RandomHalf(Lua& lua) {
    return lua.PushNumber(math::GetGameRandom().NextFloat(RandomScale(lua)));
}

// RandomInt (n): uniform in 1 … n.
int RandomInt(Lua& lua) {
    int n = 0;
    if (!scripts::ReadFiniteInteger(lua, 1, n) || n < 1) lua.RaiseArgumentError(1);
    return lua.PushInteger(math::GetGameRandom().Next(n) + 1);
}

struct NamedNumber {
    const wchar_t* name;
    int value;
};

// The terrain names scripts know beyond the desc terrain types: the map's own last three, then
// three other names of existing types.
const NamedNumber kExtraTerrainNames[] = {
    {L"Stand", 13}, {L"Dynamic", 14}, {L"Unused", 15},
    {L"Air", 1},    {L"AirStrip", 2}, {L"Armor", 10},
};

void SetNumberField(Lua& lua, const wchar_t* name, int value) {
    lua.PushInteger(value);
    lua.SetField(std::wstring(name), -2);
}

void PushTerrainsTable(Lua& lua) {
    lua.CreateTable(0, objects::TerrainTypeCount + static_cast<int>(std::size(kExtraTerrainNames)));
    for (int type = 0; type < objects::TerrainTypeCount; ++type)
        SetNumberField(lua, objects::TerrainTypeNames[type], type);
    for (const NamedNumber& extra : kExtraTerrainNames)
        SetNumberField(lua, extra.name, extra.value);
}

void PushUnitTypesTable(Lua& lua) {
    lua.CreateTable(0, objects::UnitTypeCount + 1);
    for (int type = 0; type < objects::UnitTypeCount; ++type)
        SetNumberField(lua, objects::UnitTypeNames[type], type);
    SetNumberField(lua, L"count", objects::UnitTypeCount);
}

struct UtilityFunction {
    const char* name;
    Lua::Function function;
};

const UtilityFunction kUtilityFunctions[] = {
    {"_ALERT", &Alert},
    {"log", &LogText},
    {"ScreenLog", &ScreenLog},
    {"ScreenError", &ScreenError},
    {"ScreenWarning", &ScreenWarning},
    {"ScreenLogUser", &ScreenLogUser},
    {"EnableScreenLog", &EnableScreenLog},
    {"ShowScreenLog", &EnableScreenLog},
    {"SetupScreenLog", &SetupScreenLog},
    {"DebugLog", &DebugLog},
    {"EnableDebugLog", &EnableDebugLogSwitch},
    {"EnumerateFiles", &scripts::EnumerateFiles},
    {"IsFileExists", &scripts::IsFileExists},
    {"CalcDistance", &CalcDistance},
    {"CalcAngle", &CalcAngle},
    {"Random", &Random},
    {"RandomHalf", &RandomHalf},
    {"RandomInt", &RandomInt},
};

} // namespace

void RegisterUtilityFunctions(Lua& lua) {
    Lua::StackTopGuard guard(lua);
    for (const UtilityFunction& entry : kUtilityFunctions)
        lua.RegisterGlobalFunction(entry.name, entry.function);
    PushTerrainsTable(lua);
    lua.SetGlobal("terrains");
    PushUnitTypesTable(lua);
    lua.SetGlobal("unittypes");
}

void ScreenLogText(const std::wstring& text) {
    if (render::Renderer* renderer = GetRenderer()) renderer->ScreenLogMessage(text);
    debug::LogLine(L"ScreenLog: " + text);
}

bool IsDebugLogEnabled() {
    return debugLogEnabled;
}

void EnableDebugLog(bool enabled) {
    debugLogEnabled = enabled;
}
