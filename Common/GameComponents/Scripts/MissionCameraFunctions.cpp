// The camera functions of the table "mission".
#include <cmath>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Scripts/Mission.h"
#include "Common/GameComponents/Scripts/MissionTable.h"
#include "Common/Network/NetReplayer.h"

namespace scripts {

namespace {

// Moves this short happen at once.
constexpr float kImmediateSeconds = 0.01f;

// The replay drives the camera in playback.
bool IsCameraReplayed() {
    return network::NetReplayer::Instance().IsPlayingBack();
}

float RequireNumber(Lua& lua, int index) {
    float value = 0.0f;
    if (!ReadFiniteNumber(lua, index, value)) lua.RaiseArgumentError(1);
    return value;
}

// Seconds of a move: the argument as Lua converts it to a number (0 for anything else), which
// must be finite.
float ReadSeconds(Lua& lua, int index) {
    const double seconds = lua.ToNumber(index);
    if (!std::isfinite(static_cast<float>(seconds))) lua.RaiseArgumentError(1);
    return static_cast<float>(seconds);
}

// A view given as the table {eye, direction, up} at the index, each entry one point.
struct ScriptView {
    math::vec3 eye;
    math::vec3 dir;
    math::vec3 up;
};
ScriptView ReadView(Lua& lua, int index) {
    if (!lua.IsTable(index)) lua.RaiseArgumentError(1);
    ScriptView view;
    math::vec3* const points[] = {&view.eye, &view.dir, &view.up};
    for (int entry = 1; entry <= 3; ++entry) {
        // No guard of the stack top here: the error raised must stay on the stack.
        lua.RawGetI(entry, index);
        const int taken = ReadPoint(lua, lua.GetTop(), *points[entry - 1]);
        lua.Pop(1);
        if (taken != 1) lua.RaiseArgumentError(1);
    }
    return view;
}

} // namespace

// CameraAt (point, angle 1, angle 2, distance, [seconds]): angles in degrees; at once, or a
// move over the seconds.
int CameraAt(Lua& lua) {
    if (IsCameraReplayed()) return 0;
    math::vec3 target;
    const int taken = RequirePoint(lua, 1, target);
    const float polar = RequireNumber(lua, taken + 1) * objects::units::DegreesToRadiansFactor;
    const float azimuth = RequireNumber(lua, taken + 2) * objects::units::DegreesToRadiansFactor;
    const float distance = RequireNumber(lua, taken + 3);
    const float seconds = ReadSeconds(lua, taken + 4);
    Mission& mission = GetScriptMission(lua);
    map::MapCamera& camera = mission.GetCamera();
    if (std::fabs(seconds) <= kImmediateSeconds) {
        camera.SetOrbit(target, polar, azimuth, distance);
        camera.Update();
    } else {
        camera.SetViewAngles(target, polar, azimuth, distance, seconds);
    }
    mission.SetCameraChanged(true);
    return 0;
}

// CameraAt2 ({eye, direction, up}, seconds): a move to that view.
int CameraAt2(Lua& lua) {
    if (IsCameraReplayed()) return 0;
    const ScriptView view = ReadView(lua, 1);
    const float seconds = ReadSeconds(lua, 2);
    Mission& mission = GetScriptMission(lua);
    mission.GetCamera().SetView(view.eye, view.dir, view.up, seconds);
    mission.SetCameraChanged(true);
    return 0;
}

// CameraFollow (object): the null object is ignored.
int CameraFollow(Lua& lua) {
    if (IsCameraReplayed()) return 0;
    const objects::GameObjectPtr object = objects::GameObject::FromLua(lua, 1, 1);
    if (object->Id == 0) return 0;
    Mission& mission = GetScriptMission(lua);
    mission.GetCamera().Follow(object);
    mission.GetCamera().Update();
    mission.SetCameraChanged(true);
    return 0;
}

// CameraSave (): {eye, direction, up}.
int CameraSave(Lua& lua) {
    if (IsCameraReplayed()) return 0;
    const map::MapCamera& camera = GetScriptMission(lua).GetCamera();
    lua.CreateTable(3, 0);
    const math::vec3* const points[] = {&camera.Eye, &camera.Dir, &camera.Up};
    for (int entry = 1; entry <= 3; ++entry) {
        PushPoint(lua, *points[entry - 1]);
        lua.RawSetI(entry, -2);
    }
    return 1;
}

// CameraRestore ({eye, direction, up}): at once, ending any move.
int CameraRestore(Lua& lua) {
    if (IsCameraReplayed()) return 0;
    const ScriptView view = ReadView(lua, 1);
    Mission& mission = GetScriptMission(lua);
    map::MapCamera& camera = mission.GetCamera();
    camera.LookAt(view.eye, view.dir, view.up);
    camera.EndTransition();
    camera.Update();
    mission.SetCameraChanged(true);
    return 0;
}

// CameraLock ([locked]): true unless a boolean says otherwise. A locked camera's clock runs at
// the game clock's speed, a free one at normal speed.
int CameraLock(Lua& lua) {
    if (IsCameraReplayed()) return 0;
    const bool locked = lua.IsBoolean(1) ? lua.ToBoolean(1) : true;
    Mission& mission = GetScriptMission(lua);
    mission.SetCameraLock(locked);
    mission.GetTimer().SetSpeed(locked ? GameTimer::Instance().GetClock().GetSpeed()
                                       : common::Timer::NORMAL_SPEED);
    return 0;
}

} // namespace scripts
