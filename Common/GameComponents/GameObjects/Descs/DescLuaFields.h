#pragma once

#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"

// The unit conversions of desc fields in Lua tables (conversions of lua_fields, LuaFields.h):
// descs hold ticks, per tick and radians; tables show seconds, per second and degrees.
namespace objects::desc_lua {

// Whole ticks held (a number read is truncated toward zero), seconds shown.
struct Seconds {
    using LuaType = double;
    static double ToLua(int ticks) { return units::TicksToSeconds(ticks); }
    static int FromLua(double seconds) { return units::SecondsToTicks(seconds); }
};

// Per tick held, per second shown.
struct PerSecond {
    using LuaType = double;
    static double ToLua(float perTick) { return units::PerTickToPerSecond(perTick); }
    static float FromLua(double perSecond) {
        return units::PerSecondToPerTick(static_cast<float>(perSecond));
    }
};

// Radians held, degrees shown.
struct Degrees {
    using LuaType = double;
    static double ToLua(float radians) { return units::RadiansToDegrees(radians); }
    static float FromLua(double degrees) {
        return units::DegreesToRadians(static_cast<float>(degrees));
    }
};

// Radians held, degrees shown; a negative angle is the marker "none", exactly -1 either way.
struct MarkedDegrees {
    using LuaType = double;
    static double ToLua(float radians) { return units::MarkedAngleToDegrees(radians); }
    static float FromLua(double degrees) {
        return units::MarkedAngleToRadians(static_cast<float>(degrees));
    }
};

// The marker on one side only: shown as -1 but read as any other angle (the angle to the
// destination), or shown as it is but read as the marker (the back-moving angle).
struct DegreesShownMarked {
    using LuaType = double;
    static double ToLua(float radians) { return MarkedDegrees::ToLua(radians); }
    static float FromLua(double degrees) { return Degrees::FromLua(degrees); }
};
struct DegreesReadMarked {
    using LuaType = double;
    static double ToLua(float radians) { return Degrees::ToLua(radians); }
    static float FromLua(double degrees) { return MarkedDegrees::FromLua(degrees); }
};

} // namespace objects::desc_lua
