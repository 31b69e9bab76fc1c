#pragma once

#include <string>

namespace lua_fields {
template <class Record>
class Fields;
}

namespace objects {

// One turret of an armament: the locator whose bone turns, how far and how fast it turns,
// and the sound it makes. Angles in radians, speed in radians per tick, time in ticks.
struct TurretDescriptor {
    std::wstring Name;
    int BaseLocator = -1;
    float TurnLeftAngle;  // largest turn for a positive bearing difference; < 0: none
    float TurnRightAngle; // largest turn for a negative bearing difference; < 0: none
    float RotationSpeed = 0.0f;
    int WaitingCommandTime = 0;
    std::wstring TurnTurretSound;

    TurretDescriptor();

    // The turret's keys in Lua tables (seconds and degrees).
    static const lua_fields::Fields<TurretDescriptor>& LuaFields();

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
